// A test program's home in a shared temporary folder: its watchdog removes
// what a killed program left, and once the program has removed its home
// itself, the watchdog removes nothing through the freed name, whatever
// another user puts there. The program (home_probe) leaves a copy of itself
// that holds its watchdog's pipe, so the name can be taken before the
// watchdog comes; the tester's own files lie elsewhere.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/probe_process.h"
#include "support/scoped_env.h"
#include "support/tag_carriers.h"
#include "support/temp_dir.h"

namespace {

namespace homefs = std::filesystem;

constexpr int kOwnFiles = 200;

size_t HomeEntries(const std::string& dir) {
  std::error_code ec;
  size_t n = 0;
  for (homefs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// pidfds of every process carrying entry, but the one numbered except.
std::vector<int> HomeCarriers(const std::string& entry, pid_t except) {
  std::vector<int> held;
  for (const auto& e : homefs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == except || pid == getpid()) continue;
    const int pidfd = testsupport::HoldCarrier(pid, entry);
    if (pidfd >= 0) held.push_back(pidfd);
  }
  return held;
}

bool HomeEnded(int pidfd) {
  struct pollfd p = {pidfd, POLLIN, 0};
  int r;
  while ((r = poll(&p, 1, testsupport::ProbeProcess::kLimitMs)) < 0 && errno == EINTR) {
  }
  return r > 0;
}

// Another user's swap: once anything inside busy is removed (the watchdog is
// at work in the folder planted at name), name and link trade places in one
// rename, so what follows through name reaches the tester's own folder.
class HomeSwapper {
 public:
  HomeSwapper(const std::string& busy, const std::string& name, const std::string& link) {
    inotify_ = inotify_init1(IN_CLOEXEC);
    if (inotify_ < 0 || inotify_add_watch(inotify_, busy.c_str(), IN_DELETE) < 0 || pipe2(stop_, O_CLOEXEC) != 0) {
      return;
    }
    thread_ = std::thread([this, name, link] {
      struct pollfd p[2] = {{inotify_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      while (poll(p, 2, -1) < 0 && errno == EINTR) {
      }
      if ((p[0].revents & POLLIN) != 0) {
        swapped_ = renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0;
      }
    });
  }
  ~HomeSwapper() {
    Stop();
    if (inotify_ >= 0) close(inotify_);
    for (int fd : stop_) {
      if (fd >= 0) close(fd);
    }
  }
  bool ready() const { return thread_.joinable(); }
  void Stop() {
    if (!thread_.joinable()) return;
    if (write(stop_[1], "x", 1) != 1) return;
    thread_.join();
  }
  bool swapped() const { return swapped_; }

 private:
  int inotify_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<bool> swapped_{false};
  std::thread thread_;
};

TEST(TestHome, TheWatchdogRemovesAKilledTestsHomeAndNothingThroughAFreedName) {
  enum Plant { kNothing, kLink, kTurningFolder };
  const struct {
    const char* name;
    const char* ends;  // the test program's end: "stay" is killed
    Plant plant;
  } cases[] = {
      {"killed: its watchdog removes the home", "stay", kNothing},
      {"ended; the name taken by a link to the tester's folder", "exit", kLink},
      {"ended; the name taken by a folder that turns into that link", "exit", kTurningFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir shared("shared");  // as /tmp: anyone may make a name, only its owner remove it
    testsupport::TempDir own("own");
    ASSERT_TRUE(shared.ok() && own.ok());
    homefs::permissions(shared.path(), homefs::perms::all | homefs::perms::sticky_bit);
    const std::string files = own.Sub("files");
    homefs::create_directory(files);
    std::vector<std::string> names;
    for (int i = 0; i < kOwnFiles; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%03d", i);
      names.push_back(name);
      std::ofstream(files + "/" + name) << "mine";
    }

    std::unique_ptr<testsupport::ProbeProcess> test;
    {
      testsupport::ScopedEnv tmpdir("TMPDIR", shared.path());
      test.reset(new testsupport::ProbeProcess({HOME_PROBE, files, c.ends}));
    }
    std::string holder;
    std::string home;
    std::string tag;
    for (std::string* field : {&holder, &home, &tag}) {
      const std::string line = test->ReadLine();
      const size_t space = line.find(' ');
      ASSERT_NE(std::string::npos, space) << line;
      *field = line.substr(space + 1);
    }
    if (std::string(c.ends) == "stay") {
      kill(test->pid(), SIGKILL);
      const int status = test->EndStatus();
      ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
    } else {
      ASSERT_EQ(0, test->ExitCode());
    }
    // The name the home stands under in the shared folder.
    ASSERT_EQ(0u, home.rfind(shared.path() + "/", 0)) << home;
    const std::string below = home.substr(shared.path().size() + 1);
    const std::string name = shared.Sub(below.substr(0, below.find('/')));
    ASSERT_EQ(std::string(c.ends) == "stay", homefs::exists(home));

    const std::string link = own.Sub("link");
    homefs::create_directory_symlink(files, link);
    std::string busy;  // the planted folder's entry the watchdog would walk first
    if (c.plant == kLink) homefs::create_directory_symlink(files, name);
    if (c.plant == kTurningFolder) {
      // Entries named as the tester's files, built beside and put at the name in
      // one rename; the first one a walk meets holds enough to keep it busy.
      const std::string building = shared.Sub("building");
      homefs::create_directory(building);
      for (const std::string& n : names) homefs::create_directory(building + "/" + n);
      for (const auto& e : homefs::directory_iterator(building)) {
        busy = e.path().filename().string();
        break;
      }
      for (int i = 0; i < 3000; ++i) std::ofstream(building + "/" + busy + "/" + std::to_string(i));
      homefs::rename(building, name);
    }
    std::unique_ptr<HomeSwapper> swapper;
    if (c.plant == kTurningFolder) {
      swapper.reset(new HomeSwapper(name + "/" + busy, name, link));
      ASSERT_TRUE(swapper->ready());
    }

    // The copy holding the pipe goes; the watchdog does its work and ends.
    const std::vector<int> watchdogs = HomeCarriers("HV_TEST_PROCESS_TAG=" + tag, std::stoi(holder));
    ASSERT_EQ(1u, watchdogs.size());
    // A forked copy: the tag is in its environment, not in what /proc shows of it.
    const int held = testsupport::PidfdOpen(std::stoi(holder));
    ASSERT_GE(held, 0);
    EXPECT_TRUE(testsupport::EndHeld(held));
    EXPECT_TRUE(HomeEnded(watchdogs[0]));
    close(watchdogs[0]);
    if (swapper) swapper->Stop();

    EXPECT_EQ(static_cast<size_t>(kOwnFiles), HomeEntries(files));
    if (c.plant == kNothing) {
      EXPECT_FALSE(homefs::exists(homefs::symlink_status(name)));
    }
    if (c.plant == kLink) {
      EXPECT_TRUE(homefs::is_symlink(name));
    }
    if (c.plant == kTurningFolder) {
      EXPECT_FALSE(swapper->swapped());
      EXPECT_EQ(static_cast<size_t>(kOwnFiles), HomeEntries(name));
      EXPECT_EQ(3000u, HomeEntries(name + "/" + busy));
    }
  }
}

}  // namespace
