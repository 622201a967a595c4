// Test support: sets the process time zone (TZ, a POSIX zone text such as
// "UTC-9") for one scope and puts the previous one back after, each time
// telling the C library. Not thread-safe: the process environment is shared.
#pragma once
#include <ctime>

#include "support/scoped_env.h"

namespace testsupport {

class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) : env_("TZ", zone) { tzset(); }

 private:
  // Destroyed after env_ has put TZ back.
  struct Retell {
    ~Retell() { tzset(); }
  };
  Retell retell_;
  ScopedEnv env_;
};

}  // namespace testsupport
