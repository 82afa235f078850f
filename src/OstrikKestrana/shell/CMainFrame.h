#pragma once

// The console's single top-level window: menu bar, toolbar and status bar,
// the looks, the scheduler service check at start, the first-run marker, and
// the commands Add Domain, Remove Domain, Help and About. It is also the
// console's meeting point: the main view and its domain tab control register
// here (LinkMainView), and the dashboard tells it when it counts
// (m_bDashboardBusy).

#include "OstrikKestrana/core/ConsoleServices.h"
#include "OstrikKestrana/core/SharedFrame.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>

#include <atomic>

class QAction;
class QActionGroup;
class QLabel;

namespace ok::console {

class CGenericMenuBar;
class CGenricToolBar;
class MPCStatusBar;

// Command ids of menu 128 and toolbar 129.
inline constexpr int ID_ADD_DOMAIN = 32772;
inline constexpr int ID_REMOVE_DOMAIN = 32773;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_APP_ABOUT = 57664;

class CMainFrame : public QMainWindow, public SharedFrame {
    Q_OBJECT
public:
    explicit CMainFrame(const ConsoleServices& services, QWidget* parent = nullptr);
    ~CMainFrame() override;

    const ConsoleServices& Services() const { return m_services; }

    // Shared frame state ---------------------------------------------------
    QString GetExeFolder() const { return m_strExeFolder; }
    void SetExeFolder(QString folder) { m_strExeFolder = std::move(folder); }
    // Set by the main view once it and its tab control exist (each only while
    // still null); null before.
    MainViewSeam* m_pMainView = nullptr;
    DomainTabsSeam* m_pDomainTabCtrl = nullptr;
    // True while the dashboard counts; written by the dashboard, read here.
    std::atomic<bool> m_bDashboardBusy{false};
    // Held while a report page's Generate queries on the window thread:
    // closing, tab changes and Remove Domain wait for its end.
    WindowQueryGate m_queryGate;
    void LinkMainView(MainViewSeam* view, DomainTabsSeam* tabs) override;
    WindowQueryGate& QueryGate() override { return m_queryGate; }
    DomainTabsSeam* DomainTabs() const override { return m_pDomainTabCtrl; }
    void SetDashboardBusy(bool busy) override;
    QWidget* FrameWindow() override { return this; }

    // The frame of this application (null when the main window is not one).
    static CMainFrame* FromApplication();
    // The active domain: the active tab's label, trimmed; empty without one.
    QString ActiveDomain() const;
    // The folder name under info/ that the active tab stands for; empty
    // without one, or when the tab does not know it.
    QString ActiveDomainFolder() const;

    // Commands -------------------------------------------------------------
    QAction* Command(int id) const { return m_commands.value(id); }
    QAction* LookCommand(int id) const { return m_lookCommands.value(id); }
    int AppLook() const { return m_nAppLook; }
    void OnApplicationLook(int id);
    void OnAddDomain();
    void OnRemoveDomain();
    void OnHelp();
    void OnAppAbout();
    // The idle update of the command states (Remove Domain follows the dashboard).
    void UpdateCommandStates();

    // Shows the window: on the first start (no "CheckWindow" marker) it ends
    // maximised and the marker is written.
    void ShowAtStart();
    static QString FirstRunKey();

    CGenericMenuBar* MenuBar() const { return m_wndMenuBar; }
    CGenricToolBar* ToolBar() const { return m_wndToolBar; }
    MPCStatusBar* StatusBar() const { return m_wndStatusBar; }
    QLabel* HomepageLink() const { return m_pHomepageLink; }

signals:
    // The close was confirmed; the program ends.
    void frameClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddCommand(int id, const QString& text, const QString& name);
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void CheckSchedulerService();
    void PlaceHomepageLink();
    void SetHomepageLinkText();

    const ConsoleServices& m_services;
    QString m_strExeFolder;
    int m_nAppLook = 0;
    int m_nOfficeStyle = 215;
    CGenericMenuBar* m_wndMenuBar = nullptr;
    CGenricToolBar* m_wndToolBar = nullptr;
    MPCStatusBar* m_wndStatusBar = nullptr;
    QLabel* m_pHomepageLink = nullptr;
    QHash<int, QAction*> m_commands;
    QHash<int, QAction*> m_lookCommands;
    QActionGroup* m_looks = nullptr;
    QTimer m_updateTimer;
};

}  // namespace ok::console
