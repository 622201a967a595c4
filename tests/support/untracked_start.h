// Test support: runs the start of a Qt application with LeakSanitizer not
// tracking what it allocates. The platform start keeps objects until the
// process ends (the offscreen plugin's screens); reported, they would be
// matched against the suppressions at every exit of a test process, which
// symbolizes their stacks and costs about half a second of processor time each
// time. Only Qt's own start runs untracked: what the tests and the code under
// test allocate afterwards is tracked as before.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define HV_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HV_TEST_LSAN 1
#endif
#endif

#if defined(HV_TEST_LSAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

// make() (which constructs the application object) with its allocations untracked.
template <typename Make>
auto UntrackedStart(Make make) {
#if defined(HV_TEST_LSAN)
  __lsan::ScopedDisabler untracked;
#endif
  return make();
}

}  // namespace testsupport
