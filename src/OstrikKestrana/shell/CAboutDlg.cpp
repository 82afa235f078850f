/*
 * Lays out the About box once in the constructor and afterwards only reacts to clicks. Links and
 * the homepage button lead to the shell opener, and the license button does so after checking that
 * its file is there. The dialog keeps a reference to the services, so they must outlive it, and
 * their shell and message members must be set before a click arrives.
 */
#include "OstrikKestrana/shell/CAboutDlg.h"

#include "OstrikKestrana/controls/LinkLabel.h"
#include "OstrikKestrana/resources/KestranaResources.h"

#include "OstrikKestrana/core/ProductAddresses.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ok::console {
namespace {

// The bold captions and the product lines share this font, sized in pixels so that their height
// does not depend on the screen's font resolution.
QLabel* BoldLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont bold(QStringLiteral("Verdana"));
    bold.setPixelSize(13);
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// SHOWN and TARGET are separate because a mail link displays the bare address but opens a
// "mailto:" one. The tooltip repeats the displayed text, not the target.
LinkLabel* AddressLink(const QString& shown, const QString& target, const QString& name, QWidget* parent)
{
    auto* link = new LinkLabel(parent);
    link->SetLink(target, shown);
    link->setObjectName(name);
    link->setToolTip(shown);
    return link;
}

}  // namespace

CAboutDlg::CAboutDlg(const ConsoleServices& services, QWidget* parent) : QDialog(parent), m_services(services)
{
    // Called ahead of the pixmap below, which is read from the :/kestrana/ resource path.
    EnsureKestranaResources();
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Kestrana"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    // The picture is fitted into 48 by 48 without distortion: a 256 by 128 source would become 48
    // by 24.
    icon->setPixmap(
        QPixmap(QStringLiteral(":/kestrana/app.png")).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* name = BoldLabel(QStringLiteral("Ostrik Kestrana"), QStringLiteral("staticProductName"), this);
    auto* version =
        BoldLabel(QStringLiteral("Version ") + QLatin1String(kProductVersion), QStringLiteral("staticVersion"), this);
    auto* notice = new QLabel(QStringLiteral("Password expiry reminders and reports for your domains."), this);
    notice->setObjectName(QStringLiteral("staticNotice"));

    auto* heading = new QVBoxLayout;
    heading->addWidget(name);
    heading->addWidget(version);
    heading->addWidget(notice);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(heading, 1);

    const QString website = QString::fromLatin1(kCompanyWebsite);
    const QString sales = QString::fromLatin1(kSalesEmail);
    const QString support = QString::fromLatin1(kSupportEmail);
    auto* contacts = new QGridLayout;
    // One entry per contact line. The captions and object names are plain literals converted in
    // the loop; the addresses are already QStrings because the mail targets are put together from
    // them.
    const struct {
        const char* caption;
        const char* captionName;
        QString shown;
        QString target;
        const char* linkName;
    } rows[] = {
        {"Company Website :", "staticCompanyWebsite", website, website, "linkCompanyWebsite"},
        {"Sales Email :", "staticSalesEmail", sales, QStringLiteral("mailto:") + sales, "linkSalesEmail"},
        {"Support Email :", "staticSupportEmail", support, QStringLiteral("mailto:") + support, "linkSupportEmail"},
    };
    int row = 0;
    // Each entry fills one grid row, caption in column 0 and link in column 1, so a further
    // contact needs just another entry above.
    for (const auto& r : rows) {
        contacts->addWidget(BoldLabel(QString::fromLatin1(r.caption), QString::fromLatin1(r.captionName), this), row,
                            0);
        auto* link = AddressLink(r.shown, r.target, QString::fromLatin1(r.linkName), this);
        // The label reports the click with its target, and OpenLink passes that on; the label need
        // not know about the services.
        connect(link, &QLabel::linkActivated, this, &CAboutDlg::OpenLink);
        contacts->addWidget(link, row, 1);
        ++row;
    }
    // The link column takes the extra width, which keeps the captions tight against their links
    // when the dialog is widened.
    contacts->setColumnStretch(1, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* homepage = new QPushButton(QStringLiteral("Software Homepage"), this);
    homepage->setObjectName(QStringLiteral("buttonSoftwareHomepage"));
    auto* license = new QPushButton(QStringLiteral("License Agreement"), this);
    license->setObjectName(QStringLiteral("buttonLicenseAgreement"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("buttonOk"));
    // Enter presses OK unless another button has the focus.
    ok->setDefault(true);
    connect(homepage, &QPushButton::clicked, this, &CAboutDlg::OnSoftwareHomepage);
    connect(license, &QPushButton::clicked, this, &CAboutDlg::OnLicenseAgreement);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(homepage);
    buttons->addWidget(license);
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(contacts);
    layout->addSpacing(8);
    layout->addWidget(line);
    layout->addLayout(buttons);
    setMinimumWidth(460);
}

// LINK is the target given to AddressLink, so a mail line arrives here as "mailto:" plus the
// address.
void CAboutDlg::OpenLink(const QString& link) { m_services.shell->Open(QUrl(link)); }

void CAboutDlg::OnSoftwareHomepage() { m_services.shell->Open(QUrl(QString::fromLatin1(kProductPage))); }

QString CAboutDlg::LicensePath() const { return JoinPath(m_services.programFolder, QStringLiteral("license.rtf")); }

void CAboutDlg::OnLicenseAgreement()
{
    const QString path = LicensePath();
    // Checked first so that a missing license is reported with its full path. A folder of that
    // name fails the test too.
    if (!QFileInfo(path).isFile()) {
        m_services.messages->Error(this, QStringLiteral("The license agreement cannot be found:\n%1").arg(path));
        return;
    }
    // fromLocalFile turns the path into a file URL and escapes as needed, so blanks or a "#" in
    // the program folder do not cut it short.
    m_services.shell->Open(QUrl::fromLocalFile(path));
}

}  // namespace ok::console
