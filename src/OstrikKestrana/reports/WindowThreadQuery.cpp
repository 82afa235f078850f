/*
 * Keeps the window painting but deaf to the user while a query runs on its thread. The wait scope
 * is given ProcessWindowEvents to call, and a filter on the application object swallows input
 * events before they reach a widget. Both last from constructor to destructor.
 */
#include "OstrikKestrana/reports/WindowThreadQuery.h"

#include <QCoreApplication>
#include <QEvent>

namespace ok::console {

namespace {

void ProcessWindowEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

bool WindowThreadQuery::IsUserInput(const QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease: return true;
        default: return false;
    }
}

bool WindowThreadQuery::InputFilter::eventFilter(QObject* watched, QEvent* event)
{
    // True ends the event's delivery here; other events go on to their receiver.
    if (IsUserInput(event)) return true;
    return QObject::eventFilter(watched, event);
}

WindowThreadQuery::WindowThreadQuery() : m_wait(ProcessWindowEvents)
{
    // Without an application object there is nothing to filter, so the filter stays unattached.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(&m_filter);
}

WindowThreadQuery::~WindowThreadQuery()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(&m_filter);
}

}  // namespace ok::console
