/*
 * Turns a choice in the task pane into a page change on the other side of the splitter. The
 * command is mapped to a page index, the view is found through the parent chain, and the active
 * domain's account is tested before the right page switches.
 */
#include "OstrikKestrana/domains/CDomainLeftPage.h"

#include "OstrikKestrana/core/Directory.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/CGenricTaskPane.h"
#include "OstrikKestrana/domains/CSSplitter.h"
#include "OstrikKestrana/domains/DomainAccountCheck.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/controls/PageLook.h"

#include <QPainter>
#include <QResizeEvent>

namespace ok::console {

CDomainLeftPage::CDomainLeftPage(const ConsoleServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("domainLeftPage"));
    m_wndTaskPane = new CGenricTaskPane(this);
    connect(m_wndTaskPane, &CGenricTaskPane::commandChosen, this, &CDomainLeftPage::OnCommand);
}

void CDomainLeftPage::OnCommand(int command)
{
    const std::optional<int> page = PageOfCommand(command);
    if (!page) return;
    auto* splitter = qobject_cast<CSSplitter*>(parentWidget());
    // The page works only as a direct child of a splitter that is itself a direct child of the
    // view; in another arrangement commands do nothing.
    auto* view = splitter != nullptr ? qobject_cast<CDomainView*>(splitter->parentWidget()) : nullptr;
    if (view == nullptr) return;
    const DomainAccountResult test = TestDomainAccount(m_services, view->ActiveDomain());
    if (!test.ok) {
        // The requested page is not opened; the view decides what follows the failure.
        view->ShowAccountFailure(test, this);
        return;
    }
    view->RightPage()->ShowPage(*page);
    // Must follow ShowPage, since the right page ignores a refresh while the dashboard is not
    // current.
    if (command == ID_NAV_DASHBOARD) view->RefreshDashboard(test.domain);
}

void CDomainLeftPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the pane, so it has to be resized by hand.
    m_wndTaskPane->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CDomainLeftPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintCaptionBand(painter, QRect(0, 0, width(), 24), *this);
}

}  // namespace ok::console
