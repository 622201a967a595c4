// Result codes of the platform layer, shared by every facility in this folder.
// Plain integers; nothing here throws.
#pragma once

namespace plat {

enum Result : int {
  kOk = 0,
  kFailed = -1,
  kTimedOut = -2,
  kWouldBlock = -3,
};

// Maps an errno value to one of the codes above; the one place errno is read.
int result_from_errno(int err);

}  // namespace plat
