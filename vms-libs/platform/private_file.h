// Files and folders only their owner may use: the stores that hold device
// credentials and tokens, the installation's key file and the data folder that
// holds them. Creation asks for owner-only rights from the start (no window in
// which another user could open the file); an existing entry with wider rights
// is narrowed. Symbolic links are never followed for files. Thread-safe.
#pragma once

namespace plat {

// Creates path as an empty file with mode 0600 when it is absent; an existing
// regular file keeps its owner's read and write rights and loses all others
// (group, others, execution).
// HV_PLAT_OK, or HV_PLAT_FAILED (a link or anything but a regular file, a missing folder, a
// file that cannot be narrowed).
int private_file_make(const char* path);

// Narrows an existing regular file as private_file_make does; an absent file
// is HV_PLAT_OK and is not created.
int private_file_narrow(const char* path);

// Creates the folder path (its parent must exist) with mode 0700 when it is
// absent; an existing folder keeps its owner's rights and loses every group
// and other right. HV_PLAT_OK or HV_PLAT_FAILED.
int private_dir_make(const char* path);

// 1 when path exists and grants nothing to group or others, else 0.
int private_is_owner_only(const char* path);

}  // namespace plat
