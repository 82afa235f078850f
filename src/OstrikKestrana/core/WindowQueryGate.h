#pragma once

// A directory query that runs on the window thread while the window keeps
// painting (a report page's Generate) must not have the window changed under
// it. Requests that would (closing the console, another domain tab, removing
// a domain) wait here until the query ends; then they run, in the order they
// came, each kind of request once (the last one of a kind wins).

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace ok::console {

class WindowQueryGate {
public:
    bool Busy() const { return m_depth > 0; }

    // While a query runs: keeps ACTION for its end (dropped when CONTEXT is
    // gone by then) and returns true. Otherwise returns false: the caller goes
    // on at once.
    bool DeferWhileBusy(QObject* context, const QString& kind, std::function<void()> action);

    // Marks a query; the kept requests are posted when the outermost ends.
    class Query {
    public:
        explicit Query(WindowQueryGate* gate);
        ~Query();
        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;

    private:
        WindowQueryGate* m_gate;
    };

private:
    struct Kept {
        QPointer<QObject> context;
        QString kind;
        std::function<void()> action;
    };
    void End();

    int m_depth = 0;
    std::vector<Kept> m_kept;
};

}  // namespace ok::console
