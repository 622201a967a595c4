// Facts about the volume a path lies on, for the checks a setup program makes
// on a chosen folder, and a private temporary folder. Thread-safe.
#pragma once
#include <cstddef>

namespace plat {

// 1 when path is "/" or the top of a mounted file system (its device differs
// from its parent's), 0 otherwise or when it cannot be examined.
int fs_is_mount_root(const char* path);
// 1 when path (or its nearest existing parent) lies on a network file system
// (NFS, SMB/CIFS), else 0.
int fs_is_network(const char* path);
// Creates a fresh folder "<parent>/<prefix>XXXXXX" with mode 0700 owned by the
// caller; HV_PLAT_OK with its path in out, else HV_PLAT_FAILED.
int fs_make_private_dir(const char* parent, const char* prefix, char* out, size_t cap);

}  // namespace plat
