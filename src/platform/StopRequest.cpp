/*
 * Keeps a process-wide stop flag and the lists of sockets and process groups that a stop cuts.
 * RequestStop sets the flag and goes through both lists; registering adds an entry and then looks
 * at the flag, under the same mutex. Entries stay listed until their owner takes them out.
 */
#include "platform/StopRequest.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <sys/socket.h>
#include <vector>

namespace ok {

namespace {

std::atomic<bool> g_stopRequested{false};

// What a stop cuts. Registration and the cut happen under one lock, so a
// socket or group is either cut by the stop or registered after it (and then
// cut at once).
struct StopTargets {
    std::mutex lock;
    std::vector<int> sockets;
    std::vector<pid_t> groups;
};

StopTargets& Targets()
{
    static StopTargets targets;
    return targets;
}

template <typename T>
void EraseOne(std::vector<T>& list, T value)
{
    // Only the first match goes, so a value registered twice needs two removals; a missing value
    // is ignored.
    const auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}

}  // namespace

void RequestStop()
{
    StopTargets& targets = Targets();
    std::lock_guard guard(targets.lock);
    g_stopRequested = true;
    for (const int fd : targets.sockets) ::shutdown(fd, SHUT_RDWR);
    // A negative pid addresses a whole group: -1234 reaches every process in group 1234.
    for (const pid_t group : targets.groups) ::kill(-group, SIGTERM);
}

bool StopRequested() { return g_stopRequested.load(); }

// Clears only the flag: what was already cut stays cut, and the lists are kept.
void CancelStopRequest() { g_stopRequested = false; }

void WatchSocketForStop(int fd)
{
    if (fd < 0) return;
    StopTargets& targets = Targets();
    std::lock_guard guard(targets.lock);
    targets.sockets.push_back(fd);
    if (g_stopRequested) ::shutdown(fd, SHUT_RDWR);
}

void ForgetSocketForStop(int fd)
{
    StopTargets& targets = Targets();
    // Waiting for the mutex means no stop is still using the descriptor once this returns.
    std::lock_guard guard(targets.lock);
    EraseOne(targets.sockets, fd);
}

StopEndsProcessGroup::StopEndsProcessGroup(pid_t pgid) : m_pgid(pgid)
{
    // Zero must not get through, as kill(0) would signal the caller's own group.
    if (m_pgid <= 0) return;
    StopTargets& targets = Targets();
    std::lock_guard guard(targets.lock);
    targets.groups.push_back(m_pgid);
    if (g_stopRequested) ::kill(-m_pgid, SIGTERM);
}

StopEndsProcessGroup::~StopEndsProcessGroup()
{
    if (m_pgid <= 0) return;
    StopTargets& targets = Targets();
    std::lock_guard guard(targets.lock);
    EraseOne(targets.groups, m_pgid);
}

}  // namespace ok
