#pragma once

// The page that fills the main view while no domain exists: domain (or
// server) name, user name and password, checked and handed to the main view,
// which tests the account and adds the domain. After a failed connection the
// page moves the focus to the field the error points at.

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace ok::console {

class CGenLinkButtons;
class COstrikKestranaView;

class CInitialADSSettingDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHelpLinkId = 57670;

    CInitialADSSettingDlg(const ConsoleServices& services, QWidget* parent = nullptr);
    ~CInitialADSSettingDlg() override;

    // Button "Configure" (and Enter in a field).
    void OnConfigure();
    // The page opens with the focus on "Configure", its default button.
    void FocusConfigure();
    // Empties the fields and puts the help link back in its place.
    void ResetPage();

    // Read by the main view after "Configure": domain and user trimmed, the
    // password as typed.
    QString m_strDomain;
    QString m_strUserName;
    QString m_strPassword;
    // Written by the main view when the connection failed; read and emptied here.
    QString m_strLastError;
    // The main view; while null "Configure" does nothing.
    COstrikKestranaView* m_pView = nullptr;

    CGenLinkButtons* HelpLink() const { return m_lnkHelp; }
    // Forgets the password that was handed over.
    void ForgetPassword();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void PlaceHelpLink();

    const ConsoleServices& m_services;
    CGenLinkButtons* m_lnkHelp = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QFrame* m_upperLine = nullptr;
    QFrame* m_lowerLine = nullptr;
    QLabel* m_labelDomain = nullptr;
    QLabel* m_labelUser = nullptr;
    QLabel* m_labelPassword = nullptr;
    QLabel* m_hint = nullptr;
    QLineEdit* m_editDomain = nullptr;
    QLineEdit* m_editUser = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QPushButton* m_btnConfigure = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

}  // namespace ok::console
