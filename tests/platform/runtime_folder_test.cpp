// The runtime folder for locks and sockets is private to this user, whatever
// another user planted before us, and a lock that cannot be opened is a failure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/app_paths.h"
#include "platform/named_lock.h"
#include "platform/result.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using RuntimeEnv = testsupport::ScopedEnv;

// These tests point the environment at a throwaway tree and check which folder app_runtime_dir
// picks and whether named_lock_is_held can work there. The expected order is a private
// XDG_RUNTIME_DIR, then this per-user name under TMPDIR, then the same name under HOME/.cache,
// then failure. Environment changes live in scoped objects, so they must exist before the call
// they are meant to steer.
std::string OwnFolderIn(const testsupport::TempDir& tmp) {
  return tmp.Sub("omnel-config-" + std::to_string(geteuid()));
}

// Turns a failure into text that is no path, so a failed call shows up in the comparison message
// instead of as an empty string.
std::string RuntimeDir() {
  char out[512] = {};
  return plat::app_runtime_dir(out, sizeof(out)) == HV_PLAT_OK ? out : "<failed>";
}

TEST(PlatformRuntimeFolder, WithoutXdgAFolderOfOurOwnIsMadePrivate) {
  testsupport::TempDir tmp;
  RuntimeEnv xdg("XDG_RUNTIME_DIR", nullptr);
  RuntimeEnv tmpdir("TMPDIR", tmp.path().c_str());
  ASSERT_EQ(RuntimeDir(), OwnFolderIn(tmp));
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a directory would fail the S_ISDIR check
  // below.
  ASSERT_EQ(lstat(OwnFolderIn(tmp).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RuntimeDir(), OwnFolderIn(tmp));  // the second call takes the same folder
}

TEST(PlatformRuntimeFolder, XdgFolderOnlyWhenPrivate) {
  testsupport::TempDir tmp;
  RuntimeEnv tmpdir("TMPDIR", tmp.path().c_str());
  const std::string xdg_dir = tmp.Sub("xdg");
  ASSERT_EQ(mkdir(xdg_dir.c_str(), 0700), 0);
  RuntimeEnv xdg("XDG_RUNTIME_DIR", xdg_dir.c_str());
  EXPECT_EQ(RuntimeDir(), xdg_dir);
  chmod(xdg_dir.c_str(), 0777);  // open to everyone: our own folder instead
  EXPECT_EQ(RuntimeDir(), OwnFolderIn(tmp));
}

TEST(PlatformRuntimeFolder, PlantedFolderIsPassedOverForOneInTheUsersCache) {
  // Each case puts something unusable at the TMPDIR name before the first call. A plant function
  // returns 0 on success; only the link case uses its second path.
  struct Case {
    const char* what;
    int (*plant)(const std::string& path, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"open to others",
       [](const std::string& p, const std::string&) {
         // mkdir's mode is cut by the umask (022 would turn 0777 into 0755), so chmod sets the
         // open mode afterwards.
         return mkdir(p.c_str(), 0700) == 0 && chmod(p.c_str(), 0777) == 0 ? 0 : -1;
       }},
      {"another user's",
       [](const std::string& p, const std::string&) {
         if (mkdir(p.c_str(), 0700) != 0) return -1;
         return chown(p.c_str(), geteuid() + 4321, static_cast<gid_t>(-1));
       }},
      {"a link to a private folder",
       [](const std::string& p, const std::string& elsewhere) {
         // The target is private and ours, so the link itself is the only reason to pass this one
         // over.
         if (mkdir(elsewhere.c_str(), 0700) != 0) return -1;
         return symlink(elsewhere.c_str(), p.c_str());
       }},
      {"a file",
       [](const std::string& p, const std::string&) {
         FILE* f = std::fopen(p.c_str(), "w");
         return f != nullptr && std::fclose(f) == 0 ? 0 : -1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each case leaves the name free to plant and lets the same lock name start out
    // unheld again.
    testsupport::TempDir tmp;
    RuntimeEnv xdg("XDG_RUNTIME_DIR", nullptr);
    RuntimeEnv tmpdir("TMPDIR", tmp.path().c_str());
    const std::string home = tmp.Sub("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    RuntimeEnv cache("XDG_CACHE_HOME", nullptr);
    RuntimeEnv home_env("HOME", home.c_str());
    if (c.plant(OwnFolderIn(tmp), tmp.Sub("elsewhere")) != 0) {
      if (geteuid() != 0 && std::string(c.what) == "another user's") continue;  // chown needs root
      FAIL() << "cannot plant";
    }
    // The squatted name is never used; the user's own cache folder is.
    const std::string own = home + "/.cache/omnel-config-" + std::to_string(geteuid());
    EXPECT_EQ(RuntimeDir(), own);
    struct stat st {};
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Asking also takes the lock: the first call answers 0 and the second finds it held.
    EXPECT_EQ(plat::named_lock_is_held("Omnel planted"), 0);
    EXPECT_EQ(plat::named_lock_is_held("Omnel planted"), 1);
    // Without a home of its own there is nowhere left: a failure, never the squat.
    RuntimeEnv no_home("HOME", nullptr);
    char out[512] = {};
    EXPECT_EQ(plat::app_runtime_dir(out, sizeof(out)), HV_PLAT_FAILED);
    EXPECT_EQ(plat::named_lock_is_held("Omnel planted"), HV_PLAT_FAILED);
  }
}

TEST(PlatformRuntimeFolder, LinkAtTheLockPathIsAFailureNotFirst) {
  testsupport::TempDir tmp;
  RuntimeEnv xdg("XDG_RUNTIME_DIR", tmp.path().c_str());
  // The target is not created, so this link dangles; a plain creating open would follow it and
  // make a file elsewhere.
  ASSERT_EQ(symlink(tmp.Sub("target").c_str(), tmp.Sub("Omnel linked.lock").c_str()), 0);
  EXPECT_EQ(plat::named_lock_is_held("Omnel linked"), HV_PLAT_FAILED);
  // Another name in the same folder still works, which ties the failure above to the link and not
  // to the folder.
  EXPECT_EQ(plat::named_lock_is_held("Omnel free"), 0);
  EXPECT_EQ(plat::named_lock_is_held("Omnel free"), 1);
}

}  // namespace
