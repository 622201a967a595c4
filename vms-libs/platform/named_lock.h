// Named locks that mark one running instance per name: an flock on a lock file
// in the runtime folder. The kernel drops the lock when the holder dies, so a
// killed instance leaves nothing stale behind. Thread-safe.
#pragma once

namespace plat {

// Tries to take the lock of name (any text; '/' and control characters are
// replaced in the file name). Returns 1 when it is already held, by another
// process or by an earlier call of this process; 0 when this call took it (it
// stays held until the process ends; the descriptor is close-on-exec so children
// never inherit it); HV_PLAT_FAILED when the lock file cannot be opened.
int named_lock_is_held(const char* name);

}  // namespace plat
