/*
 * Plays the directory for the console's pages from fields the test sets. Each call records its
 * arguments under the lock, then answers from those fields. Both user queries end in HandOut,
 * where a test can run code of its own, hold the query with Block and let it go with Release.
 */
#include "support/gui/ScriptedDirectory.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

namespace ok::test {
namespace {

// False as well when no application object exists.
bool OnWindowThread()
{
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

bool ScriptedDirectory::CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                               const QString& server, QString* errorText, ok::BindFailure* failure)
{
    std::lock_guard guard(m_lock);
    // Recorded before the verdict, so refused attempts are listed too.
    checks.append({domain, user, password, server, OnWindowThread()});
    lastAccount = {domain, user, password, server};
    // An empty goodPassword accepts any password, while refuseAll refuses even the right one. With
    // goodPassword "a", "b" is refused and "a" passes until Refuse is called.
    if (!refuseAll && (goodPassword.isEmpty() || password == goodPassword)) return true;
    if (errorText != nullptr) *errorText = refusal;
    if (failure != nullptr) *failure = {refusalCause, server, 0, {}};
    return false;
}

bool ScriptedDirectory::ConnectToDomain(const QString& domain, const QString& user, const QString& password,
                                        QString* netbiosName, QString* server, QString* errorText,
                                        ok::BindFailure* failure)
{
    std::lock_guard guard(m_lock);
    // The server is left empty because this search is what finds it.
    connects.append({domain, user, password, QString()});
    if (!connectError.isEmpty()) {
        if (errorText != nullptr) *errorText = connectError;
        if (failure != nullptr) *failure = {connectCause, domain, 0, {}, connectNoDnsRecords};
        return false;
    }
    *netbiosName = foundNetbios;
    *server = foundServer;
    return true;
}

bool ScriptedDirectory::EnumerateDomainOUs(QList<ok::console::CDomainOUsData>* list, const QString& server,
                                           const QString& user, const QString& password)
{
    std::lock_guard guard(m_lock);
    ouLists.append({QString(), user, password, server});
    if (ouListFails) return false;
    *list = ous;
    return true;
}

bool ScriptedDirectory::QueryUsersOfDomain(ok::console::stDomainUsersResult* result, const QString&, const QString&,
                                           const QString&, const ok::Clock*)
{
    {
        // The lock ends with this block because HandOut takes the same mutex, which is not
        // recursive; holding it across the call would deadlock.
        std::lock_guard guard(m_lock);
        subtree = result->m_bSubtree;
    }
    return HandOut(result);
}

bool ScriptedDirectory::QueryUsersOfOUs(ok::console::stDomainUsersResult* result, const QStringList* dns,
                                        const QString&, const QString&, const QString&, const ok::Clock*)
{
    {
        std::lock_guard guard(m_lock);
        subtree = result->m_bSubtree;
        ouDns = *dns;
    }
    return HandOut(result);
}

void ScriptedDirectory::Refuse(const QString& text, ok::BindFailureKind cause)
{
    std::lock_guard guard(m_lock);
    refuseAll = true;
    refusal = text;
    refusalCause = cause;
}

QList<ScriptedDirectory::Call> ScriptedDirectory::WindowChecks()
{
    std::lock_guard guard(m_lock);
    QList<Call> asked;
    for (const Call& call : checks) {
        if (call.onWindowThread) asked.append(call);
    }
    return asked;
}

void ScriptedDirectory::ClearChecks()
{
    std::lock_guard guard(m_lock);
    checks.clear();
}

// Holds queries that have yet to pass the wait in HandOut, including one still running
// whileQuerying.
void ScriptedDirectory::Block()
{
    std::lock_guard guard(m_lock);
    blocked = true;
}

void ScriptedDirectory::Release()
{
    {
        std::lock_guard guard(m_lock);
        blocked = false;
    }
    // Notified after the lock is dropped, so a woken query can take it at once.
    m_released.notify_all();
}

bool ScriptedDirectory::HandOut(ok::console::stDomainUsersResult* result)
{
    std::function<void()> during;
    {
        std::lock_guard guard(m_lock);
        ++queries;
        // Copied under the lock and run without it, so the function may itself call With, Block or
        // Release.
        during = whileQuerying;
    }
    if (during) during();
    std::unique_lock guard(m_lock);
    // The wait below gives up the lock while it is held, so a test can read inQuery as true
    // through With; an unblocked query passes without letting go of the lock.
    inQuery = true;
    // Bounded, so a test that never releases its latch fails rather than hangs.
    if (!m_released.wait_for(guard, std::chrono::minutes(2), [this] { return !blocked; }))
        ADD_FAILURE() << "a query was held for two minutes without a Release";
    inQuery = false;
    // Read after the wait, so users changed during a hold are the ones handed out. They are added
    // to the result even when queryFails makes the query return false.
    for (const auto& user : users) {
        result->m_lstUsers.push_back(std::make_unique<ok::console::CSelDomainUsersInfo>(user));
    }
    return !queryFails;
}

}  // namespace ok::test
