#pragma once

// Directory waits that leave the calling thread free to do other work. While
// an LdapWaitScope lives on a thread, the connections that thread opens and
// the searches it runs never block inside libldap: every operation is sent
// asynchronously and its replies are fetched with ldap_result in short steps;
// between the steps (and between the entries of a long answer) the scope's
// function runs. The window thread uses this to keep painting while a query
// that must run on it is under way.

#include <QElapsedTimer>

#include <functional>

namespace ok {

class LdapWaitScope {
public:
    // How long one wait for the server lasts before WHILEWAITING runs again.
    static constexpr int kStepMs = 10;

    explicit LdapWaitScope(std::function<void()> whileWaiting);
    ~LdapWaitScope();
    LdapWaitScope(const LdapWaitScope&) = delete;
    LdapWaitScope& operator=(const LdapWaitScope&) = delete;

    // True while a scope lives on the calling thread.
    static bool Active();
    // Runs the innermost scope's function when the last run is at least
    // kStepMs ago (nothing without a scope). Cheap enough to call per entry.
    static void Breathe();

private:
    std::function<void()> m_whileWaiting;
    LdapWaitScope* m_outer = nullptr;
    QElapsedTimer m_sinceRun;  // since the function last ran (or the scope began)
};

}  // namespace ok
