// Test support: every test process works in a home folder of its own (see
// test_home.cpp). Thread-safe only before main(), where it is called.
#pragma once

namespace testsupport {

// The variable that names this process's test home; the watchdog removes the
// folder it names once the test process and everything it started are gone.
constexpr char kTestHomeVariable[] = "HV_TEST_HOME";

// Makes the home once: points HOME at a fresh folder, clears the XDG folder
// variables and names the folder in HV_TEST_HOME. Later calls do nothing.
void EnsureTestHome();

}  // namespace testsupport
