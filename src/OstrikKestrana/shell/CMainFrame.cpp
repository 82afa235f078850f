/*
 * Runs the console's main window: it builds the menus, tool bar and status bar, applies the stored
 * look, and guards the two commands that end work, removing a domain and closing. The main view
 * and the domain tabs come later through LinkMainView, so the methods that use them allow for
 * their absence. Commands are created once in BuildMenus and found again by id, which is how the
 * tool bar and the 200 ms state timer reach them. Removing and closing both pass the query gate
 * and a question before they stop the domain workers.
 */
#include "OstrikKestrana/shell/CMainFrame.h"

#include "OstrikKestrana/shell/HelpKey.h"

#include "OstrikKestrana/resources/KestranaResources.h"

#include "OstrikKestrana/core/ActiveDomain.h"

#include "OstrikKestrana/controls/GenericBars.h"
#include "OstrikKestrana/controls/MPCStatusBar.h"
#include "OstrikKestrana/controls/ApplicationLooks.h"
#include "OstrikKestrana/shell/CAboutDlg.h"
#include "OstrikKestrana/core/ProductAddresses.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "platform/FolderTree.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/ServiceControl.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QUrl>

namespace ok::console {
namespace {

constexpr int kMinimumWidth = 800;
constexpr int kMinimumHeight = 650;
constexpr unsigned kHomepagePaneId = 1;
// Command states are refreshed five times a second.
constexpr int kUpdatePeriodMs = 200;

QString HomepageLinkText() { return QStringLiteral("Visit Software Homepage"); }

}  // namespace

CMainFrame::CMainFrame(const ConsoleServices& services, QWidget* parent) : QMainWindow(parent), m_services(services)
{
    EnsureKestranaResources();
    setObjectName(QStringLiteral("mainFrame"));
    // Accessibility tools know the window by this name from the first start,
    // before any look has set the title.
    setAccessibleName(QStringLiteral("Kestrana"));
    // Read before OnApplicationLook, which writes the id back to the store, and before BuildMenus,
    // which ticks the entry that matches it.
    m_nAppLook = ReadStoredApplicationLook();
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(1024, 720);

    // Runs before the menus and the homepage link exist; the look's action is then not found and
    // the link is skipped. BuildMenus and BuildStatusBar later take up the look chosen here.
    OnApplicationLook(m_nAppLook);
    new HelpKey(m_services, this);
    // The menus come first because BuildToolBar fetches its actions from the commands registered
    // there.
    BuildMenus();
    BuildToolBar();
    m_wndStatusBar = new MPCStatusBar(this);
    setStatusBar(m_wndStatusBar);
    CheckSchedulerService();
    BuildStatusBar();

    // Until the main view arrives (with the domain tabs) the client area is empty.
    auto* placeholder = new QWidget(this);
    placeholder->setObjectName(QStringLiteral("emptyView"));
    placeholder->setAutoFillBackground(true);
    placeholder->setBackgroundRole(QPalette::Window);
    setCentralWidget(placeholder);

    m_updateTimer.setInterval(kUpdatePeriodMs);
    connect(&m_updateTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
    m_updateTimer.start();
    // Sets the states at once instead of waiting for the first timer tick.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() = default;

CMainFrame* CMainFrame::FromApplication()
{
    // Returns the first main frame among the top-level windows, or null when there is none, so
    // callers must test the result.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* frame = qobject_cast<CMainFrame*>(window)) return frame;
    }
    return nullptr;
}

void CMainFrame::LinkMainView(MainViewSeam* view, DomainTabsSeam* tabs)
{
    // The first non-null pointer stays: a later call cannot replace a view or tab control already
    // linked, but it can supply one that was null before.
    if (m_pMainView == nullptr) m_pMainView = view;
    if (m_pDomainTabCtrl == nullptr) m_pDomainTabCtrl = tabs;
}

// The qualified name is the namespace's ActiveDomain, not this method. The tabs are asked on every
// call, so the answer follows the user's tab changes.
QString CMainFrame::ActiveDomain() const { return ok::console::ActiveDomain::NameIn(m_pDomainTabCtrl); }

QString CMainFrame::ActiveDomainFolder() const { return ok::console::ActiveDomain::FolderIn(m_pDomainTabCtrl); }

// Refreshes the commands directly, so it belongs on the GUI thread; the next timer tick would
// otherwise show the change up to 200 ms late.
void CMainFrame::SetDashboardBusy(bool busy)
{
    m_bDashboardBusy = busy;
    UpdateCommandStates();
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& name)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setData(id);
    // Ids must be unique: a second command with the same id would replace the first in the lookup,
    // and Command() would no longer find that one.
    m_commands.insert(id, action);
    return action;
}

void CMainFrame::BuildMenus()
{
    m_wndMenuBar = new CGenericMenuBar(this);
    setMenuBar(m_wndMenuBar);

    QAction* add = AddCommand(ID_ADD_DOMAIN, QStringLiteral("Add Domain"), QStringLiteral("actionAddDomain"));
    add->setIcon(QIcon(kAddPicture));
    add->setToolTip(QStringLiteral("Add Domain"));
    connect(add, &QAction::triggered, this, &CMainFrame::OnAddDomain);
    QAction* remove =
        AddCommand(ID_REMOVE_DOMAIN, QStringLiteral("Remove Domain"), QStringLiteral("actionRemoveDomain"));
    remove->setIcon(QIcon(kRemovePicture));
    remove->setToolTip(QStringLiteral("Remove Domain"));
    connect(remove, &QAction::triggered, this, &CMainFrame::OnRemoveDomain);
    QAction* exit = AddCommand(ID_APP_EXIT, QStringLiteral("E&xit"), QStringLiteral("actionExit"));
    // Exit goes through close(), so it meets the same gate and question in closeEvent as the
    // window's close box.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* file = m_wndMenuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    // The tool bar gets these same action objects, so disabling Remove Domain once greys it in
    // both places.
    file->addAction(add);
    file->addAction(remove);
    file->addSeparator();
    file->addAction(exit);

    QMenu* view = m_wndMenuBar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("menuView"));
    QAction* statusBarToggle =
        AddCommand(ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar"), QStringLiteral("actionStatusBar"));
    statusBarToggle->setCheckable(true);
    statusBarToggle->setChecked(true);
    // Connected after the initial setChecked(true), so building the menu does not run this. The
    // status bar is created later, hence the null test.
    connect(statusBarToggle, &QAction::toggled, this, [this](bool on) {
        if (m_wndStatusBar != nullptr) m_wndStatusBar->setVisible(on);
    });
    view->addAction(statusBarToggle);
    QMenu* looks = view->addMenu(QStringLiteral("&Application Look"));
    looks->setObjectName(QStringLiteral("menuApplicationLook"));
    m_looks = new QActionGroup(this);
    m_looks->setExclusive(true);
    // Maps a submenu's title to its menu, so looks that name the same submenu share one: the first
    // creates it and the following ones find it here.
    QHash<QString, QMenu*> subMenus;
    for (const ApplicationLook& look : ApplicationLooks()) {
        // A look without menu text gets no entry, but OnApplicationLook can still apply it by id.
        if (look.menuText.isEmpty()) continue;
        QMenu* target = looks;
        if (!look.subMenu.isEmpty()) {
            target = subMenus.value(look.subMenu);
            if (target == nullptr) {
                target = looks->addMenu(look.subMenu);
                target->setObjectName(QStringLiteral("menuOffice2007"));
                subMenus.insert(look.subMenu, target);
            }
        }
        QAction* action = target->addAction(look.menuText);
        action->setObjectName(QStringLiteral("actionLook%1").arg(look.id));
        action->setData(look.id);
        action->setCheckable(true);
        action->setChecked(look.id == m_nAppLook);
        m_looks->addAction(action);
        m_lookCommands.insert(look.id, action);
        // Uses triggered rather than toggled: OnApplicationLook itself calls setChecked, which
        // emits toggled but not triggered, so the handler does not call itself again. The id is
        // captured by value because LOOK is gone once the loop ends.
        connect(action, &QAction::triggered, this, [this, id = look.id] { OnApplicationLook(id); });
    }

    QMenu* help = m_wndMenuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction* helpCommand = AddCommand(ID_HELP, QStringLiteral("Help"), QStringLiteral("actionHelp"));
    helpCommand->setIcon(QIcon(QStringLiteral(":/kestrana/help.png")));
    helpCommand->setToolTip(QStringLiteral("Help"));
    connect(helpCommand, &QAction::triggered, this, &CMainFrame::OnHelp);
    QAction* about = AddCommand(ID_APP_ABOUT, QStringLiteral("&About Kestrana"), QStringLiteral("actionAbout"));
    connect(about, &QAction::triggered, this, &CMainFrame::OnAppAbout);
    help->addAction(helpCommand);
    help->addAction(about);
}

void CMainFrame::BuildToolBar()
{
    m_wndToolBar = new CGenricToolBar(QStringLiteral("Standard"), this);
    m_wndToolBar->setIconSize(QSize(16, 16));
    m_wndToolBar->addAction(Command(ID_ADD_DOMAIN));
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(Command(ID_REMOVE_DOMAIN));
    m_wndToolBar->addAction(Command(ID_HELP));
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
}

void CMainFrame::BuildStatusBar()
{
    // The pane has to be inserted before its width and style are set by the same index.
    m_wndStatusBar->InsertPane(0, kHomepagePaneId);
    m_wndStatusBar->SetPaneWidth(0, 185);
    m_wndStatusBar->SetPaneInfo(0, kHomepagePaneId, kPaneStretch, 185);

    m_pHomepageLink = new QLabel(m_wndStatusBar);
    m_pHomepageLink->setObjectName(QStringLiteral("linkHomepage"));
    m_pHomepageLink->setTextFormat(Qt::RichText);
    m_pHomepageLink->setToolTip(HomepageLinkText());
    SetHomepageLinkText();
    // Left off so that a click emits linkActivated and goes through the shell opener instead of
    // being opened by Qt.
    m_pHomepageLink->setOpenExternalLinks(false);
    m_pHomepageLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_pHomepageLink->adjustSize();
    connect(m_pHomepageLink, &QLabel::linkActivated, this,
            [this](const QString& link) { m_services.shell->Open(QUrl(link)); });
    // Lets eventFilter move the link when the bar is resized or shown, since the link is a free
    // child and not part of a layout.
    m_wndStatusBar->installEventFilter(this);
    PlaceHomepageLink();
}

void CMainFrame::SetHomepageLinkText()
{
    // Set again with every look: the link takes its colour when its text is set.
    if (m_pHomepageLink == nullptr) return;
    // The three-argument arg() fills all places in one pass, so a percent sequence inside the
    // address is not taken for a placeholder. The colour is written into the markup as "#rrggbb",
    // which is why a new palette needs new text.
    m_pHomepageLink->setText(QStringLiteral("<a href=\"%1\" style=\"color:%3\">%2</a>")
                                 .arg(QString::fromLatin1(kProductPage), HomepageLinkText(),
                                      QApplication::palette().color(QPalette::Link).name()));
}

void CMainFrame::PlaceHomepageLink()
{
    if (m_pHomepageLink == nullptr) return;
    // The text may have been set again since the last placement, so the size is taken afresh
    // before centring.
    m_pHomepageLink->adjustSize();
    // Centres the link vertically and keeps it from starting above the bar: a 24 high bar and a 16
    // high link give 4, while a 28 high link would give -2 and is placed at 0.
    m_pHomepageLink->move(4, std::max(0, (m_wndStatusBar->height() - m_pHomepageLink->height()) / 2));
    m_pHomepageLink->raise();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_wndStatusBar && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        PlaceHomepageLink();
    }
    // The events are observed, not consumed, so the status bar still handles its own resize and
    // show.
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::CheckSchedulerService()
{
    // Installs the service when it is missing and starts it when it is
    // stopped; whatever goes wrong is the service control's to log, never a
    // reason not to start the console.
    if (m_services.serviceControl == nullptr) return;
    // The service is ensured before the data root is handed over, and a console without service
    // control skips both.
    m_services.serviceControl->EnsureSchedulerService(QString::fromLatin1(kSchedulerServiceName));
    m_services.serviceControl->HandOverDataRoot();
}

void CMainFrame::OnApplicationLook(int id)
{
    // Also takes the remembered Office style, so the result can depend on an earlier choice. An
    // unknown id returns before anything changes, including the current look and the stored one.
    const ApplicationLook* look = FindApplicationLook(id, m_nOfficeStyle);
    if (look == nullptr) return;
    // Override cursors stack, so each set needs its restore at the end; a return added in between
    // would leave the wait cursor showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_nAppLook = id;
    // Ids 215 to 218 are remembered as the Office style that the next lookup receives; for
    // example, after 216 it stays 216 while a look outside that range is active.
    if (look->id >= 215 && look->id <= 218) m_nOfficeStyle = look->id;
    ApplyApplicationLook(*look);
    // Follows ApplyApplicationLook because the link's colour is read from the application palette.
    SetHomepageLinkText();
    // The group is exclusive, so ticking this entry clears the previous one. At the start there is
    // no entry yet and nothing is ticked here.
    if (QAction* action = m_lookCommands.value(id)) action->setChecked(true);
    update();
    StoreApplicationLook(id);
    setWindowTitle(QStringLiteral("Kestrana"));
    QApplication::restoreOverrideCursor();
}

void CMainFrame::UpdateCommandStates()
{
    // Remove Domain is off while the dashboard is busy. OnRemoveDomain tests the same flag itself,
    // because the flag may change between two refreshes.
    if (QAction* remove = Command(ID_REMOVE_DOMAIN)) remove->setEnabled(!m_bDashboardBusy.load());
}

void CMainFrame::OnAddDomain()
{
    if (m_pMainView != nullptr) m_pMainView->OnAddDomain();
}

void CMainFrame::OnRemoveDomain()
{
    // When the gate defers, this run ends and the callback repeats the command from its first
    // line, so the flag, tab and label are read anew instead of being carried over from the
    // earlier moment.
    if (m_queryGate.DeferWhileBusy(this, QStringLiteral("remove domain"), [this] { OnRemoveDomain(); })) return;
    if (m_bDashboardBusy.load()) return;  // the command is disabled meanwhile
    if (m_pDomainTabCtrl == nullptr) return;
    const int index = m_pDomainTabCtrl->GetActiveTab();
    if (index < 0) return;
    const QString label = m_pDomainTabCtrl->GetTabLabel(index).trimmed();
    if (!m_services.messages->AskYesNo(this, QStringLiteral("Do you want to remove domain: \n") + label)) return;
    // With an empty label the path built below could end at the info folder itself, which holds
    // the folders of the other domains as well.
    if (label.isEmpty()) return;
    // The label names a folder under info/: anything that is not one plain
    // name (a separator, "..") would reach outside the domain's own tree.
    if (!IsSafePathComponent(label)) {
        m_services.messages->Error(this, QStringLiteral("\"%1\" is not a domain folder name.").arg(label));
        return;
    }
    // The workers are stopped before the deletion, so they do not write into the folder while it
    // is being removed.
    if (m_pMainView != nullptr) m_pMainView->StopDomainWorkers(label);
    const QString info = JoinPath(m_services.dataRoot, DomainTreeNames::InfoFolder());
    // The tab's own folder: another one may differ from it only in case.
    QString folder = m_pDomainTabCtrl->GetTabFolder(index);
    // The folder is chosen in three steps: the tab's own, then an entry under info that matches
    // the label ignoring case, then the label. With no usable tab folder, label "CORP.local" finds
    // "corp.local" on disk; with no match, the label itself is used.
    if (folder.isEmpty() || !IsSafePathComponent(folder)) folder = ResolveNameIgnoringCase(info, label);
    if (folder.isEmpty()) folder = label;
    const QString path = JoinPath(info, folder);
    // Any result other than 1 counts as failure. The tab is then kept, so the user can try again
    // while part of the folder may remain.
    if (DeleteFolderTree(path) != 1) {
        m_services.messages->Error(this,
                                   QStringLiteral("The settings of domain %1 could not be deleted completely:\n%2\n"
                                                  "The domain stays in the list.")
                                       .arg(label, path));
        return;
    }
    if (m_pMainView != nullptr) {
        // Posted: the view removes the tab after this command has ended.
        QTimer::singleShot(0, this, [this, index] {
            if (m_pMainView != nullptr) m_pMainView->OnRemoveDomainTab(index);
        });
    }
}

void CMainFrame::OnHelp() { m_services.help->ShowHelp(kHelpContents); }

void CMainFrame::OnAppAbout()
{
    // The dialog lives on the stack and is gone when Run returns, so the runner must finish with
    // it by then.
    CAboutDlg about(m_services, this);
    m_services.dialogs->Run(about);
}

QString CMainFrame::FirstRunKey() { return ConsoleSettingsKey(); }

void CMainFrame::ShowAtStart()
{
    QString marker;
    // Only the presence of the value counts; what it holds is not compared. A failed read is
    // therefore treated like a first start.
    if (ReadRegistryString(RegistryRoot::CurrentUser, FirstRunKey(), QStringLiteral("CheckWindow"), &marker) == 1) {
        show();
    } else {
        showMinimized();
        showMaximized();
        // Written after the maximized first showing, so later starts take the plain show() above.
        WriteRegistryString(RegistryRoot::CurrentUser, FirstRunKey(), QStringLiteral("CheckWindow"),
                            QStringLiteral("1234"));
    }
    raise();
    activateWindow();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A deferred close is ignored so the window stays open. The callback calls close() again,
    // which brings a new close event and begins these steps from the top.
    if (m_queryGate.DeferWhileBusy(this, QStringLiteral("close"), [this] { close(); })) {
        event->ignore();
        return;
    }
    if (!m_services.messages->AskYesNo(this, QStringLiteral("Are you sure you want to close the application ?"))) {
        event->ignore();
        return;
    }
    // No single domain is named here, unlike in OnRemoveDomain. The workers are stopped ahead of
    // the hand-over below, so that files they were still writing come before it.
    if (m_pMainView != nullptr) m_pMainView->StopDomainWorkers(QString());
    // What was written during the session must stay readable for the scheduler.
    if (m_services.serviceControl != nullptr) m_services.serviceControl->HandOverDataRoot();
    m_updateTimer.stop();
    event->accept();
    // Emitted last and just on an accepted close; a listener can rely on the workers having been
    // told to stop and the timer being off.
    emit frameClosed();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The status bar may not exist yet when a resize arrives. Above a width of 400 the pane's
    // width setting drops from the initial 185 to 10, while the stretch style is kept.
    if (m_wndStatusBar != nullptr && event->size().width() > 400) {
        m_wndStatusBar->SetPaneInfo(0, kHomepagePaneId, kPaneStretch, 10);
    }
}

}  // namespace ok::console
