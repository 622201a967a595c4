// The data folder's path as the take resolves it: a link on the way is
// followed only when it is the user's or the superuser's, every spelling of a
// path ("//", ".", "..") is taken as the system's own look-up takes it, and
// every refusal names the entry at fault and what to change, with nothing made
// or removed. Cases that need a user other than the superuser (whose rights
// pass every folder) run the take on a thread of their own acting as that user.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dir_safety.h"
#include "platform/result.h"
#include "support/dir_verdict.h"
#include "support/temp_dir.h"

namespace {

namespace takefs = std::filesystem;

constexpr uid_t kTakeUser = 4320;   // the user who runs the take, where it is not the superuser
constexpr uid_t kTakeOther = 4321;  // another account
constexpr uid_t kTakeAnyOwner = static_cast<uid_t>(-1);

struct TakeOutcome {
  int r = HV_PLAT_OK;
  plat::DirSafety found;
  std::string resolved;
  std::string why;  // dir_safety_explain of the configured path
};

TakeOutcome TakeNow(const std::string& path, size_t cap = plat::kDirPathMax) {
  TakeOutcome out;
  std::vector<char> resolved(cap, 'x');
  out.r = plat::dir_take_private_resolved(path.c_str(), resolved.data(), cap, &out.found);
  out.resolved = resolved.data();
  char why[2048];
  out.why = plat::dir_safety_explain(path.c_str(), out.found, why, sizeof why);
  return out;
}

// Takes path on a thread that acts as user uid, of group gid alone. The kernel
// keeps ids and rights per thread, and the raw calls change the calling
// thread's only (the C library's would change every thread's); leaving the
// superuser's id, the thread loses its rights over others' folders. False when
// the ids cannot be changed (not the superuser).
bool TakeAsUser(uid_t uid, gid_t gid, const std::string& path, TakeOutcome* out, size_t cap = plat::kDirPathMax) {
  bool acting = false;
  std::thread user([&] {
    acting = syscall(SYS_setgroups, 0, nullptr) == 0 && syscall(SYS_setresgid, -1, gid, -1) == 0 &&
             syscall(SYS_setresuid, -1, uid, -1) == 0;
    if (acting) *out = TakeNow(path, cap);
  });
  user.join();
  return acting;
}

mode_t TakeModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every path below root, links not followed: what a refused take must leave as it was.
std::set<std::string> TakeEntriesBelow(const std::string& root) {
  std::set<std::string> entries;
  std::error_code ec;
  for (auto it = takefs::recursive_directory_iterator(root, ec); !ec && it != takefs::recursive_directory_iterator();
       it.increment(ec)) {
    entries.insert(it->path().string());
  }
  return entries;
}

// Makes a folder with mode and owner; false when it cannot.
bool TakeFolder(const std::string& path, mode_t mode, uid_t owner) {
  return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), owner, owner) == 0 && chmod(path.c_str(), mode) == 0;
}

// Puts a link at path to target, owned by owner.
bool TakeLink(const std::string& target, const std::string& path, uid_t owner) {
  return symlink(target.c_str(), path.c_str()) == 0 && lchown(path.c_str(), owner, owner) == 0;
}

// The folders of a case, below a temporary folder the user may search:
//   shared  1777, the superuser's: a shared sticky folder such as /tmp
//   bob     0755, another account's own folder
//   closed  0700, another account's, which the user may not search
//   alice   0700, the user's own private folder
//   alice/shut 0600 and alice/ro 0555, the user's, without search and write right
//   sys     0755, the superuser's, which the user may not write
struct TakeTree {
  TakeTree() {
    const std::string real = tmp.Real();
    if (real.empty() || chmod(real.c_str(), 0755) != 0) return;
    base = real;
    ok = TakeFolder(Path("shared"), 01777, 0) && TakeFolder(Path("bob"), 0755, kTakeOther) &&
         TakeFolder(Path("closed"), 0700, kTakeOther) && TakeFolder(Path("alice"), 0700, kTakeUser) &&
         TakeFolder(Path("alice/shut"), 0600, kTakeUser) && TakeFolder(Path("alice/ro"), 0555, kTakeUser) &&
         TakeFolder(Path("sys"), 0755, 0);
  }
  std::string Path(const std::string& rel) const { return rel.empty() ? base : base + "/" + rel; }

  testsupport::TempDir tmp;
  std::string base;
  bool ok = false;
};

// A chain of the user's links: alice/chain0 leads to the user's folder
// alice/end, and each of alice/chain1 ... alice/chain<last> to the one before.
bool TakeChain(const TakeTree& tree, int last) {
  if (!TakeFolder(tree.Path("alice/end"), 0700, kTakeUser) || !TakeLink("end", tree.Path("alice/chain0"), kTakeUser)) {
    return false;
  }
  for (int i = 1; i <= last; ++i) {
    if (!TakeLink("chain" + std::to_string(i - 1), tree.Path("alice/chain" + std::to_string(i)), kTakeUser)) {
      return false;
    }
  }
  return true;
}

// A link on the way that belongs to neither the user nor the superuser may be
// pointed elsewhere at any time (at a folder of its owner's, after the take):
// it refuses the take, named with its owner, wherever it lies and wherever it
// leads, and nothing is made where it led. The user's links and the
// superuser's (/home leading to /var/home) are followed, and the take hands
// back the folder it judged.
TEST(PlatformDirTake, ALinkOnTheWayIsFollowedOnlyWhenTheUsersOrTheSuperusers) {
  if (geteuid() != 0) GTEST_SKIP() << "links and folders of other accounts (chown) need the superuser";
  const struct {
    const char* name;
    const char* link;  // below the tree, leading to alice
    uid_t link_owner;
    const char* path;  // the data folder's path below the tree
    int taken;
    int verdict;
    const char* named;  // the link the refusal names, below the tree
  } cases[] = {
      {"another account's link in a shared sticky folder", "shared/lnk", kTakeOther, "shared/lnk/data",
       HV_PLAT_UNSAFE_DIR, plat::kDirLinkOtherOwner, "shared/lnk"},
      {"another account's link in its own folder", "bob/lnk", kTakeOther, "bob/lnk/data", HV_PLAT_UNSAFE_DIR,
       plat::kDirLinkOtherOwner, "bob/lnk"},
      {"another account's link as the data folder itself", "shared/lnk", kTakeOther, "shared/lnk", HV_PLAT_UNSAFE_DIR,
       plat::kDirLinkOtherOwner, "shared/lnk"},
      {"the user's own link to another account's link", "shared/lnk", kTakeOther, "shared/mine/data",
       HV_PLAT_UNSAFE_DIR, plat::kDirLinkOtherOwner, "shared/lnk"},
      {"the user's own link", "shared/lnk", kTakeUser, "shared/lnk/data", HV_PLAT_OK, plat::kDirPrivate, nullptr},
      {"the superuser's link", "shared/lnk", 0, "shared/lnk/data", HV_PLAT_OK, plat::kDirPrivate, nullptr},
      {"the user's own link to the superuser's link", "shared/lnk", 0, "shared/mine/data", HV_PLAT_OK,
       plat::kDirPrivate, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TakeTree tree;
    ASSERT_TRUE(tree.ok);
    ASSERT_TRUE(TakeLink(tree.Path("alice"), tree.Path(c.link), c.link_owner));
    ASSERT_TRUE(TakeLink(tree.Path("shared/lnk"), tree.Path("shared/mine"), kTakeUser));
    const std::set<std::string> before = TakeEntriesBelow(tree.base);
    TakeOutcome out;
    ASSERT_TRUE(TakeAsUser(kTakeUser, kTakeUser, tree.Path(c.path), &out));
    EXPECT_EQ(out.r, c.taken);
    EXPECT_EQ(out.found.verdict, c.verdict);
    if (c.taken == HV_PLAT_OK) {
      const std::string judged = std::string(c.path) == "shared/lnk" ? "alice" : "alice/data";
      EXPECT_EQ(out.resolved, tree.Path(judged));
      EXPECT_EQ(TakeModeOf(tree.Path(judged)), 0700u);
      continue;
    }
    EXPECT_EQ(out.resolved, "");
    EXPECT_EQ(out.found.folder, tree.Path(c.named));
    EXPECT_EQ(out.found.owner, kTakeOther);
    EXPECT_NE(out.why.find("runs through the link " + tree.Path(c.named) + " of user 4321"), std::string::npos)
        << out.why;
    EXPECT_EQ(TakeEntriesBelow(tree.base), before);
  }
}

// Each refusal names the entry at fault, whose it is where that matters, and
// what to change; nothing is made or removed anywhere below the case's folder.
TEST(PlatformDirTake, EveryRefusalNamesTheEntryAtFaultAndWhatToChange) {
  if (geteuid() != 0)
    GTEST_SKIP() << "folders of other accounts (chown) and a user without the superuser's rights "
                    "need the superuser";
  const std::string long_name(NAME_MAX + 1, 'n');
  const struct {
    const char* name;
    std::string path;  // below the tree ("/" and "/.." as they are)
    int verdict;
    int taken;
    const char* named;   // below the tree (nullptr: no entry named)
    uid_t owner;         // the named entry's owner (kTakeAnyOwner: not looked at)
    const char* change;  // what the reason says to change; "@" is the named entry
    size_t cap;
  } cases[] = {
      {"another account's closed folder on the way", "closed/sub/data", plat::kDirParentUnsearchable, HV_PLAT_FAILED,
       "closed", kTakeOther,
       "@ belongs to user 4321 (mode 0700), and user 4320 who runs the program may not search it: "
       "keep the folder below folders that user 4320 may search",
       plat::kDirPathMax},
      {"a folder of the user's without the search right", "alice/shut/data", plat::kDirParentUnsearchable,
       HV_PLAT_FAILED, "alice/shut", kTakeUser, "give the owner the search right (chmod u+x '@')", plat::kDirPathMax},
      {"a folder of the user's without the write right", "alice/ro/new/data", plat::kDirParentUnwritable,
       HV_PLAT_FAILED, "alice/ro", kTakeUser, "give the owner the write right (chmod u+w '@')", plat::kDirPathMax},
      {"the superuser's folder the user may not write", "sys/new/data", plat::kDirParentUnwritable, HV_PLAT_FAILED,
       "sys", 0, "@ belongs to user 0 (mode 0755), and user 4320 who runs the program may not make folders in it",
       plat::kDirPathMax},
      {"a file on the way", "alice/file/data", plat::kDirParentNotAFolder, HV_PLAT_FAILED, "alice/file", kTakeUser,
       "@ on its way is not a folder: remove or rename it", plat::kDirPathMax},
      {"a file further up the way", "alice/file/sub/data", plat::kDirParentNotAFolder, HV_PLAT_FAILED, "alice/file",
       kTakeUser, "@ on its way is not a folder", plat::kDirPathMax},
      {"a file followed by '..'", "alice/file/../data", plat::kDirParentNotAFolder, HV_PLAT_FAILED, "alice/file",
       kTakeUser, "@ on its way is not a folder", plat::kDirPathMax},
      {"a file as the data folder", "alice/file", plat::kDirNotAFolder, HV_PLAT_FAILED, nullptr, kTakeUser,
       "is not a folder: remove or rename what stands there", plat::kDirPathMax},
      {"a link that leads to nothing", "alice/dangling/data", plat::kDirLinkToNothing, HV_PLAT_FAILED, "alice/dangling",
       kTakeAnyOwner, "the link @ on its way leads to nothing", plat::kDirPathMax},
      {"a link to a link that leads to nothing", "alice/to-dangling/data", plat::kDirLinkToNothing, HV_PLAT_FAILED,
       "alice/dangling", kTakeAnyOwner, "the link @ on its way leads to nothing", plat::kDirPathMax},
      {"two links that lead to each other", "alice/loop1/data", plat::kDirTooManyLinks, HV_PLAT_FAILED, "alice/loop1",
       kTakeUser, "more than 40 links (the last at @)", plat::kDirPathMax},
      {"41 links in a row", "alice/chain41/data", plat::kDirTooManyLinks, HV_PLAT_FAILED, "alice/chain1", kTakeUser,
       "more than 40 links (the last at @), a loop perhaps: point the links at the folders themselves",
       plat::kDirPathMax},
      {"the root folder", "/", plat::kDirPathIsRoot, HV_PLAT_FAILED, nullptr, kTakeAnyOwner,
       "is the root folder /, which holds the whole system: choose a folder below it", plat::kDirPathMax},
      {"the root folder spelt with '..'", "/..//.", plat::kDirPathIsRoot, HV_PLAT_FAILED, nullptr, kTakeAnyOwner,
       "is the root folder /", plat::kDirPathMax},
      {"a name longer than the system takes", "alice/" + long_name + "/data", plat::kDirPathTooLong, HV_PLAT_FAILED,
       nullptr, kTakeAnyOwner, "is too long", plat::kDirPathMax},
      {"a path longer than the caller's room", "alice/data", plat::kDirPathTooLong, HV_PLAT_FAILED, nullptr,
       kTakeAnyOwner, "choose a shorter path", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TakeTree tree;
    ASSERT_TRUE(tree.ok);
    ASSERT_TRUE(static_cast<bool>(std::ofstream(tree.Path("alice/file")) << "x"));
    ASSERT_EQ(chown(tree.Path("alice/file").c_str(), kTakeUser, kTakeUser), 0);
    ASSERT_TRUE(TakeLink(tree.Path("alice/nowhere"), tree.Path("alice/dangling"), kTakeUser));
    ASSERT_TRUE(TakeLink(tree.Path("alice/dangling"), tree.Path("alice/to-dangling"), kTakeUser));
    ASSERT_TRUE(TakeLink("loop2", tree.Path("alice/loop1"), kTakeUser));
    ASSERT_TRUE(TakeLink("loop1", tree.Path("alice/loop2"), kTakeUser));
    ASSERT_TRUE(TakeChain(tree, 41));
    const std::set<std::string> before = TakeEntriesBelow(tree.base);
    const std::string path = c.path[0] == '/' ? c.path : tree.Path(c.path);
    TakeOutcome out;
    ASSERT_TRUE(TakeAsUser(kTakeUser, kTakeUser, path, &out, c.cap));
    EXPECT_EQ(out.r, c.taken);
    EXPECT_EQ(out.found.verdict, c.verdict);
    EXPECT_EQ(out.resolved, "");
    const std::string named = c.named != nullptr ? tree.Path(c.named) : "";
    EXPECT_EQ(std::string(out.found.folder), named);
    if (c.owner != kTakeAnyOwner) {
      EXPECT_EQ(out.found.owner, c.owner);
    }
    // The reason names the configured path, the entry at fault, and what to change.
    EXPECT_EQ(out.why.rfind(path, 0), 0u) << out.why;
    std::string change = c.change;
    const size_t at = change.find('@');
    if (at != std::string::npos) change.replace(at, 1, named);
    EXPECT_NE(out.why.find(change), std::string::npos) << out.why;
    EXPECT_EQ(TakeEntriesBelow(tree.base), before);
  }
  // With 40 links in a row the folder is reached, as the system reaches it.
  TakeTree tree;
  ASSERT_TRUE(tree.ok);
  ASSERT_TRUE(TakeChain(tree, 39));
  TakeOutcome out;
  ASSERT_TRUE(TakeAsUser(kTakeUser, kTakeUser, tree.Path("alice/chain39/data"), &out));
  EXPECT_EQ(out.r, HV_PLAT_OK) << out.why;
  EXPECT_EQ(out.resolved, tree.Path("alice/end/data"));
  ASSERT_EQ(access(tree.Path("alice/chain39/data").c_str(), F_OK), 0);
}

// Every spelling of a path is taken as the system's own look-up takes it, in
// the part that exists and in the part still to make alike: "//" is "/", "."
// no step, ".." the folder above (after a link, the folder above where it
// led); a name followed by ".." is not made. The take hands back the folder
// with its path spelt plainly.
TEST(PlatformDirTake, EverySpellingOfAPathIsTakenAsTheSystemTakesIt) {
  const struct {
    const char* name;
    const char* path;      // below the case's folder
    const char* resolved;  // below the case's folder
    const char* not_made;  // below the case's folder (nullptr: none)
  } cases[] = {
      {"'//' in the part that exists", "v//sub//data", "v/sub/data", nullptr},
      {"'//' in the part to make", "v//nx//data", "v/nx/data", nullptr},
      {"'.' in the part that exists", "v/./sub/./data", "v/sub/data", nullptr},
      {"'.' in the part to make", "v/nx/./data", "v/nx/data", nullptr},
      {"'..' in the part that exists", "v/sub/../data", "v/data", nullptr},
      {"'..' after a name to make", "v/nx/../data", "v/data", "v/nx"},
      {"'..' after two names to make", "v/nx/ny/../../data", "v/data", "v/nx"},
      {"'..' back into the part that exists", "v/nx/../../v/sub/data", "v/sub/data", "v/nx"},
      {"'..' after a link, from where it led", "lnk/../data", "v/data", nullptr},
      {"a trailing '/', '//' and '.'", "v/data//.", "v/data", nullptr},
      {"a trailing '..' after a name to make", "v/sub/nx/..", "v/sub", "v/sub/nx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir tmp;
    const std::string base = tmp.Real();
    ASSERT_FALSE(base.empty());
    ASSERT_EQ(mkdir((base + "/v").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((base + "/v/sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink((base + "/v/sub").c_str(), (base + "/lnk").c_str()), 0);
    const TakeOutcome out = TakeNow(base + "/" + c.path);
    EXPECT_EQ(out.r, HV_PLAT_OK) << out.why;
    EXPECT_EQ(out.resolved, base + "/" + c.resolved);
    EXPECT_EQ(TakeModeOf(base + "/" + c.resolved), 0700u);
    if (c.not_made != nullptr) {
      EXPECT_FALSE(takefs::exists(base + "/" + c.not_made));
    }
  }
  // A relative path starts from the working folder.
  testsupport::TempDir tmp;
  const std::string real = tmp.Real();
  ASSERT_FALSE(real.empty());
  char was[PATH_MAX];
  ASSERT_NE(getcwd(was, sizeof was), nullptr);
  ASSERT_EQ(chdir(real.c_str()), 0);
  const std::string here = takefs::path(real).filename().string();
  const TakeOutcome out = TakeNow("./nx/../../" + here + "//data");
  ASSERT_EQ(chdir(was), 0);
  EXPECT_EQ(out.r, HV_PLAT_OK) << out.why;
  EXPECT_EQ(out.resolved, real + "/data");
  EXPECT_FALSE(takefs::exists(real + "/nx"));
}

// The reason a verdict gives, from its cause: the folder at fault, whose it is
// and what to change; where others' write rests on a group, why the group's
// write right is not the user's alone.
TEST(PlatformDirTake, TheReasonSaysWhatIsWrongAndWhatToChange) {
  struct Cause {
    const char* name;
    int verdict;
    const char* folder;
    uint32_t owner;
    uint32_t mode;
    int group_why;
    const char* detail;
    std::string reason;
  };
  const char* const d = "/home/u/data";
  const Cause causes[] = {
      {"its owner's alone", plat::kDirPrivate, "", 1000, 0700, plat::kDirGroupNotJudged, "",
       "/home/u/data is its owner's alone"},
      {"nothing there", plat::kDirAbsent, "", 1000, 0, plat::kDirGroupNotJudged, "", "/home/u/data does not exist"},
      {"a folder on the way went away", plat::kDirAbsent, "/home/u", 1000, 0, plat::kDirGroupNotJudged, "",
       "/home/u/data cannot be made: /home/u went away while the program made it: make sure no other program "
       "removes it, then start the program again"},
      {"a file", plat::kDirNotAFolder, "", 1000, 0644, plat::kDirGroupNotJudged, "",
       "/home/u/data is not a folder: remove or rename what stands there"},
      {"another user's", plat::kDirOtherOwner, "", 1001, 0700, plat::kDirGroupNotJudged, "",
       "/home/u/data belongs to user 1001, not to user 1000 who runs the program: give it to that user (chown 1000 "
       "'/home/u/data') or run the program as user 1001"},
      {"written by others", plat::kDirOpenToOthers, "", 1000, 0777, plat::kDirGroupNotJudged, "",
       "/home/u/data may be written by others than its owner (mode 0777): take their write right away (chmod go-w "
       "'/home/u/data')"},
      {"written by a group another member is in", plat::kDirOpenToOthers, "", 1000, 0770, plat::kDirGroupOtherMember,
       "bob",
       "/home/u/data may be written by others than its owner (mode 0770; group 1000 also has member bob): take "
       "their write right away (chmod go-w '/home/u/data')"},
      {"below another user's folder", plat::kDirParentOtherOwner, "/home/u", 1001, 0755, plat::kDirGroupNotJudged, "",
       "/home/u/data lies below /home/u, which belongs to user 1001, who could put a folder of their own in its "
       "place: keep the folder below folders of user 1000 or the superuser only"},
      {"below a folder others may write", plat::kDirParentOpenToOthers, "/home", 0, 0777, plat::kDirGroupNotJudged, "",
       "/home/u/data lies below /home, which others than its owner may write (mode 0777) and so put a folder of "
       "their own in its place: take their write right away (chmod go-w '/home') or make it sticky (chmod +t "
       "'/home')"},
      {"through another account's link", plat::kDirLinkOtherOwner, "/tmp/lnk", 1001, 0777, plat::kDirGroupNotJudged, "",
       "/home/u/data runs through the link /tmp/lnk of user 1001, who may point it elsewhere at any time: reach the "
       "folder by a path without that link, or have it replaced by a link of user 1000 or the superuser"},
      {"a link put on the way", plat::kDirLinkPlanted, "/home/u", 1001, 0777, plat::kDirGroupNotJudged, "",
       "/home/u/data was not taken: a link of user 1001 stands at /home/u, where the program had found or made a "
       "folder a moment before: find out who changes the folders on its way, then start the program again"},
      {"too many links", plat::kDirTooManyLinks, "/home/a", 1000, 0777, plat::kDirGroupNotJudged, "",
       "/home/u/data cannot be reached: its path runs through more than 40 links (the last at /home/a), a loop "
       "perhaps: point the links at the folders themselves"},
      {"a link to nothing", plat::kDirLinkToNothing, "/home/u", 1000, 0777, plat::kDirGroupNotJudged, "",
       "/home/u/data cannot be reached: the link /home/u on its way leads to nothing: make the folder it leads to, "
       "or remove the link"},
      {"a file on the way", plat::kDirParentNotAFolder, "/home/u", 1000, 0644, plat::kDirGroupNotJudged, "",
       "/home/u/data cannot be made: /home/u on its way is not a folder: remove or rename it, or choose another data "
       "folder"},
      {"another user's folder the user may not search", plat::kDirParentUnsearchable, "/home/b", 1001, 0700,
       plat::kDirGroupNotJudged, "",
       "/home/u/data cannot be reached: /home/b belongs to user 1001 (mode 0700), and user 1000 who runs the "
       "program may not search it: keep the folder below folders that user 1000 may search"},
      {"the user's folder the user may not search", plat::kDirParentUnsearchable, "/home/u", 1000, 0600,
       plat::kDirGroupNotJudged, "",
       "/home/u/data cannot be reached: its owner, user 1000 who runs the program, may not search /home/u (mode "
       "0600): give the owner the search right (chmod u+x '/home/u')"},
      {"another user's folder the user may not write", plat::kDirParentUnwritable, "/opt", 0, 0755,
       plat::kDirGroupNotJudged, "",
       "/home/u/data cannot be made: /opt belongs to user 0 (mode 0755), and user 1000 who runs the program may not "
       "make folders in it: have its owner make the folders on the way for user 1000, or choose another data "
       "folder"},
      {"the user's folder the user may not write", plat::kDirParentUnwritable, "/home/u", 1000, 0555,
       plat::kDirGroupNotJudged, "",
       "/home/u/data cannot be made: its owner, user 1000 who runs the program, may not make folders in /home/u "
       "(mode 0555): give the owner the write right (chmod u+w '/home/u')"},
      {"the root folder", plat::kDirPathIsRoot, "", 0, 0755, plat::kDirGroupNotJudged, "",
       "/home/u/data is the root folder /, which holds the whole system: choose a folder below it"},
      {"too long", plat::kDirPathTooLong, "", 0, 0, plat::kDirGroupNotJudged, "",
       "/home/u/data is too long: with its links followed, its path or a name in it is longer than the program or "
       "the system takes: choose a shorter path"},
      {"not looked at", plat::kDirUnreadable, "", 0, 0, plat::kDirGroupNotJudged, "",
       "/home/u/data cannot be looked at"},
  };
  // Why a group's write right is not the user's alone, as a folder above
  // that the group may write (mode 0775, group 1000) says it.
  const struct {
    int why;
    const char* detail;
    const char* clause;
  } groups[] = {
      {plat::kDirGroupNotPrimary, "", "group 1000 is not the primary group of user 1000"},
      {plat::kDirGroupSharedPrimary, "bob", "group 1000 is also the primary group of bob"},
      {plat::kDirGroupOtherMember, "bob", "group 1000 also has member bob"},
      {plat::kDirGroupNameShared, "alice", "group 1000 lists the name alice, which another account has too"},
      {plat::kDirGroupNoLine, "", "the group list has no line of group 1000"},
      {plat::kDirGroupUserUnlisted, "", "the account list lacks user 1000, so it may not hold every account"},
      {plat::kDirGroupSourceNotWhole, "group: ldap",
       "the name service names \"ldap\" for group, which does not list all its entries"},
      {plat::kDirGroupSourceNotWhole, "sss", "the name service names \"sss\", which does not list all its entries"},
      {plat::kDirGroupConfigUnread, "a line glibc rejects: [NOTFOUND=return",
       "the name service's configuration cannot be read as the C library reads it: a line glibc rejects: "
       "[NOTFOUND=return"},
      {plat::kDirGroupUserDbNotWhole, "io.systemd.Machine",
       "the user-database service io.systemd.Machine behind systemd does not list its records"},
      {plat::kDirGroupListUnread, "EIO (Input/output error)",
       "the account or group list could not be read: EIO (Input/output error)"},
      {plat::kDirGroupListUnread, "", "the account or group list could not be read"},
      {plat::kDirGroupAcl, "", "its access ACL names other users or groups, or is not understood"},
      {plat::kDirGroupOwnUnread, "", "the account of user 1000 could not be read"},
  };
  std::vector<Cause> all(std::begin(causes), std::end(causes));
  for (const auto& g : groups) {
    all.push_back({g.clause, plat::kDirParentOpenToOthers, "/home/u", 1000, 0775, g.why, g.detail,
                   std::string("/home/u/data lies below /home/u, which others than its owner may write (mode 0775; ") +
                       g.clause +
                       ") and so put a folder of their own in its place: take their write right away (chmod go-w "
                       "'/home/u') or make it sticky (chmod +t '/home/u')"});
  }
  for (const Cause& c : all) {
    SCOPED_TRACE(c.name);
    const plat::DirSafety found = testsupport::DirVerdict(c.verdict, c.folder, c.owner, c.mode, c.group_why, c.detail);
    char text[2048];
    EXPECT_STREQ(plat::dir_safety_explain(d, found, text, sizeof text), c.reason.c_str());
  }
}

}  // namespace
