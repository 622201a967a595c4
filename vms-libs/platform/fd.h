// Closing file descriptors and sockets. Thread-safe.
#pragma once

namespace plat {

// kOk, or kFailed for a negative or unknown descriptor.
int fd_close(int fd);

}  // namespace plat
