#pragma once

// The navigation page of a domain tab: the task pane over its whole area.
// Each command first reads the domain's connection settings and tests the
// account; a failure is shown and leads to the domain configuration page.

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QWidget>

namespace ok::console {

class CGenricTaskPane;

class CDomainLeftPage : public QWidget {
    Q_OBJECT
public:
    CDomainLeftPage(const ConsoleServices& services, QWidget* parent = nullptr);

    CGenricTaskPane* TaskPane() const { return m_wndTaskPane; }
    // A navigation command (110 to 120, 666).
    void OnCommand(int command);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const ConsoleServices& m_services;
    CGenricTaskPane* m_wndTaskPane = nullptr;
};

}  // namespace ok::console
