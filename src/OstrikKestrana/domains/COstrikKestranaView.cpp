/*
 * Keeps one tab per domain and swaps the whole tab control for a first-run page while there are no
 * tabs. At start the domain folders on disk become tabs. Later a domain comes from the dialog or
 * the first-run page, and both paths store the account in the member strings, create the settings
 * tree, add the tab and then clear the strings again. A tab is therefore added only once its tree
 * exists. Removal takes the tab out first, then stops the workers of its view and puts off the
 * deletion.
 */
#include "OstrikKestrana/domains/COstrikKestranaView.h"

#include "OstrikKestrana/core/Directory.h"
#include "OstrikKestrana/core/ConnectionFailureNotice.h"
#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/CInitialADSSettingDlg.h"
#include "OstrikKestrana/domains/COstrikTabCtrl.h"
#include "OstrikKestrana/core/ConnectionFields.h"
#include "OstrikKestrana/domains/TabLabels.h"
#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/SharedFrame.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/Folders.h"

#include <QResizeEvent>

namespace ok::console {
namespace {

// Overwrites the characters before dropping them. QString shares its buffer between copies and
// fill() detaches first, so wiping one copy leaves the others readable: each holder of a password
// has to be wiped by itself.
void Wipe(QString& secret)
{
    secret.fill(QLatin1Char('\0'));
    secret.clear();
}

}  // namespace

QList<DomainListEntry> LoadDomainList(const QString& dataRoot)
{
    QList<DomainListEntry> list;
    const QString info = InfoFolderPath(dataRoot);
    for (const QString& folder : ListEntriesSorted(info, EntryKind::Folders)) {
        std::optional<DomainConnectionSettings> settings =
            ReadAdsSettingFile(AdsSettingFilePath(JoinPath(info, folder)));
        if (!settings) continue;  // an unreadable domain gets no tab
        // The list needs the domain name alone, so the password goes as soon as the file has been
        // read.
        Wipe(settings->password);
        // With folder "acme", a file that says "Acme" gives the tab name "Acme", while a file that
        // says "Corp" gives "ACME".
        const QString name =
            settings->domain.compare(folder, Qt::CaseInsensitive) == 0 ? settings->domain : folder.toUpper();
        list.append({folder, name});
    }
    return list;
}

COstrikKestranaView::COstrikKestranaView(const ConsoleServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("mainView"));
    m_wndDomainTabs = new COstrikTabCtrl(this);
    // Connected before any tab is added, because adding the first tab already activates it and
    // reports the change.
    m_wndDomainTabs->TellChangesTo(&ActiveDomainOf(m_services));
    m_wndDomainTabs->hide();
    m_dlgFirstRun = new CInitialADSSettingDlg(services, this);
    m_dlgFirstRun->m_pView = this;

    // The tabs stand in the reverse of the listing order.
    const QList<DomainListEntry> domains = LoadDomainList(services.dataRoot);
    // Folders a, b, c give the tabs c, b, a. The first one added, c, stays active because
    // m_bActivateNewTab is still false here.
    for (auto it = domains.crbegin(); it != domains.crend(); ++it) AddDomainTab(it->name, it->folder);
    ShowFirstRunPage(m_nTabCount == 0);
    // With a domain the window starts on the active tab's navigation list.
    if (m_nTabCount > 0) m_wndDomainTabs->ClickActiveTabWindow();
}

COstrikKestranaView::~COstrikKestranaView()
{
    // An empty name selects every tab. This has to run here, while the tab control and its views
    // still exist: the QWidget base destructor deletes them afterwards.
    StopDomainWorkers(QString());
    ForgetAccount();
}

CDomainView* COstrikKestranaView::DomainViewAt(int index) const
{
    // Null for an index out of range, and also for a tab window that is no CDomainView.
    return qobject_cast<CDomainView*>(m_wndDomainTabs->GetTabWnd(index));
}

void COstrikKestranaView::ShowFirstRunPage(bool show)
{
    // The page and the tabs cover the same area, so one is shown exactly when the other is hidden.
    m_dlgFirstRun->setVisible(show);
    m_wndDomainTabs->setVisible(!show);
    if (show) {
        m_dlgFirstRun->raise();
        m_dlgFirstRun->FocusConfigure();
    }
}

void COstrikKestranaView::AddDomainTab(const QString& name, const QString& folder)
{
    m_dlgFirstRun->hide();
    CreateDomainTabWindow(TabLabelForDomain(name), folder);
    m_wndDomainTabs->show();
    update();
}

bool COstrikKestranaView::CreateDomainTabWindow(const QString& label, const QString& folder)
{
    auto* view = new CDomainView(m_services, m_wndDomainTabs);
    // The number is the count of tabs before this one is added, written in decimal: the first view
    // is "domainView59648", the second "domainView59649".
    view->setObjectName(QStringLiteral("domainView%1").arg(0xE900 + m_wndDomainTabs->GetTabsNum()));
    // The view passes its focus on to the navigation list, so accessibility
    // tools see it holding the focus too: it goes by its domain's name.
    view->setAccessibleName(label.trimmed());
    // Both colours must be set before AddTab, which stores the inactive one for the new tab and,
    // for a first tab, applies the active one at once. Their defaults are white.
    m_wndDomainTabs->m_clrInactiveTab = COstrikTabCtrl::kLightOrange;
    m_wndDomainTabs->m_clrActiveTab = Qt::white;
    m_wndDomainTabs->AddTab(view, label, folder);
    const int added = m_wndDomainTabs->GetTabsNum() - 1;
    if (added > 0 && m_wndDomainTabs->GetActiveTab() != added) {
        m_wndDomainTabs->SetTabBkColor(added, COstrikTabCtrl::kLightOrange);
    }
    // False while the constructor fills the tabs, so the first stays active; true from the first
    // domain the user adds. A first tab needs no call, as AddTab has activated it. SetActiveTab
    // may refuse or put off the change, and the new tab then stays in the background.
    if (m_bActivateNewTab && added > 0) m_wndDomainTabs->SetActiveTab(added);
    ++m_nTabCount;
    return true;
}

bool COstrikKestranaView::CreateDomainTree(const QString& domain, const QString& user, const QString& password,
                                           const QString& server)
{
    DomainConnectionSettings account{domain, user, password, server};
    const CreateDomainOutcome outcome = CreateDomainSettingsTree(m_services.dataRoot, account);
    // Wiped before the outcome is looked at, so success and failure both leave no password in this
    // local copy.
    Wipe(account.password);
    if (outcome.result == CreateDomainResult::Created) return true;
    m_services.messages->Error(this, outcome.message);
    update();
    return false;
}

void COstrikKestranaView::ForgetAccount()
{
    Wipe(m_strPassword);
    m_strDomain.clear();
    m_strUserName.clear();
    m_strServer.clear();
}

void COstrikKestranaView::OnAddDomain()
{
    // The first domain is always added on the first-run page.
    if (m_wndDomainTabs->GetActiveTab() < 0) return;
    CDomainADSSettings dialog(m_services, window(), CDomainADSSettings::kModeAdd);
    if (m_services.dialogs->Run(dialog) != QDialog::Accepted) {
        update();
        return;
    }
    m_strDomain = dialog.m_strNetBIOSName;
    m_strUserName = dialog.m_strUserName;
    m_strPassword = dialog.m_strPassword;
    m_strServer = dialog.m_strServer;
    // The member took its copy just above and keeps it for CreateDomainTree; ForgetAccount wipes
    // that one at the end, whether or not the tree was created.
    Wipe(dialog.m_strPassword);
    const bool created = CreateDomainTree(m_strDomain, m_strUserName, m_strPassword, m_strServer);
    if (created) {
        // Must be set before AddDomainTab, since the flag is read while the tab is being made.
        m_bActivateNewTab = true;
        AddDomainTab(m_strDomain, m_strDomain);  // the new tree's folder bears the name
        m_wndDomainTabs->ClickActiveTabWindow();
    }
    ForgetAccount();
    update();
}

void COstrikKestranaView::OnConfigureFirstDomain()
{
    m_strDomain = m_dlgFirstRun->m_strDomain;
    m_strUserName = m_dlgFirstRun->m_strUserName;
    m_strPassword = m_dlgFirstRun->m_strPassword;
    QString netbios;
    QString server;
    QString error;
    ok::BindFailure failure;
    if (!DirectoryOf(m_services)
             .ConnectToDomain(m_strDomain, m_strUserName, m_strPassword, &netbios, &server, &error, &failure)) {
        ShowDomainSearchFailure(m_services, this, m_strDomain, error, failure);
        m_dlgFirstRun->m_strLastError = error;
        ForgetAccount();
        update();
        return;
    }
    // From here on the name and server that ConnectToDomain filled in replace the typed domain, so
    // tree, folder and tab label all use that name. The failure path above still reports the name
    // as typed.
    m_strDomain = netbios;
    m_strServer = server;
    // A refused tree leaves the first-run page as it was, with the typed values.
    if (CreateDomainTree(m_strDomain, m_strUserName, m_strPassword, m_strServer)) {
        m_bActivateNewTab = true;
        AddDomainTab(m_strDomain, m_strDomain);  // the new tree's folder bears the name
        ShowFirstRunPage(false);
        m_wndDomainTabs->ClickActiveTabWindow();
    }
    ForgetAccount();
}

void COstrikKestranaView::OnRemoveDomainTab(int index)
{
    // RemoveTab has already activated a neighbour when it returns, if the active tab went. It
    // returns null for a bad index; the count is then simply read again below.
    if (QWidget* window = m_wndDomainTabs->RemoveTab(index)) {
        // StopDomainWorkers searches the tabs and could no longer find this view, so its workers
        // are stopped directly.
        if (auto* view = qobject_cast<CDomainView*>(window)) view->RightPage()->StopWorkers();
        window->hide();
        // The deletion waits for the event loop, so code of this window that may still be on the
        // call stack can return first.
        window->deleteLater();
        --m_nTabCount;
    }
    if (m_wndDomainTabs->GetTabsNum() == 0) {
        m_nTabCount = 0;
        ShowFirstRunPage(true);
        m_dlgFirstRun->ResetPage();
    } else {
        m_nTabCount = m_wndDomainTabs->GetTabsNum();
        ShowFirstRunPage(false);
    }
    // Does nothing when no tab is left, so the first-run page keeps the focus.
    m_wndDomainTabs->ClickActiveTabWindow();
    update();
}

void COstrikKestranaView::StopDomainWorkers(const QString& domain)
{
    const QString wanted = domain.trimmed();
    for (int i = 0; i < m_wndDomainTabs->GetTabsNum(); ++i) {
        // Labels carry trailing blanks and upper-cased names, so both sides are trimmed and case
        // is ignored: "corp" finds "CORP     ". A name of blanks counts as empty and matches all
        // tabs. The loop goes on after a match.
        if (!wanted.isEmpty() && m_wndDomainTabs->GetTabLabel(i).trimmed().compare(wanted, Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (CDomainView* view = DomainViewAt(i)) view->RightPage()->StopWorkers();
    }
}

void COstrikKestranaView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // One pixel taller than the view, so the lowest row is clipped: a view of 800 x 600 gives tabs
    // of 800 x 601.
    m_wndDomainTabs->setGeometry(0, 0, size.width(), size.height() + 1);
    m_dlgFirstRun->setGeometry(0, 0, size.width(), size.height());
    ShowFirstRunPage(m_wndDomainTabs->GetTabsNum() == 0);
    // Tried at each resize until the top-level window is a SharedFrame, then never again. The
    // constructor could be too early, as the view need not be inside the frame yet.
    if (!m_bFrameLinked) {
        if (auto* frame = dynamic_cast<SharedFrame*>(window())) {
            m_bFrameLinked = true;
            frame->LinkMainView(this, m_wndDomainTabs);
        }
    }
}

}  // namespace ok::console
