/*
 * Edits one SMTP account, writes it to the active domain's account file and can try it out with a
 * test mail. Both saving and sending go through CheckedValues, which trims a copy of the control
 * texts and either returns it or shows the refusal. The mail is sent on m_sendWorker, which
 * reports back through a queued call to OnTestMailDone. From the start of the send until that call
 * ends, m_bSending holds off saving, a second send and closing.
 */
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"

#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/settings/CProcess.h"
#include "OstrikKestrana/settings/SettingsWidgets.h"
#include "OstrikKestrana/mail/ConsoleMailManager.h"
#include "platform/DecimalText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace ok::console {

CEmailSetting_Add_Modify::CEmailSetting_Add_Modify(const ConsoleServices& services, QWidget* parent)
    : SettingsDialog(services, parent)
{
    setObjectName(QStringLiteral("emailSettingsDialog"));
    setWindowTitle(QStringLiteral("Configure Email Settings"));

    m_editServer = NamedLineEdit(QStringLiteral("editServer"), this);
    m_editPort = NamedLineEdit(QStringLiteral("editPort"), this);
    // The pattern stops anything but digits from being typed. It accepts an empty field and any
    // number of digits, and text set by DoModal does not pass through it, so it does not replace
    // the check in CheckedValues.
    m_editPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editPort));
    m_checkAuthentication = new QCheckBox(QStringLiteral("Server Requires Authentication: "), this);
    m_checkAuthentication->setObjectName(QStringLiteral("checkAuthentication"));
    m_editUser = NamedLineEdit(QStringLiteral("editUser"), this);
    m_editPassword = NamedLineEdit(QStringLiteral("editPassword"), this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_checkSsl = new QCheckBox(QStringLiteral("Use Secure Sockets Layer Encrypted Connection(SSL)"), this);
    m_checkSsl->setObjectName(QStringLiteral("checkSsl"));
    m_editSender = NamedLineEdit(QStringLiteral("editSender"), this);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    AddBuddyRow(form, kExchangeServerLabel, m_editServer);
    AddBuddyRow(form, QStringLiteral("SMTP Port: "), m_editPort);
    form->addRow(m_checkAuthentication);
    AddBuddyRow(form, kAccountUserNameLabel, m_editUser);
    AddBuddyRow(form, kPasswordLabel, m_editPassword);
    form->addRow(m_checkSsl);
    AddBuddyRow(form, kSenderEmailLabel, m_editSender);

    // The connection test of the form has no action and stays hidden.
    auto* testConnection = NamedButton(QStringLiteral("Test Connection"), QStringLiteral("buttonTestConnection"), this);
    testConnection->setToolTip(QStringLiteral("Test connection"));
    testConnection->setEnabled(false);
    testConnection->hide();
    auto* sendTest = NamedButton(QStringLiteral("Send Test Mail"), QStringLiteral("buttonSendTestMail"), this);
    sendTest->setToolTip(QStringLiteral("Send test mail"));
    auto* ok = NamedButton(QStringLiteral("OK"), QStringLiteral("buttonOk"), this);
    ok->setToolTip(QStringLiteral("Save email settings"));
    ok->setDefault(true);
    auto* cancel = NamedButton(QStringLiteral("Cancel"), QStringLiteral("buttonCancel"), this);

    connect(m_checkAuthentication, &QCheckBox::clicked, this, &CEmailSetting_Add_Modify::OnAuthentication);
    connect(sendTest, &QPushButton::clicked, this, &CEmailSetting_Add_Modify::OnSendTestMail);
    connect(ok, &QPushButton::clicked, this, &CEmailSetting_Add_Modify::OnSaveSettings);
    connect(cancel, &QPushButton::clicked, this, &CEmailSetting_Add_Modify::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Separator(this));
    auto* buttons = ButtonRow({sendTest, ok, cancel});
    buttons->insertWidget(0, testConnection);
    layout->addLayout(buttons);
    resize(520, sizeHint().height());
}

CEmailSetting_Add_Modify::~CEmailSetting_Add_Modify()
{
    // The worker posts back to this dialog: it must be done before the dialog goes.
    if (m_sendWorker.joinable()) m_sendWorker.join();
}

// Sets the members only; the controls follow when DoModal runs, so a caller presets first and
// opens the dialog afterwards. TakeControlValues uses it the other way round, to bring the control
// texts back into the members.
void CEmailSetting_Add_Modify::PresetFrom(const EmailAccountValues& v)
{
    m_strSmtpServer = v.server;
    m_strPort = v.port;
    m_bAuthentication = v.authentication ? 1 : 0;
    m_strUserName = v.user;
    m_strPassword = v.password;
    m_bSSL = v.ssl ? 1 : 0;
    m_strSender = v.sender;
}

int CEmailSetting_Add_Modify::DoModal()
{
    m_editServer->setText(m_strSmtpServer);
    m_editPort->setText(m_strPort);
    m_editUser->setText(m_strUserName);
    m_editPassword->setText(m_strPassword);
    m_editSender->setText(m_strSender);
    m_checkAuthentication->setChecked(m_bAuthentication != 0);
    m_checkSsl->setChecked(m_bSSL != 0);
    // setChecked does not emit clicked, so the enabled state of the user and password edits has to
    // be brought in line by hand here.
    OnAuthentication();
    return SettingsDialog::DoModal();
}

// Disabling an edit keeps its text. ControlValues therefore still returns user and password while
// authentication is off, and ticking the box again brings them back for editing.
void CEmailSetting_Add_Modify::OnAuthentication()
{
    const bool on = m_checkAuthentication->isChecked();
    m_editUser->setEnabled(on);
    m_editPassword->setEnabled(on);
}

EmailAccountValues CEmailSetting_Add_Modify::ControlValues() const
{
    EmailAccountValues v;
    v.server = m_editServer->text();
    v.port = m_editPort->text();
    v.authentication = m_checkAuthentication->isChecked();
    v.user = m_editUser->text();
    v.password = m_editPassword->text();
    v.ssl = m_checkSsl->isChecked();
    v.sender = m_editSender->text();
    return v;
}

void CEmailSetting_Add_Modify::TakeControlValues() { PresetFrom(ControlValues()); }

void CEmailSetting_Add_Modify::FocusField(EmailAccountField field)
{
    switch (field) {
        case EmailAccountField::Server: m_editServer->setFocus(); break;
        case EmailAccountField::Port: m_editPort->setFocus(); break;
        case EmailAccountField::User: m_editUser->setFocus(); break;
        case EmailAccountField::Password: m_editPassword->setFocus(); break;
        case EmailAccountField::Sender: m_editSender->setFocus(); break;
        case EmailAccountField::None: break;
    }
}

// The check runs on a trimmed copy, and the controls keep what was typed. The message comes first
// and the focus moves after it, so the administrator returns to the field that was refused.
std::optional<EmailAccountValues> CEmailSetting_Add_Modify::CheckedValues()
{
    const EmailAccountValues values = ControlValues().Trimmed();
    const FieldCheck check = CheckEmailAccount(values);
    if (check.Passed()) return values;
    ShowError(check.message);
    FocusField(check.field);
    return std::nullopt;
}

void CEmailSetting_Add_Modify::OnSaveSettings()
{
    // The button stays enabled during a send, so the flag is what makes the click do nothing.
    if (m_bSending) return;
    const std::optional<EmailAccountValues> checked = CheckedValues();
    if (!checked) return;
    const EmailAccountValues& values = *checked;
    const QString folder = ActiveDomainFolder();
    QString error;
    // An empty folder ends the condition before a path is built from it. The error text is then
    // empty too, and the message appears without a second line.
    if (folder.isEmpty() || !WriteEmailSettingFile(EmailSettingFilePath(folder), values.ToFile(), &error)) {
        // The callers take OK as "the domain has an account": without the file
        // the dialog stays open.
        ShowError(error.isEmpty() ? kEmailFileErrorMessage : kEmailFileErrorMessage + QLatin1Char('\n') + error);
        return;
    }
    // The file received the trimmed values, but the members take the texts as typed: a server
    // entered as " mail " is stored in the file as "mail" and stays " mail " in m_strSmtpServer.
    TakeControlValues();
    accept();
}

void CEmailSetting_Add_Modify::OnSendTestMail()
{
    if (m_bSending) return;
    // The account is checked before the recipient is asked for, so a bad field is reported without
    // a second dialog opening first.
    const std::optional<EmailAccountValues> checked = CheckedValues();
    if (!checked) return;
    const EmailAccountValues& values = *checked;
    CProcess ask(m_services, this);
    if (ask.DoModal() != QDialog::Accepted) return;

    // Set only once the recipient dialog was accepted, so the early returns above need not reset
    // it, and before the worker starts, so OnTestMailDone cannot clear it too soon.
    m_bSending = true;
    CChilyMailManager job;
    job.m_strSmtpServer = values.server;
    job.m_nPort = ReadDecimalInt(values.port);
    job.m_bAuthentication = values.authentication ? 1 : 0;
    job.m_bSSL = values.ssl ? 1 : 0;
    job.m_strUserName = values.user;
    job.m_strPassword = values.password;
    job.m_strSender = values.sender;
    const QString subject = ask.m_strSubject.trimmed();
    // A subject of blanks only is trimmed to nothing and replaced by the default one.
    job.m_strSubject = subject.isEmpty() ? kDefaultTestSubject : subject;
    job.m_strBodyText = QString::fromLatin1(CChilyMailManager::kTestMailMarker);
    job.m_strRecipients = ask.m_strRecipient;
    // A finished thread stays joinable until it is joined. Since m_bSending was false on entry, an
    // earlier worker has already posted its result and this wait is short.
    if (m_sendWorker.joinable()) m_sendWorker.join();
    // The worker owns a copy of the job, so typing in the controls during the send does not reach
    // it. The lambda is mutable because SendMail works on that copy, whose m_strLastError is read
    // when the result is not 0.
    m_sendWorker = std::jthread([this, job]() mutable {
        const QString message = job.SendMail() == 0 ? kTestMailSentMessage : job.m_strLastError;
        // Widgets may be used only on the thread of the user interface, so the result is queued to
        // the dialog instead of being shown from the worker.
        QMetaObject::invokeMethod(
            this, [this, message] { OnTestMailDone(message); }, Qt::QueuedConnection);
    });
}

// The flag is cleared last: until Plain returns, saving, sending and closing stay blocked.
void CEmailSetting_Add_Modify::OnTestMailDone(const QString& message)
{
    if (m_services.messages != nullptr) m_services.messages->Plain(this, message);
    m_bSending = false;
}

// Leaving during a send would let the owner destroy the dialog, and the destructor would then
// block the user interface until the worker is done.
void CEmailSetting_Add_Modify::reject()
{
    if (m_bSending) return;
    SettingsDialog::reject();
}

void CEmailSetting_Add_Modify::closeEvent(QCloseEvent* event)
{
    if (m_bSending) {
        // A close event counts as accepted unless it is ignored, so returning alone would let the
        // window close.
        event->ignore();
        return;
    }
    SettingsDialog::closeEvent(event);
}

}  // namespace ok::console
