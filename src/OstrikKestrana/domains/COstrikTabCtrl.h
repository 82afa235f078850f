#pragma once

// The domain tabs: one tab per domain, labelled with the upper-cased name and
// five blanks. The active tab is white, the others light orange. While the
// dashboard counts (m_bBusy) the control keeps its current tab. A tab that
// becomes active tells its domain view, after the change was handled.

#include "OstrikKestrana/core/DashboardBusySeam.h"
#include "OstrikKestrana/core/FrameSeams.h"

#include <QColor>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

#include <vector>

class QStackedWidget;

namespace ok::console {

class COstrikTabCtrl;

// The tab strip: every change of tab goes through COstrikTabCtrl::SetActiveTab.
class DomainTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit DomainTabBar(COstrikTabCtrl& owner);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    COstrikTabCtrl& m_owner;
};

class ActiveDomain;

class COstrikTabCtrl : public QWidget, public DomainTabsSeam, public DomainTabsBusySeam {
    Q_OBJECT
public:
    static const QColor kLightOrange;  // RGB(255, 220, 120)

    explicit COstrikTabCtrl(QWidget* parent = nullptr);

    // DomainTabsSeam
    int GetActiveTab() const override;
    QString GetTabLabel(int index) const override;
    QString GetTabFolder(int index) const override;

    // Told after each change of the active tab (null: nobody).
    void TellChangesTo(ActiveDomain* activeDomain) { m_activeDomain = activeDomain; }

    // DomainTabsBusySeam: the dashboard counts (the current tab stays).
    void SetBusy(bool busy) override { m_bBusy = busy ? 1 : 0; }

    int GetTabsNum() const;
    // Appends a tab showing WINDOW (the control takes it as a child) for the
    // domain folder FOLDER. The first tab becomes active by itself.
    void AddTab(QWidget* window, const QString& label, const QString& folder = QString());
    // Activates tab INDEX unless the control is busy; tells the tab's window.
    bool SetActiveTab(int index);
    // Removes tab INDEX and gives its window back (the caller destroys it).
    // When tabs are left and the active one went, another becomes active.
    QWidget* RemoveTab(int index);
    QWidget* GetTabWnd(int index) const;
    QWidget* GetActiveWnd() const { return GetTabWnd(GetActiveTab()); }
    // Gives the active tab's window the keyboard focus.
    void ClickActiveTabWindow();

    void SetTabBkColor(int index, const QColor& colour);
    QColor GetTabBkColor(int index) const;

    DomainTabBar* TabBar() const { return m_bar; }

    QColor m_clrInactiveTab = Qt::white;
    QColor m_clrActiveTab = Qt::white;
    // Set by the dashboard while it counts; the current tab stays meanwhile.
    int m_bBusy = 0;
    int m_nColouredTab = -1;

private:
    ActiveDomain* m_activeDomain = nullptr;
    DomainTabBar* m_bar = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::vector<QColor> m_colours;
    QStringList m_folders;  // by tab
};

}  // namespace ok::console
