/*
 * Shows a domain's active email account in labels and opens the editor for it. LoadDomainSettings
 * finds the domain's folder and looks for an account file there; ShowAccountFile reads it into
 * m_account and fills the labels, and ShowNotAvailable empties both. These two keep m_account and
 * the labels in step, which matters because the sender link and the editor work from m_account,
 * not from the texts shown. After an accepted edit the page is loaded again from the file.
 */
#include "OstrikKestrana/settings/CDomainEMailSettings.h"

#include "OstrikKestrana/controls/LinkLabel.h"
#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/SettingsWidgets.h"
#include "platform/SafeFiles.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ok::console {

namespace {

const QString kNotAvailable = QStringLiteral("N/A");

QLabel* ValueLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(kNotAvailable, parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

CDomainEMailSettings::CDomainEMailSettings(const ConsoleServices& services, QWidget* parent)
    : SettingsPage(services, parent)
{
    setObjectName(QStringLiteral("emailSettingsPage"));
    QWidget* page = Content();

    auto* title = HeadingLabel(QStringLiteral("Active Email Account Settings."), QStringLiteral("staticTitle"),
                               QStringLiteral("Arial"), 20, page);
    auto* about =
        new QLabel(QStringLiteral("Active email account is required for sending scheduled reports and alerts to Active "
                                  "Directory users."),
                   page);
    about->setObjectName(QStringLiteral("staticAbout"));
    about->setWordWrap(true);
    auto* subtitle = HeadingLabel(QStringLiteral("Set the active Email Settings:"), QStringLiteral("staticSubtitle"),
                                  QStringLiteral("Verdana"), 16, page);

    m_server = ValueLabel(QStringLiteral("staticServer"), page);
    m_port = ValueLabel(QStringLiteral("staticPort"), page);
    m_authentication = ValueLabel(QStringLiteral("staticAuthentication"), page);
    m_user = ValueLabel(QStringLiteral("staticUser"), page);
    m_ssl = ValueLabel(QStringLiteral("staticSsl"), page);
    m_sender = new LinkLabel(page);
    m_sender->setObjectName(QStringLiteral("linkSender"));
    connect(m_sender, &QLabel::linkActivated, this, &CDomainEMailSettings::OnSenderLink);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    // The list copies the label pointers, so the labels must be created before it. Its order is
    // the order of the grid's rows.
    const QList<std::pair<QString, QLabel*>> rows = {{kExchangeServerLabel, m_server},
                                                     {QStringLiteral("SMTP Port:"), m_port},
                                                     {QStringLiteral("Server Authentication: "), m_authentication},
                                                     {kAccountUserNameLabel, m_user},
                                                     {QStringLiteral("Use SSL :"), m_ssl},
                                                     {kSenderEmailLabel, m_sender}};
    for (int i = 0; i < rows.size(); ++i) {
        auto* caption = new QLabel(rows[i].first, page);
        caption->setBuddy(rows[i].second);
        grid->addWidget(caption, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    // The empty third column takes the spare width, which keeps the values next to their captions.
    grid->setColumnStretch(2, 1);

    m_configure = NamedButton(kConfigureButtonText, QStringLiteral("buttonConfigure"), page);
    m_configure->setToolTip(QStringLiteral("Configure email settings"));
    // Keeps Enter from pressing this button when the page sits in a dialog.
    m_configure->setAutoDefault(false);
    connect(m_configure, &QPushButton::clicked, this, &CDomainEMailSettings::OnConfigure);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(title);
    layout->addWidget(about);
    layout->addSpacing(12);
    layout->addWidget(subtitle);
    layout->addLayout(grid);
    layout->addSpacing(12);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_configure);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
    SetMinimumContentSize(QSize(560, 330));
    // Comes after the labels and the sender link are created, as it writes to them all; the page
    // reads "N/A" until a domain is loaded.
    ShowNotAvailable();
}

// False means the domain has no folder, and the page then keeps showing what it showed before. A
// folder without an account file is still a success and shows "N/A".
bool CDomainEMailSettings::LoadDomainSettings(const QString& domain)
{
    const QString folder = ExistingDomainFolder(domain);
    if (folder.isEmpty()) return false;
    if (IsRegularFileNoFollow(EmailSettingFilePath(folder))) {
        ShowAccountFile(domain);
    } else {
        ShowNotAvailable();
    }
    return true;
}

void CDomainEMailSettings::ShowNotAvailable()
{
    // Dropped together with the texts, so that the editor does not start from the account of a
    // domain shown earlier.
    m_account.reset();
    for (QLabel* value : {m_server, m_port, m_authentication, m_user, m_ssl}) value->setText(kNotAvailable);
    m_sender->setText(kNotAvailable);
    m_sender->setEnabled(false);
}

void CDomainEMailSettings::ShowAccountFile(const QString& domain)
{
    const QString folder = ExistingDomainFolder(domain);
    // The folder is looked up again, so one that has gone since the caller's test, like a file
    // that yields no account, ends as "N/A".
    m_account = folder.isEmpty() ? std::nullopt : ReadEmailSettingFile(EmailSettingFilePath(folder));
    if (!m_account) {
        ShowNotAvailable();
        return;
    }
    m_server->setText(m_account->m_strSmtpServer);
    m_port->setText(m_account->m_strPort);
    m_authentication->setText(m_account->m_strAuthentication);
    // An account may have no user name, which reads "N/A" here; the other labels show their stored
    // text even when it is empty.
    m_user->setText(m_account->m_strUserName.isEmpty() ? kNotAvailable : m_account->m_strUserName);
    m_ssl->setText(m_account->m_strSSL);
    const QString sender = m_account->m_strSender;
    if (sender.isEmpty()) {
        m_sender->clear();
    } else {
        // Only the link target is percent-encoded, where "@" becomes "%40"; the visible text stays
        // as stored.
        m_sender->SetLink(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(sender)), sender);
    }
    m_sender->setEnabled(true);
}

void CDomainEMailSettings::OnSenderLink()
{
    // Both can be absent: there is no account while the page shows "N/A", and the shell service
    // may be null. The click then does nothing.
    if (m_account && m_services.shell != nullptr)
        m_services.shell->Open(QUrl(QStringLiteral("mailto:") + m_account->m_strSender));
}

void CDomainEMailSettings::OnConfigure()
{
    // The editor starts from the account as read (a missing one: port 25,
    // authentication on, SSL off).
    CEmailSetting_Add_Modify editor(m_services, this);
    editor.PresetFrom(EmailAccountValues::FromStored(m_account.value_or(EmailSettingFile{})));
    if (editor.DoModal() == QDialog::Accepted) {
        // Reads the file again instead of taking the editor's values, so the labels show what is
        // stored for the active domain.
        LoadDomainSettings(ActiveDomain());
    } else {
        // Nothing was accepted, so m_account and the labels stay and the page is only repainted.
        update();
    }
}

}  // namespace ok::console
