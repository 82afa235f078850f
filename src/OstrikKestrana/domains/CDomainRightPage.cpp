/*
 * Holds the pages of a domain tab on top of each other and shows one at a time below a painted
 * caption. The pages are created once from a table whose entries also supply optional functions
 * for loading, wheel handling and stopping work; an absent function is skipped. The current index
 * links the parts: ShowPage sets it, and the refresh, the wheel and the painting depend on it.
 */
#include "OstrikKestrana/domains/CDomainRightPage.h"

#include "OstrikKestrana/controls/AccessibleNames.h"
#include "OstrikKestrana/controls/ConsoleKeys.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/controls/PageLook.h"
#include "OstrikKestrana/core/ActiveDomain.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QResizeEvent>

namespace ok::console {
namespace {

// The page itself when it scrolls, else its first scroll area.
QAbstractScrollArea* ScrollAreaOf(QWidget* page)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(page)) return area;
    // Searches nested children too, and gives null for a page without a scroll area.
    return page->findChild<QAbstractScrollArea*>();
}

}  // namespace

CDomainRightPage::CDomainRightPage(const ConsoleServices& services, QWidget* parent,
                                   const std::vector<DomainPageEntry>& table)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("domainRightPage"));
    setPalette(WhitePagePalette(palette()));  // the pages are white whatever the look
    // The loop keeps the address of each entry, so the table must outlive this widget and must not
    // be resized or reordered.
    for (const DomainPageEntry& entry : table) {
        QWidget* page = entry.type.create(services, this);
        page->setObjectName(entry.objectName);
        // Accessibility tools know a page, and its grids and lists, by the
        // navigation entry that shows it.
        const QString name = NavigationTextOfPage(entry.index);
        if (!name.isEmpty()) {
            page->setAccessibleName(name);
            NameViewsAfter(page, name);
        }
        // Enter presses a page's focused button, as Space does; on the
        // dashboard Enter does nothing.
        if (entry.index != kPageDashboard) new EnterPressesFocusedButton(page);
        page->hide();
        // The widget may not have its final size yet; resizeEvent places the pages again. The
        // limit at 0 prevents a negative height when the widget is lower than the caption.
        page->setGeometry(0, kCaptionHeight, width(), std::max(0, height() - kCaptionHeight));
        m_pages.push_back({&entry, page});
    }
    // Comes last because it looks in m_pages, where the dashboard must already be.
    ShowPage(kPageDashboard);
}

const CDomainRightPage::PlacedPage* CDomainRightPage::Find(int index) const
{
    // An entry that carries kNoPage therefore cannot be reached by index, though PageByTemplate
    // can still return it.
    if (index == kNoPage) return nullptr;
    for (const PlacedPage& page : m_pages) {
        if (page.entry->index == index) return &page;
    }
    return nullptr;
}

QWidget* CDomainRightPage::Page(int index) const
{
    const PlacedPage* page = Find(index);
    return page != nullptr ? page->widget : nullptr;
}

QWidget* CDomainRightPage::PageByTemplate(int templateId) const
{
    for (const PlacedPage& page : m_pages) {
        if (page.entry->templateId == templateId) return page.widget;
    }
    return nullptr;
}

// Hides all pages first, so two are never visible together. The table decides whether data is
// loaded before or after the page appears. An index without a page leaves the area empty and the
// old caption text in place, but still becomes the current one.
void CDomainRightPage::ShowPage(int nPage)
{
    for (const PlacedPage& page : m_pages) page.widget->hide();
    if (const PlacedPage* page = Find(nPage)) {
        switch (page->entry->load) {
            case PageLoad::None: page->widget->show(); break;
            case PageLoad::ReloadAfterShow: {
                page->widget->show();
                // An empty active domain would name the info folder itself: the
                // page is shown as it stands, not loaded.
                const QString domain = ActiveDomainOf(m_services).Name();
                if (page->entry->type.load != nullptr && !domain.isEmpty())
                    page->entry->type.load(page->widget, domain);
                break;
            }
            case PageLoad::PageModeBeforeShow:
                // Loading before show() means the page appears with its fields already filled and
                // locked.
                if (page->entry->type.loadConnection != nullptr) page->entry->type.loadConnection(page->widget);
                page->widget->show();
                break;
        }
        m_strCaption = page->entry->caption;
    }
    m_nCurrentPage = nPage;
    update();
}

// Does nothing unless the dashboard is current, so a late call cannot touch a hidden page.
void CDomainRightPage::RefreshDashboard(const QString& domain)
{
    if (m_nCurrentPage != kPageDashboard) return;
    const PlacedPage* page = Find(kPageDashboard);
    if (page != nullptr && page->entry->type.setDomain != nullptr) page->entry->type.setDomain(page->widget, domain);
}

// Only the three pages named here take a forwarded wheel turn. A page's own handler goes first;
// the scroll area is the fallback.
void CDomainRightPage::ForwardMouseWheel(int angleDelta)
{
    if (m_nCurrentPage != kPageAlertConfiguration && m_nCurrentPage != kPageEmailConfiguration &&
        m_nCurrentPage != kPageScheduleReports) {
        return;
    }
    const PlacedPage* page = Find(m_nCurrentPage);
    if (page == nullptr) return;
    if (page->entry->type.wheel != nullptr) {
        page->entry->type.wheel(page->widget, angleDelta);
    } else if (QAbstractScrollArea* area = ScrollAreaOf(page->widget)) {
        // A page without its own wheel handling scrolls its content by lines.
        m_wheel.Scroll(area->verticalScrollBar(), angleDelta);
    }
}

// Covers hidden pages as well, because work started on a page may go on after another one is
// shown.
void CDomainRightPage::StopWorkers()
{
    for (const PlacedPage& page : m_pages) {
        if (page.entry->type.stopWorkers != nullptr) page.entry->type.stopWorkers(page.widget);
    }
}

void CDomainRightPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    for (const PlacedPage& page : m_pages) {
        page.widget->setGeometry(0, kCaptionHeight, size.width(), std::max(0, size.height() - kCaptionHeight));
    }
}

void CDomainRightPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintCaptionBand(painter, QRect(0, 0, width(), kCaptionHeight), *this);

    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Pages from the alert configuration index upwards have their caption two pixels higher.
    const int top = m_nCurrentPage >= kPageAlertConfiguration ? 4 : 6;
    // The text starts at TOP; a caption too long for one line wraps below the band.
    painter.drawText(QRect(25, top, width() - 2 - 25, 138 - top), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     m_strCaption);
    if (const PlacedPage* page = Find(m_nCurrentPage)) painter.drawPixmap(5, 4, DomainPixmap(page->entry->icon));
}

}  // namespace ok::console
