#pragma once

// The page container of a domain tab: owns one object of every page of the
// page table, creates each once (hidden), keeps them all under its 24-pixel
// caption band and shows one at a time by page index.

#include "OstrikKestrana/domains/DomainPageTable.h"
#include "OstrikKestrana/controls/PageWheel.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace ok::console {

class CDomainRightPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 24;

    CDomainRightPage(const ConsoleServices& services, QWidget* parent = nullptr,
                     const std::vector<DomainPageEntry>& table = DomainPageTable());

    // Hides every page and shows page N_PAGE (0 to 10) with its caption; the
    // settings pages are loaded from the active domain after they are shown,
    // the connection page is loaded and made read-only before. Any other
    // index shows no page and keeps the caption. The index is kept whatever
    // it is.
    void ShowPage(int nPage);
    // Hands DOMAIN to the dashboard while the dashboard is the page shown.
    void RefreshDashboard(const QString& domain);
    // A wheel turn of the domain view, for the scrolling settings pages 6 to
    // 8: their OnMouseWheel, or else one line per notch of their scroll area.
    void ForwardMouseWheel(int angleDelta);

    // Stops the workers of every page (before the domain goes or the program ends).
    void StopWorkers();

    int CurrentPage() const { return m_nCurrentPage; }
    QString Caption() const { return m_strCaption; }
    // The page with page index INDEX, or with dialog template TEMPLATE_ID.
    QWidget* Page(int index) const;
    QWidget* PageByTemplate(int templateId) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PlacedPage {
        const DomainPageEntry* entry;
        QWidget* widget;
    };
    const PlacedPage* Find(int index) const;

    std::vector<PlacedPage> m_pages;
    const ConsoleServices& m_services;
    QString m_strCaption;
    int m_nCurrentPage = -1;
    WheelLineScroller m_wheel;
};

}  // namespace ok::console
