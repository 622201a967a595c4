// Files and folders only their owner may use: the stores that hold device
// credentials and tokens, the installation's key files, the stand-ins' CA keys
// and the data folder that holds them. Creation asks for owner-only rights from
// the start (no window in which another user could open the file); an existing
// entry with wider rights is narrowed. Symbolic links are never followed for
// files. Thread-safe.
#pragma once
#include <cstddef>

#include "platform/scoped_source.h"

namespace plat {

// How private_file_publish treats the name and the finished file.
enum PublishFlags : int {
  kPublishIfAbsent = 0,  // a name that is taken stays as it is: HV_PLAT_EXISTS
  kPublishReplace = 1,   // the new file takes the place of what stands at the name (never a folder)
  kPublishReadable = 2,  // a text that is no secret: readable by all (0644) once whole; else 0600
};

// Writes a new file whole and only then gives it its name, so no reader ever
// sees it torn and no other user ever sees a secret: the len bytes of data go
// into a file of no name in path's folder (O_TMPFILE, owner-only), written and
// synced, and linked to path (kPublishIfAbsent) or linked to a unique name
// beside path and renamed over it (kPublishReplace); the folder is synced.
// Where the file system has no unnamed files, the file is created under a
// unique name ("<name>.<16 hex digits>.part") owner-only with
// O_EXCL|O_NOFOLLOW before its first byte, then renamed to path.
// An unnamed file that cannot be named (no /proc, and no right to link a
// descriptor) is dropped and the text written again under a unique name.
// A writer killed on the way leaves at most such a unique file: every writer
// holds a shared lock on the folder while it publishes, and a publish that
// finds the folder unlocked first removes the unique files of its name that
// are regular files of this user (their writers are gone). A lock is never
// waited for: anyone who may read the folder may lock it. A publish that
// cannot have its shared lock within a few milliseconds goes on without it,
// and the sweep waits for a publish that finds the folder unlocked.
// The folder must be one only its owner may write (owned by the caller or the
// superuser, no write right for group or others); a link at path is never
// followed. Writes ask the write-fault source (platform/fs.h).
// HV_PLAT_OK when the file stands at path; HV_PLAT_EXISTS when something
// already stands there (kPublishIfAbsent; it is left untouched, the caller
// reads what another writer put there); HV_PLAT_UNSAFE_DIR when others may
// write the folder; HV_PLAT_FAILED otherwise (the system error is kept). On
// every failure the file this call made is gone and path is unchanged.
int private_file_publish(const char* path, const void* data, size_t len, int flags);

// The steps of a publish in their order, for a test that stops a writer
// between two of them.
enum PublishStep : int {
  kPublishOpened,  // the file to write exists (unnamed, or under its unique name)
  kPublishSynced,  // every byte written and synced, its rights set
  kPublishLinked,  // an unnamed file given its unique name (only to replace a name)
  kPublishPlaced,  // the file stands at path
  kPublishDone,    // the folder synced
};

// What a publish asks of the file system, for tests: a file system without
// unnamed files, and a look at each step as it completes (on the publishing
// thread). An installer owns its hooks and removes them before freeing them.
class PublishHooks {
 public:
  virtual ~PublishHooks() = default;
  // false: unnamed files are refused, as some file systems do.
  virtual bool UnnamedFiles() { return true; }
  // false: an unnamed file cannot be given a name, as where there is no /proc
  // and no right to link a descriptor.
  virtual bool UnnamedLinks() { return true; }
  virtual void Reached(PublishStep step) { (void)step; }
};
// nullptr restores the plain calls.
void private_file_set_hooks(PublishHooks* hooks);

using ScopedPublishHooks = ScopedSource<PublishHooks, &private_file_set_hooks>;

// Creates path as an empty file with mode 0600 when it is absent; an existing
// regular file keeps its owner's read and write rights and loses all others
// (group, others, execution).
// HV_PLAT_OK, or HV_PLAT_FAILED (a link or anything but a regular file, a missing folder, a
// file that cannot be narrowed).
int private_file_make(const char* path);

// Narrows an existing regular file as private_file_make does; an absent file
// is HV_PLAT_OK and is not created.
int private_file_narrow(const char* path);

// 1 when path exists and grants nothing to group or others, else 0.
int private_is_owner_only(const char* path);

}  // namespace plat
