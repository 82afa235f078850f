#pragma once

// The main view of the console: the domain tabs, or the first-run page while
// no domain exists. It adds domains (from the first-run page, or through the
// add-domain dialog), creates their settings trees and tabs, and removes a
// tab after "Remove Domain" deleted the domain's tree.

#include "OstrikKestrana/core/ConsoleServices.h"
#include "OstrikKestrana/core/FrameSeams.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace ok::console {

class CInitialADSSettingDlg;
class COstrikTabCtrl;
class CDomainView;

// One domain found under info/: its folder (the tab's key) and the name the
// tab shows.
struct DomainListEntry {
    QString folder;
    QString name;
};

// The domain folders under DATA_ROOT/info that hold a readable connection
// file, sorted ignoring case. The name is line 1 of the file, or the folder
// name upper-cased where the two differ beyond case (every lookup through the
// label must find the folder).
QList<DomainListEntry> LoadDomainList(const QString& dataRoot);

class COstrikKestranaView : public QWidget, public MainViewSeam {
    Q_OBJECT
public:
    COstrikKestranaView(const ConsoleServices& services, QWidget* parent = nullptr);
    ~COstrikKestranaView() override;

    // MainViewSeam
    void OnAddDomain() override;
    void OnRemoveDomainTab(int index) override;
    void StopDomainWorkers(const QString& domain) override;

    // Sent by the first-run page's "Configure".
    void OnConfigureFirstDomain();

    COstrikTabCtrl* TabCtrl() const { return m_wndDomainTabs; }
    CInitialADSSettingDlg* FirstRunPage() const { return m_dlgFirstRun; }
    CDomainView* DomainViewAt(int index) const;
    int TabCount() const { return m_nTabCount; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // NAME's tab, standing for the folder FOLDER under info/.
    void AddDomainTab(const QString& name, const QString& folder);
    bool CreateDomainTabWindow(const QString& label, const QString& folder);
    // Creates the tree of a tested account; false after a message.
    bool CreateDomainTree(const QString& domain, const QString& user, const QString& password, const QString& server);
    void ShowFirstRunPage(bool show);
    void ForgetAccount();

    const ConsoleServices& m_services;
    COstrikTabCtrl* m_wndDomainTabs = nullptr;
    CInitialADSSettingDlg* m_dlgFirstRun = nullptr;
    int m_nTabCount = 0;
    bool m_bFrameLinked = false;
    bool m_bActivateNewTab = false;
    QString m_strDomain;
    QString m_strUserName;
    QString m_strPassword;
    QString m_strServer;
};

}  // namespace ok::console
