/*
 * Builds a white page with one centred note. The constructor takes services it does not use
 * because PageOf creates every page with the same two arguments; the container, as parent, deletes
 * the page.
 */
#include "OstrikKestrana/domains/StandInPage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ok::console {

CStandInPage::CStandInPage(const ConsoleServices& services, QWidget* container) : QWidget(container) {
    Q_UNUSED(services);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("This page is not available in this build yet."), this);
    note->setObjectName(QStringLiteral("standInNote"));
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
}

}  // namespace ok::console
