/*
 * Maps errno values to the platform's result codes.
 */
#include "platform/result.h"

#include <cerrno>

namespace plat {

int result_from_errno(int err) {
  switch (err) {
    case 0: return kOk;
    case ETIMEDOUT: return kTimedOut;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where the two are equal, a second label would not compile.
    case EWOULDBLOCK:
#endif
    case EINPROGRESS: return kWouldBlock;
    default: return kFailed;
  }
}

}  // namespace plat
