/*
 * Shows one domain's connection account and, depending on the mode, lets the user edit, test and
 * store it or search for a new domain. One widget tree serves the page and both dialogs: it is
 * built read-only, then the dialog mode unlocks what it needs. Values live twice, in the string
 * members and in the edit fields; they are pushed to the fields for display and taken back,
 * trimmed, before a button acts on them. A dialog is accepted only after the directory has
 * confirmed the account, and in edit mode only after the file is written too. Clear-text passwords
 * are overwritten at several points before they are released.
 */
#include "OstrikKestrana/domains/CDomainADSSettings.h"

#include "OstrikKestrana/controls/AccessibleNames.h"
#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/core/Directory.h"
#include "OstrikKestrana/core/ConnectionFailureNotice.h"
#include "OstrikKestrana/core/ConnectionFields.h"
#include "OstrikKestrana/domains/DomainIcons.h"
#include "OstrikKestrana/controls/PageLook.h"
#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/SharedFrame.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "platform/Folders.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ok::console {
namespace {

const QString kPageSubtitle =
    QStringLiteral("Selected domain information. (Click configure button to change settings.)");
const QString kSettingsNotFound = QStringLiteral("Settings file was not found. Please reinstall the software.");

// Overwrites the characters before releasing them, since clear() alone would leave the text in
// freed memory. fill() detaches a shared string first, so another QString with the same text keeps
// its value.
void Wipe(QString& secret)
{
    secret.fill(QLatin1Char('\0'));
    secret.clear();
}

}  // namespace

// The mode stays 0 here, and OnSaveSettings then only checks the fields. EnterPageMode must run
// before the button can open the edit dialog.
CDomainADSSettings::CDomainADSSettings(const ConsoleServices& services, QWidget* container)
    : QDialog(container), m_services(services)
{
    // A page is a plain child of its container, never a window of its own.
    setWindowFlags(Qt::Widget);
    Build();
}

// The mode has to be stored before ApplyDialogMode, which reads it, and Build has to come first
// because ApplyDialogMode changes the widgets it creates.
CDomainADSSettings::CDomainADSSettings(const ConsoleServices& services, QWidget* parent, int mode)
    : QDialog(parent), m_services(services)
{
    m_bDialogMode = 1;
    m_nMode = mode;
    Build();
    ApplyDialogMode();
}

// The child widgets still exist in this body, as QWidget deletes them later, so the password field
// can be cleared here.
CDomainADSSettings::~CDomainADSSettings()
{
    Wipe(m_strPassword);
    if (m_editPassword != nullptr) m_editPassword->clear();
}

// Creates the widgets in their most restricted state: fields read-only, the connect and cancel
// buttons hidden and disabled. ApplyDialogMode opens up what a dialog needs, so a page that never
// calls it cannot be typed into.
void CDomainADSSettings::Build()
{
    setObjectName(QStringLiteral("domainADSSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("connectionScroll"));
    // A container: Tab goes to the fields in it, which it scrolls into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport but never gets narrower than kScrollWidth. In a viewport
    // 900 wide it is 900 wide; in one of 500 it stays at 700 and the horizontal bar appears.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(m_scroll);

    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("connectionContent"));
    MakeWhite(content);
    content->setMinimumWidth(kScrollWidth);
    m_scroll->setWidget(content);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(content);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(DomainPixmap(DomainPicture::DomainLarge));
    picture->setFixedSize(40, 36);
    head->addWidget(picture);
    m_title = new QLabel(kDomainDialogTitle, content);
    m_title->setObjectName(QStringLiteral("labelTitle"));
    m_title->setFont(PageTitleFont());
    head->addWidget(m_title, 1);
    layout->addLayout(head);

    m_subtitle = new QLabel(kPageSubtitle, content);
    m_subtitle->setObjectName(QStringLiteral("labelSubtitle"));
    m_subtitle->setFont(PageSubtitleFont());
    m_subtitle->setWordWrap(true);
    layout->addSpacing(12);
    layout->addWidget(m_subtitle);
    layout->addWidget(MakeEtchedLine(content));

    auto* form = new QGridLayout;
    form->setColumnMinimumWidth(0, 150);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    m_domainLabel = new QLabel(QStringLiteral("Domain Name :"), content);
    m_domainLabel->setObjectName(QStringLiteral("labelDomain"));
    m_editDomain = new QLineEdit(content);
    m_editDomain->setObjectName(QStringLiteral("editDomain"));
    m_domainLabel->setBuddy(m_editDomain);
    auto* userLabel = new QLabel(kUserNameLabel, content);
    m_editUser = new QLineEdit(content);
    m_editUser->setObjectName(QStringLiteral("editUserName"));
    userLabel->setBuddy(m_editUser);
    m_hint = new QLabel(UserNameFormsHint(), content);
    m_hint->setObjectName(QStringLiteral("labelHint"));
    m_hint->setFont(HintFont());
    m_hint->hide();
    auto* passwordLabel = new QLabel(kPasswordLabel, content);
    m_editPassword = new QLineEdit(content);
    m_editPassword->setObjectName(QStringLiteral("editPassword"));
    m_editPassword->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_editPassword);
    for (QLineEdit* edit : {m_editDomain, m_editUser, m_editPassword}) {
        edit->setFixedWidth(260);
        edit->setReadOnly(true);
    }
    form->addWidget(m_domainLabel, 0, 0);
    form->addWidget(m_editDomain, 0, 1, Qt::AlignLeft);
    form->addWidget(userLabel, 1, 0);
    form->addWidget(m_editUser, 1, 1, Qt::AlignLeft);
    form->addWidget(m_hint, 2, 1, Qt::AlignLeft);
    form->addWidget(passwordLabel, 3, 0);
    form->addWidget(m_editPassword, 3, 1, Qt::AlignLeft);
    // The empty third column takes the spare width, which keeps the fields next to their labels.
    form->setColumnStretch(2, 1);
    layout->addLayout(form);
    layout->addWidget(MakeEtchedLine(content));

    auto* buttons = new QHBoxLayout;
    // 162 is the form's label column of 150 plus its spacing of 12, so the buttons start at the
    // left edge of the fields.
    buttons->addSpacing(162);
    m_btnSave = new QPushButton(kConfigureButtonText, content);
    m_btnSave->setObjectName(QStringLiteral("buttonSave"));
    m_btnSave->setToolTip(kConfigureButtonText);
    // The only default button: hidden and disabled unless the add dialog
    // shows it, so Enter in a field presses nothing on the page or in the
    // edit dialog ("Apply" there is a plain push button).
    m_btnConnect = new QPushButton(kConfigureButtonText, content);
    m_btnConnect->setObjectName(QStringLiteral("buttonConnect"));
    m_btnConnect->setToolTip(kConfigureButtonText);
    m_btnConnect->hide();
    m_btnConnect->setEnabled(false);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), content);
    m_btnCancel->setObjectName(QStringLiteral("buttonCancel"));
    m_btnCancel->hide();
    m_btnCancel->setEnabled(false);
    for (QPushButton* button : {m_btnSave, m_btnConnect, m_btnCancel}) {
        // On the page Enter presses nothing; the dialogs turn this back on.
        button->setAutoDefault(false);
        button->setMinimumWidth(80);
        buttons->addWidget(button);
    }
    m_btnConnect->setDefault(true);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(m_btnSave, &QPushButton::clicked, this, &CDomainADSSettings::OnSaveSettings);
    connect(m_btnConnect, &QPushButton::clicked, this, &CDomainADSSettings::OnConnectDomain);
    // Cancel ends the dialog as rejected, and the code that opened it then leaves its own values
    // unchanged.
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Turns the read-only layout into one of the dialogs. Edit mode frees the user name and password;
// add mode frees the domain as well and swaps the save button for the connect button. The title,
// subtitle, size and position are common to both.
void CDomainADSSettings::ApplyDialogMode()
{
    // In the dialogs Enter presses the focused button, as in every dialog; with
    // the focus in a field it presses the default one when it is there to press
    // (keyPressEvent): the add dialog's "Configure", never "Apply".
    for (QPushButton* button : {m_btnSave, m_btnConnect, m_btnCancel}) button->setAutoDefault(true);
    if (m_nMode == kModeEdit) {
        // The domain decides which folder SaveEditedSettings writes to, so an edit must not change
        // it.
        m_editDomain->setEnabled(false);
        m_editUser->setReadOnly(false);
        m_editPassword->setReadOnly(false);
        m_btnCancel->show();
        m_btnCancel->setEnabled(true);
    } else if (m_nMode == kModeAdd) {
        for (QLineEdit* edit : {m_editDomain, m_editUser, m_editPassword}) edit->setReadOnly(false);
        m_domainLabel->setText(kDomainServerLabel);
        m_editDomain->setEnabled(true);
        m_btnConnect->show();
        m_btnConnect->setEnabled(true);
        setProperty(kHelpTopicProperty, kHelpTopicAddDomain);
        m_btnSave->hide();
        m_hint->show();
        m_btnCancel->show();
        m_btnCancel->setEnabled(true);
    }
    setWindowTitle(QStringLiteral("Active Directory Domain Settings"));
    NameViewsAfter(this, windowTitle());
    m_btnSave->setText(QStringLiteral("Apply"));
    m_btnSave->setToolTip(QStringLiteral("Apply"));
    m_subtitle->setText(kDomainDialogSubtitle);
    // 720 wide leaves room for the 700 of the content without sideways scrolling. The size must be
    // set before the centring below, which uses rect().
    resize(kScrollWidth + 20, 400);
    if (SharedFrame* frame = SharedFrameOfApplication()) {
        const QRect client = frame->FrameWindow()->geometry();
        // Puts the dialog's centre on the frame's centre. For a frame at 100,100 of 1000 by 700
        // the centres are 599,449 and 359,199, so the dialog goes to 240,250.
        move(client.center() - rect().center());
    }
}

void CDomainADSSettings::SetFields(const QString& domain, const QString& user, const QString& password)
{
    m_strDomain = domain;
    m_strUserName = user;
    m_strPassword = password;
    PushFields();
}

// Copies the members to the fields; TakeAndCheckFields goes the other way. Code that changes the
// members must call this, or the next button press takes the old field text back.
void CDomainADSSettings::PushFields()
{
    m_editDomain->setText(m_strDomain);
    m_editUser->setText(m_strUserName);
    m_editPassword->setText(m_strPassword);
}

// Reads the active domain's stored account. On failure a message is shown and both members and
// fields keep what they had. The stored server is not kept here, as SaveEditedSettings reads it
// again from the file.
bool CDomainADSSettings::LoadDomainSettings()
{
    const QString active = ActiveDomainOf(m_services).Name();
    DomainConnectionSettings settings;
    // An empty or unusable active domain would name the info folder itself or another folder.
    if (active.isEmpty() || !IsSafePathComponent(active) ||
        !ActiveDomainOf(m_services)
             .ReadDomainSettingsOf(m_services.dataRoot, active, &settings.domain, &settings.user, &settings.password,
                                   &settings.server)) {
        m_services.messages->Error(this, kSettingsNotFound);
        return false;
    }
    m_strDomain = settings.domain;
    m_strUserName = settings.user;
    // Assignment would drop the old password without overwriting it, so it is wiped first. The
    // local copy is wiped after the assignment, which leaves the member's value intact.
    Wipe(m_strPassword);
    m_strPassword = settings.password;
    Wipe(settings.password);
    PushFields();
    return true;
}

// Locks the fields and sets the mode in which OnSaveSettings opens the edit dialog instead of
// writing. The save button stays usable, as it is the way into that dialog.
void CDomainADSSettings::EnterPageMode()
{
    m_btnConnect->hide();
    m_editDomain->setEnabled(false);
    m_editUser->setEnabled(false);
    m_editPassword->setEnabled(false);
    m_nMode = kModePage;
}

// The members take the trimmed text before the check, so they hold the new input even when false
// is returned. The fields are not rewritten here; a caller that wants the trimmed text on screen
// calls PushFields.
bool CDomainADSSettings::TakeAndCheckFields()
{
    const ConnectionFields fields =
        TrimConnectionFields(m_editDomain->text(), m_editUser->text(), m_editPassword->text());
    m_strDomain = fields.domain;
    m_strUserName = fields.user;
    m_strPassword = fields.password;
    const ConnectionFieldError error = CheckConnectionFields(fields);
    if (error == ConnectionFieldError::None) return true;
    m_services.messages->Error(this, ConnectionFieldMessage(error));
    update();
    return false;
}

// Accepted means that the account was tested and the file written, because edit mode calls
// accept() only after SaveEditedSettings succeeds. The new values go away with the local dialog,
// so a caller that needs them has to read the file again.
bool EditConnectionSettings(const ConsoleServices& services, QWidget* parent, const QString& domain,
                            const QString& user, const QString& password)
{
    CDomainADSSettings edit(services, parent, CDomainADSSettings::kModeEdit);
    edit.SetFields(domain, user, password);
    return services.dialogs->Run(edit) == QDialog::Accepted;
}

// The first press on the page opens a second object of this class in edit mode; the press on
// "Apply" there comes back to this method and takes the other branch. In any other mode only the
// field check runs.
void CDomainADSSettings::OnSaveSettings()
{
    if (!TakeAndCheckFields()) return;
    if (m_nMode == kModePage) {
        PushFields();
        CDomainADSSettings edit(m_services, this, kModeEdit);
        edit.SetFields(m_strDomain, m_strUserName, m_strPassword);
        if (m_services.dialogs->Run(edit) == QDialog::Accepted) {
            // These are the values as saved, with the domain in upper case, so the page shows what
            // the file now holds without reading it again.
            m_strDomain = edit.m_strDomain;
            m_strUserName = edit.m_strUserName;
            m_strPassword = edit.m_strPassword;
            PushFields();
        }
    } else if (m_nMode == kModeEdit) {
        // After a failed test or write the dialog stays open with the input in place for another
        // try.
        if (SaveEditedSettings()) accept();
    }
    update();
}

// Tests first and writes last, so an account the directory refuses never replaces the stored one.
// True means the file was written; on each false a message has been shown.
bool CDomainADSSettings::SaveEditedSettings()
{
    // The name becomes part of the path below, so one that could lead to another folder is refused
    // before the path is built.
    if (!IsSafePathComponent(m_strDomain)) {
        m_services.messages->Error(this, ConnectionFailureMessage(m_strDomain, kDomainNotContactedError));
        return false;
    }
    const QString path =
        AdsSettingFilePath(ActiveDomainOf(m_services).DomainFolderOf(m_services.dataRoot, m_strDomain));
    // Only the stored server is kept; a file that cannot be read gives none.
    QString server;
    // The dialog has no server field, so the stored server is carried over into the new file.
    // Without it the test and the new file get an empty server.
    if (std::optional<DomainConnectionSettings> stored = ReadAdsSettingFile(path)) {
        server = stored->server;
        Wipe(stored->password);
    }
    QString error;
    ok::BindFailure failure;
    if (!DirectoryOf(m_services)
             .CheckDomainCredentials(m_strDomain, m_strUserName, m_strPassword, server, &error, &failure)) {
        ShowConnectionFailure(m_services, this, MessageKind::Error, m_strDomain, error, failure);
        return false;
    }
    // The account is tested with the name as typed; only the stored and returned name is upper
    // case, for instance "corp.example" becomes "CORP.EXAMPLE".
    m_strDomain = m_strDomain.toUpper();
    DomainConnectionSettings settings{m_strDomain, m_strUserName, m_strPassword, server};
    const bool written = WriteAdsSettingFile(path, settings, &error);
    // Wiped before the result is looked at, so the copy is cleared on success and on failure
    // alike.
    Wipe(settings.password);
    if (!written) {
        // When the writer gives no reason, the message names the path instead.
        m_services.messages->Error(
            this,
            QStringLiteral("The connection settings could not be saved:\n%1").arg(error.isEmpty() ? path : error));
        return false;
    }
    return true;
}

// Searches for the domain with the typed account and keeps the results in the members. Nothing is
// written to disk here; the code that opened the dialog reads the members after it was accepted.
void CDomainADSSettings::OnConnectDomain()
{
    if (!TakeAndCheckFields()) return;
    QString netbios;
    QString server;
    QString error;
    ok::BindFailure failure;
    if (!DirectoryOf(m_services)
             .ConnectToDomain(m_strDomain, m_strUserName, m_strPassword, &netbios, &server, &error, &failure)) {
        ShowDomainSearchFailure(m_services, this, m_strDomain, error, failure);
        // Only refused credentials move the focus to the user name; after other failures it stays
        // where it was.
        if (error == kInvalidCredentialError) m_editUser->setFocus();
        update();
        return;
    }
    // A search that succeeds without a NetBIOS name leaves the earlier one in place, while the
    // server is replaced each time.
    if (!netbios.isEmpty()) m_strNetBIOSName = netbios;
    m_strServer = server;
    // The caller receives exactly the values that were tested.
    accept();
}

// Handles Esc and Enter itself because QDialog would reject on Esc and press its default button on
// Enter. Other keys keep the QDialog behaviour.
void CDomainADSSettings::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Escape:
            // Esc never closes the dialogs (Cancel and the close box do) nor the page.
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With the focus in a field Enter presses the default button, which
            // only the add dialog shows and enables; in the edit dialog and on
            // the page it presses nothing. (A focused button takes Enter itself.)
            if (m_btnConnect->isVisibleTo(this) && m_btnConnect->isEnabled()) m_btnConnect->click();
            event->accept();
            return;
        default: QDialog::keyPressEvent(event);
    }
}

void CDomainADSSettings::paintEvent(QPaintEvent*)
{
    // Fills the dialog's own area, so no grey shows where the scroll area does not cover it.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

}  // namespace ok::console
