// Turns termination requests (SIGTERM, SIGINT, SIGHUP) into bytes on a pipe so
// an event loop can handle them as ordinary input. Install once, at start-up,
// from one thread; the handler only writes one byte (async-signal-safe).
#pragma once

namespace plat {

// The read end of the pipe (close-on-exec, non-blocking), or HV_PLAT_FAILED. Each
// request writes the signal number as one byte.
int signal_notify_install();
// Reads one pending signal number from the read end; 0 when none.
int signal_notify_take(int fd);

}  // namespace plat
