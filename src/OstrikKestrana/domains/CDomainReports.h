#pragma once

// The container's empty placeholder page: created and sized with the other
// pages, never shown by any page index; Esc inside it does nothing.

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QWidget>

namespace ok::console {

class CDomainReports : public QWidget {
    Q_OBJECT
public:
    CDomainReports(const ConsoleServices& services, QWidget* container);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ok::console
