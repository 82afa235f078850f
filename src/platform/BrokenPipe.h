#pragma once

namespace ok {

// Makes a write to a connection the peer has dropped fail with EPIPE instead
// of ending the process with SIGPIPE. Libraries write to their sockets
// (closing a TLS session sends a last record), so a cut network connection
// must be an error the caller sees, never the death of the program. Every
// program calls this first thing in main().
void IgnoreBrokenPipe();

}  // namespace ok
