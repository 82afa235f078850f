/*
 * Turns a help topic into the path of an HTML page and shows that page in a top-level browser
 * window. ShowHelp first closes the open help windows, then checks the page and hands it to a new
 * CHelpWindow with the active modal dialog as its parent. The window watches that dialog through
 * an event filter, and when the dialog hides it reparents itself before the dialog's deletion
 * could take it along.
 */
#include "OstrikKestrana/shell/HelpWindow.h"

#include "OstrikKestrana/controls/AccessibleNames.h"

#include "platform/Folders.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace ok::console {

QString HelpFolder(const QString& programFolder) { return JoinPath(programFolder, QStringLiteral("help")); }

QString HelpPageForTopic(int topic)
{
    switch (topic) {
        case kHelpTopicAddDomain: return QStringLiteral("add-domain.html");
        case kHelpTopicScheduledReport: return QStringLiteral("scheduled-reports.html");
        case kHelpTopicMainWindow: return QStringLiteral("main-window.html");
        case kHelpTopicDomainPages: return QStringLiteral("domain-pages.html");
        case kHelpTopicDashboard: return QStringLiteral("dashboard.html");
        case kHelpTopicReports: return QStringLiteral("reports.html");
        case kHelpTopicAlertConfiguration: return QStringLiteral("alert-configuration.html");
        case kHelpTopicEmailConfiguration: return QStringLiteral("email-configuration.html");
        case kHelpTopicDomainConfiguration: return QStringLiteral("domain-configuration.html");
        default: return QStringLiteral("index.html");
    }
}

CHelpWindow::CHelpWindow(const QString& pagePath, QWidget* parent)
    : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QString::fromLatin1(kHelpWindowTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    NameAfter(m_browser, windowTitle());
    m_browser->setOpenExternalLinks(false);
    // Set before the page is loaded, so that relative names in it, such as images, are looked up
    // in its own folder.
    m_browser->setSearchPaths({QFileInfo(pagePath).absolutePath()});
    m_browser->setSource(QUrl::fromLocalFile(pagePath));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(720, 560);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    }
    if (parent != nullptr && parent->isModal()) parent->installEventFilter(this);
}

bool CHelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A dialog hides as it ends (also when it is deleted); a spontaneous hide
    // is the window system's (minimised), the dialog still open.
    if (watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous()) LeaveClosedDialog();
    return QWidget::eventFilter(watched, event);
}

void CHelpWindow::LeaveClosedDialog()
{
    QWidget* closed = parentWidget();
    // Unhooked first, so a later hide of the old dialog cannot move the window again. With help
    // over dialog B over dialog A, B's end moves the window to A and watches A; A's end leaves it
    // without a parent.
    closed->removeEventFilter(this);
    // The dialog has left the modal stack by now: what is on top blocks the rest.
    QWidget* next = QApplication::activeModalWidget();
    if (next == closed) next = nullptr;
    // setParent hides a widget and can lose its place, so both are read before it and restored
    // after it. The flags are passed on because setParent without them would clear Qt::Window and
    // embed the page in the dialog.
    const QRect place = geometry();
    const bool shown = isVisible();
    setParent(next, windowFlags());
    setGeometry(place);
    if (next != nullptr) next->installEventFilter(this);
    if (shown) show();
}

HelpWindowViewer::HelpWindowViewer(QString programFolder, MessageSink& messages)
    : m_programFolder(std::move(programFolder)), m_messages(messages)
{}

namespace {

// Finds the windows by the title that the CHelpWindow constructor sets, so a title that varied by
// page would escape this search.
void CloseOpenHelpWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() == QLatin1String(kHelpWindowTitle)) window->close();
    }
}

}  // namespace

void HelpWindowViewer::ShowHelp(int topic)
{
    // Closed before the page is checked, so a missing page leaves no older help on screen beside
    // the error.
    CloseOpenHelpWindows();
    const QString page = JoinPath(HelpFolder(m_programFolder), HelpPageForTopic(topic));
    if (!QFileInfo(page).isFile()) {
        m_messages.Error(nullptr, QStringLiteral("The help file cannot be found:\n%1").arg(page));
        return;
    }
    // Over a modal dialog the help window belongs to it, so the dialog does
    // not block it.
    auto* window = new CHelpWindow(page, QApplication::activeModalWidget());
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace ok::console
