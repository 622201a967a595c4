// Whether a folder is its owner's alone: the look a program takes before it
// keeps stores or keys in a folder. A folder another user may write, or one
// another user owns, lets that user take or swap any name in it (a store, a
// key file), so nothing of ours goes into it. Links to the folder are followed
// (a folder kept elsewhere is judged where it lies). Thread-safe; the last
// system error is kept per thread (platform/result.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// What stands at a folder's path.
enum DirVerdict : int {
  kDirPrivate = 0,       // a folder of the user that no one else may write
  kDirAbsent = 1,        // nothing (or a dangling link)
  kDirNotAFolder = 2,    // a file or another kind of entry
  kDirOtherOwner = 3,    // a folder another user owns
  kDirOpenToOthers = 4,  // group or others may write it (a sticky shared folder like /tmp too)
  kDirUnreadable = 5,    // it could not be looked at (the system error kept)
  // A folder above it (DirSafety::folder) lets another user rename the
  // folder, or one between, and put a folder of their own in its place:
  kDirParentOtherOwner = 6,    // a user other than the user and the superuser owns it
  kDirParentOpenToOthers = 7,  // others, or a group not the user's own, may write it and it is not sticky
};

// Who may own a private folder.
enum DirOwnerFlags : int {
  kDirOwnerUser = 0,             // the user who runs the program, and no one else
  kDirOwnerUserOrSuperuser = 1,  // the superuser too (a system folder the user only reads)
};

// What was found: the verdict, the folder's owner and permission bits (when it
// could be looked at) and the user who runs the program.
constexpr size_t kDirPathMax = 4096;

struct DirSafety {
  int verdict = kDirUnreadable;
  uint32_t owner = 0;
  uint32_t mode = 0;  // the permission bits, 07777
  uint32_t user = 0;  // the effective user
  // The folder above that the verdict is about (kDirParentOtherOwner,
  // kDirParentOpenToOthers); owner and mode are then its own. Empty otherwise.
  char folder[kDirPathMax] = {};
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

// Takes path as the folder a program keeps its stores and keys in, as
// dir_take_private does (folders on the way to it that are absent are made
// too, 0755, once the folders that exist have passed), and resolves it:
// resolved (cap bytes) gets the
// folder's path with every link followed, the path the stores open under (so
// that a link in the path, as a home reached through a link, is followed once
// and only a link at a store's own name is refused). Every folder above it is
// judged as well, as SSH judges the path of its key files: each must belong to
// the user or the superuser, and one that others, or a group other than the
// user's own private group, may write must be sticky (a shared /tmp above a
// private folder of the user is fine); else
// another user could exchange the folder for one of their own between this
// look and the first write. HV_PLAT_OK; HV_PLAT_UNSAFE_DIR (nothing changed;
// out names the folder and why); HV_PLAT_FAILED (resolved is then empty).
int dir_take_private_resolved(const char* path, char* resolved, size_t cap, DirSafety* out);

// One line for a log or a console: what is wrong with path and what to change,
// e.g. "/d may be written by others than its owner (mode 0777): take their
// write right away (chmod go-w '/d')". Always terminated; the text is cut when
// cap is too small. Returns out.
const char* dir_safety_explain(const char* path, const DirSafety& found, char* out, size_t cap);

}  // namespace plat
