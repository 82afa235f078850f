#pragma once

// The process-wide stop of a program that must end within a bound whatever it
// is waiting for. Once a stop is requested, the sockets and child programs
// registered here are cut at once (sockets shut down in both directions,
// child process groups sent SIGTERM), and those registered later are cut as
// they register; blocking reads and writes on them end, and the caller's
// ordinary failure path takes over. Every function may be called from any
// thread.

#include <sys/types.h>

namespace ok {

void RequestStop();
bool StopRequested();
// For tests that request a stop in their own process: forgets the request.
void CancelStopRequest();

// A socket a stop shuts down. Forget it before it is closed, so that a stop
// never reaches a descriptor number that has been reused meanwhile.
void WatchSocketForStop(int fd);
void ForgetSocketForStop(int fd);

// While one lives, a stop sends SIGTERM to the process group PGID. Destroy it
// before the group's leader is reaped.
class StopEndsProcessGroup {
public:
    explicit StopEndsProcessGroup(pid_t pgid);
    ~StopEndsProcessGroup();
    StopEndsProcessGroup(const StopEndsProcessGroup&) = delete;
    StopEndsProcessGroup& operator=(const StopEndsProcessGroup&) = delete;

private:
    pid_t m_pgid;
};

}  // namespace ok
