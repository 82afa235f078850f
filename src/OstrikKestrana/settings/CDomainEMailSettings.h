#pragma once

// "Email Configuration": the domain's SMTP account, read-only ("N/A"
// everywhere without an account file), and "Configure", which opens the
// account editor pre-filled and reloads the page after OK.

#include "OstrikKestrana/settings/SettingsPage.h"
#include "common/settingsfiles/EmailSettingFile.h"

#include <optional>

class QLabel;
class QPushButton;

namespace ok::console {

class LinkLabel;

class CDomainEMailSettings final : public SettingsPage {
    Q_OBJECT
public:
    explicit CDomainEMailSettings(const ConsoleServices& services, QWidget* parent = nullptr);

    bool Load(const QString& domain) override { return LoadDomainSettings(domain); }
    bool LoadDomainSettings(const QString& domain);
    void ShowAccountFile(const QString& domain);
    void OnConfigure();

    // The account last read (the password in clear, never shown); empty without one.
    const std::optional<EmailSettingFile>& Account() const { return m_account; }

private:
    void ShowNotAvailable();
    void OnSenderLink();

    QLabel* m_server;
    QLabel* m_port;
    QLabel* m_authentication;
    QLabel* m_user;
    QLabel* m_ssl;
    LinkLabel* m_sender;
    QPushButton* m_configure;
    std::optional<EmailSettingFile> m_account;
};

}  // namespace ok::console
