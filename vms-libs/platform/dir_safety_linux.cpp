#include "platform/dir_safety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal/name_switch.h"
#include "platform/result.h"

namespace plat {

namespace {

int judge(const struct stat& st, int flags, DirSafety* found) {
  found->owner = st.st_uid;
  found->mode = st.st_mode & 07777;
  if (!S_ISDIR(st.st_mode)) {
    found->verdict = kDirNotAFolder;
    return result_from_errno(ENOTDIR);
  }
  const bool superuser_ok = (flags & kDirOwnerUserOrSuperuser) != 0 && st.st_uid == 0;
  if (st.st_uid != found->user && !superuser_ok) {
    found->verdict = kDirOtherOwner;
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // The sticky bit keeps others from removing our names, not from taking
    // the names we have yet to make: a shared folder is no private one.
    found->verdict = kDirOpenToOthers;
  } else {
    found->verdict = kDirPrivate;
    return HV_PLAT_OK;
  }
  result_from_errno(EPERM);
  return HV_PLAT_UNSAFE_DIR;
}

// The verdict of a failed look.
int unseen(int err, DirSafety* found) {
  found->verdict = err == ENOENT || err == ENOTDIR ? kDirAbsent : kDirUnreadable;
  return result_from_errno(err);
}

}  // namespace

int dir_safety_check(const char* path, int flags, DirSafety* out) {
  DirSafety found;
  found.user = geteuid();
  int r;
  struct stat st;
  if (path == nullptr || path[0] == '\0') {
    r = unseen(ENOENT, &found);
  } else if (stat(path, &st) != 0) {
    r = unseen(errno, &found);
  } else {
    r = judge(st, flags, &found);
  }
  if (out != nullptr) *out = found;
  return r;
}

int dir_safety_check_fd(int fd, int flags, DirSafety* out) {
  DirSafety found;
  found.user = geteuid();
  struct stat st;
  const int r = fstat(fd, &st) != 0 ? unseen(errno, &found) : judge(st, flags, &found);
  if (out != nullptr) *out = found;
  return r;
}

namespace {

// Takes every right of group and others from a judged folder, open for
// reading as fd: what is narrowed is what was judged.
int narrow(int fd, DirSafety* found) {
  if ((found->mode & ~static_cast<uint32_t>(S_IRWXU)) == 0) return HV_PLAT_OK;
  if (fchmod(fd, S_IRWXU & found->mode) != 0) return record_errno();
  found->mode &= S_IRWXU;
  return HV_PLAT_OK;
}

// dir_take_private's work.
int take_private(const char* path, DirSafety* found) {
  if (path == nullptr || path[0] == '\0') return unseen(ENOENT, found);
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return unseen(errno, found);
  // One open folder from the look to the narrowing: what is narrowed is
  // what was judged.
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // Say whose it is when it is not ours; else the open's error stands.
    const int r = dir_safety_check(path, kDirOwnerUser, found);
    return r == HV_PLAT_OK ? result_from_errno(err) : r;
  }
  int r = dir_safety_check_fd(fd, kDirOwnerUser, found);
  if (r == HV_PLAT_OK) r = narrow(fd, found);
  close(fd);
  return r;
}

std::atomic<DirSafetySource*> g_source{nullptr};

DirSafetySource& the_source() {
  if (DirSafetySource* s = g_source.load(std::memory_order_acquire)) return *s;
  // Never destroyed: a thread may still judge a folder while the process exits.
  static SystemDirSafetySource* real = new SystemDirSafetySource;
  return *real;
}

// Where an access ACL's entries start, how long each is, and the tags that
// matter here (the kernel's xattr form, little endian).
constexpr size_t kAclHeaderLen = 4;
constexpr size_t kAclEntryLen = 8;
constexpr uint32_t kAclVersion = 2;
constexpr unsigned kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10,
                   kAclOther = 0x20;

enum AclLook { kAclOfTheModeAlone, kAclExtended, kAclNotUnderstood };

AclLook acl_look(const std::vector<unsigned char>& v) {
  if (v.size() < kAclHeaderLen || (v.size() - kAclHeaderLen) % kAclEntryLen != 0) return kAclNotUnderstood;
  const uint32_t version = v[0] | v[1] << 8 | v[2] << 16 | static_cast<uint32_t>(v[3]) << 24;
  if (version != kAclVersion) return kAclNotUnderstood;
  AclLook look = kAclOfTheModeAlone;
  for (size_t at = kAclHeaderLen; at < v.size(); at += kAclEntryLen) {
    const unsigned tag = v[at] | v[at + 1] << 8;
    if (tag == kAclUser || tag == kAclGroup || tag == kAclMask) {
      look = kAclExtended;
    } else if (tag != kAclUserObj && tag != kAclGroupObj && tag != kAclOther) {
      return kAclNotUnderstood;
    }
  }
  return look;
}

// Why a group's write right is not the user's alone (DirGroupWhy), and the name
// or reason it is about; kDirGroupNotJudged where it is the user's alone.
struct GroupWhy {
  int why = kDirGroupNotJudged;
  std::string detail;
};

GroupWhy group_why(int why, const std::string& detail) { return GroupWhy{why, detail}; }

// "EIO (Input/output error)" for the thread's last error.
std::string last_error_words() {
  char text[96];
  return error_text(last_error(), text, sizeof text);
}

// Whether a folder's group bits are its owning group's right alone; if not,
// why_not says why. With an extended access ACL they are the ACL's mask, the
// most any named user or group may do, so the owning group's members are no
// longer the only writers; an ACL that could not be read or understood is no
// proof there is none.
bool group_bits_are_the_groups(int fd, const std::string& folder, DirSafetySource& source, GroupWhy* why_not) {
  std::vector<unsigned char> acl;
  // A failure that keeps no error of its own must not pass for an older ENODATA.
  clear_last_error();
  if (source.AccessAcl(fd, folder.c_str(), &acl) != HV_PLAT_OK) {
    const int err = last_error();
    if (err == ENODATA || err == EOPNOTSUPP) return true;
    *why_not = group_why(kDirGroupAcl, "it cannot be read: " + last_error_words());
    return false;
  }
  switch (acl_look(acl)) {
    case kAclOfTheModeAlone:
      return true;
    case kAclExtended:
      *why_not = group_why(kDirGroupAcl, "it names other users or groups");
      return false;
    case kAclNotUnderstood:
      break;
  }
  *why_not = group_why(kDirGroupAcl, "it is not understood");
  return false;
}

// What one take reads of the accounts and groups, each at most once: a take
// may judge several folders of the user's group, and with a large directory
// each reading is long.
class AccountLists {
 public:
  AccountLists(DirSafetySource& source, uid_t user) : source_(source), user_(user) {}

  // Whether a group's write right reaches no one but the user (if not,
  // why_not says why): it is the user's primary group (a private user group, as a umask of 002
  // leaves folders writable by it), no other account has it as its primary
  // group (a shared "users" group lists none of them), and no line of the group
  // lists another member, nor the user's name while another account has it too
  // (the C library gives that account the groups that list the name). SSH's
  // check of a key file's path on Debian counts the same accounts. The lists
  // must be whole: any that could not be read, or that comes from a source
  // that does not list all its entries, refuses.
  bool GroupIsUsersOwn(gid_t gid, GroupWhy* why_not) {
    *why_not = Judge(gid);
    return why_not->why == kDirGroupNotJudged;
  }

 private:
  enum Read { kUnread, kRead, kFailed };

  GroupWhy Judge(gid_t gid) {
    if (!ReadOwn()) return own_why_;
    if (own_.gid != gid) return group_why(kDirGroupNotPrimary, own_.name);
    if (!ReadLists()) return lists_why_;
    bool user_listed = false;
    const DirAccount* name_shared = nullptr;
    for (const DirAccount& account : accounts_) {
      if (account.uid == user_) {
        user_listed = true;
      } else if (account.gid == gid) {
        return group_why(kDirGroupSharedPrimary, account.name);
      } else if (account.name == own_.name) {
        name_shared = &account;
      }
    }
    // A list without the user is not every account, so it proves nothing
    // about the others.
    if (!user_listed) return group_why(kDirGroupUserUnlisted, own_.name);
    bool group_found = false;
    for (const DirGroupLine& line : lines_) {
      if (line.gid != gid) continue;
      group_found = true;
      for (const std::string& member : line.members) {
        if (member != own_.name) return group_why(kDirGroupOtherMember, member);
        if (name_shared != nullptr) return group_why(kDirGroupNameShared, member);
      }
    }
    return group_found ? GroupWhy{} : group_why(kDirGroupNoLine, "");
  }

  bool ReadOwn() {
    if (own_read_ == kUnread) {
      // A failure that keeps no error of its own must not name an older one.
      clear_last_error();
      own_read_ = source_.Account(user_, &own_) == HV_PLAT_OK ? kRead : kFailed;
      if (own_read_ == kFailed) {
        own_why_ = group_why(kDirGroupOwnUnread, last_error() == ENOENT
                                                     ? "no account has uid " + std::to_string(user_)
                                                     : "uid " + std::to_string(user_) + ": " + last_error_words());
      }
    }
    return own_read_ == kRead;
  }

  // The lists are whole only when every source the C library enumerates them
  // from lists all its entries: one that answers look-ups alone (a directory
  // service), or one that cannot be loaded, leaves its accounts out unseen.
  // What the lists come from is judged before they are read: with no source
  // at all the C library's enumeration has no service to run.
  bool ReadLists() {
    if (lists_read_ == kUnread) {
      lists_why_ = ReadListsWhy();
      lists_read_ = lists_why_.why == kDirGroupNotJudged ? kRead : kFailed;
    }
    return lists_read_ == kRead;
  }

  GroupWhy ReadListsWhy() {
    std::string config;
    clear_last_error();
    if (source_.NameSwitchConfig(&config) != HV_PLAT_OK) {
      return group_why(kDirGroupConfigUnread, std::string(kNameSwitchPath) + " cannot be read: " + last_error_words());
    }
    const NameSwitchReading reading = name_switch_read(config);
    if (reading.why != kDirGroupNotJudged) return group_why(reading.why, reading.detail);
    if (reading.systemd_named) {
      std::vector<std::string> services;
      clear_last_error();
      if (source_.UserDbServices(&services) != HV_PLAT_OK) {
        return group_why(kDirGroupListUnread,
                         std::string(kDirUserDbFolder) + ": " +
                             (last_error() == E2BIG ? "more than " + std::to_string(kDirUserDbServicesMax) + " services"
                                                    : last_error_words()));
      }
      std::string service;
      if (!user_db_services_whole(services, &service)) return group_why(kDirGroupUserDbNotWhole, service);
    }
    clear_last_error();
    if (source_.Accounts(&accounts_) != HV_PLAT_OK) {
      return group_why(kDirGroupListUnread, "the account list: " + last_error_words());
    }
    clear_last_error();
    if (source_.GroupLines(&lines_) != HV_PLAT_OK) {
      return group_why(kDirGroupListUnread, "the group list: " + last_error_words());
    }
    return GroupWhy{};
  }

  DirSafetySource& source_;
  const uid_t user_;
  Read own_read_ = kUnread;
  DirAccount own_;
  GroupWhy own_why_;
  Read lists_read_ = kUnread;
  GroupWhy lists_why_;
  std::vector<DirAccount> accounts_;
  std::vector<DirGroupLine> lines_;
};

// One take's walk down to its data folder.
struct Walk {
  DirSafetySource& source;
  AccountLists lists;
  DirSafety* found;
};

// Whether others than the user may write the folder open as fd: others, or a
// group the user is not alone in. Where it is the group, found says which and
// why.
bool open_to_others(int fd, const std::string& folder, const struct stat& st, Walk& walk) {
  if ((st.st_mode & S_IWOTH) != 0) return true;
  if ((st.st_mode & S_IWGRP) == 0) return false;
  GroupWhy why;
  if (walk.lists.GroupIsUsersOwn(st.st_gid, &why) && group_bits_are_the_groups(fd, folder, walk.source, &why)) {
    return false;
  }
  DirSafety* found = walk.found;
  found->group = st.st_gid;
  found->group_why = why.why;
  std::snprintf(found->group_detail, sizeof found->group_detail, "%s", why.detail.c_str());
  return true;
}

// Judges a folder above the data folder, open as fd: the user's or, unless the
// take found it where it was to make one, the superuser's; not open to others
// unless sticky.
int judge_above(int fd, const std::string& folder, bool found_making, Walk& walk) {
  DirSafety* found = walk.found;
  struct stat st;
  if (fstat(fd, &st) != 0) return unseen(errno, found);
  if (!S_ISDIR(st.st_mode)) return unseen(ENOTDIR, found);
  int verdict = kDirPrivate;
  if (st.st_uid != found->user && (st.st_uid != 0 || found_making)) {
    verdict = kDirParentOtherOwner;
  } else if ((st.st_mode & S_ISVTX) == 0 && open_to_others(fd, folder, st, walk)) {
    verdict = kDirParentOpenToOthers;
  }
  if (verdict == kDirPrivate) return HV_PLAT_OK;
  found->verdict = verdict;
  found->owner = st.st_uid;
  found->mode = st.st_mode & 07777;
  std::snprintf(found->folder, sizeof found->folder, "%s", folder.c_str());
  result_from_errno(EPERM);
  return HV_PLAT_UNSAFE_DIR;
}

// Takes the data folder, open as fd: the user's, written by no one else but a
// group the user is alone in; it then loses every right of group and others.
int take_data_folder(int fd, const std::string& folder, Walk& walk) {
  DirSafety* found = walk.found;
  struct stat st;
  if (fstat(fd, &st) != 0) return unseen(errno, found);
  int r = judge(st, kDirOwnerUser, found);
  if (r == HV_PLAT_UNSAFE_DIR && found->verdict == kDirOpenToOthers && !open_to_others(fd, folder, st, walk)) {
    found->verdict = kDirPrivate;
    r = HV_PLAT_OK;
  }
  if (r != HV_PLAT_OK) return r;
  // The judged folder itself, opened for reading, never its path again.
  const int readable = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return record_errno();
  r = narrow(readable, found);
  close(readable);
  return r;
}

// Says what stands at name in the open folder dir where the data folder could
// not be opened as one (a file, a link, another user's closed folder); else
// the open's error stands.
int say_what_stands(int dir, const std::string& name, int err, DirSafety* found) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return unseen(err, found);
  const int r = judge(st, kDirOwnerUser, found);
  return r == HV_PLAT_OK ? unseen(err, found) : r;
}

// The path with every link resolved, and how many of its last names are still
// to make: folders still to make are resolved through the nearest one that exists.
int resolve_folder(const char* path, std::string* resolved, size_t* made, DirSafety* found) {
  std::string existing(path);
  while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
  std::string rest;
  *made = 0;
  char real[PATH_MAX];
  while (realpath(existing.c_str(), real) == nullptr) {
    if (errno != ENOENT) return unseen(errno, found);
    const size_t slash = existing.find_last_of('/');
    const std::string name = slash == std::string::npos ? existing : existing.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return unseen(EINVAL, found);
    rest = "/" + name + rest;
    ++*made;
    existing = slash == std::string::npos ? "." : slash == 0 ? "/" : existing.substr(0, slash);
  }
  *resolved = std::strcmp(real, "/") == 0 && !rest.empty() ? rest : real + rest;
  return HV_PLAT_OK;
}

// Walks the resolved path down from the root, each folder reached through the
// handle of the one above with no link followed and judged through its own
// handle before the walk goes on from it: a folder above must pass
// (judge_above), the last is the data folder (take_data_folder). The last
// made names are made on the way, each right below the folder judged before,
// and judged like the rest: a folder another user put there first is seen.
int walk_down(const std::string& resolved, size_t made, DirSafety* found) {
  std::vector<std::string> names;
  for (size_t at = 1; at < resolved.size();) {
    const size_t slash = std::min(resolved.find('/', at), resolved.size());
    names.push_back(resolved.substr(at, slash - at));
    at = slash + 1;
  }
  // The root is no folder to keep stores in, nor to narrow.
  if (names.empty()) return unseen(EINVAL, found);
  DirSafetySource& source = the_source();
  Walk walk{source, AccountLists(source, found->user), found};
  int dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return unseen(errno, found);
  int r = judge_above(dir, "/", false, walk);
  std::string folder;
  for (size_t i = 0; r == HV_PLAT_OK && i < names.size(); ++i) {
    folder += "/" + names[i];
    const bool last = i + 1 == names.size();
    const bool making = names.size() - i <= made;
    if (making) {
      walk.source.Walking(kDirWalkMake, folder.c_str());
      if (mkdirat(dir, names[i].c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
        r = unseen(errno, found);
        break;
      }
    }
    walk.source.Walking(kDirWalkOpen, folder.c_str());
    const int next = openat(dir, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // A link here now was put there after the path was resolved.
      const int err = errno == ELOOP ? ENOTDIR : errno;
      r = last ? say_what_stands(dir, names[i], err, found) : unseen(err, found);
      break;
    }
    close(dir);
    dir = next;
    r = last ? take_data_folder(dir, folder, walk) : judge_above(dir, folder, making, walk);
  }
  close(dir);
  return r;
}

}  // namespace

void dir_safety_set_source(DirSafetySource* source) { g_source.store(source, std::memory_order_release); }

int dir_take_private(const char* path, DirSafety* out) {
  DirSafety found;
  found.user = geteuid();
  const int r = take_private(path, &found);
  if (out != nullptr) *out = found;
  return r;
}

int dir_take_private_resolved(const char* path, char* resolved, size_t cap, DirSafety* out) {
  DirSafety found;
  found.user = geteuid();
  if (resolved != nullptr && cap > 0) resolved[0] = '\0';
  std::string real;
  size_t made = 0;
  int r = resolved == nullptr || cap == 0 || path == nullptr || path[0] == '\0'
              ? unseen(EINVAL, &found)
              : resolve_folder(path, &real, &made, &found);
  // Nothing is made or narrowed below a folder another user may rename; what
  // is made, is made where the links led, never through them again.
  if (r == HV_PLAT_OK && real.size() >= cap) r = unseen(ENAMETOOLONG, &found);
  if (r == HV_PLAT_OK) r = walk_down(real, made, &found);
  if (r == HV_PLAT_OK) std::memcpy(resolved, real.c_str(), real.size() + 1);
  if (out != nullptr) *out = found;
  return r;
}

const char* dir_safety_explain(const char* path, const DirSafety& found, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return out;
  const char* p = path != nullptr ? path : "";
  const unsigned owner = found.owner;
  const unsigned user = found.user;
  int n = 0;
  switch (found.verdict) {
    case kDirPrivate:
      n = std::snprintf(out, cap, "%s is its owner's alone", p);
      break;
    case kDirAbsent:
      n = std::snprintf(out, cap, "%s does not exist", p);
      break;
    case kDirNotAFolder:
      n = std::snprintf(out, cap, "%s is not a folder", p);
      break;
    case kDirOtherOwner:
      n = std::snprintf(out, cap,
                        "%s belongs to user %u, not to user %u who runs the program: give it to that user "
                        "(chown %u '%s') or run the program as user %u",
                        p, owner, user, user, p, owner);
      break;
    case kDirOpenToOthers:
      n = std::snprintf(out, cap,
                        "%s may be written by others than its owner (mode %04o): take their write right away "
                        "(chmod go-w '%s')",
                        p, found.mode, p);
      break;
    case kDirParentOtherOwner:
      n = std::snprintf(out, cap,
                        "%s lies below %s, which belongs to user %u, who could put a folder of their own in its "
                        "place: keep the folder below folders of user %u or the superuser only",
                        p, found.folder, owner, user);
      break;
    case kDirParentOpenToOthers:
      n = std::snprintf(out, cap,
                        "%s lies below %s, which others than its owner may write (mode %04o) and so put a folder of "
                        "their own in its place: take their write right away (chmod go-w '%s') or make it sticky "
                        "(chmod +t '%s')",
                        p, found.folder, found.mode, found.folder, found.folder);
      break;
    default:
      n = std::snprintf(out, cap, "%s cannot be looked at", p);
      break;
  }
  // A cut text is still one line, terminated by snprintf.
  if (n < 0) out[0] = '\0';
  return out;
}

}  // namespace plat
