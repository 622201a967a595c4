// Test support: every test process works in a home folder of its own (see
// test_home.cpp). Thread-safe only before main(), where it is called.
#pragma once

namespace testsupport {

// The variable that names this process's test home.
constexpr char kTestHomeVariable[] = "HV_TEST_HOME";

// Where the watchdog program finds the home's descriptors: the folder the
// home's parent stands in, and the parent (support/test_home_removal.h).
constexpr int kTestHomeFolderFd = 4;
constexpr int kTestHomeParentFd = 5;

// Makes the home once: points HOME at a fresh folder, clears the XDG folder
// variables and names the folder in HV_TEST_HOME. Later calls do nothing.
void EnsureTestHome();

// The home's parent for the watchdog program: its folder's and its own
// descriptors (close-on-exec) and its name in that folder. False when this
// process has no home.
bool TestHomeParent(int* folder_fd, int* parent_fd, const char** name);

}  // namespace testsupport
