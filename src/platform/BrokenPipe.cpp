/*
 * Sets SIGPIPE to be ignored for the whole process, in every thread.
 */
#include "platform/BrokenPipe.h"

#include <csignal>

namespace ok {

void IgnoreBrokenPipe()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace ok
