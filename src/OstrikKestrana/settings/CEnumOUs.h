#pragma once

// "Active Directory OUs List": the OUs and containers of the active domain
// with a check box each. The caller sets m_strCurrentOUs ("All" or its OU
// text) and, when that is not "All", the DNs to pre-tick in m_arrSelectedDNs;
// after OK it reads the ticked names and DNs (parallel, list order) and the
// unticked names. When the stored account is refused the picker shows why,
// opens the connection settings for correction and returns OK with empty name
// arrays (m_bConnectionFailed tells it apart). The directory is read on a
// worker; the dialog keeps painting meanwhile.

#include "OstrikKestrana/settings/OuChoice.h"
#include "OstrikKestrana/settings/SettingsDialog.h"

#include <atomic>
#include <thread>

class QLabel;

namespace ok::console {

class CGenericListCtrl;

class CEnumOUs final : public SettingsDialog {
    Q_OBJECT
public:
    explicit CEnumOUs(const ConsoleServices& services, QWidget* parent = nullptr);
    ~CEnumOUs() override;

    int DoModal() override;

    QStringList m_arrSelectedNames;
    QStringList m_arrUnselectedNames;
    QStringList m_arrSelectedDNs;
    QString m_strCurrentOUs;
    // True after a run whose account test failed.
    bool m_bConnectionFailed = false;
    // Processes events until the worker's result has been applied or
    // TIMEOUT_MS passed; true when it has.
    bool WaitForOUs(int timeoutMs = 60000);
    bool IsLoaded() const { return m_bLoaded; }

    CGenericListCtrl* List() const { return m_listOUs; }

    void OnBnClickedOk();

private:
    void StartLoading();
    void OnLoaded(const OuLoadResult& result);
    QList<CDomainOUsData> Rows() const;

    CGenericListCtrl* m_listOUs;
    QLabel* m_status;
    DomainConnectionSettings m_account;
    OuLoadResult m_loadResult;
    bool m_bRunning = false;
    bool m_bLoaded = false;
    std::jthread m_worker;
};

}  // namespace ok::console
