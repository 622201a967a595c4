#include "platform/dir_safety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

int dir_take_private(const char* path, DirSafety* out) {
  DirSafety found;
  found.user = geteuid();
  int r;
  if (path == nullptr || path[0] == '\0') {
    r = unseen(ENOENT, &found);
  } else if (mkdir(path, 0700) != 0 && errno != EEXIST) {
    r = unseen(errno, &found);
  } else {
    // One open folder from the look to the narrowing: what is narrowed is
    // what was judged.
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      // Say whose it is when it is not ours; else the open's error stands.
      r = dir_safety_check(path, kDirOwnerUser, &found);
      if (r == HV_PLAT_OK) r = result_from_errno(err);
    } else {
      r = dir_safety_check_fd(fd, kDirOwnerUser, &found);
      if (r == HV_PLAT_OK && (found.mode & ~static_cast<uint32_t>(S_IRWXU)) != 0) {
        if (fchmod(fd, S_IRWXU & found.mode) == 0) {
          found.mode &= S_IRWXU;
        } else {
          r = record_errno();
        }
      }
      close(fd);
    }
  }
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
    default:
      n = std::snprintf(out, cap, "%s cannot be looked at", p);
      break;
  }
  // A cut text is still one line, terminated by snprintf.
  if (n < 0) out[0] = '\0';
  return out;
}

}  // namespace plat
