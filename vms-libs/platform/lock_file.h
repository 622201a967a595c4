// Advisory whole-file locks on a lock file (flock): a single running instance
// per name, and short exclusive sections around shared files. The descriptor is
// close-on-exec so a started child never inherits the lock. Thread-safe.
#pragma once

namespace plat {

// Opens (creating, mode 0600) and locks path exclusively.
// wait 0: HV_PLAT_OK, or HV_PLAT_WOULD_BLOCK when another holder has it; wait 1 blocks until free.
// HV_PLAT_FAILED when the file cannot be opened. On HV_PLAT_OK *out_fd holds the lock.
int lock_file_acquire(const char* path, int wait, int* out_fd);
// Unlocks and closes the descriptor.
void lock_file_release(int fd);

}  // namespace plat
