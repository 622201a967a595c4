// Test support: removing a test home through descriptors opened when it was
// made, never by its path. A home is the folder "home" inside a parent folder
// only its owner may open, made with mkdtemp in $TMPDIR (test_home.cpp): the
// one name that stands in a shared folder is the parent's, and once that name
// is freed another user may take it. The test process removes its home as it
// ends; its watchdog program removes what a killed one left. Header-only, no
// state.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {

// Removes everything below the folder open at dir_fd through descriptors
// opened on the way down: never through a link, never into another file
// system's mount (dev is the folder's own).
inline void RemoveBelowAt(int dir_fd, dev_t dev) {
  const int list_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* listing = fdopendir(list_fd);
  if (listing == nullptr) {
    close(list_fd);
    return;
  }
  while (const dirent* e = readdir(listing)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(list_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      unlinkat(list_fd, e->d_name, 0);
      continue;
    }
    if (st.st_dev != dev) continue;
    const int sub = openat(list_fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    RemoveBelowAt(sub, dev);
    close(sub);
    unlinkat(list_fd, e->d_name, AT_REMOVEDIR);
  }
  closedir(listing);
}

// Removes a home's parent folder (open at parent_fd, named name in the folder
// open at folder_fd) with all it holds, unless it is gone already. Its name is
// used only while it still stands for this very folder: held open, the
// folder's inode is never another's, so the same number at the name is this
// folder, which in a shared (sticky) folder no other user may rename. A name
// freed and taken again is never looked into.
inline void RemoveTestHomeAt(int folder_fd, const char* name, int parent_fd) {
  struct stat parent;
  if (fstat(parent_fd, &parent) != 0 || parent.st_nlink == 0) return;
  RemoveBelowAt(parent_fd, parent.st_dev);
  struct stat named;
  if (fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == parent.st_dev &&
      named.st_ino == parent.st_ino) {
    unlinkat(folder_fd, name, AT_REMOVEDIR);
  }
}

}  // namespace testsupport
