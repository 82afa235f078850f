#pragma once

// The directory account of one domain, in three uses:
//   mode 4: page 9 of the page container, read-only, "Configure" opens mode 3;
//   mode 3: the dialog that edits user name and password of an existing
//           domain, tests them and rewrites the domain's connection file;
//   mode 2: the add-domain dialog, which finds the domain's server and name.
// Callers of the dialogs read the public members after it ended with Accepted.

#include "OstrikKestrana/domains/DomainPages.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace ok::console {

class CDomainADSSettings : public QDialog {
    Q_OBJECT
public:
    static constexpr int kModeAdd = 2;
    static constexpr int kModeEdit = 3;
    static constexpr int kModePage = 4;
    // Below this width the page scrolls sideways.
    static constexpr int kScrollWidth = 700;

    // As a page of the container (mode 0 until the container makes it a page).
    CDomainADSSettings(const ConsoleServices& services, QWidget* container);
    // As a modal dialog in MODE (kModeAdd or kModeEdit).
    CDomainADSSettings(const ConsoleServices& services, QWidget* parent, int mode);
    ~CDomainADSSettings() override;

    // Page 9: the active domain's settings into the fields, then read-only.
    bool LoadDomainSettings();
    void EnterPageMode();

    // Button "Configure"/"Apply": in page mode opens the edit dialog, in
    // the edit dialog tests and writes.
    void OnSaveSettings();
    // The add dialog's "Configure": checks the fields and finds the domain.
    void OnConnectDomain();

    // The fields, and in mode 3 the values to start from.
    void SetFields(const QString& domain, const QString& user, const QString& password);

    int m_bDialogMode = 0;
    int m_nMode = 0;
    QString m_strDomain;
    QString m_strUserName;
    QString m_strPassword;  // in clear; emptied when the object goes
    QString m_strNetBIOSName;
    QString m_strServer;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Build();
    void ApplyDialogMode();
    void PushFields();
    // Takes and trims the fields and runs the checks; false after a message.
    bool TakeAndCheckFields();
    bool SaveEditedSettings();

    const ConsoleServices& m_services;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_domainLabel = nullptr;
    QLabel* m_hint = nullptr;
    QLineEdit* m_editDomain = nullptr;
    QLineEdit* m_editUser = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QPushButton* m_btnSave = nullptr;     // "Configure" / "Apply"
    QPushButton* m_btnConnect = nullptr;  // the add dialog's "Configure"
    QPushButton* m_btnCancel = nullptr;
};

// Opens the edit dialog (mode 3) for DOMAIN with the account just read, so a
// refused account can be corrected where it was found; the dialog tests the
// new values and rewrites the connection file. True after it was saved.
bool EditConnectionSettings(const ConsoleServices& services, QWidget* parent, const QString& domain,
                            const QString& user, const QString& password);

}  // namespace ok::console
