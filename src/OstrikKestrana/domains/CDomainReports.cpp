#include "OstrikKestrana/domains/CDomainReports.h"

#include <QKeyEvent>

namespace ok::console {

CDomainReports::CDomainReports(const ConsoleServices& services, QWidget* container) : QWidget(container)
{
    Q_UNUSED(services);
}

void CDomainReports::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // Esc never closes or hides anything here
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace ok::console
