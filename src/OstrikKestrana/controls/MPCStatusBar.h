#pragma once

// The main frame's status bar: panes that can be inserted at any position
// after the bar exists, pane widths set without touching ids and styles, and
// child controls registered to fill a pane whenever the bar is laid out.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QStatusBar>
#include <QString>

class QLabel;

namespace ok::console {

// Pane style bits.
inline constexpr unsigned kPaneNormal = 0;
inline constexpr unsigned kPaneStretch = 0x08000000;  // takes the free width

struct MPCStatusBarPane {
    unsigned nID = 0;
    int cxWidth = 0;
    unsigned nStyle = kPaneNormal;
    QString strText;
};

class MPCStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MPCStatusBar(QWidget* parent = nullptr);
    ~MPCStatusBar() override;

    // Inserts a pane with ID before the pane at INDEX (an index past the end
    // puts it before the last pane; INDEX equal to the count appends). The
    // new pane is 50 pixels wide with an empty text. False when a pane with
    // ID exists already (nothing changes).
    bool InsertPane(int index, unsigned id);
    // Sets the width of the pane at INDEX, keeping its id and style.
    void SetPaneWidth(int index, int width);
    // Registers CONTROL (a child of the bar) to fill the pane with ID; the
    // bar deletes it. False when no pane has ID or that pane has a control.
    bool AddPaneControl(QWidget* control, unsigned id);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(unsigned id) const;  // -1 when none
    MPCStatusBarPane GetPaneInfo(int index) const;
    void SetPaneInfo(int index, unsigned id, unsigned style, int width);
    void SetPaneText(int index, const QString& text);
    // The pane's rectangle in the bar's coordinates.
    QRect GetItemRect(int index) const;

    // Moves every registered control over its pane.
    void LayOutControls();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct PaneControl {
        QPointer<QWidget> control;
        unsigned paneId = 0;
        bool autoDelete = true;
    };
    void Rebuild();
    void ApplyPane(int index);

    QList<MPCStatusBarPane> m_panes;
    QList<QLabel*> m_paneLabels;
    QList<PaneControl> m_arrPaneControls;
};

}  // namespace ok::console
