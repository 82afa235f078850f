/*
 * Counts nested queries and, when the count is back at zero, posts the requests kept meanwhile to
 * the event loop.
 */
#include "OstrikKestrana/core/WindowQueryGate.h"

#include <QTimer>

#include <algorithm>

namespace ok::console {

bool WindowQueryGate::DeferWhileBusy(QObject* context, const QString& kind, std::function<void()> action)
{
    if (!Busy()) return false;
    // A repeated kind moves to the back: close, tab, close leaves tab, close.
    std::erase_if(m_kept, [&kind](const Kept& kept) { return kept.kind == kind; });
    m_kept.push_back(Kept{context, kind, std::move(action)});
    return true;
}

WindowQueryGate::Query::Query(WindowQueryGate* gate) : m_gate(gate)
{
    if (m_gate != nullptr) ++m_gate->m_depth;
}

WindowQueryGate::Query::~Query()
{
    if (m_gate != nullptr) m_gate->End();
}

void WindowQueryGate::End()
{
    // An inner query ending takes the depth from 2 to 1 and releases nothing.
    if (--m_depth > 0) return;
    // Posted: they run once the handler that ran the query has returned.
    for (Kept& kept : std::exchange(m_kept, {})) {
        if (kept.context.isNull()) continue;
        QTimer::singleShot(0, kept.context.data(), std::move(kept.action));
    }
}

}  // namespace ok::console
