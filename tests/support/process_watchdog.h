// Test support: the tag every process started by this test process carries in its
// environment; the watchdog linked into each test executable ends whatever still
// carries it once the test process is gone (see process_watchdog.cpp).
#pragma once

namespace testsupport {

// "HV_TEST_PROCESS_TAG"'s value for this test process; null when the watchdog is off.
const char* ProcessTag();

}  // namespace testsupport
