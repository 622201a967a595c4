// Closing file descriptors and sockets. Thread-safe.
#pragma once

namespace plat {

// HV_PLAT_OK, or HV_PLAT_FAILED for a negative or unknown descriptor.
int fd_close(int fd);

}  // namespace plat
