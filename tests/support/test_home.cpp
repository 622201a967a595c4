// Test support: no test writes into the home folder of whoever runs it. Linked
// into every test executable (with the watchdog); before main() it points HOME
// at a fresh folder of this test process and clears the XDG folder variables,
// so every folder the code derives from them (data, config, cache, documents,
// Qt's own settings, the browser's profile) lands in it, and so does whatever
// the process starts. A test that needs other folders sets them itself.
// The home is $TMPDIR/hv-test-home-XXXXXX/home: its parent, made by mkdtemp,
// only this user may open. Both go when the process that made them ends
// normally, else with the watchdog's sweep (process_watchdog_main.cpp), each
// through the descriptors opened here (support/test_home_removal.h).
#include "support/test_home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/test_home_removal.h"

namespace testsupport {
namespace {

const char* const kDerivedFolders[] = {
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",    "XDG_CACHE_HOME",   "XDG_STATE_HOME",    "XDG_DOCUMENTS_DIR",
    "XDG_DESKTOP_DIR", "XDG_DOWNLOAD_DIR", "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR",
};

struct TestHome {
  ~TestHome() {
    // A child that ran exit() (a death test's) must not take its parent's home.
    if (parent_fd < 0 || getpid() != owner) return;
    RemoveTestHomeAt(folder_fd, name.c_str(), parent_fd);
  }
  std::string path;  // the home
  std::string name;  // its parent's, in the folder
  int folder_fd = -1;
  int parent_fd = -1;
  pid_t owner = 0;
};

TestHome& Home() {
  static TestHome home;
  return home;
}

struct MakeBeforeMain {
  MakeBeforeMain() { EnsureTestHome(); }
} make_before_main;

[[noreturn]] void Refuse(const std::string& what) {
  fprintf(stderr, "test home: %s: %s\n", what.c_str(), strerror(errno));
  _exit(1);
}

}  // namespace

void EnsureTestHome() {
  TestHome& home = Home();
  if (!home.path.empty()) return;
  const char* tmp = getenv("TMPDIR");
  const std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  std::string parent = folder + "/hv-test-home-XXXXXX";
  home.folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home.folder_fd < 0) Refuse("cannot open " + folder);
  // mkdtemp makes it 0700: only this user may open it or make a name in it.
  if (mkdtemp(&parent[0]) == nullptr) Refuse("cannot make " + parent);
  home.name = parent.substr(parent.rfind('/') + 1);
  home.parent_fd = openat(home.folder_fd, home.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (home.parent_fd < 0 || fstat(home.parent_fd, &st) != 0) Refuse("cannot open " + parent);
  if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    errno = EPERM;
    Refuse(parent + " is not this user's alone");
  }
  if (mkdirat(home.parent_fd, "home", 0700) != 0) Refuse("cannot make " + parent + "/home");
  home.path = parent + "/home";
  home.owner = getpid();
  setenv("HOME", home.path.c_str(), 1);
  setenv(kTestHomeVariable, home.path.c_str(), 1);
  for (const char* name : kDerivedFolders) unsetenv(name);
}

bool TestHomeParent(int* folder_fd, int* parent_fd, const char** name) {
  const TestHome& home = Home();
  if (home.parent_fd < 0) return false;
  *folder_fd = home.folder_fd;
  *parent_fd = home.parent_fd;
  *name = home.name.c_str();
  return true;
}

}  // namespace testsupport
