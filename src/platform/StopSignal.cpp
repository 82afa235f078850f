#include "platform/StopSignal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ok {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the socket without a lock");

// Where the handler puts its byte; -1 while no StopSignal catches the signals.
std::atomic<int> g_writeEnd{-1};

void OnStopSignal(int)
{
    // Only async-signal-safe calls. A full socket already holds the news:
    // the byte is dropped rather than waited for.
    const int savedErrno = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::send(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    errno = savedErrno;
}

}  // namespace

StopSignal::StopSignal(std::function<void()> onStop) : m_onStop(std::move(onStop))
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    // The handler's end never blocks; the watcher's end does, as it waits.
    const int flags = ::fcntl(ends[1], F_GETFL);
    if (flags < 0 || ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    m_thread = std::thread([this] { Watch(); });
    g_writeEnd = m_writeEnd;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &m_previousTerm);
    sigaction(SIGINT, &action, &m_previousInt);
}

StopSignal::~StopSignal()
{
    if (!IsActive()) return;
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    sigaction(SIGINT, &m_previousInt, nullptr);
    g_writeEnd = -1;
    // The watcher reads what is left, then the end of the stream.
    m_ending = true;
    ::shutdown(m_writeEnd, SHUT_WR);
    m_thread.join();
    ::close(m_writeEnd);
    ::close(m_readEnd);
}

void StopSignal::Watch()
{
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(m_readEnd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || m_ending) return;
        break;
    }
    m_onStop();
}

}  // namespace ok
