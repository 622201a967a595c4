// A folder for stores and keys is taken only when it is its user's alone: one
// others may write (a sticky shared one too) or one another user owns is
// refused and left as it was, with a reason that names the folder and what to
// change; a private one loses every right of group and others. Taken with its
// path resolved, every folder above it is judged as well.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dir_safety.h"
#include "platform/result.h"
#include "support/temp_dir.h"

namespace {

namespace safefs = std::filesystem;

constexpr uid_t kOtherUid = 4321;

// What the case puts at the path before the look.
enum SafetyStanding { kSafetyNothing, kSafetyFolder, kSafetyFile, kSafetyLinkToFolder, kSafetyOthersFolder };

// Puts standing at path with mode (a folder's). False when it cannot be
// planted here (another user's folder needs the superuser).
bool SafetyPlant(const testsupport::TempDir& tmp, const std::string& path, SafetyStanding standing, mode_t mode) {
  switch (standing) {
    case kSafetyNothing:
      return true;
    case kSafetyFile:
      return static_cast<bool>(std::ofstream(path) << "x");
    case kSafetyFolder:
    case kSafetyOthersFolder:
      if (mkdir(path.c_str(), 0700) != 0 || chmod(path.c_str(), mode) != 0) return false;
      return standing == kSafetyFolder ||
             (geteuid() == 0 && chown(path.c_str(), kOtherUid, kOtherUid) == 0 && chmod(path.c_str(), mode) == 0);
    case kSafetyLinkToFolder:
      return mkdir(tmp.Sub("target").c_str(), 0700) == 0 && chmod(tmp.Sub("target").c_str(), mode) == 0 &&
             symlink(tmp.Sub("target").c_str(), path.c_str()) == 0;
  }
  return false;
}

mode_t SafetyMode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

uid_t SafetyOwner(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

struct SafetyCase {
  const char* name;
  SafetyStanding standing;
  mode_t mode;
  int verdict;
  int checked;   // dir_safety_check's result
  int taken;     // dir_take_private's result
  mode_t after;  // the folder's mode after the take (0: no folder)
};

void SafetyRun(const SafetyCase& c) {
  SCOPED_TRACE(c.name);
  testsupport::TempDir tmp;
  const std::string path = tmp.Sub("data");
  ASSERT_TRUE(SafetyPlant(tmp, path, c.standing, c.mode)) << "cannot plant";
  const uid_t owner_before = SafetyOwner(path);
  plat::DirSafety found;
  EXPECT_EQ(plat::dir_safety_check(path.c_str(), plat::kDirOwnerUser, &found), c.checked);
  EXPECT_EQ(found.verdict, c.verdict);
  EXPECT_EQ(found.user, geteuid());
  if (c.standing == kSafetyOthersFolder) {
    EXPECT_EQ(found.owner, kOtherUid);
  }
  EXPECT_EQ(plat::dir_take_private(path.c_str(), &found), c.taken);
  EXPECT_EQ(found.verdict, c.taken == HV_PLAT_OK ? plat::kDirPrivate : c.verdict);
  if (c.after != 0) {
    EXPECT_EQ(SafetyMode(path), c.after);
    EXPECT_EQ(SafetyOwner(path), c.standing == kSafetyNothing ? geteuid() : owner_before);
  }
  if (c.taken != HV_PLAT_OK && c.after != 0) {
    EXPECT_TRUE(safefs::is_empty(path));
  }
}

TEST(PlatformDirSafety, LookAndTakeTellPrivateFromOpenFolders) {
  const SafetyCase cases[] = {
      {"nothing yet", kSafetyNothing, 0, plat::kDirAbsent, HV_PLAT_FAILED, HV_PLAT_OK, 0700},
      {"owner only", kSafetyFolder, 0700, plat::kDirPrivate, HV_PLAT_OK, HV_PLAT_OK, 0700},
      {"readable by all", kSafetyFolder, 0755, plat::kDirPrivate, HV_PLAT_OK, HV_PLAT_OK, 0700},
      {"read-only", kSafetyFolder, 0500, plat::kDirPrivate, HV_PLAT_OK, HV_PLAT_OK, 0500},
      {"group may write", kSafetyFolder, 0770, plat::kDirOpenToOthers, HV_PLAT_UNSAFE_DIR, HV_PLAT_UNSAFE_DIR, 0770},
      {"others may write", kSafetyFolder, 0703, plat::kDirOpenToOthers, HV_PLAT_UNSAFE_DIR, HV_PLAT_UNSAFE_DIR, 0703},
      {"shared with the sticky bit", kSafetyFolder, 01777, plat::kDirOpenToOthers, HV_PLAT_UNSAFE_DIR,
       HV_PLAT_UNSAFE_DIR, 01777},
      {"link to an open folder", kSafetyLinkToFolder, 0777, plat::kDirOpenToOthers, HV_PLAT_UNSAFE_DIR,
       HV_PLAT_UNSAFE_DIR, 0777},
      {"link to a private folder", kSafetyLinkToFolder, 0750, plat::kDirPrivate, HV_PLAT_OK, HV_PLAT_OK, 0700},
      {"a file", kSafetyFile, 0, plat::kDirNotAFolder, HV_PLAT_FAILED, HV_PLAT_FAILED, 0},
  };
  for (const SafetyCase& c : cases) SafetyRun(c);
}

TEST(PlatformDirSafety, AnotherUsersFolderIsRefusedAndLeftAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "making a folder of another user (chown) needs the superuser";
  const SafetyCase cases[] = {
      {"owner only", kSafetyOthersFolder, 0700, plat::kDirOtherOwner, HV_PLAT_UNSAFE_DIR, HV_PLAT_UNSAFE_DIR, 0700},
      {"readable by all", kSafetyOthersFolder, 0755, plat::kDirOtherOwner, HV_PLAT_UNSAFE_DIR, HV_PLAT_UNSAFE_DIR,
       0755},
      {"open to all", kSafetyOthersFolder, 0777, plat::kDirOtherOwner, HV_PLAT_UNSAFE_DIR, HV_PLAT_UNSAFE_DIR, 0777},
  };
  for (const SafetyCase& c : cases) SafetyRun(c);
}

// A folder the superuser owns is another user's for a user, unless the caller
// trusts the superuser (a system folder it only reads).
TEST(PlatformDirSafety, SuperusersFolderOnlyWhenTrusted) {
  plat::DirSafety found;
  ASSERT_EQ(SafetyOwner("/"), 0u);
  ASSERT_EQ(SafetyMode("/") & 022, 0u);
  EXPECT_EQ(plat::dir_safety_check("/", plat::kDirOwnerUserOrSuperuser, &found), HV_PLAT_OK);
  EXPECT_EQ(plat::dir_safety_check("/", plat::kDirOwnerUser, &found), geteuid() == 0 ? HV_PLAT_OK : HV_PLAT_UNSAFE_DIR);
  EXPECT_EQ(found.verdict, geteuid() == 0 ? plat::kDirPrivate : plat::kDirOtherOwner);
  // Trusting the superuser never admits a folder open to others.
  testsupport::TempDir tmp;
  ASSERT_EQ(chmod(tmp.path().c_str(), 0777), 0);
  EXPECT_EQ(plat::dir_safety_check(tmp.path().c_str(), plat::kDirOwnerUserOrSuperuser, &found), HV_PLAT_UNSAFE_DIR);
  EXPECT_EQ(found.verdict, plat::kDirOpenToOthers);
  EXPECT_EQ(found.mode, 0777u);
  const int fd = open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(plat::dir_safety_check_fd(fd, plat::kDirOwnerUserOrSuperuser, &found), HV_PLAT_UNSAFE_DIR);
  ASSERT_EQ(chmod(tmp.path().c_str(), 0700), 0);
  EXPECT_EQ(plat::dir_safety_check_fd(fd, plat::kDirOwnerUser, &found), HV_PLAT_OK);
  close(fd);
}

// An access ACL in the kernel's xattr form (little endian).
struct SafetyAclEntry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id;
};
constexpr uint32_t kAclNoId = 0xFFFFFFFF;
constexpr uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclMask = 0x10, kAclOther = 0x20;

std::vector<unsigned char> SafetyAcl(uint32_t version, const std::vector<SafetyAclEntry>& entries) {
  std::vector<unsigned char> v;
  const auto put = [&v](uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
  };
  put(version, 4);
  for (const SafetyAclEntry& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return v;
}

// user::rwx user:<other>:rwx group::r-x mask::rwx other::r-x
const std::vector<SafetyAclEntry> kAclOtherUserWrites = {{kAclUserObj, 7, kAclNoId},
                                                         {kAclUser, 7, static_cast<uint32_t>(kOtherUid)},
                                                         {kAclGroupObj, 5, kAclNoId},
                                                         {kAclMask, 7, kAclNoId},
                                                         {kAclOther, 5, kAclNoId}};
// user::rwx group::rwx other::r-x: no more than the mode says.
const std::vector<SafetyAclEntry> kAclOfTheMode = {
    {kAclUserObj, 7, kAclNoId}, {kAclGroupObj, 7, kAclNoId}, {kAclOther, 5, kAclNoId}};

// The user database's services of a Debian 12 system with systemd-userdbd
// running.
const std::vector<std::string> kUserDbdServices = {"io.systemd.DynamicUser", "io.systemd.Multiplexer",
                                                   "io.systemd.NameServiceSwitch", "io.systemd.DropIn"};

// The name service switch's configuration of a Debian 12 system.
const char kDebianNameSwitch[] =
    "# /etc/nsswitch.conf\n"
    "#\n"
    "# Example configuration of GNU Name Service Switch functionality.\n"
    "\n"
    "passwd:         files systemd\n"
    "group:          files systemd\n"
    "shadow:         files systemd\n"
    "gshadow:        files systemd\n"
    "\n"
    "hosts:          files dns\n"
    "networks:       files\n"
    "\n"
    "protocols:      db files\n"
    "services:       db files\n"
    "ethers:         db files\n"
    "rpc:            db files\n"
    "\n"
    "netgroup:       nis\n";

// The accounts, group lines and name service switch configuration a case gives
// the judging of the folders above (the machine's own are never test data), the
// ACL it gives one folder, and what it does as the take walks down; every other
// folder's ACL is read from the folder by the system's reader.
class SafetyAccounts : public plat::SystemDirSafetySource {
 public:
  int Account(uint32_t uid, plat::DirAccount* out) override {
    if (uid != user.uid || !user_has_account) return plat::result_from_errno(ENOENT);
    *out = user;
    return HV_PLAT_OK;
  }
  int Accounts(std::vector<plat::DirAccount>* out) override {
    ++accounts_reads;
    if (accounts_errno != 0) return plat::result_from_errno(accounts_errno);
    *out = accounts;
    return HV_PLAT_OK;
  }
  int GroupLines(std::vector<plat::DirGroupLine>* out) override {
    ++lines_reads;
    if (lines_errno != 0) return plat::result_from_errno(lines_errno);
    *out = lines;
    return HV_PLAT_OK;
  }
  int NameSwitchConfig(std::string* text) override {
    ++config_reads;
    if (config_errno != 0) return plat::result_from_errno(config_errno);
    *text = config;
    return HV_PLAT_OK;
  }
  int UserDbServices(std::vector<std::string>* out) override {
    ++user_db_reads;
    if (user_db_errno != 0) return plat::result_from_errno(user_db_errno);
    *out = user_db;
    return HV_PLAT_OK;
  }
  int AccessAcl(int fd, const char* folder, std::vector<unsigned char>* value) override {
    if (acl_folder != folder) return SystemDirSafetySource::AccessAcl(fd, folder, value);
    if (acl_errno != 0) return plat::result_from_errno(acl_errno);
    *value = acl;
    return HV_PLAT_OK;
  }
  void Walking(int step, const char* folder) override {
    if (walking) walking(step, folder);
  }

  plat::DirAccount user;
  bool user_has_account = true;
  std::vector<plat::DirAccount> accounts;
  std::vector<plat::DirGroupLine> lines;
  std::string config = kDebianNameSwitch;
  int accounts_errno = 0;
  int lines_errno = 0;
  int config_errno = 0;
  int accounts_reads = 0;
  int lines_reads = 0;
  int config_reads = 0;
  std::vector<std::string> user_db = kUserDbdServices;  // the user database's services
  int user_db_errno = 0;
  int user_db_reads = 0;
  std::string acl_folder;  // the folder whose ACL is given
  std::vector<unsigned char> acl;
  int acl_errno = 0;  // the given ACL's read fails with this
  std::function<void(int step, const char* folder)> walking;
};

// A case's folders: "top" (with its mode) in a fresh temporary folder, every
// path with its links resolved, and the source: the user is "alice", whose
// primary group is top's and whose group line lists her alone; "bob" is
// another account, of another group.
struct SafetyTree {
  explicit SafetyTree(mode_t top_mode) {
    base = tmp.Real();
    if (base.empty()) return;
    top = base + "/top";
    struct stat st {};
    if (mkdir(top.c_str(), 0700) != 0 || chmod(top.c_str(), top_mode) != 0 || stat(top.c_str(), &st) != 0) return;
    group = st.st_gid;
    other_group = group + 1;
    source.user = {"alice", static_cast<uint32_t>(geteuid()), group};
    bob = {"bob", static_cast<uint32_t>(kOtherUid), other_group};
    source.accounts = {source.user, bob};
    source.lines = {{group, {"alice"}}, {other_group, {"bob"}}};
    ok = true;
  }

  testsupport::TempDir tmp;
  std::string base;
  std::string top;
  uint32_t group = 0;
  uint32_t other_group = 0;
  plat::DirAccount bob;
  SafetyAccounts source;
  bool ok = false;
};

// Takes the data folder top/data of a tree, through the tree's source.
int SafetyTakeBelowTop(SafetyTree& tree, plat::DirSafety* found) {
  plat::ScopedDirSafetySource with_accounts(&tree.source);
  char resolved[plat::kDirPathMax];
  return plat::dir_take_private_resolved((tree.top + "/data").c_str(), resolved, sizeof resolved, found);
}

// A folder for stores taken with its path resolved: links on the way to it
// (a home reached through a link, the folder itself a link to a private
// folder) are followed once and the stores get the path without them. Every
// folder above is judged too: one that another user owns, or that others may
// write without the sticky bit, refuses the folder (it could be exchanged for
// another user's between the look and the first write) and nothing is made.
// Group write passes only for a group the user is alone in, on a folder whose
// group bits are not an ACL's mask; a list or an ACL that cannot be read
// refuses.
TEST(PlatformDirSafety, AResolvedFolderIsJudgedWithEveryFolderAboveIt) {
  // What "top" is; kGroup is 0775 (a umask of 002), the case's group says who
  // else is in its group.
  enum Above { kPlain, kOpen, kSticky, kOthers, kGroup };
  // The user is "alice", primary group top's; "bob" is another account.
  enum Group {
    kAlone,          // top's group line lists alice only
    kNotPrimary,     // alice's primary group is another
    kSharedPrimary,  // bob's primary group too, and its line lists no one (a shared "users")
    kSecondLine,     // a second line of top's group lists bob
    kAccountsFail,   // the account list cannot be read
    kLinesFail,      // the group lines cannot be read
    kUserNotListed,  // the account list lacks alice (a directory that does not enumerate)
  };
  enum Acl {
    kAclAsIs,          // read from top (it has none)
    kAclBobWrites,     // given: a named entry lets bob write
    kAclSetOnTop,      // the same set on top itself, read by the system's reader
    kAclModeOnly,      // given: the mode's three entries alone
    kAclUnsupported,   // top's file system keeps none
    kAclUnreadable,    // its read fails
    kAclShort,         // given, not understood: 2 bytes
    kAclStrayTail,     // the mode's entries and 4 more bytes
    kAclOtherVersion,  // the mode's entries, version 1
    kAclUnknownTag,    // the mode's entries and one of tag 0x40
  };
  const struct {
    const char* name;
    const char* path;  // below the case's folder; "home" and "data" may be links, made below
    Above above;       // what "top" is
    int taken;
    int verdict;
    const char* resolved;  // below the case's folder
    Group group;
    Acl acl;
  } cases[] = {
      {"plain", "top/data", kPlain, HV_PLAT_OK, plat::kDirPrivate, "top/data", kAlone, kAclAsIs},
      {"home through a link", "home/data", kPlain, HV_PLAT_OK, plat::kDirPrivate, "top/var/home/data", kAlone,
       kAclAsIs},
      {"the folder a link to a private one", "data", kPlain, HV_PLAT_OK, plat::kDirPrivate, "top/real", kAlone,
       kAclAsIs},
      {"below a sticky shared folder", "top/data", kSticky, HV_PLAT_OK, plat::kDirPrivate, "top/data", kAlone,
       kAclAsIs},
      {"folders on the way made", "top/new/data", kPlain, HV_PLAT_OK, plat::kDirPrivate, "top/new/data", kAlone,
       kAclAsIs},
      {"folders on the way through a link made", "home/new/data", kPlain, HV_PLAT_OK, plat::kDirPrivate,
       "top/var/home/new/data", kAlone, kAclAsIs},
      {"folders on the way below a folder others may write", "top/new/data", kOpen, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kAlone, kAclAsIs},
      {"below a folder others may write", "top/data", kOpen, HV_PLAT_UNSAFE_DIR, plat::kDirParentOpenToOthers, "",
       kAlone, kAclAsIs},
      {"a link into a folder others may write", "data", kOpen, HV_PLAT_UNSAFE_DIR, plat::kDirParentOpenToOthers, "",
       kAlone, kAclAsIs},
      {"below another user's folder", "top/data", kOthers, HV_PLAT_UNSAFE_DIR, plat::kDirParentOtherOwner, "", kAlone,
       kAclAsIs},
      // A umask of 002 leaves folders writable by the user's own private group.
      {"below a folder of the user's private group", "top/data", kGroup, HV_PLAT_OK, plat::kDirPrivate, "top/data",
       kAlone, kAclAsIs},
      {"below a folder another group may write", "top/data", kGroup, HV_PLAT_UNSAFE_DIR, plat::kDirParentOpenToOthers,
       "", kNotPrimary, kAclAsIs},
      {"below a folder of a primary group another account shares", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kSharedPrimary, kAclAsIs},
      {"below a folder of a group whose second line lists another user", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kSecondLine, kAclAsIs},
      {"below a group's folder when the accounts cannot be read", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kAccountsFail, kAclAsIs},
      {"below a group's folder when the group lines cannot be read", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kLinesFail, kAclAsIs},
      {"below a group's folder when the accounts listed lack the user", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kUserNotListed, kAclAsIs},
      // An extended ACL's mask shows as the group bits: the private group's
      // 0775 may then let a named user write.
      {"below a folder of the private group whose ACL lets another user write", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kAlone, kAclBobWrites},
      {"below a folder of the private group with an ACL set that lets another user write", "top/data", kGroup,
       HV_PLAT_UNSAFE_DIR, plat::kDirParentOpenToOthers, "", kAlone, kAclSetOnTop},
      {"below a folder of the private group whose ACL is its mode", "top/data", kGroup, HV_PLAT_OK, plat::kDirPrivate,
       "top/data", kAlone, kAclModeOnly},
      {"below a folder of the private group on a file system without ACLs", "top/data", kGroup, HV_PLAT_OK,
       plat::kDirPrivate, "top/data", kAlone, kAclUnsupported},
      {"below a folder of the private group whose ACL cannot be read", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kAlone, kAclUnreadable},
      {"below a folder of the private group whose ACL is cut short", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kAlone, kAclShort},
      {"below a folder of the private group whose ACL has a stray tail", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kAlone, kAclStrayTail},
      {"below a folder of the private group whose ACL is of another version", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kAlone, kAclOtherVersion},
      {"below a folder of the private group whose ACL has an unknown entry", "top/data", kGroup, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "", kAlone, kAclUnknownTag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Another user's folder needs the superuser (chown).
    if (c.above == kOthers && geteuid() != 0) continue;
    const mode_t mode = c.above == kOpen ? 0777 : c.above == kSticky ? 01777 : c.above == kGroup ? 0775 : 0755;
    SafetyTree tree(mode);
    ASSERT_TRUE(tree.ok);
    const testsupport::TempDir& tmp = tree.tmp;
    const std::string& base = tree.base;
    const std::string& top = tree.top;
    SafetyAccounts& source = tree.source;
    ASSERT_EQ(mkdir((top + "/var").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((top + "/var/home").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((top + "/real").c_str(), 0700), 0);
    ASSERT_EQ(symlink((top + "/var/home").c_str(), tmp.Sub("home").c_str()), 0);
    if (std::string(c.path) == "data") {
      ASSERT_EQ(symlink((top + "/real").c_str(), tmp.Sub("data").c_str()), 0);
    }
    if (c.above == kOthers) {
      ASSERT_EQ(chown(top.c_str(), kOtherUid, kOtherUid), 0);
      ASSERT_EQ(chmod(top.c_str(), mode), 0);
    }
    if (c.group == kNotPrimary) source.user.gid = tree.other_group;
    if (c.group == kSharedPrimary) tree.bob.gid = tree.group;
    source.accounts = {source.user, tree.bob};
    if (c.group == kUserNotListed) source.accounts.erase(source.accounts.begin());
    if (c.group == kSharedPrimary) source.lines[0].members.clear();
    if (c.group == kSecondLine) source.lines.push_back({tree.group, {"bob"}});
    if (c.group == kAccountsFail) source.accounts_errno = EIO;
    if (c.group == kLinesFail) source.lines_errno = EIO;
    if (c.acl != kAclAsIs) source.acl_folder = top;
    std::vector<unsigned char> acl_of_the_mode = SafetyAcl(2, kAclOfTheMode);
    switch (c.acl) {
      case kAclAsIs:
        break;
      case kAclBobWrites:
        source.acl = SafetyAcl(2, kAclOtherUserWrites);
        break;
      case kAclSetOnTop: {
        // The kernel checks the ACL and makes the mode's group bits its mask.
        const std::vector<unsigned char> set = SafetyAcl(2, kAclOtherUserWrites);
        if (setxattr(top.c_str(), "system.posix_acl_access", set.data(), set.size(), 0) != 0) {
          ASSERT_EQ(errno, EOPNOTSUPP) << std::strerror(errno);
          // Said aloud: this run checks the given ACL only, not the reader.
          std::printf("[   NOTE   ] %s: the file system keeps no ACL; the ACL is given instead\n", top.c_str());
          RecordProperty("system_acl_reader", "unchecked: the file system keeps no ACL");
          source.acl = set;
          break;
        }
        source.acl_folder.clear();
        std::vector<unsigned char> read;
        const int top_fd = open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(top_fd, 0);
        EXPECT_EQ(plat::SystemDirSafetySource().AccessAcl(top_fd, top.c_str(), &read), HV_PLAT_OK);
        close(top_fd);
        EXPECT_EQ(read, set);
        ASSERT_EQ(SafetyMode(top), mode);
        break;
      }
      case kAclModeOnly:
        source.acl = acl_of_the_mode;
        break;
      case kAclUnsupported:
        source.acl_errno = EOPNOTSUPP;
        break;
      case kAclUnreadable:
        source.acl_errno = EIO;
        break;
      case kAclShort:
        source.acl = {2, 0};
        break;
      case kAclStrayTail:
        source.acl = acl_of_the_mode;
        source.acl.insert(source.acl.end(), {0, 0, 0, 0});
        break;
      case kAclOtherVersion:
        source.acl = SafetyAcl(1, kAclOfTheMode);
        break;
      case kAclUnknownTag: {
        std::vector<SafetyAclEntry> entries = kAclOfTheMode;
        entries.push_back({0x40, 7, 0});
        source.acl = SafetyAcl(2, entries);
        break;
      }
    }
    plat::ScopedDirSafetySource with_accounts(&source);

    char resolved[plat::kDirPathMax] = "x";
    plat::DirSafety found;
    EXPECT_EQ(plat::dir_take_private_resolved(tmp.Sub(c.path).c_str(), resolved, sizeof resolved, &found), c.taken);
    EXPECT_EQ(found.verdict, c.verdict);
    if (c.taken == HV_PLAT_OK) {
      EXPECT_EQ(std::string(resolved), std::string(base) + "/" + c.resolved);
      EXPECT_EQ(SafetyMode(resolved), 0700u);
      // A folder made on the way is no one else's to write.
      if (std::string(c.path).find("/new/") != std::string::npos) {
        const std::string made = safefs::path(resolved).parent_path().string();
        EXPECT_EQ(SafetyMode(made) & 022, 0u) << made;
      }
      EXPECT_STREQ(found.folder, "");
    } else {
      EXPECT_STREQ(resolved, "");
      EXPECT_EQ(std::string(found.folder), top);
      EXPECT_EQ(found.mode, static_cast<uint32_t>(mode));
      EXPECT_EQ(found.owner, c.above == kOthers ? kOtherUid : geteuid());
      // Nothing made or narrowed.
      EXPECT_FALSE(safefs::exists(top + "/data"));
      EXPECT_FALSE(safefs::exists(top + "/new"));
      EXPECT_EQ(SafetyMode(top + "/real"), 0700u);
    }
  }
  // Below a file nothing can be made; resolved stays empty.
  testsupport::TempDir tmp;
  std::ofstream(tmp.Sub("file")) << "x";
  char resolved[plat::kDirPathMax] = "x";
  plat::DirSafety found;
  EXPECT_EQ(plat::dir_take_private_resolved(tmp.Sub("file/data").c_str(), resolved, sizeof resolved, &found),
            HV_PLAT_FAILED);
  EXPECT_STREQ(resolved, "");
}

// Group write passes only when the lists it is judged by are whole (how the
// name service's configuration is read has a table of its own below), and the
// user's name, when a group line lists it, is no other account's too. The
// data folder itself is judged by the same rule: one of the user's private
// group is taken and narrowed. The ordinary homes start whatever the lists
// say.
TEST(PlatformDirSafety, GroupWritePassesOnlyWithWholeListsAndANameOfTheUsersOwn) {
  // Which folder is 0775 (the rest are 0755): top, above the data folder to
  // make; or the data folder, which stands already. kTopPrivate: top is 0700.
  enum Where { kTopGroup, kDataGroup, kTopPlain, kTopPrivate };
  enum Names {
    kAlone,           // alice alone in her private group, whose line lists her
    kNameShared,      // another account, uid 4321, is named "alice" too
    kNameSharedBare,  // the same, and the group's line lists no one
    kSharedPrimary,   // bob's primary group is alice's
    kNoAccount,       // alice has no account line (nor any other list)
  };
  const int kUnreadable = EACCES;
  const struct {
    const char* name;
    const char* config;  // nullptr: Debian's own
    int config_errno;
    Where where;
    Names names;
    int taken;
    int verdict;
  } cases[] = {
      {"Debian's configuration: files and systemd", nullptr, 0, kTopGroup, kAlone, HV_PLAT_OK, plat::kDirPrivate},
      {"the user's name another account's too", nullptr, 0, kTopGroup, kNameShared, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers},
      {"the user's name another account's too, the group listing no one", nullptr, 0, kTopGroup, kNameSharedBare,
       HV_PLAT_OK, plat::kDirPrivate},
      // The data folder itself.
      {"a data folder of the private group", nullptr, 0, kDataGroup, kAlone, HV_PLAT_OK, plat::kDirPrivate},
      {"a data folder of a group another account shares", nullptr, 0, kDataGroup, kSharedPrimary, HV_PLAT_UNSAFE_DIR,
       plat::kDirOpenToOthers},
      {"a data folder of the private group, accounts from a directory service", "passwd: files sss\ngroup: files\n", 0,
       kDataGroup, kAlone, HV_PLAT_UNSAFE_DIR, plat::kDirOpenToOthers},
      {"a data folder of the private group whose name another account has", nullptr, 0, kDataGroup, kNameShared,
       HV_PLAT_UNSAFE_DIR, plat::kDirOpenToOthers},
      // No group write: the lists are not asked.
      {"a 0755 home with a directory service", "passwd: files ldap\ngroup: files ldap\n", 0, kTopPlain, kAlone,
       HV_PLAT_OK, plat::kDirPrivate},
      {"a 0700 home, the configuration unreadable", nullptr, kUnreadable, kTopPrivate, kAlone, HV_PLAT_OK,
       plat::kDirPrivate},
      {"a 0755 home of a user with no account line", nullptr, kUnreadable, kTopPlain, kNoAccount, HV_PLAT_OK,
       plat::kDirPrivate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const mode_t top_mode = c.where == kTopGroup ? 0775 : c.where == kTopPrivate ? 0700 : 0755;
    SafetyTree tree(top_mode);
    ASSERT_TRUE(tree.ok);
    SafetyAccounts& source = tree.source;
    const std::string data = tree.top + "/data";
    if (c.where == kDataGroup) {
      ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
      ASSERT_EQ(chmod(data.c_str(), 0775), 0);
    }
    if (c.config != nullptr) source.config = c.config;
    source.config_errno = c.config_errno;
    if (c.names == kNameShared || c.names == kNameSharedBare) {
      source.accounts.push_back({"alice", static_cast<uint32_t>(kOtherUid) + 1, tree.other_group});
    }
    if (c.names == kNameSharedBare) source.lines[0].members.clear();
    if (c.names == kSharedPrimary) source.accounts[1].gid = tree.group;
    if (c.names == kNoAccount) {
      source.user_has_account = false;
      source.accounts_errno = ENOENT;
      source.lines_errno = ENOENT;
    }
    plat::ScopedDirSafetySource with_accounts(&source);

    char resolved[plat::kDirPathMax] = "x";
    plat::DirSafety found;
    EXPECT_EQ(plat::dir_take_private_resolved(data.c_str(), resolved, sizeof resolved, &found), c.taken);
    EXPECT_EQ(found.verdict, c.verdict);
    if (c.taken == HV_PLAT_OK) {
      EXPECT_EQ(std::string(resolved), data);
      EXPECT_EQ(SafetyMode(data), 0700u);
      EXPECT_STREQ(found.folder, "");
    } else if (c.where == kDataGroup) {
      // The data folder is left as it was, and named by the caller.
      EXPECT_STREQ(resolved, "");
      EXPECT_STREQ(found.folder, "");
      EXPECT_EQ(found.mode, 0775u);
      EXPECT_EQ(SafetyMode(data), 0775u);
      EXPECT_TRUE(safefs::is_empty(data));
    } else {
      EXPECT_STREQ(resolved, "");
      EXPECT_EQ(std::string(found.folder), tree.top);
      EXPECT_EQ(found.mode, 0775u);
      EXPECT_FALSE(safefs::exists(data));
    }
  }
}

// The name service's configuration as this system's C library (glibc 2.36)
// reads it, each reading measured with scripts/nss-reading (the sources a
// look-up asks, with the file loaded over /etc/nsswitch.conf): group write
// passes only when it asks "files" and "systemd" alone for passwd, group and
// initgroups, reading every line in every locale. A refusal comes before any
// list is enumerated (with no source at all the C library's enumeration runs
// with none) and says why.
TEST(PlatformDirSafety, TheNameServiceFileIsReadAsTheCLibraryReadsIt) {
  using namespace std::string_literals;
  const int kWhole = plat::kDirGroupNotJudged;
  const int kNotWhole = plat::kDirGroupSourceNotWhole;
  const int kUnread = plat::kDirGroupConfigUnread;
  const std::string drops =
      ": an action item the C library cannot read, so it ignores the whole file and has no "
      "source for accounts and groups";
  const struct {
    const char* reading;  // what the C library asks, as measured
    std::string config;
    int config_errno;  // the configuration's read fails with this
    int why;
    std::string detail;  // after "/etc/nsswitch.conf" where it starts with " " or ":"
  } cases[] = {
      {"Debian's own: files, systemd", kDebianNameSwitch, 0, kWhole, ""},
      {"files alone", "passwd: files\ngroup: files\n", 0, kWhole, ""},
      {"the last line of a database counts: passwd files", "passwd: ldap\ngroup: files\npasswd: files\n", 0, kWhole,
       ""},
      {"a name in capitals is no database: group files", "passwd: files\ngroup: files\nGROUP: sss\n", 0, kWhole, ""},
      {"a last line with no line end is not read: group files", "passwd: files\ngroup: files\ngroup: ldap", 0, kWhole,
       ""},
      {"lines whose name begins with '#' or holds one are skipped",
       "#group: ldap\n  # passwd: ldap\npasswd#x: ldap\npasswd: files\ngroup: files\n", 0, kWhole, ""},
      {"a line of no database of the C library's is not read, a '[' left open in it too",
       "passwd: files\ngroup: files\nsudoers: files [\n", 0, kWhole, ""},
      {"blanks of five kinds, no colon, several colons", "passwd\tfiles\vsystemd\r\ngroup ::files\fsystemd\n\n \t \n",
       0, kWhole, ""},
      {"action items name no source, in any case and with blanks",
       "passwd: files [NOTFOUND=return] systemd\ngroup: files [ !UNAVAIL = return ]systemd [SUCCESS=Merge "
       "notfound=CONTINUE]\n",
       0, kWhole, ""},
      {"a hosts line that begins with an action item leaves hosts empty, the rest is read",
       "passwd: files\ngroup: files\nhosts: [NOTFOUND=return] dns\n", 0, kWhole, ""},
      {"a hosts line is read up to a '[' right after an action item",
       "passwd: files\ngroup: files\nhosts: files [NOTFOUND=return] [BOGUS\n", 0, kWhole, ""},
      {"initgroups of its own", "passwd: files\ngroup: files systemd\ninitgroups: files\n", 0, kWhole, ""},
      // A source that does not list all its entries, or one that cannot be loaded.
      {"a directory service for accounts", "passwd: files sss\ngroup: files\n", 0, kNotWhole, "passwd: sss"},
      {"a directory service for groups", "passwd: files systemd\ngroup: files ldap\n", 0, kNotWhole, "group: ldap"},
      {"a directory service for the groups given at login",
       "passwd: files\ngroup: files\ninitgroups: files [NOTFOUND=return] winbind\n", 0, kNotWhole,
       "initgroups: winbind"},
      {"NIS", "passwd: nis files\ngroup: files\n", 0, kNotWhole, "passwd: nis"},
      {"compat, whose + lines take in another service", "passwd: compat\ngroup: compat\n", 0, kNotWhole,
       "passwd: compat"},
      {"a module that cannot be loaded", "passwd: files nosuchmodule\ngroup: files\n", 0, kNotWhole,
       "passwd: nosuchmodule"},
      {"a module's name in another case", "passwd: Files\ngroup: files\n", 0, kNotWhole, "passwd: Files"},
      {"a later line of a database", "passwd: files\ngroup: files\npasswd: ldap\n", 0, kNotWhole, "passwd: ldap"},
      {"a line with no colon", "passwd files ldap\ngroup: files\n", 0, kNotWhole, "passwd: ldap"},
      {"a '#' after a source is a source: files, #, ldap", "passwd: files # ldap\ngroup: files\n", 0, kNotWhole,
       "passwd: #"},
      {"a '#' within a source is part of it", "passwd: files\ngroup: files#ldap\n", 0, kNotWhole, "group: files#ldap"},
      {"a ':' within a source is part of it", "passwd: files\ngroup: files:ldap\n", 0, kNotWhole, "group: files:ldap"},
      {"a lone ']' is a source", "passwd: files ] ldap\ngroup: files\n", 0, kNotWhole, "passwd: ]"},
      {"an action item within a word parts it: fi, les", "passwd: fi[NOTFOUND=return]les\ngroup: files\n", 0, kNotWhole,
       "passwd: fi"},
      // No source for passwd or group.
      {"an empty last group line: none", "passwd: files\ngroup: files\ngroup:\n", 0, kUnread,
       " line 3: the last group line names no source, so there is none"},
      {"a passwd line of its name alone: none", "passwd: files\ngroup: files\npasswd\n", 0, kUnread,
       " line 3: the last passwd line names no source, so there is none"},
      {"an empty initgroups line: none", "passwd: files\ngroup: files\ninitgroups:\t\n", 0, kUnread,
       " line 3: the last initgroups line names no source, so there is none"},
      {"a line that begins with an action item: none", "passwd: [NOTFOUND=return] files\ngroup: files\n", 0, kUnread,
       " line 1: a '[' where a source is expected, so the C library reads the passwd line only up to it"},
      {"a last line that begins with an action item: none",
       "group: files\ngroup: [NOTFOUND=return] files\npasswd: "
       "files\n",
       0, kUnread, " line 2: a '[' where a source is expected, so the C library reads the group line only up to it"},
      {"a '[' right after an action item: the rest unread",
       "passwd: files [NOTFOUND=return] [UNAVAIL=return] ldap\ngroup: files\n", 0, kUnread,
       " line 1: a '[' where a source is expected, so the C library reads the passwd line only up to it"},
      {"no group line: a default of the C library's", "passwd: files\nhosts: files dns\n", 0, kUnread,
       " has no group line, so the C library takes a default of its own"},
      {"a passwd line with no line end: a default", "group: files\npasswd: files", 0, kUnread,
       " has no passwd line, so the C library takes a default of its own"},
      {"an empty file: defaults", "", 0, kUnread, " has no passwd line, so the C library takes a default of its own"},
      {"a NUL byte ends a line: group files", "passwd: files\ngroup: files\0 ldap\n"s, 0, kUnread,
       " line 2: a NUL byte, where the C library stops reading the line"},
      {"the file cannot be read", kDebianNameSwitch, EACCES, kUnread, " cannot be read: EACCES (Permission denied)"},
      {"no file", kDebianNameSwitch, ENOENT, kUnread, " cannot be read: ENOENT (No such file or directory)"},
      // An action item the C library cannot read drops the whole file: no source at all.
      {"an action item left open", "passwd: files [NOTFOUND=return\ngroup: files\n", 0, kUnread, " line 1" + drops},
      {"a line end within an action item", "passwd: files [NOTFOUND=return\n] ldap\ngroup: files\n", 0, kUnread,
       " line 1" + drops},
      {"an unknown status", "passwd: files\ngroup: files [BOGUS=return]\n", 0, kUnread, " line 2" + drops},
      {"a status with more to it", "passwd: files\ngroup: files [NOTFOUNDX=return] systemd\n", 0, kUnread,
       " line 2" + drops},
      {"an empty action item", "passwd: files\ngroup: files []\n", 0, kUnread, " line 2" + drops},
      {"a blank after '!'", "passwd: files\ngroup: files [! NOTFOUND=return] systemd\n", 0, kUnread, " line 2" + drops},
      {"a tab after '!'", "passwd: files\ngroup: files [!\tNOTFOUND=return] systemd\n", 0, kUnread, " line 2" + drops},
      {"a status with no action", "passwd: files [TRYAGAIN] systemd\ngroup: files\n", 0, kUnread, " line 1" + drops},
      {"a comma between items", "passwd: files [NOTFOUND=return,UNAVAIL=return] systemd\ngroup: files\n", 0, kUnread,
       " line 1" + drops},
      {"a '!' right after an action", "passwd: files [NOTFOUND=return!UNAVAIL=return] systemd\ngroup: files\n", 0,
       kUnread, " line 1" + drops},
      {"an action item within one", "passwd: files [[NOTFOUND=return]] systemd\ngroup: files\n", 0, kUnread,
       " line 1" + drops},
      {"in a hosts line", "passwd: files\ngroup: files\nhosts: files [\n", 0, kUnread, " line 3" + drops},
      {"in a line a later one overrides", "passwd: files [BOGUS=x]\npasswd: files\ngroup: files\n", 0, kUnread,
       " line 1" + drops},
      // Measured with a Turkish locale (tr_TR.UTF-8), whose small i is not the capital I's.
      {"an action with a small i: no source at all in Turkish",
       "passwd: files [NOTFOUND=continue] systemd\ngroup: files\n", 0, kUnread,
       " line 1: an action word with a small i, which the C library cannot read under a Turkish locale, where it "
       "then ignores the whole file"},
      {"a status with a small i", "passwd: files\ngroup: files\nhosts: files [unavail=return] dns\n", 0, kUnread,
       " line 3: an action word with a small i, which the C library cannot read under a Turkish locale, where it "
       "then ignores the whole file"},
      {"the capital I reads in every locale", "passwd: files [UNAVAIL=CONTINUE] systemd\ngroup: files\n", 0, kWhole,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    SafetyTree tree(0775);
    ASSERT_TRUE(tree.ok);
    tree.source.config = c.config;
    tree.source.config_errno = c.config_errno;
    plat::DirSafety found;
    const int r = SafetyTakeBelowTop(tree, &found);
    if (c.why == kWhole) {
      EXPECT_EQ(r, HV_PLAT_OK);
      EXPECT_EQ(found.group_why, plat::kDirGroupNotJudged);
      // The lists are enumerated where they are whole.
      EXPECT_EQ(tree.source.accounts_reads, 1);
      EXPECT_EQ(tree.source.lines_reads, 1);
      continue;
    }
    EXPECT_EQ(r, HV_PLAT_UNSAFE_DIR);
    EXPECT_EQ(found.verdict, plat::kDirParentOpenToOthers);
    EXPECT_EQ(std::string(found.folder), tree.top);
    EXPECT_EQ(found.group, tree.group);
    EXPECT_EQ(found.group_why, c.why);
    const bool at_file = c.detail[0] == ' ' || c.detail[0] == ':';
    EXPECT_EQ(std::string(found.group_detail), at_file ? "/etc/nsswitch.conf" + c.detail : c.detail);
    // Refused before any list was asked for: an enumeration with no source
    // at all has crashed the C library (setgrent).
    EXPECT_EQ(tree.source.accounts_reads, 0);
    EXPECT_EQ(tree.source.lines_reads, 0);
    EXPECT_EQ(tree.source.user_db_reads, 0);
    EXPECT_FALSE(safefs::exists(tree.top + "/data"));
  }
}

// With "systemd" a source of passwd, group or initgroups, its user database's
// services are sources too (nss-systemd asks every one in /run/systemd/userdb):
// group write passes only when each is one of systemd's own known to list all
// its records. One that answers look-ups alone (systemd-machined's, or another
// program's) refuses as a source that does not list its entries would; without
// "systemd" the folder is not asked.
TEST(PlatformDirSafety, BehindSystemdOnlyUserDatabaseServicesThatListAllTheirRecordsPass) {
  const std::vector<std::string>& userdbd = kUserDbdServices;
  const auto with = [&userdbd](const char* service) {
    std::vector<std::string> services = userdbd;
    services.insert(services.begin() + 1, service);
    return services;
  };
  const char* const kFilesAlone = "passwd: files\ngroup: files\n";
  const struct {
    const char* name;
    const char* config;  // nullptr: Debian's own
    std::vector<std::string> services;
    int services_errno;
    int why;
    const char* detail;
  } cases[] = {
      {"no user database", nullptr, {}, 0, plat::kDirGroupNotJudged, ""},
      {"systemd-userdbd's services", nullptr, userdbd, 0, plat::kDirGroupNotJudged, ""},
      {"the service manager's dynamic users alone",
       nullptr,
       {"io.systemd.DynamicUser"},
       0,
       plat::kDirGroupNotJudged,
       ""},
      {"systemd-homed's users", nullptr, with("io.systemd.Home"), 0, plat::kDirGroupNotJudged, ""},
      {"systemd-machined's container users", nullptr, with("io.systemd.Machine"), 0, plat::kDirGroupUserDbNotWhole,
       "io.systemd.Machine"},
      {"another program's service", nullptr, with("com.example.Directory"), 0, plat::kDirGroupUserDbNotWhole,
       "com.example.Directory"},
      {"a name of systemd's in another case",
       nullptr,
       {"io.systemd.home"},
       0,
       plat::kDirGroupUserDbNotWhole,
       "io.systemd.home"},
      {"systemd for accounts alone", "passwd: files systemd\ngroup: files\n", with("com.example.Directory"), 0,
       plat::kDirGroupUserDbNotWhole, "com.example.Directory"},
      {"systemd for the groups given at login alone", "passwd: files\ngroup: files\ninitgroups: files systemd\n",
       with("com.example.Directory"), 0, plat::kDirGroupUserDbNotWhole, "com.example.Directory"},
      {"the folder cannot be read", nullptr, userdbd, EACCES, plat::kDirGroupListUnread,
       "/run/systemd/userdb: EACCES (Permission denied)"},
      {"the folder holds more than is read", nullptr, userdbd, E2BIG, plat::kDirGroupListUnread,
       "/run/systemd/userdb: more than 256 services"},
      // Without systemd the user database is no source.
      {"files alone, another program's service", kFilesAlone, with("com.example.Directory"), 0,
       plat::kDirGroupNotJudged, ""},
      {"files alone, the folder unreadable", kFilesAlone, userdbd, EACCES, plat::kDirGroupNotJudged, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SafetyTree tree(0775);
    ASSERT_TRUE(tree.ok);
    if (c.config != nullptr) tree.source.config = c.config;
    tree.source.user_db = c.services;
    tree.source.user_db_errno = c.services_errno;
    plat::DirSafety found;
    const int r = SafetyTakeBelowTop(tree, &found);
    EXPECT_EQ(tree.source.user_db_reads, c.config == kFilesAlone ? 0 : 1);
    EXPECT_EQ(found.group_why, c.why);
    EXPECT_STREQ(found.group_detail, c.detail);
    if (c.why == plat::kDirGroupNotJudged) {
      EXPECT_EQ(r, HV_PLAT_OK);
      continue;
    }
    EXPECT_EQ(r, HV_PLAT_UNSAFE_DIR);
    EXPECT_EQ(found.verdict, plat::kDirParentOpenToOthers);
    EXPECT_EQ(found.group, tree.group);
    // Refused before the lists were enumerated.
    EXPECT_EQ(tree.source.accounts_reads, 0);
    EXPECT_FALSE(safefs::exists(tree.top + "/data"));
  }
}

// Every refusal of a group's write right says which group and why, with the
// name it is about, for a folder above the data folder and for the data folder
// itself; where others may write, no group is judged.
TEST(PlatformDirSafety, ARefusedGroupWriteSaysWhichGroupAndWhy) {
  enum Cause {
    kOthersWrite,       // the folder is 0777
    kNotPrimary,        // alice's primary group is another
    kSharedPrimary,     // bob's primary group is alice's
    kOtherMember,       // a second line of alice's group lists bob
    kNameShared,        // another account is named "alice" too
    kNoLine,            // no line of alice's group
    kUserUnlisted,      // the account list lacks alice
    kSourceNotWhole,    // groups from ldap too
    kConfigUnread,      // an action item the C library cannot read
    kUserDbNotWhole,    // systemd-machined's service
    kAccountsUnread,    // the account list's read fails
    kLinesUnread,       // the group list's read fails
    kUserDbUnread,      // the user database's folder cannot be read
    kAclNamed,          // an ACL lets bob write
    kAclNotUnderstood,  // an ACL of another version
    kAclUnread,         // the ACL's read fails
    kOwnUnread,         // alice has no account
  };
  const std::string euid = std::to_string(geteuid());
  const struct {
    Cause cause;
    int why;
    std::string detail;
  } cases[] = {
      {kOthersWrite, plat::kDirGroupNotJudged, ""},
      {kNotPrimary, plat::kDirGroupNotPrimary, "alice"},
      {kSharedPrimary, plat::kDirGroupSharedPrimary, "bob"},
      {kOtherMember, plat::kDirGroupOtherMember, "bob"},
      {kNameShared, plat::kDirGroupNameShared, "alice"},
      {kNoLine, plat::kDirGroupNoLine, ""},
      {kUserUnlisted, plat::kDirGroupUserUnlisted, "alice"},
      {kSourceNotWhole, plat::kDirGroupSourceNotWhole, "group: ldap"},
      {kConfigUnread, plat::kDirGroupConfigUnread,
       "/etc/nsswitch.conf line 2: an action item the C library cannot read, so it ignores the whole file and has "
       "no source for accounts and groups"},
      {kUserDbNotWhole, plat::kDirGroupUserDbNotWhole, "io.systemd.Machine"},
      {kAccountsUnread, plat::kDirGroupListUnread, "the account list: EIO (Input/output error)"},
      {kLinesUnread, plat::kDirGroupListUnread, "the group list: EIO (Input/output error)"},
      {kUserDbUnread, plat::kDirGroupListUnread, "/run/systemd/userdb: EACCES (Permission denied)"},
      {kAclNamed, plat::kDirGroupAcl, "it names other users or groups"},
      {kAclNotUnderstood, plat::kDirGroupAcl, "it is not understood"},
      {kAclUnread, plat::kDirGroupAcl, "it cannot be read: EIO (Input/output error)"},
      {kOwnUnread, plat::kDirGroupOwnUnread, "no account has uid " + euid},
  };
  for (const bool above : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(above ? "above, cause " : "the data folder, cause ") + std::to_string(c.cause));
      SafetyTree tree(c.cause == kOthersWrite && above ? 0777 : above ? 0775 : 0755);
      ASSERT_TRUE(tree.ok);
      const std::string data = tree.top + "/data";
      if (!above) {
        ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
        ASSERT_EQ(chmod(data.c_str(), c.cause == kOthersWrite ? 0777 : 0775), 0);
      }
      const std::string judged = above ? tree.top : data;
      SafetyAccounts& source = tree.source;
      switch (c.cause) {
        case kOthersWrite:
          break;
        case kNotPrimary:
          source.user.gid = tree.other_group;
          source.accounts[0].gid = tree.other_group;
          break;
        case kSharedPrimary:
          source.accounts[1].gid = tree.group;
          break;
        case kOtherMember:
          source.lines.push_back({tree.group, {"bob"}});
          break;
        case kNameShared:
          source.accounts.push_back({"alice", static_cast<uint32_t>(kOtherUid) + 1, tree.other_group});
          break;
        case kNoLine:
          source.lines.erase(source.lines.begin());
          break;
        case kUserUnlisted:
          source.accounts.erase(source.accounts.begin());
          break;
        case kSourceNotWhole:
          source.config = "passwd: files\ngroup: files ldap\n";
          break;
        case kConfigUnread:
          source.config = "passwd: files\ngroup: files [BOGUS=return]\n";
          break;
        case kUserDbNotWhole:
          source.user_db.push_back("io.systemd.Machine");
          break;
        case kAccountsUnread:
          source.accounts_errno = EIO;
          break;
        case kLinesUnread:
          source.lines_errno = EIO;
          break;
        case kUserDbUnread:
          source.user_db_errno = EACCES;
          break;
        case kAclNamed:
          source.acl_folder = judged;
          source.acl = SafetyAcl(2, kAclOtherUserWrites);
          break;
        case kAclNotUnderstood:
          source.acl_folder = judged;
          source.acl = SafetyAcl(1, kAclOfTheMode);
          break;
        case kAclUnread:
          source.acl_folder = judged;
          source.acl_errno = EIO;
          break;
        case kOwnUnread:
          source.user_has_account = false;
          break;
      }
      plat::DirSafety found;
      EXPECT_EQ(SafetyTakeBelowTop(tree, &found), HV_PLAT_UNSAFE_DIR);
      EXPECT_EQ(found.verdict, above ? plat::kDirParentOpenToOthers : plat::kDirOpenToOthers);
      EXPECT_EQ(std::string(found.folder), above ? tree.top : "");
      EXPECT_EQ(found.group, c.why == plat::kDirGroupNotJudged ? 0u : tree.group);
      EXPECT_EQ(found.group_why, c.why);
      EXPECT_EQ(std::string(found.group_detail), c.detail);
    }
  }
}

// The system's source lists the user database's services as the entries of its
// folder, bounded: none where there is no folder, and a folder holding more
// than it reads, or one it cannot read, fails.
TEST(PlatformDirSafety, TheSystemsUserDatabaseServicesAreItsFoldersEntries) {
  testsupport::TempDir tmp;
  const std::string folder = tmp.Sub("userdb");
  std::vector<std::string> names;
  EXPECT_EQ(plat::SystemDirSafetySource(folder.c_str()).UserDbServices(&names), HV_PLAT_OK);
  EXPECT_TRUE(names.empty());
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(plat::SystemDirSafetySource(folder.c_str()).UserDbServices(&names), HV_PLAT_OK);
  EXPECT_TRUE(names.empty());
  // Entries of any kind count by their names (the services are sockets).
  ASSERT_EQ(mkdir((folder + "/io.systemd.Home").c_str(), 0755), 0);
  std::ofstream(folder + "/io.systemd.DynamicUser") << "";
  ASSERT_EQ(symlink("/nowhere", (folder + "/.hidden").c_str()), 0);
  EXPECT_EQ(plat::SystemDirSafetySource(folder.c_str()).UserDbServices(&names), HV_PLAT_OK);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "io.systemd.DynamicUser", "io.systemd.Home"}));
  for (size_t i = names.size(); i < plat::kDirUserDbServicesMax; ++i) {
    std::ofstream(folder + "/s" + std::to_string(i)) << "";
  }
  EXPECT_EQ(plat::SystemDirSafetySource(folder.c_str()).UserDbServices(&names), HV_PLAT_OK);
  EXPECT_EQ(names.size(), plat::kDirUserDbServicesMax);
  std::ofstream(folder + "/one-more") << "";
  EXPECT_EQ(plat::SystemDirSafetySource(folder.c_str()).UserDbServices(&names), HV_PLAT_FAILED);
  EXPECT_EQ(plat::last_error(), E2BIG);
  EXPECT_TRUE(names.empty());
  // A file where the folder should be.
  EXPECT_EQ(plat::SystemDirSafetySource((folder + "/one-more").c_str()).UserDbServices(&names), HV_PLAT_FAILED);
  EXPECT_EQ(plat::last_error(), ENOTDIR);
}

// The lists are read once for a take however many folders of the user's group
// it judges, and again for the next take (an account may have come since).
TEST(PlatformDirSafety, TheListsAreReadOncePerTake) {
  SafetyTree tree(0775);
  ASSERT_TRUE(tree.ok);
  const std::string sub = tree.top + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  ASSERT_EQ(chmod(sub.c_str(), 0775), 0);
  const std::string data = sub + "/new/data";
  ASSERT_EQ(mkdir(data.substr(0, data.size() - 5).c_str(), 0700), 0);
  ASSERT_EQ(chmod(data.substr(0, data.size() - 5).c_str(), 0775), 0);
  plat::ScopedDirSafetySource with_accounts(&tree.source);
  char resolved[plat::kDirPathMax];
  plat::DirSafety found;
  ASSERT_EQ(plat::dir_take_private_resolved(data.c_str(), resolved, sizeof resolved, &found), HV_PLAT_OK);
  EXPECT_EQ(tree.source.config_reads, 1);
  EXPECT_EQ(tree.source.accounts_reads, 1);
  EXPECT_EQ(tree.source.lines_reads, 1);
  ASSERT_EQ(plat::dir_take_private_resolved(data.c_str(), resolved, sizeof resolved, &found), HV_PLAT_OK);
  EXPECT_EQ(tree.source.config_reads, 2);
  EXPECT_EQ(tree.source.accounts_reads, 2);
  EXPECT_EQ(tree.source.lines_reads, 2);
}

// Every folder on the way to the data folder is judged where the take stands
// in it, through the handle it goes on from: a folder another account puts at
// a name the take is about to make (a race in a shared sticky folder such as
// /tmp), or a link put in place of a folder before it is opened, refuses the
// take, and nothing is made in what was put there. A folder of the user's own
// found there (another start of the user's making it) is taken.
TEST(PlatformDirSafety, EveryFolderOnTheWayIsJudgedWhereTheTakeFindsIt) {
  enum Plant {
    kOthersFolder,  // another account's folder, 0777 (needs the superuser: chown)
    kOpenFolder,    // a folder everyone may write
    kOwnFolder,     // a private folder of the user
    kLink,          // a link to a private folder of the user
    kFile,          // a file
    kGone,          // nothing: what stood there is moved away
  };
  const struct {
    const char* name;
    int step;        // where the take stands
    const char* at;  // below top ("" top itself)
    Plant plant;
    int taken;
    int verdict;
    const char* named;  // the folder found names, below top ("" top itself, nullptr: none)
  } cases[] = {
      {"another account's folder where the first is to be made", plat::kDirWalkMake, "a", kOthersFolder,
       HV_PLAT_UNSAFE_DIR, plat::kDirParentOtherOwner, "a"},
      {"a folder open to all where the first is to be made", plat::kDirWalkMake, "a", kOpenFolder, HV_PLAT_UNSAFE_DIR,
       plat::kDirParentOpenToOthers, "a"},
      {"a folder open to all where the second is to be made", plat::kDirWalkMake, "a/b", kOpenFolder,
       HV_PLAT_UNSAFE_DIR, plat::kDirParentOpenToOthers, "a/b"},
      {"another account's folder where the data folder is to be made", plat::kDirWalkMake, "a/b/data", kOthersFolder,
       HV_PLAT_UNSAFE_DIR, plat::kDirOtherOwner, nullptr},
      {"a folder open to all where the data folder is to be made", plat::kDirWalkMake, "a/b/data", kOpenFolder,
       HV_PLAT_UNSAFE_DIR, plat::kDirOpenToOthers, nullptr},
      {"a made folder swapped for a link before it is opened", plat::kDirWalkOpen, "a", kLink, HV_PLAT_UNSAFE_DIR,
       plat::kDirLinkPlanted, "a"},
      {"the made data folder swapped for a link before it is opened", plat::kDirWalkOpen, "a/b/data", kLink,
       HV_PLAT_UNSAFE_DIR, plat::kDirLinkPlanted, "a/b/data"},
      {"a folder above that stood there swapped for a link before it is opened", plat::kDirWalkOpen, "", kLink,
       HV_PLAT_UNSAFE_DIR, plat::kDirLinkPlanted, ""},
      {"a made folder swapped for a file before it is opened", plat::kDirWalkOpen, "a", kFile, HV_PLAT_FAILED,
       plat::kDirParentNotAFolder, "a"},
      {"a made folder moved away before it is opened", plat::kDirWalkOpen, "a/b", kGone, HV_PLAT_FAILED,
       plat::kDirAbsent, "a/b"},
      {"the user's own folder where the first is to be made", plat::kDirWalkMake, "a", kOwnFolder, HV_PLAT_OK,
       plat::kDirPrivate, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.plant == kOthersFolder && geteuid() != 0) continue;
    // A shared sticky folder, as /tmp, above the data folder's home.
    SafetyTree tree(01777);
    ASSERT_TRUE(tree.ok);
    const std::string data = tree.top + "/a/b/data";
    const std::string at = std::string(c.at).empty() ? tree.top : tree.top + "/" + c.at;
    // What is put at the name, made aside first and renamed there.
    const std::string aside = tree.base + "/aside";
    ASSERT_EQ(mkdir(aside.c_str(), 0700), 0);
    ASSERT_EQ(chmod(aside.c_str(), c.plant == kOwnFolder || c.plant == kLink ? 0700 : 0777), 0);
    if (c.plant == kOthersFolder) {
      ASSERT_EQ(chown(aside.c_str(), kOtherUid, kOtherUid), 0);
    }
    const uid_t planted_owner = c.plant == kOthersFolder ? kOtherUid : geteuid();
    int planted = 0;
    tree.source.walking = [&](int step, const char* folder) {
      if (step != c.step || at != folder || planted++ > 0) return;
      if (c.plant == kLink || c.plant == kFile || c.plant == kGone) {
        // What the take stood on moved away, a link to it or a file in its place.
        ASSERT_EQ(rename(at.c_str(), (tree.base + "/moved").c_str()), 0);
        if (c.plant == kLink) {
          ASSERT_EQ(symlink(aside.c_str(), at.c_str()), 0);
        }
        if (c.plant == kFile) {
          ASSERT_TRUE(static_cast<bool>(std::ofstream(at) << "x"));
        }
      } else {
        ASSERT_EQ(rename(aside.c_str(), at.c_str()), 0);
      }
    };
    plat::ScopedDirSafetySource with_accounts(&tree.source);

    char resolved[plat::kDirPathMax] = "x";
    plat::DirSafety found;
    EXPECT_EQ(plat::dir_take_private_resolved(data.c_str(), resolved, sizeof resolved, &found), c.taken);
    EXPECT_EQ(planted, 1);
    EXPECT_EQ(found.verdict, c.verdict);
    EXPECT_EQ(std::string(found.folder), c.named == nullptr   ? ""
                                         : c.named[0] == '\0' ? tree.top
                                                              : tree.top + "/" + c.named);
    if (c.taken == HV_PLAT_OK) {
      EXPECT_EQ(std::string(resolved), data);
      EXPECT_EQ(SafetyMode(data), 0700u);
      continue;
    }
    EXPECT_STREQ(resolved, "");
    if (c.plant == kLink || c.plant == kFile || c.plant == kGone) {
      // What the take had stood on, moved away, holds nothing of its making.
      EXPECT_TRUE(safefs::is_empty(tree.base + "/moved"));
    }
    if (c.plant == kFile) {
      EXPECT_TRUE(safefs::is_regular_file(safefs::symlink_status(at)));
      continue;
    }
    if (c.plant == kGone) {
      EXPECT_FALSE(safefs::exists(safefs::symlink_status(at)));
      continue;
    }
    if (c.plant == kLink) {
      EXPECT_EQ(found.owner, geteuid());  // the link's
    }
    // What was put there is as it was, nothing made in it.
    const std::string planted_folder = c.plant == kLink ? aside : at;
    EXPECT_TRUE(safefs::is_empty(planted_folder));
    EXPECT_EQ(SafetyOwner(planted_folder), planted_owner);
    EXPECT_EQ(SafetyMode(planted_folder), c.plant == kLink ? 0700u : 0777u);
  }
}

// The system's own lists are read to their end: a list the reader took for cut
// short would refuse every private group. Only their shape is looked at (the
// running user is in them, with the primary group the account says), never
// what this machine's accounts are.
TEST(PlatformDirSafety, TheSystemsListsAreReadWhole) {
  plat::SystemDirSafetySource system;
  plat::DirAccount self;
  ASSERT_EQ(system.Account(static_cast<uint32_t>(geteuid()), &self), HV_PLAT_OK);
  std::vector<plat::DirAccount> accounts;
  ASSERT_EQ(system.Accounts(&accounts), HV_PLAT_OK);
  bool listed = false;
  for (const plat::DirAccount& a : accounts) listed = listed || (a.uid == self.uid && a.gid == self.gid);
  EXPECT_TRUE(listed) << self.name;
  std::vector<plat::DirGroupLine> lines;
  ASSERT_EQ(system.GroupLines(&lines), HV_PLAT_OK);
  bool primary = false;
  for (const plat::DirGroupLine& line : lines) primary = primary || line.gid == self.gid;
  EXPECT_TRUE(primary) << self.gid;
  // Read again whole: the lists' positions were given back.
  std::vector<plat::DirAccount> again;
  ASSERT_EQ(system.Accounts(&again), HV_PLAT_OK);
  EXPECT_EQ(again.size(), accounts.size());
}

TEST(PlatformDirSafety, ReasonNamesTheFolderAndWhatToChange) {
  char text[512];
  plat::DirSafety open_to_all;
  open_to_all.verdict = plat::kDirOpenToOthers;
  open_to_all.owner = 1000;
  open_to_all.user = 1000;
  open_to_all.mode = 0777;
  EXPECT_STREQ(plat::dir_safety_explain("/home/u/data", open_to_all, text, sizeof text),
               "/home/u/data may be written by others than its owner (mode 0777): take their write right away "
               "(chmod go-w '/home/u/data')");
  plat::DirSafety foreign = open_to_all;
  foreign.verdict = plat::kDirOtherOwner;
  foreign.user = 0;
  EXPECT_STREQ(plat::dir_safety_explain("/home/u/data", foreign, text, sizeof text),
               "/home/u/data belongs to user 1000, not to user 0 who runs the program: give it to that user "
               "(chown 0 '/home/u/data') or run the program as user 1000");
  plat::DirSafety open_above = open_to_all;
  open_above.verdict = plat::kDirParentOpenToOthers;
  std::snprintf(open_above.folder, sizeof open_above.folder, "%s", "/home");
  EXPECT_STREQ(plat::dir_safety_explain("/home/u/data", open_above, text, sizeof text),
               "/home/u/data lies below /home, which others than its owner may write (mode 0777) and so put a "
               "folder of their own in its place: take their write right away (chmod go-w '/home') or make it "
               "sticky (chmod +t '/home')");
  plat::DirSafety others_above = open_above;
  others_above.verdict = plat::kDirParentOtherOwner;
  others_above.user = 1001;
  EXPECT_STREQ(plat::dir_safety_explain("/home/u/data", others_above, text, sizeof text),
               "/home/u/data lies below /home, which belongs to user 1000, who could put a folder of their own in "
               "its place: keep the folder below folders of user 1001 or the superuser only");
  // Cut to the buffer, still terminated.
  char small[8];
  EXPECT_STREQ(plat::dir_safety_explain("/home/u/data", foreign, small, sizeof small), "/home/u");
  // A parent that is missing: nothing is made, the folder is absent.
  testsupport::TempDir tmp;
  plat::DirSafety found;
  EXPECT_EQ(plat::dir_take_private(tmp.Sub("missing/data").c_str(), &found), HV_PLAT_FAILED);
  EXPECT_EQ(found.verdict, plat::kDirAbsent);
  EXPECT_FALSE(safefs::exists(tmp.Sub("missing")));
}

}  // namespace
