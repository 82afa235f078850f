#pragma once

// F1 anywhere in the console opens the help at the topic of the page or
// dialog that has the focus: the nearest of the focused widget and its
// parents (a dialog's parent is the page that opened it) that names a topic.

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QObject>

class QWidget;

namespace ok::console {

// The help topic of WIDGET: that of the nearest of it and its parents with
// one (kNoHelpTopic for the wait dialog and the help window), the main
// window's when none has one; the contents for null.
int HelpTopicOf(const QWidget* widget);

// Watches the whole application's key presses for F1 while it lives.
class HelpKey final : public QObject {
    Q_OBJECT
public:
    HelpKey(const ConsoleServices& services, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const ConsoleServices& m_services;
};

}  // namespace ok::console
