/*
 * Lays out a form of three fields and one button, and passes its input to the main view through
 * public members. OnConfigure is the centre: it copies the fields into the members, checks them,
 * calls the view, and then reads m_strLastError to choose the field that gets the focus. The view
 * must therefore set that string before its call returns. A click on the button reaches
 * OnConfigure through its signal, and Enter does so by way of keyPressEvent. Everything except the
 * help link is placed in resizeEvent, from a left edge at a quarter of the page's width.
 */
#include "OstrikKestrana/domains/CInitialADSSettingDlg.h"

#include "OstrikKestrana/controls/CGenLinkButtons.h"
#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/core/ConnectionFields.h"
#include "OstrikKestrana/domains/DomainIcons.h"
#include "OstrikKestrana/controls/PageLook.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace ok::console {
namespace {

// The parent owns the label, so nothing here deletes it. MakeEdit works the same way.
QLabel* MakeLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLineEdit* MakeEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace

CInitialADSSettingDlg::CInitialADSSettingDlg(const ConsoleServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("firstRunPage"));
    setPalette(WhitePagePalette(palette()));  // painted white: dark text whatever the look
    m_picture = MakeLabel(QString(), QStringLiteral("picture"), this);
    m_picture->setPixmap(DomainPixmap(DomainPicture::DomainLarge));
    m_title = MakeLabel(kDomainDialogTitle, QStringLiteral("labelTitle"), this);
    m_title->setFont(PageTitleFont());
    m_subtitle = MakeLabel(kDomainDialogSubtitle, QStringLiteral("labelSubtitle"), this);
    m_subtitle->setFont(PageSubtitleFont());
    m_upperLine = MakeEtchedLine(this);
    m_lowerLine = MakeEtchedLine(this);
    m_labelDomain = MakeLabel(kDomainServerLabel, QStringLiteral("labelDomain"), this);
    m_editDomain = MakeEdit(QStringLiteral("editDomain"), this);
    m_labelUser = MakeLabel(kUserNameLabel, QStringLiteral("labelUser"), this);
    m_editUser = MakeEdit(QStringLiteral("editUserName"), this);
    m_hint = MakeLabel(UserNameFormsHint(), QStringLiteral("labelHint"), this);
    m_hint->setFont(HintFont());
    m_labelPassword = MakeLabel(kPasswordLabel, QStringLiteral("labelPassword"), this);
    m_editPassword = MakeEdit(QStringLiteral("editPassword"), this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_labelDomain->setBuddy(m_editDomain);
    m_labelUser->setBuddy(m_editUser);
    m_labelPassword->setBuddy(m_editPassword);
    // Together with the call for the button below, this chains domain, user, password and
    // Configure in the order they are filled in.
    setTabOrder(m_editDomain, m_editUser);
    setTabOrder(m_editUser, m_editPassword);

    m_btnConfigure = new QPushButton(kConfigureButtonText, this);
    m_btnConfigure->setObjectName(QStringLiteral("buttonConfigure"));
    m_btnConfigure->setToolTip(kConfigureButtonText);
    // Qt acts on the default flag only inside a QDialog. This page is a plain QWidget, so
    // keyPressEvent turns Enter into a click.
    m_btnConfigure->setDefault(true);
    setTabOrder(m_editPassword, m_btnConfigure);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("buttonCancel"));
    m_btnCancel->hide();
    connect(m_btnConfigure, &QPushButton::clicked, this, &CInitialADSSettingDlg::OnConfigure);
    // Enter in a field comes up to keyPressEvent (the fields pass it on).

    m_lnkHelp = new CGenLinkButtons(kHelpLinkId, QStringLiteral("How to add domain information"), this);
    m_lnkHelp->setObjectName(QStringLiteral("linkHelp"));
    m_lnkHelp->SetFaceColor(Qt::white);
    m_lnkHelp->m_pNotifyWnd = this;
    m_lnkHelp->setToolTip(QStringLiteral("How to add domain information"));
    m_lnkHelp->SetStripImage();
    m_lnkHelp->SizeToContent();
    PlaceHelpLink();
}

CInitialADSSettingDlg::~CInitialADSSettingDlg() { ForgetPassword(); }

// Overwrites the member's characters before emptying it, as clear() alone would not. It acts on
// m_strPassword only; the text in the password field stays until ResetPage.
void CInitialADSSettingDlg::ForgetPassword()
{
    m_strPassword.fill(QLatin1Char('\0'));
    m_strPassword.clear();
}

void CInitialADSSettingDlg::FocusConfigure() { m_btnConfigure->setFocus(); }

void CInitialADSSettingDlg::PlaceHelpLink()
{
    // 210 pixels left of the right edge, 190 wide; a link text that needs
    // more room grows to the left, so it always ends 20 pixels from the edge.
    const int linkWidth = std::max(190, m_lnkHelp->sizeHint().width());
    // On a page 1000 wide, a link of 190 starts at x = 790 and one of 230 at x = 750; both end at
    // 980.
    m_lnkHelp->setGeometry(width() - 20 - linkWidth, 30, linkWidth, 20);
}

bool CInitialADSSettingDlg::event(QEvent* event)
{
    // The type must be checked before the cast, which is itself unchecked. A link event with
    // another id is also reported as handled and goes no further.
    if (event->type() == LinkClickedEvent::kType) {
        if (static_cast<LinkClickedEvent*>(event)->ControlId() == kHelpLinkId) {
            m_services.help->ShowHelp(kHelpTopicAddDomain);
        }
        return true;
    }
    return QWidget::event(event);
}

void CInitialADSSettingDlg::OnConfigure()
{
    if (m_pView == nullptr) return;
    const ConnectionFields fields =
        TrimConnectionFields(m_editDomain->text(), m_editUser->text(), m_editPassword->text());
    // The members are filled before the check, so they hold the last input even when it is
    // refused.
    m_strDomain = fields.domain;
    m_strUserName = fields.user;
    ForgetPassword();
    m_strPassword = fields.password;
    const ConnectionFieldError error = CheckConnectionFields(fields);
    if (error != ConnectionFieldError::None) {
        m_services.messages->Error(this, ConnectionFieldMessage(error));
        update();
        // Only a wrongly formed user name leads to its field; any other error puts the focus on
        // the button.
        if (error == ConnectionFieldError::UserFormat) {
            m_editUser->setFocus();
        } else {
            m_btnConfigure->setFocus();
        }
        return;
    }
    // The view reads the three members during this call, so the password may be forgotten only
    // afterwards. The page goes on using its own members after the call, so the view must not
    // destroy it in there.
    m_pView->OnConfigureFirstDomain();
    ForgetPassword();
    if (m_strLastError == kInvalidCredentialError) {
        m_editUser->setFocus();
        // Emptied once used, so that the same text does not move the focus again after a later
        // attempt.
        m_strLastError.clear();
    }
    if (m_strLastError == kDomainNotContactedError) {
        m_editDomain->setFocus();
        m_strLastError.clear();
    }
    update();
}

// Clears the visible fields only; the values last handed over stay in the members.
void CInitialADSSettingDlg::ResetPage()
{
    PlaceHelpLink();
    m_editDomain->clear();
    m_editUser->clear();
    m_editPassword->clear();
    update();
}

void CInitialADSSettingDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = event->size().width();
    // All x positions count from here, while the y positions are fixed. On a page 1200 wide x is
    // 300, and on one 400 wide it is 100.
    const int x = cx / 4;
    PlaceHelpLink();
    // The places of the layout; a text wider than its place (the fonts
    // differ from the ones the layout was made for) widens it.
    auto widthFor = [](QWidget* w, int least) { return std::max(least, w->sizeHint().width()); };
    m_picture->setGeometry(x, 50, 40, 36);
    m_title->setGeometry(x + 50, 50, widthFor(m_title, 400), 30);
    m_subtitle->setGeometry(x, 200, widthFor(m_subtitle, 400), 20);
    const int labelWidth = std::max(
        {112, m_labelDomain->sizeHint().width(), m_labelUser->sizeHint().width(), m_labelPassword->sizeHint().width()});
    // At the least label width of 112 both terms equal x + 220. With x = 300 the fields start at
    // 520, and a label 150 wide moves them to 558, leaving 8 pixels between label and field.
    const int editLeft = std::max(x + 220, x + 100 + labelWidth + 8);
    // The line must reach 20 pixels past the fields. With x = 300 the first term wins, 600 against
    // 465; with x = 100 it would give only 400, so the line takes 465.
    m_upperLine->setGeometry(x, 225, std::max(x + 300, editLeft + 225 - x + 20), 2);
    m_lowerLine->setGeometry(x, 430, m_upperLine->width(), 2);
    m_labelDomain->setGeometry(x + 100, 270, labelWidth, 20);
    m_editDomain->setGeometry(editLeft, 265, 225, 22);
    m_labelUser->setGeometry(x + 100, 320, labelWidth, 20);
    m_editUser->setGeometry(editLeft, 315, 225, 22);
    // Sits between the user field, which ends at y = 337, and the password field, which starts at
    // 365.
    m_hint->setGeometry(editLeft, 340, widthFor(m_hint, 225), 15);
    m_labelPassword->setGeometry(x + 100, 370, labelWidth, 20);
    m_editPassword->setGeometry(editLeft, 365, 225, 22);
    m_btnConfigure->setGeometry(x + 260, 440, 80, 25);
}

void CInitialADSSettingDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The white fill must come first, as the band and the frame are painted over it.
    painter.fillRect(rect(), Qt::white);
    const QRect band(0, 0, width(), 24);
    PaintCaptionBand(painter, band, *this);
    painter.setPen(palette().color(QPalette::Dark));
    // The frame starts right under the 24-pixel band and is shrunk by one pixel so that its right
    // and bottom edges stay visible.
    painter.drawRect(QRect(0, 24, width(), height() - 24).adjusted(0, 0, -1, -1));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(20, 5, width() - 50, 19), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                     QStringLiteral("Add Domain Information"));
}

void CInitialADSSettingDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // the page never closes
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through the button, so Enter and a mouse click share one path to OnConfigure, and a
        // disabled button would block both.
        m_btnConfigure->click();  // the default button
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CInitialADSSettingDlg::wheelEvent(QWheelEvent* event)
{
    // Accepting the event also keeps the turn from reaching the parent widget.
    event->accept();  // nothing to scroll
}

}  // namespace ok::console
