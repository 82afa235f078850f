#pragma once

// "Configure Email Settings": the SMTP account of the active domain. OK checks
// the fields and writes the account file (a file that cannot be written keeps
// the dialog open with the reason); "Send Test Mail" asks for a recipient and
// sends a test mail with the values on screen on a worker, leaving the file
// alone. While the test mail is on its way OK, Send Test Mail, Cancel and the
// close box are ignored.

#include "OstrikKestrana/settings/EmailAccountChecks.h"
#include "OstrikKestrana/settings/SettingsDialog.h"

#include <atomic>
#include <optional>
#include <thread>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ok::console {

class CEmailSetting_Add_Modify final : public SettingsDialog {
    Q_OBJECT
public:
    explicit CEmailSetting_Add_Modify(const ConsoleServices& services, QWidget* parent = nullptr);
    ~CEmailSetting_Add_Modify() override;

    // Shows the members in the controls and runs the dialog. After OK the
    // members hold the texts as they stand in the controls.
    int DoModal() override;

    QString m_strSmtpServer;
    QString m_strPort;
    int m_bAuthentication = 1;
    QString m_strUserName;
    QString m_strPassword;  // in clear; never shown
    int m_bSSL = 0;
    QString m_strSender;

    // Pre-fills the members from a stored account (or the defaults).
    void PresetFrom(const EmailAccountValues& values);

    bool IsSending() const { return m_bSending; }

    void OnSaveSettings();
    void OnSendTestMail();
    void OnAuthentication();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    EmailAccountValues ControlValues() const;
    void TakeControlValues();
    void FocusField(EmailAccountField field);
    // The trimmed values when every check passes; else the message is shown.
    std::optional<EmailAccountValues> CheckedValues();
    void OnTestMailDone(const QString& message);

    QLineEdit* m_editServer;
    QLineEdit* m_editPort;
    QCheckBox* m_checkAuthentication;
    QLineEdit* m_editUser;
    QLineEdit* m_editPassword;
    QCheckBox* m_checkSsl;
    QLineEdit* m_editSender;
    std::atomic<bool> m_bSending{false};
    std::jthread m_sendWorker;
};

}  // namespace ok::console
