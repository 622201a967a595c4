#include "platform/dir_safety.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/mutex.h"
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

// dir_take_private's work, the judged folder left open in *fd_out on success.
int take_private_open(const char* path, DirSafety* found, int* fd_out) {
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
  if (r == HV_PLAT_OK && (found->mode & ~static_cast<uint32_t>(S_IRWXU)) != 0) {
    if (fchmod(fd, S_IRWXU & found->mode) == 0) {
      found->mode &= S_IRWXU;
    } else {
      r = record_errno();
    }
  }
  if (r != HV_PLAT_OK) {
    close(fd);
    return r;
  }
  *fd_out = fd;
  return HV_PLAT_OK;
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

// Whether a folder's group bits are its owning group's right alone. With an
// extended access ACL they are the ACL's mask, the most any named user or group
// may do, so the owning group's members are no longer the only writers; an
// ACL that could not be read or understood is no proof there is none.
bool group_bits_are_the_groups(const std::string& folder, DirSafetySource& source) {
  std::vector<unsigned char> acl;
  // A failure that keeps no error of its own must not pass for an older ENODATA.
  clear_last_error();
  if (source.AccessAcl(folder.c_str(), &acl) != HV_PLAT_OK) {
    const int err = last_error();
    return err == ENODATA || err == EOPNOTSUPP;
  }
  return acl_look(acl) == kAclOfTheModeAlone;
}

// Whether a group's write right reaches no one but the user: it is the user's
// primary group (a private user group, as a umask of 002 leaves folders
// writable by it), no other account has it as its primary group (a shared
// "users" group lists none of them), and no line of the group lists another
// member. SSH's check of a key file's path on Debian counts the same accounts.
// Any list that could not be read refuses.
bool group_is_users_own(gid_t gid, uid_t user, DirSafetySource& source) {
  DirAccount own;
  if (source.Account(user, &own) != HV_PLAT_OK || own.gid != gid) return false;
  std::vector<DirAccount> accounts;
  if (source.Accounts(&accounts) != HV_PLAT_OK) return false;
  bool user_listed = false;
  for (const DirAccount& account : accounts) {
    if (account.uid == user) {
      user_listed = true;
    } else if (account.gid == gid) {
      return false;
    }
  }
  // A list without the user is not every account (a directory service that
  // does not enumerate), so it proves nothing about the others.
  if (!user_listed) return false;
  std::vector<DirGroupLine> lines;
  if (source.GroupLines(&lines) != HV_PLAT_OK) return false;
  bool group_found = false;
  for (const DirGroupLine& line : lines) {
    if (line.gid != gid) continue;
    group_found = true;
    for (const std::string& member : line.members) {
      if (member != own.name) return false;
    }
  }
  return group_found;
}

// The folder above a resolved (absolute) path; empty above the root.
std::string folder_above(const std::string& path) {
  if (path.size() <= 1) return std::string();
  const size_t slash = path.find_last_of('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Judges the resolved folder (no link in it) when with_self, then every
// folder above it up to the root: each the user's or the superuser's, and
// not open to others (nor to a group the user is not alone in) unless sticky.
int judge_folders_above(const std::string& resolved, bool with_self, DirSafety* found) {
  DirSafetySource& source = the_source();
  for (std::string above = with_self ? resolved : folder_above(resolved); !above.empty(); above = folder_above(above)) {
    struct stat st;
    if (lstat(above.c_str(), &st) != 0) return unseen(errno, found);
    // A link here now was put there after the path was resolved.
    if (!S_ISDIR(st.st_mode)) return unseen(ENOTDIR, found);
    int verdict = kDirPrivate;
    if (st.st_uid != found->user && st.st_uid != 0) {
      verdict = kDirParentOtherOwner;
    } else if ((st.st_mode & S_ISVTX) == 0 &&
               ((st.st_mode & S_IWOTH) != 0 ||
                ((st.st_mode & S_IWGRP) != 0 &&
                 !(group_bits_are_the_groups(above, source) && group_is_users_own(st.st_gid, found->user, source))))) {
      verdict = kDirParentOpenToOthers;
    }
    if (verdict == kDirPrivate) continue;
    found->verdict = verdict;
    found->owner = st.st_uid;
    found->mode = st.st_mode & 07777;
    std::snprintf(found->folder, sizeof found->folder, "%s", above.c_str());
    result_from_errno(EPERM);
    return HV_PLAT_UNSAFE_DIR;
  }
  return HV_PLAT_OK;
}

// The path with every link resolved. Folders still to make are resolved
// through the nearest one that exists, which must then pass as a folder above
// (made is how many of the path's last names are still to make).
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
  const int r = judge_folders_above(real, *made > 0, found);
  if (r != HV_PLAT_OK) return r;
  *resolved = std::strcmp(real, "/") == 0 && !rest.empty() ? rest : real + rest;
  return HV_PLAT_OK;
}

// Makes the folders on the way to resolved that are still absent (all but the
// last of the made names), with no right for others to write them.
int make_folders_on_the_way(const std::string& resolved, size_t made, DirSafety* found) {
  std::vector<std::string> on_the_way;  // nearest first
  std::string folder = folder_above(resolved);
  for (size_t i = 1; i < made; ++i, folder = folder_above(folder)) on_the_way.push_back(folder);
  for (auto it = on_the_way.rbegin(); it != on_the_way.rend(); ++it) {
    if (mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) return unseen(errno, found);
  }
  return HV_PLAT_OK;
}

// Enumerations of accounts and of groups each keep one position per process.
Mutex& enumeration_lock() {
  static Mutex* lock = new Mutex;
  return *lock;
}

class EnumerationHeld {
 public:
  EnumerationHeld() { enumeration_lock().Lock(); }
  ~EnumerationHeld() { enumeration_lock().Unlock(); }
  EnumerationHeld(const EnumerationHeld&) = delete;
  EnumerationHeld& operator=(const EnumerationHeld&) = delete;
};

// A row that does not fit the size the system suggests (a group with many
// members) is read again into a larger buffer, up to this.
constexpr size_t kRowBufMax = size_t{1} << 22;
// The most the kernel keeps in one extended attribute's value.
constexpr size_t kXattrValueMax = 65536;

std::vector<char> row_buf(int size_name) {
  const long size = sysconf(size_name);
  return std::vector<char>(size > 0 ? static_cast<size_t>(size) : 16384);
}

// Reads one of the account database's lists (accounts or group lines) whole,
// each row handed to take: a row too large for the buffer is read again into a
// larger one, not skipped. ENOENT is the list's end; anything else cut it short.
template <typename Row, typename Take>
int read_whole_list(int size_name, void (*open_list)(), int (*next)(Row*, char*, size_t, Row**), void (*close_list)(),
                    Take take) {
  std::vector<char> buf = row_buf(size_name);
  EnumerationHeld held;
  open_list();
  int err;
  for (;;) {
    Row row;
    Row* found = nullptr;
    err = next(&row, buf.data(), buf.size(), &found);
    if (err == ERANGE && buf.size() < kRowBufMax) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (err != 0 || found == nullptr) break;
    take(row);
  }
  close_list();
  return err == ENOENT ? HV_PLAT_OK : result_from_errno(err != 0 ? err : EIO);
}

}  // namespace

int SystemDirSafetySource::Account(uint32_t uid, DirAccount* out) {
  std::vector<char> buf = row_buf(_SC_GETPW_R_SIZE_MAX);
  struct passwd pw;
  struct passwd* row = nullptr;
  int err;
  while ((err = getpwuid_r(uid, &pw, buf.data(), buf.size(), &row)) == ERANGE && buf.size() < kRowBufMax) {
    buf.resize(buf.size() * 2);
  }
  if (err != 0) return result_from_errno(err);
  if (row == nullptr) return result_from_errno(ENOENT);
  *out = DirAccount{pw.pw_name != nullptr ? pw.pw_name : "", pw.pw_uid, pw.pw_gid};
  return HV_PLAT_OK;
}

int SystemDirSafetySource::Accounts(std::vector<DirAccount>* out) {
  out->clear();
  return read_whole_list<struct passwd>(
      _SC_GETPW_R_SIZE_MAX, &setpwent, &getpwent_r, &endpwent, [out](const struct passwd& pw) {
        out->push_back(DirAccount{pw.pw_name != nullptr ? pw.pw_name : "", pw.pw_uid, pw.pw_gid});
      });
}

int SystemDirSafetySource::GroupLines(std::vector<DirGroupLine>* out) {
  out->clear();
  return read_whole_list<struct group>(_SC_GETGR_R_SIZE_MAX, &setgrent, &getgrent_r, &endgrent,
                                       [out](const struct group& gr) {
                                         DirGroupLine line;
                                         line.gid = gr.gr_gid;
                                         for (char** m = gr.gr_mem; m != nullptr && *m != nullptr; ++m) {
                                           line.members.emplace_back(*m);
                                         }
                                         out->push_back(std::move(line));
                                       });
}

int SystemDirSafetySource::AccessAcl(const char* path, std::vector<unsigned char>* value) {
  value->resize(kXattrValueMax);
  const ssize_t n = lgetxattr(path, "system.posix_acl_access", value->data(), value->size());
  if (n < 0) {
    const int r = record_errno();
    value->clear();
    return r;
  }
  value->resize(static_cast<size_t>(n));
  return HV_PLAT_OK;
}

void dir_safety_set_source(DirSafetySource* source) { g_source.store(source, std::memory_order_release); }

int dir_take_private(const char* path, DirSafety* out) {
  DirSafety found;
  found.user = geteuid();
  int fd = -1;
  const int r = take_private_open(path, &found, &fd);
  if (fd >= 0) close(fd);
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
  if (r == HV_PLAT_OK) r = make_folders_on_the_way(real, made, &found);
  int fd = -1;
  if (r == HV_PLAT_OK) r = take_private_open(real.c_str(), &found, &fd);
  if (r == HV_PLAT_OK) {
    if (real.size() >= cap) {
      r = unseen(ENAMETOOLONG, &found);
    } else {
      std::memcpy(resolved, real.c_str(), real.size() + 1);
    }
  }
  if (fd >= 0) close(fd);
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
