// File work that stays inside one folder whatever links others plant in it:
// every name below the folder is reached relative to the descriptor of its
// already verified parent and opened with O_NOFOLLOW, so no link below the
// folder is ever followed, and a folder swapped for a link between a check and
// a use is never entered. Thread-safe; descriptors belong to their caller and
// are closed with fd_close (platform/fd.h).
#pragma once

namespace plat {

// Opens the folder rel (plain names separated by '/'; "" for root itself) below
// the folder root. HV_PLAT_OK with a descriptor, HV_PLAT_FAILED when a part is missing, a
// link, no folder, empty, "." or "..".
int fs_beneath_open_dir(const char* root, const char* rel, int* out_fd);
// Removes the regular file name (one plain name) from the open folder dir_fd;
// a link, a folder or anything else of that name stays. HV_PLAT_OK, or HV_PLAT_FAILED.
int fs_beneath_remove_file(int dir_fd, const char* name);
// Opens the regular file name (one plain name) of the open folder dir_fd for
// reading; a link or anything else of that name is refused. HV_PLAT_OK with a
// descriptor, or HV_PLAT_FAILED.
int fs_beneath_open_file(int dir_fd, const char* name, int* out_fd);
// 1 when something (a file, a link, a folder) stands at name in the open
// folder, else 0.
int fs_beneath_exists(int dir_fd, const char* name);
// Calls fn for the name of every regular file in the open folder.
typedef void (*FsBeneathNameFn)(const char* name, void* user);
int fs_beneath_list_files(int dir_fd, FsBeneathNameFn fn, void* user);

// Copies the folder tree from into the folder to (made when missing). Every
// entry is written anew: what stands at its name in to (a file, a link) is
// removed first and the file created with O_EXCL|O_NOFOLLOW; a folder of to is
// entered only when it is a real folder (a link in its place is removed and a
// folder made). Links in from are copied as links; entries of to that from does
// not hold stay; modes follow from. HV_PLAT_FAILED (the copy stops) when an entry
// cannot be written or a real folder stands where from has a file.
int fs_install_tree(const char* from, const char* to);

}  // namespace plat
