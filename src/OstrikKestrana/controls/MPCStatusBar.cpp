/*
 * Keeps a list of pane records and a list of labels in step, so entry i of one describes entry i
 * of the other. A new pane or a changed stretch bit rebuilds the labels from the records; other
 * changes go to the existing label. Registered controls are tied to a pane by id, outside the
 * layout, and are placed over its label again after such changes, on resizing and on showing.
 */
#include "OstrikKestrana/controls/MPCStatusBar.h"

#include <QLabel>
#include <QResizeEvent>

namespace ok::console {

namespace {
constexpr int kNewPaneWidth = 50;
}

MPCStatusBar::MPCStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(false);
}

MPCStatusBar::~MPCStatusBar()
{
    // Runs before the base class deletes the bar's children. A control destroyed earlier has left
    // its QPointer null, so it is not deleted twice.
    for (PaneControl& info : m_arrPaneControls) {
        if (info.control && info.autoDelete) delete info.control.data();
    }
}

int MPCStatusBar::CommandToIndex(unsigned id) const
{
    for (int i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].nID == id) return i;
    }
    return -1;
}

MPCStatusBarPane MPCStatusBar::GetPaneInfo(int index) const
{
    if (index < 0 || index >= m_panes.size()) return {};
    return m_panes[index];
}

void MPCStatusBar::ApplyPane(int index)
{
    QLabel* label = m_paneLabels[index];
    const MPCStatusBarPane& pane = m_panes[index];
    label->setText(pane.strText);
    label->setMinimumWidth(pane.cxWidth);
    // Without the stretch bit both limits are the same, say 50 and 50, which fixes the pane; with
    // it the width is only a minimum.
    label->setMaximumWidth((pane.nStyle & kPaneStretch) != 0 ? QWIDGETSIZE_MAX : pane.cxWidth);
}

void MPCStatusBar::Rebuild()
{
    for (QLabel* label : m_paneLabels) {
        removeWidget(label);
        delete label;
    }
    m_paneLabels.clear();
    for (int i = 0; i < m_panes.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(m_panes[i].nID));
        m_paneLabels.append(label);
        addWidget(label, (m_panes[i].nStyle & kPaneStretch) != 0 ? 1 : 0);
        ApplyPane(i);
    }
    // New labels are stacked above older children, so the controls must be raised again.
    LayOutControls();
    update();
}

bool MPCStatusBar::InsertPane(int index, unsigned id)
{
    if (CommandToIndex(id) >= 0) return false;
    const int count = GetCount();
    // On an empty bar an index of 3 becomes -1 here and 0 on the next line.
    if (index > count) index = count - 1;
    if (index < 0) index = 0;
    m_panes.insert(index, MPCStatusBarPane{id, kNewPaneWidth, kPaneNormal, QString()});
    Rebuild();
    return true;
}

void MPCStatusBar::SetPaneWidth(int index, int width)
{
    if (index < 0 || index >= m_panes.size()) return;
    SetPaneInfo(index, m_panes[index].nID, m_panes[index].nStyle, width);
}

void MPCStatusBar::SetPaneInfo(int index, unsigned id, unsigned style, int width)
{
    if (index < 0 || index >= m_panes.size()) return;
    // XOR keeps the bits that differ: 0 against kPaneStretch needs a rebuild, a difference in
    // other bits alone does not.
    const bool stretchChanged = ((m_panes[index].nStyle ^ style) & kPaneStretch) != 0;
    m_panes[index].nID = id;
    m_panes[index].nStyle = style;
    m_panes[index].cxWidth = width;
    if (stretchChanged) {
        Rebuild();  // the stretch factor is fixed when a widget is added
    } else {
        ApplyPane(index);
        LayOutControls();
    }
}

void MPCStatusBar::SetPaneText(int index, const QString& text)
{
    if (index < 0 || index >= m_panes.size()) return;
    m_panes[index].strText = text;
    m_paneLabels[index]->setText(text);
}

QRect MPCStatusBar::GetItemRect(int index) const
{
    if (index < 0 || index >= m_paneLabels.size()) return {};
    return m_paneLabels[index]->geometry();
}

bool MPCStatusBar::AddPaneControl(QWidget* control, unsigned id)
{
    if (control == nullptr || CommandToIndex(id) < 0) return false;
    for (const PaneControl& info : m_arrPaneControls) {
        if (info.paneId == id) return false;
    }
    m_arrPaneControls.append({control, id, true});
    LayOutControls();
    update();
    return true;
}

void MPCStatusBar::LayOutControls()
{
    for (const PaneControl& info : m_arrPaneControls) {
        const int index = CommandToIndex(info.paneId);
        // The control may be gone, or SetPaneInfo may have given its pane another id; the entry
        // stays registered but is passed over.
        if (!info.control || index < 0) continue;
        info.control->setGeometry(GetItemRect(index));
        info.control->raise();
    }
}

void MPCStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    LayOutControls();
}

void MPCStatusBar::showEvent(QShowEvent* event)
{
    QStatusBar::showEvent(event);
    // The labels get their places from the layout, which may not have run while the bar was
    // hidden.
    LayOutControls();
}

}  // namespace ok::console
