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

// The path of a folder from the names below the root.
std::string path_of(const std::vector<std::string>& names) {
  if (names.empty()) return "/";
  std::string path;
  for (const std::string& name : names) path += "/" + name;
  return path;
}

// A refusal about an entry on the way (a link, a file, a folder above): the
// verdict names it, with its owner and mode when it could be looked at. A
// link of another account, or one put on the way while the take went on, is
// a refusal for safety; the rest, a path that cannot be had.
int refuse_at(int verdict, const std::string& at, const struct stat* st, int err, DirSafety* found) {
  found->verdict = verdict;
  std::snprintf(found->folder, sizeof found->folder, "%s", at.c_str());
  if (st != nullptr) {
    found->owner = st->st_uid;
    found->mode = st->st_mode & 07777;
  }
  if (verdict == kDirLinkOtherOwner || verdict == kDirLinkPlanted) {
    result_from_errno(EPERM);
    return HV_PLAT_UNSAFE_DIR;
  }
  return result_from_errno(err);
}

// The same about the folder open as dir (its owner and mode read from it).
int refuse_at_folder(int verdict, int dir, const std::string& at, int err, DirSafety* found) {
  struct stat st;
  return refuse_at(verdict, at, fstat(dir, &st) == 0 ? &st : nullptr, err, found);
}

// Says what stands at name in the open folder dir, at path at, where the walk
// could not open it as a folder (err): a link put there since the path was
// resolved, nothing (it went away), or a file (the data folder itself, when
// last); else the open's error stands.
int say_what_stands(int dir, const std::string& name, const std::string& at, bool last, int err, DirSafety* found) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return refuse_at(kDirAbsent, at, nullptr, ENOENT, found);
    return unseen(err, found);
  }
  if (S_ISLNK(st.st_mode)) return refuse_at(kDirLinkPlanted, at, &st, ELOOP, found);
  if (S_ISDIR(st.st_mode)) return unseen(err, found);
  if (!last) return refuse_at(kDirParentNotAFolder, at, &st, ENOTDIR, found);
  return judge(st, kDirOwnerUser, found);
}

// As many links as the system's own look-up of a path follows.
constexpr int kDirLinksMax = 40;

// A name still to look up, and the link whose target it comes from (empty for
// a name of the path itself).
struct PathName {
  std::string name;
  std::string via;
};

// Puts the names of text before the names still to look up (the next one is
// the last element): an empty name ("//") is none.
void push_names(const std::string& text, const std::string& via, std::vector<PathName>* todo) {
  std::vector<PathName> names;
  for (size_t at = 0; at <= text.size();) {
    const size_t slash = std::min(text.find('/', at), text.size());
    if (slash > at) names.push_back({text.substr(at, slash - at), via});
    at = slash + 1;
  }
  todo->insert(todo->end(), names.rbegin(), names.rend());
}

// Opens the folder of names from the root, no link followed.
int open_along(const std::vector<std::string>& names, int* dir) {
  int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; fd >= 0 && i < names.size(); ++i) {
    const int next = openat(fd, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  if (fd < 0) return record_errno();
  *dir = fd;
  return HV_PLAT_OK;
}

// Resolves path one name at a time from the root (from the working folder
// for a relative path), the way the system's own look-up goes: "//" is "/",
// "." no step, ".." the folder above (lexically: the part resolved so far
// holds no link), and a link is read through a handle of its own together
// with its owner, so that the owner judged is the owner of the target read.
// The user's links and the superuser's are followed (at most kDirLinksMax);
// another account's may be pointed elsewhere at any time and refuses. Once a
// name does not exist, it and the names after it are the folders to make,
// "." and ".." among them taken the same way (a name followed by ".." is not
// made). resolved gets the path with no link left in it; made, how many of
// its last names are still to make.
int resolve_folder(const char* path, std::string* resolved, size_t* made, DirSafety* found) {
  std::string whole;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return unseen(errno, found);
    whole = std::string(cwd) + "/";
  }
  whole += path;
  if (whole.size() >= kDirPathMax) return refuse_at(kDirPathTooLong, "", nullptr, ENAMETOOLONG, found);
  std::vector<PathName> todo;
  push_names(whole, "", &todo);
  std::vector<std::string> done;     // the folders resolved, from the root
  std::vector<std::string> to_make;  // the names after the first that does not exist
  int dir = -1;
  int r = open_along(done, &dir);
  if (r != HV_PLAT_OK) return unseen(last_error(), found);
  int links = 0;
  while (r == HV_PLAT_OK && !todo.empty()) {
    const PathName next = todo.back();
    todo.pop_back();
    if (next.name == ".") continue;
    if (next.name == "..") {
      if (!to_make.empty()) {
        to_make.pop_back();
      } else if (!done.empty()) {
        done.pop_back();
        close(dir);
        dir = -1;
        if (open_along(done, &dir) != HV_PLAT_OK) r = unseen(last_error(), found);
      }
      continue;
    }
    const std::string at = (done.empty() ? "" : path_of(done)) + "/" + next.name;
    if (next.name.size() > NAME_MAX) {
      r = refuse_at(kDirPathTooLong, "", nullptr, ENAMETOOLONG, found);
    } else if (!to_make.empty()) {
      to_make.push_back(next.name);
      continue;
    }
    if (r != HV_PLAT_OK) break;
    const int fd = openat(dir, next.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      if (err == ENOENT && next.via.empty()) {
        to_make.push_back(next.name);
      } else if (err == ENOENT) {
        r = refuse_at(kDirLinkToNothing, next.via, nullptr, ENOENT, found);
      } else if (err == EACCES) {
        r = refuse_at_folder(kDirParentUnsearchable, dir, path_of(done), err, found);
      } else {
        r = unseen(err, found);
      }
      continue;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      r = unseen(errno, found);
    } else if (S_ISDIR(st.st_mode)) {
      close(dir);
      dir = fd;
      done.push_back(next.name);
      continue;
    } else if (!S_ISLNK(st.st_mode)) {
      // The data folder itself, judged as such by the walk, when nothing follows.
      if (todo.empty()) {
        done.push_back(next.name);
      } else {
        r = refuse_at(kDirParentNotAFolder, at, &st, ENOTDIR, found);
      }
    } else if (st.st_uid != found->user && st.st_uid != 0) {
      r = refuse_at(kDirLinkOtherOwner, at, &st, EPERM, found);
    } else if (++links > kDirLinksMax) {
      r = refuse_at(kDirTooManyLinks, at, &st, ELOOP, found);
    } else {
      char target[PATH_MAX];
      const ssize_t n = readlinkat(fd, "", target, sizeof target);
      if (n < 0) {
        r = unseen(errno, found);
      } else if (static_cast<size_t>(n) >= sizeof target) {
        r = refuse_at(kDirPathTooLong, "", nullptr, ENAMETOOLONG, found);
      } else if (n == 0) {
        r = refuse_at(kDirLinkToNothing, at, &st, ENOENT, found);
      } else if (target[0] == '/') {
        done.clear();
        close(dir);
        dir = -1;
        if (open_along(done, &dir) != HV_PLAT_OK) r = unseen(last_error(), found);
      }
      if (r == HV_PLAT_OK) push_names(std::string(target, static_cast<size_t>(n)), at, &todo);
    }
    close(fd);
  }
  if (dir >= 0) close(dir);
  if (r != HV_PLAT_OK) return r;
  // The root holds the whole system: no folder to keep stores in, nor to narrow.
  if (done.empty() && to_make.empty()) return refuse_at(kDirPathIsRoot, "", nullptr, EINVAL, found);
  *made = to_make.size();
  done.insert(done.end(), to_make.begin(), to_make.end());
  *resolved = path_of(done);
  return HV_PLAT_OK;
}

// Walks the resolved path down from the root, each folder reached through the
// handle of the one above with no link followed and judged through its own
// handle before the walk goes on from it: a folder above must pass
// (judge_above), the last is the data folder (take_data_folder). The last
// made names are made on the way, each right below the folder judged before,
// and judged like the rest: a folder another user put there first is seen,
// and so is a link put in place of a folder since the path was resolved.
int walk_down(const std::string& resolved, size_t made, DirSafety* found) {
  std::vector<std::string> names;
  for (size_t at = 1; at < resolved.size();) {
    const size_t slash = std::min(resolved.find('/', at), resolved.size());
    names.push_back(resolved.substr(at, slash - at));
    at = slash + 1;
  }
  DirSafetySource& source = the_source();
  Walk walk{source, AccountLists(source, found->user), found};
  int dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return unseen(errno, found);
  int r = judge_above(dir, "/", false, walk);
  std::string above = "/";
  std::string folder;
  for (size_t i = 0; r == HV_PLAT_OK && i < names.size(); ++i) {
    folder += "/" + names[i];
    const bool last = i + 1 == names.size();
    const bool making = names.size() - i <= made;
    if (making) {
      walk.source.Walking(kDirWalkMake, folder.c_str());
      if (mkdirat(dir, names[i].c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
        const int err = errno;
        if (err == EACCES || err == EPERM) {
          r = refuse_at_folder(kDirParentUnwritable, dir, above, err, found);
        } else if (err == ENOENT) {
          r = refuse_at(kDirAbsent, above, nullptr, err, found);
        } else if (err == ENAMETOOLONG) {
          r = refuse_at(kDirPathTooLong, "", nullptr, err, found);
        } else {
          r = unseen(err, found);
        }
        break;
      }
    }
    walk.source.Walking(kDirWalkOpen, folder.c_str());
    const int next = openat(dir, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int err = errno;
      r = err == EACCES ? refuse_at_folder(kDirParentUnsearchable, dir, above, err, found)
                        : say_what_stands(dir, names[i], folder, last, err, found);
      break;
    }
    close(dir);
    dir = next;
    above = folder;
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
  if (r == HV_PLAT_OK && real.size() >= cap) r = refuse_at(kDirPathTooLong, "", nullptr, ENAMETOOLONG, &found);
  if (r == HV_PLAT_OK) r = walk_down(real, made, &found);
  if (r == HV_PLAT_OK) std::memcpy(resolved, real.c_str(), real.size() + 1);
  if (out != nullptr) *out = found;
  return r;
}

}  // namespace plat
