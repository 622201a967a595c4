// Test support: no test writes into the home folder of whoever runs it. Linked
// into every test executable (with the watchdog); before main() it points HOME
// at a fresh folder of this test process and clears the XDG folder variables,
// so every folder the code derives from them (data, config, cache, documents,
// Qt's own settings, the browser's profile) lands in it, and so does whatever
// the process starts. A test that needs other folders sets them itself. The
// folder goes when the process that made it ends normally, else with the
// watchdog's sweep (process_watchdog_main.cpp).
#include "support/test_home.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {
namespace {

const char* const kDerivedFolders[] = {
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",    "XDG_CACHE_HOME",   "XDG_STATE_HOME",    "XDG_DOCUMENTS_DIR",
    "XDG_DESKTOP_DIR", "XDG_DOWNLOAD_DIR", "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR",
};

struct TestHome {
  ~TestHome() {
    // A child that ran exit() (a death test's) must not take its parent's home.
    if (path.empty() || getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
  pid_t owner = 0;
};

TestHome& Home() {
  static TestHome home;
  return home;
}

struct MakeBeforeMain {
  MakeBeforeMain() { EnsureTestHome(); }
} make_before_main;

}  // namespace

void EnsureTestHome() {
  TestHome& home = Home();
  if (!home.path.empty()) return;
  const char* tmp = getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/hv-test-home-XXXXXX";
  if (mkdtemp(&folder[0]) == nullptr) {
    fprintf(stderr, "test home: cannot make %s: %s\n", folder.c_str(), strerror(errno));
    _exit(1);
  }
  home.path = folder;
  home.owner = getpid();
  setenv("HOME", folder.c_str(), 1);
  setenv(kTestHomeVariable, folder.c_str(), 1);
  for (const char* name : kDerivedFolders) unsetenv(name);
}

}  // namespace testsupport
