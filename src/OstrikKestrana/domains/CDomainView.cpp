#include "OstrikKestrana/domains/CDomainView.h"

#include "OstrikKestrana/core/ConnectionFailureNotice.h"
#include "OstrikKestrana/domains/CDomainLeftPage.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CGenricTaskPane.h"
#include "OstrikKestrana/domains/CSSplitter.h"
#include "OstrikKestrana/domains/DomainAccountCheck.h"
#include "OstrikKestrana/domains/DomainPageTable.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/core/ActiveDomain.h"

#include <QResizeEvent>
#include <QWheelEvent>

namespace ok::console {

CDomainView::CDomainView(const ConsoleServices& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("domainView"));
    m_wndSplitter = new CSSplitter(this);
    m_wndLeftPage = new CDomainLeftPage(services, m_wndSplitter);
    m_wndRightPage = new CDomainRightPage(services, m_wndSplitter);
    m_wndSplitter->m_nInitialLeftWidth = InitialLeftWidth(ReadStoredSplitterWidth());
    m_wndSplitter->setGeometry(0, 0, 2000, 2000);
    m_wndSplitter->CreateVertical(m_wndLeftPage, m_wndRightPage);
    // The view takes no focus of its own: focusing it (a click on its tab,
    // the start) puts the focus on the navigation list.
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_wndLeftPage->TaskPane());
}

QString CDomainView::ActiveDomain() const { return ActiveDomainOf(m_services).Name(); }

void CDomainView::RefreshDashboard(const QString& domain) { m_wndRightPage->RefreshDashboard(domain); }

void CDomainView::OnDomainTabActivated(const QString& label)
{
    if (label.isEmpty()) return;
    const DomainAccountResult test = TestDomainAccount(m_services, label);
    if (!test.ok) {
        ShowAccountFailure(test, this);
        return;
    }
    RefreshDashboard(label);
}

void CDomainView::ShowAccountFailure(const DomainAccountResult& test, QWidget* owner)
{
    ShowConnectionFailure(m_services, owner, MessageKind::Plain, test.domain, test.errorText, test.failure);
    m_wndRightPage->ShowPage(kPageDomainConfiguration);
    m_wndLeftPage->TaskPane()->FocusEntryOfCommand(ID_NAV_DOMAIN);
}

void CDomainView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_wndSplitter->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CDomainView::wheelEvent(QWheelEvent* event)
{
    // A wheel turn that reached the view from elsewhere (the navigation pane)
    // scrolls the settings page shown; it is handled here once and stops.
    if (m_bInMouseWheel) {
        event->accept();
        return;
    }
    m_bInMouseWheel = true;
    m_wndRightPage->ForwardMouseWheel(event->angleDelta().y());
    m_bInMouseWheel = false;
    event->accept();
}

}  // namespace ok::console
