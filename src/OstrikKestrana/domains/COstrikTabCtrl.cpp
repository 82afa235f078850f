/*
 * Pairs a self-painted tab strip with a stack of pages. Strip, stack, colour list and folder list
 * share one index, so adding or removing a tab has to change all four together. A mouse press
 * leads to SetActiveTab, which may refuse or postpone the change; otherwise it recolours the tabs,
 * switches strip and stack, reports to the active-domain object and queues a call to the page's
 * view. The strip's own signals are blocked during these changes, so listeners hear of them
 * through those two calls.
 */
#include "OstrikKestrana/domains/COstrikTabCtrl.h"

#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/DomainIcons.h"
#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/SharedFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QVBoxLayout>

namespace ok::console {

const QColor COstrikTabCtrl::kLightOrange(255, 220, 120);

DomainTabBar::DomainTabBar(COstrikTabCtrl& owner) : QTabBar(&owner), m_owner(owner)
{
    setObjectName(QStringLiteral("domainTabBar"));
    setDrawBase(true);
    setExpanding(false);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(16, 16));
}

// Measured in bold even for inactive tabs, because the active one is painted bold: tabs keep their
// width when the selection moves. A text 80 pixels wide gives 6 + 16 + 6 + 80 + 6 = 114. A font
// height of 13 gives the minimum of 24, a height of 18 gives 28.
QSize DomainTabBar::tabSizeHint(int index) const
{
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return {6 + 16 + 6 + metrics.horizontalAdvance(tabText(index)) + 6, std::max(24, metrics.height() + 10)};
}

void DomainTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor frame = palette().color(QPalette::Dark);
    painter.setPen(frame);
    // Drawn before the tabs, so the active one can paint over its part of the line.
    painter.drawLine(0, height() - 1, width(), height() - 1);
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        const bool current = i == currentIndex();
        // In a strip 24 pixels high the active tab fills rows 0 to 23, an inactive one rows 2 to
        // 22: it looks lower and leaves the base line in row 23 visible.
        const QRect body = current ? r.adjusted(0, 0, -1, 0) : r.adjusted(0, 2, -1, -1);
        painter.fillRect(body, m_owner.GetTabBkColor(i));
        // Set again for each tab, because the text of the tab before left the pen black.
        painter.setPen(frame);
        painter.drawLine(body.bottomLeft(), body.topLeft());
        painter.drawLine(body.topLeft(), body.topRight());
        painter.drawLine(body.topRight(), body.bottomRight());
        // Covers the base line in the tab's own colour, between its side edges, so the active tab
        // seems to run into its page.
        if (current) {
            painter.setPen(m_owner.GetTabBkColor(i));
            painter.drawLine(body.left() + 1, height() - 1, body.right() - 1, height() - 1);
        }
        const QPixmap icon = DomainPixmap(DomainPicture::Tab);
        painter.drawPixmap(body.left() + 6, body.center().y() - 7, icon);
        QFont font = this->font();
        font.setBold(current);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The text starts 28 pixels in, after margin, icon and gap; these numbers must agree with
        // tabSizeHint.
        painter.drawText(body.adjusted(6 + 16 + 6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, tabText(i));
    }
}

// The base handler is not called: QTabBar would change the current tab by itself, past the busy
// checks in SetActiveTab. A click beside the tabs gives index -1 and changes nothing.
void DomainTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const int index = tabAt(event->position().toPoint());
    if (index >= 0 && index != currentIndex()) m_owner.SetActiveTab(index);
    event->accept();
}

void DomainTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // After a click the page of the (possibly new) active tab has the focus.
    if (event->button() == Qt::LeftButton) m_owner.ClickActiveTabWindow();
    event->accept();
}

// QTabBar can also change tabs by wheel and arrow keys, again without SetActiveTab. These
// overrides prevent that; ignored events go on to the parent widget.
void DomainTabBar::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void DomainTabBar::wheelEvent(QWheelEvent* event) { event->ignore(); }
void DomainTabBar::keyPressEvent(QKeyEvent* event) { event->ignore(); }

COstrikTabCtrl::COstrikTabCtrl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("domainTabs"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new DomainTabBar(*this);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("domainTabPages"));
    layout->addWidget(m_bar);
    layout->addWidget(m_stack, 1);
}

// -1 when there are no tabs, which GetTabWnd turns into a null window.
int COstrikTabCtrl::GetActiveTab() const { return m_bar->currentIndex(); }

QString COstrikTabCtrl::GetTabLabel(int index) const
{
    return index >= 0 && index < m_bar->count() ? m_bar->tabText(index) : QString();
}

QString COstrikTabCtrl::GetTabFolder(int index) const { return m_folders.value(index); }

int COstrikTabCtrl::GetTabsNum() const { return m_bar->count(); }

QWidget* COstrikTabCtrl::GetTabWnd(int index) const
{
    return index >= 0 && index < m_stack->count() ? m_stack->widget(index) : nullptr;
}

void COstrikTabCtrl::AddTab(QWidget* window, const QString& label, const QString& folder)
{
    // The colour must be in the list before SetActiveTab runs below, because SetTabBkColor ignores
    // an index it has no entry for.
    m_colours.push_back(m_clrInactiveTab);
    m_folders.append(folder);
    m_stack->addWidget(window);
    const QSignalBlocker quiet(m_bar);
    m_bar->addTab(label);
    // QTabBar makes its first tab current by itself, but colouring and notification happen in
    // SetActiveTab.
    if (m_bar->count() == 1) SetActiveTab(0);
    m_bar->update();
}

// False for a bad index, a postponed change or a busy control. A postponed call comes through here
// again, so its index is checked against the tabs that exist by then.
bool COstrikTabCtrl::SetActiveTab(int index)
{
    if (index < 0 || index >= m_bar->count()) return false;
    // A report page's Generate queries on the window thread: the change
    // waits for its end.
    if (WindowQueryGate* gate = FrameQueryGate();
        gate != nullptr && gate->DeferWhileBusy(this, QStringLiteral("tab"), [this, index] { SetActiveTab(index); })) {
        return false;
    }
    // -1 means that no tab has the active colour: before the first activation, or after the
    // coloured tab was removed. This case is tested before the busy flag, so a replacement tab is
    // activated even while the dashboard counts.
    if (m_nColouredTab == -1) {
        SetTabBkColor(index, m_clrActiveTab);
        m_nColouredTab = index;
    } else if (m_bBusy != 0) {
        return false;  // the current tab stays; nothing is coloured or told
    } else {
        // The old tab is reset first. When the same tab is activated again both calls hit one
        // index, and the reverse order would leave it in the inactive colour.
        SetTabBkColor(m_nColouredTab, m_clrInactiveTab);
        SetTabBkColor(index, m_clrActiveTab);
        m_nColouredTab = index;
    }
    {
        const QSignalBlocker quiet(m_bar);
        m_bar->setCurrentIndex(index);
    }
    m_stack->setCurrentIndex(index);
    // Strip and stack have both switched by now, so a listener that asks for the active tab gets
    // the new one.
    if (m_activeDomain != nullptr) m_activeDomain->NotifyChanged();
    // The queued call is bound to the view and is dropped if the view is destroyed first. The
    // label is taken now, since indexes may shift before the call runs.
    if (auto* view = qobject_cast<CDomainView*>(m_stack->widget(index))) {
        // Told after the change was handled.
        QMetaObject::invokeMethod(
            view, [view, label = GetTabLabel(index)] { view->OnDomainTabActivated(label); }, Qt::QueuedConnection);
    }
    m_bar->update();
    return true;
}

QWidget* COstrikTabCtrl::RemoveTab(int index)
{
    if (index < 0 || index >= m_bar->count()) return nullptr;
    // Read before the removal, because QTabBar then picks a new current tab by itself.
    const bool wasActive = index == m_bar->currentIndex();
    QWidget* window = m_stack->widget(index);
    // Takes the page out of the stack without deleting it.
    m_stack->removeWidget(window);
    {
        const QSignalBlocker quiet(m_bar);
        m_bar->removeTab(index);
    }
    m_colours.erase(m_colours.begin() + index);
    m_folders.removeAt(index);
    // Keeps the coloured index on its tab: if tab 3 is coloured and tab 1 goes, it becomes 2. If
    // the coloured tab itself goes, -1 keeps SetActiveTab from resetting the colour of a tab that
    // took its place.
    if (m_nColouredTab == index) {
        m_nColouredTab = -1;
    } else if (m_nColouredTab > index) {
        --m_nColouredTab;
    }
    // The tab that moved into the gap becomes active, or the last one if there is none: removing
    // active tab 3 of 0 to 3 gives min(3, 2) = 2.
    if (m_bar->count() > 0 && wasActive) SetActiveTab(std::min(index, m_bar->count() - 1));
    // With no tabs left SetActiveTab is not called, so the change is reported here.
    if (m_bar->count() == 0 && wasActive && m_activeDomain != nullptr) m_activeDomain->NotifyChanged();
    m_bar->update();
    return window;
}

void COstrikTabCtrl::ClickActiveTabWindow()
{
    QWidget* window = GetActiveWnd();
    if (window == nullptr) return;
    window->setFocus(Qt::MouseFocusReason);
    // A menu command that ends here (Add Domain) hands the focus back to where
    // it was when the menu opened, a tab that may be hidden now: once that is
    // done the active tab takes it again.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(window)] {
            // By the time this runs the page may be deleted, hidden or no longer active; the focus
            // is then left where it is.
            if (window != nullptr && window == GetActiveWnd() && window->isVisible()) {
                window->setFocus(Qt::MouseFocusReason);
            }
        },
        Qt::QueuedConnection);
}

void COstrikTabCtrl::SetTabBkColor(int index, const QColor& colour)
{
    if (index < 0 || index >= static_cast<int>(m_colours.size())) return;
    m_colours[static_cast<std::size_t>(index)] = colour;
    m_bar->update();
}

QColor COstrikTabCtrl::GetTabBkColor(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_colours.size())) return Qt::white;
    return m_colours[static_cast<std::size_t>(index)];
}

}  // namespace ok::console
