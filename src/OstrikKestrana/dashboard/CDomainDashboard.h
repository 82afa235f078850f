#pragma once

// Page 0 of a domain's page container: a fixed header (picture, "Dashboard
// Reports", a subtitle and a rule) above the dashboard body, which holds the
// four charts and does all the counting. The page forwards the domain it is
// handed and keeps Enter and Esc from reaching anything above it.

#include "OstrikKestrana/dashboard/CDashBoardReport.h"

#include <QWidget>

class QLabel;

namespace ok::console {

class CDomainDashboard : public QWidget {
    Q_OBJECT
public:
    explicit CDomainDashboard(const ConsoleServices& services, QWidget* parent = nullptr);

    // Hands DOMAIN (a tab label or a domain name) to the body unchanged.
    void SetDomain(const QString& domain);
    // Stops and waits for the body's worker (before the domain is removed or
    // the program closes).
    void StopWorkers();

    CDashBoardReport* Body() const { return m_dashBoardReport; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CDashBoardReport* m_dashBoardReport = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_stcTitle = nullptr;
    QLabel* m_stcSubtitle = nullptr;
};

}  // namespace ok::console
