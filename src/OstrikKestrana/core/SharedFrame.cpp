/*
 * Finds the frame among the top-level windows at each call, so the gate helpers answer null or
 * false while there is none.
 */
#include "OstrikKestrana/core/SharedFrame.h"

#include <QApplication>
#include <QWidget>

namespace ok::console {

SharedFrame* SharedFrameOfApplication()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // SharedFrame is no QWidget, so only a run-time cast can tell which window also implements
        // it.
        if (auto* frame = dynamic_cast<SharedFrame*>(window)) return frame;
    }
    return nullptr;
}

WindowQueryGate* FrameQueryGate()
{
    SharedFrame* frame = SharedFrameOfApplication();
    return frame != nullptr ? &frame->QueryGate() : nullptr;
}

bool WindowQueryRuns()
{
    const WindowQueryGate* gate = FrameQueryGate();
    return gate != nullptr && gate->Busy();
}

QString ConsoleSettingsKey()
{
    return QStringLiteral("Software\\Local AppWizard-Generated Applications\\Ostrik Kestrana");
}

}  // namespace ok::console
