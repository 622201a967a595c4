// Whether a folder is its owner's alone: the look a program takes before it
// keeps stores or keys in a folder, since a user who may write a folder can take
// or swap any name in it. Links to the folder are followed (by the take, only
// the user's and the superuser's). Thread-safe; the last
// system error is kept per thread (platform/result.h). The account and ACL source
// is injectable for tests; its installer owns it and removes it before freeing it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scoped_source.h"

namespace plat {

// What stands at a folder's path.
enum DirVerdict : int {
  kDirPrivate = 0,     // a folder of the user that no one else may write
  kDirAbsent = 1,      // nothing (or a dangling link)
  kDirNotAFolder = 2,  // a file or another kind of entry
  kDirOtherOwner = 3,  // a folder another user owns
  // Group or others may write it (a sticky shared folder like /tmp too); for
  // dir_take_private_resolved, others or a group the user is not alone in.
  kDirOpenToOthers = 4,
  kDirUnreadable = 5,  // it could not be looked at (the system error kept)
  // A folder above it (DirSafety::folder) lets another user rename the
  // folder, or one between, and put a folder of their own in its place:
  // a user other than the user and the superuser owns it (any but the user,
  // when the take found it standing where it was about to make one);
  kDirParentOtherOwner = 6,
  kDirParentOpenToOthers = 7,  // others, or a group the user is not alone in, may write it and it is not sticky
  // What dir_take_private_resolved meets on the way to the data folder, named
  // in DirSafety::folder (owner and mode are then its own):
  kDirLinkOtherOwner = 8,       // a link that belongs to neither the user nor the superuser
  kDirLinkPlanted = 9,          // a link that stands where the take had found or made a folder
  kDirTooManyLinks = 10,        // a link followed after 40 others (a loop, or a chain too long)
  kDirLinkToNothing = 11,       // a link that leads to nothing
  kDirParentNotAFolder = 12,    // a file or another kind of entry where a folder is needed
  kDirParentUnsearchable = 13,  // a folder the user may not search
  kDirParentUnwritable = 14,    // a folder in which the user may not make the next one
  kDirPathIsRoot = 15,          // the path is the root folder itself (folder empty)
  kDirPathTooLong = 16,         // the path, or a name in it, is longer than the system or the caller takes
};

// Who may own a private folder.
enum DirOwnerFlags : int {
  kDirOwnerUser = 0,             // the user who runs the program, and no one else
  kDirOwnerUserOrSuperuser = 1,  // the superuser too (a system folder the user only reads)
};

// What was found: the verdict, the folder's owner and permission bits (when it
// could be looked at) and the user who runs the program.
constexpr size_t kDirPathMax = 4096;

// Why a group's write right on a folder is not the user's alone, where a
// verdict of others' write rests on the group (DirSafety::group_why).
enum DirGroupWhy : int {
  kDirGroupNotJudged = 0,       // no group write was judged
  kDirGroupNotPrimary = 1,      // the group is not the user's primary group (detail: the user's name)
  kDirGroupSharedPrimary = 2,   // another account (detail: its name) has it as its primary group
  kDirGroupOtherMember = 3,     // a line of the group lists another member (detail: the name)
  kDirGroupNameShared = 4,      // another account has the user's name too (detail: the name)
  kDirGroupNoLine = 5,          // the group list has no line of the group
  kDirGroupUserUnlisted = 6,    // the account list lacks the user (detail: the name): it is not every account
  kDirGroupSourceNotWhole = 7,  // the name service names a source that does not list all its
                                // entries (detail: the database and the source, "group: ldap")
  kDirGroupConfigUnread = 8,    // the name service's configuration cannot be read as the C library
                                // reads it, or gives no source (detail: what and where)
  kDirGroupUserDbNotWhole = 9,  // a user-database service behind systemd is not known to list all
                                // its records (detail: the service's name)
  kDirGroupListUnread = 10,     // the account or group list, or the user database's services, could not be
                                // read (detail: which and why, "the group list: EIO (...)")
  kDirGroupAcl = 11,            // an access ACL names other users or groups, or is not understood
                                // (detail: which of these, or why it could not be read)
  kDirGroupOwnUnread = 12,      // the user's own account could not be read (detail: why)
};

struct DirSafety {
  int verdict = kDirUnreadable;
  uint32_t owner = 0;
  uint32_t mode = 0;  // the permission bits, 07777
  uint32_t user = 0;  // the effective user
  // The folder above, or the entry on the way, that the verdict is about
  // (kDirParentOtherOwner, kDirParentOpenToOthers and the take's verdicts from
  // kDirLinkOtherOwner on; for kDirAbsent, the folder that went away while the
  // take made it); owner and mode are then its own. Empty otherwise.
  char folder[kDirPathMax] = {};
  // Where others' write rests on a group's write right: the group and why it
  // is not the user's alone (DirGroupWhy), with the name it is about.
  uint32_t group = 0;
  int group_why = kDirGroupNotJudged;
  char group_detail[256] = {};
};

// Looks at the folder path (flags: DirOwnerFlags). HV_PLAT_OK for a private
// folder; HV_PLAT_UNSAFE_DIR when another user owns it or others may write it;
// HV_PLAT_FAILED when nothing, no folder, or nothing readable stands there.
// out (may be null) gets what was found either way.
int dir_safety_check(const char* path, int flags, DirSafety* out);
// The same for a folder the caller holds open.
int dir_safety_check_fd(int fd, int flags, DirSafety* out);

// Takes path as a folder for stores and keys: made with mode 0700 when absent
// (its parent must exist); a folder that stands there already is taken only
// when it is private to the user who runs the program (kDirOwnerUser), and is
// never changed otherwise. A taken folder loses the read and search rights of
// group and others. HV_PLAT_OK; HV_PLAT_UNSAFE_DIR (untouched, out says why);
// HV_PLAT_FAILED (it could not be made, looked at or narrowed).
int dir_take_private(const char* path, DirSafety* out);

// Takes path as the folder a program keeps its stores and keys in, and
// resolves it: resolved (cap bytes) gets the path of the folder it judged,
// with no link left in it, the one path the stores open under from then on.
// The path is first resolved one name at a time from the root (from the
// working folder for a relative path), as the system's own look-up goes: "//"
// is "/", "." no step, ".." the folder above (lexically: what is resolved so
// far holds no link). A link on the way is read together with its owner
// through one handle of its own: the user's and the superuser's are followed
// (/home leading to /var/home), at most 40 in all; another account's, which
// it may point elsewhere at any time, refuses (kDirLinkOtherOwner). Names
// from the first that does not exist on are the folders to make, "." and ".."
// among them taken the same way (a name followed by ".." is not made). The
// resolved path is then walked down from the root one folder at a time, each
// reached through the handle of the one above with no link followed and
// judged through its own handle, so what is judged is what the walk goes on
// from. Every folder above the data folder is judged as SSH judges the path
// of its key files: each must belong to the user or the superuser, and one
// that others may write, or a group the user is not alone in, must be sticky
// (a shared /tmp above a private folder of the user is fine); else another
// user could exchange the folder for one of their own between this look and
// the first write. Folders on the way that are absent are made (0755), and
// the data folder (0700), below the folders judged so far; one found standing
// there already, made by someone else in the meantime, is judged like the
// rest and must be the user's, and a link found in place of a folder refuses
// (kDirLinkPlanted). The data folder must be the user's, and no one else may
// write it but the user's group under the same rule; it then loses every
// right of group and others.
// The user is alone in a group when it is the user's primary group, no other
// account has it as its primary group, no line of it lists another member (nor
// the user's name while another account has that name too), and the account
// and group lists are whole: every service the name service switch names for
// accounts and groups lists all its entries ("files", "systemd", this one with
// only user-database services known to list theirs), as the C library reads
// its configuration, and every refusal says why (DirSafety::group_why). A folder
// with an extended access ACL (named users or groups) has its group bits from
// the ACL's mask, so its group write is never the user's alone. A lookup that
// fails refuses the folder; the lists are read once per take. HV_PLAT_OK;
// HV_PLAT_UNSAFE_DIR (nothing made below the folder refused, nothing
// narrowed; out names the folder above or the link and why, or says why the
// data folder itself is refused); HV_PLAT_FAILED (the path cannot be had; out
// names the entry in the way where there is one). resolved is empty unless
// the folder was taken.
int dir_take_private_resolved(const char* path, char* resolved, size_t cap, DirSafety* out);

// Where the take of a data folder stands as it walks down (DirSafetySource::Walking).
enum DirWalkStep : int {
  kDirWalkMake = 0,  // the folder is about to be made (the folders above it passed)
  kDirWalkOpen = 1,  // the folder (made, found or there before) is about to be opened and judged
};

// The most of the name service switch's configuration that is read.
constexpr size_t kDirNameSwitchMax = 65536;
// Where systemd's user database keeps its services (one socket each), and the
// most of them that are read.
constexpr char kDirUserDbFolder[] = "/run/systemd/userdb";
constexpr size_t kDirUserDbServicesMax = 256;

// What the judging of the folders above reads of the system: accounts, groups,
// the name service switch's configuration, the user database's services and a
// folder's access ACL; and where the walk down to the data folder stands.
// Called from the judging thread; a source that more threads may judge through
// serves them all.
struct DirAccount {
  std::string name;
  uint32_t uid = 0;
  uint32_t gid = 0;  // the primary group
};
struct DirGroupLine {
  uint32_t gid = 0;
  std::vector<std::string> members;  // the names the line lists
};
class DirSafetySource {
 public:
  virtual ~DirSafetySource() = default;
  // The account of uid. HV_PLAT_FAILED when there is none or it could not be read.
  virtual int Account(uint32_t uid, DirAccount* out) = 0;
  // Every account, and every group line (a gid may have several). HV_PLAT_FAILED
  // (with the thread's last error) when the list could not be read whole.
  virtual int Accounts(std::vector<DirAccount>* out) = 0;
  virtual int GroupLines(std::vector<DirGroupLine>* out) = 0;
  // The text of the name service switch's configuration (nsswitch.conf), which
  // says what services the lists above come from. HV_PLAT_FAILED when it could
  // not be read whole (or is longer than kDirNameSwitchMax).
  virtual int NameSwitchConfig(std::string* text) = 0;
  // The names of the services of systemd's user database (the entries of
  // kDirUserDbFolder), which its name service source "systemd" asks for
  // accounts and groups. HV_PLAT_OK with none when the folder does not exist;
  // HV_PLAT_FAILED when it could not be read whole (E2BIG: more than
  // kDirUserDbServicesMax entries).
  virtual int UserDbServices(std::vector<std::string>* names) = 0;
  // The "system.posix_acl_access" value, as the kernel keeps it, of the folder
  // open as fd (a handle that may only name it, O_PATH), whose path is folder.
  // HV_PLAT_FAILED with the thread's last error ENODATA when it has none,
  // EOPNOTSUPP when its file system keeps none.
  virtual int AccessAcl(int fd, const char* folder, std::vector<unsigned char>* value) = 0;
  // Called as the take walks down to the data folder (step: DirWalkStep), with
  // the folder's path: what stands there is looked at only after the call.
  virtual void Walking(int step, const char* folder) = 0;
};

// The system's: the account database through NSS (an enumeration is taken
// under a lock of ours, since its position is the process's), /etc/nsswitch.conf,
// the user database's folder and the xattr; the walk is not watched.
class SystemDirSafetySource : public DirSafetySource {
 public:
  // user_db_folder: where the user database's services are read (a test's folder).
  explicit SystemDirSafetySource(const char* user_db_folder = kDirUserDbFolder) : user_db_folder_(user_db_folder) {}
  int Account(uint32_t uid, DirAccount* out) override;
  int Accounts(std::vector<DirAccount>* out) override;
  int GroupLines(std::vector<DirGroupLine>* out) override;
  int NameSwitchConfig(std::string* text) override;
  int UserDbServices(std::vector<std::string>* names) override;
  int AccessAcl(int fd, const char* folder, std::vector<unsigned char>* value) override;
  void Walking(int step, const char* folder) override;

 private:
  const std::string user_db_folder_;
};

// nullptr restores the system's source.
void dir_safety_set_source(DirSafetySource* source);

using ScopedDirSafetySource = ScopedSource<DirSafetySource, &dir_safety_set_source>;

// The source and the database the detail of a kDirGroupSourceNotWhole verdict
// names ("group: ldap" gives "ldap" and "group"); a detail that names no
// database is the source alone, the database empty.
void dir_group_source_of(const DirSafety& found, std::string* source, std::string* database);

// One line for a log or a console: what is wrong with path and what to change,
// e.g. "/d may be written by others than its owner (mode 0777): take their
// write right away (chmod go-w '/d')". Always terminated; the text is cut when
// cap is too small. Returns out.
const char* dir_safety_explain(const char* path, const DirSafety& found, char* out, size_t cap);

}  // namespace plat
