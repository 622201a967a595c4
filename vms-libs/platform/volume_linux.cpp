/*
 * Examines the file system under a path through stat and statfs, and creates private temporary
 * folders with mkdtemp. Both path checks climb with parent_of, one level to compare devices or as
 * far as needed to find something that exists. A path that cannot be examined counts as "no".
 */
#include "platform/volume.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/result.h"

namespace plat {

namespace {

// Works on the text alone: "/a/b/" gives "/a", "/a" gives "/" and "a" gives ".".
std::string parent_of(const std::string& p) {
  std::string s = p;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  size_t cut = s.rfind('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return s.substr(0, cut);
}

}  // namespace

int fs_is_mount_root(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p == "/") return 1;
  struct stat self, up;
  if (stat(p.c_str(), &self) != 0 || stat(parent_of(p).c_str(), &up) != 0) return 0;
  if (self.st_dev != up.st_dev) return 1;
  // Equal device and inode mean the folder is its own parent, as for "/..", which is the root
  // again.
  return self.st_ino == up.st_ino ? 1 : 0;
}

int fs_is_network(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  std::string p = path;
  struct statfs sf;
  for (int depth = 0; depth < 256; ++depth) {
    if (statfs(p.c_str(), &sf) == 0) {
      switch (static_cast<unsigned long>(sf.f_type)) {
        case 0x6969UL:      // NFS
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x517BUL:      // SMB
          return 1;
        default:
          return 0;
      }
    }
    // parent_of returns these two unchanged, so climbing further would repeat the same query.
    if (p == "/" || p == ".") break;
    p = parent_of(p);
  }
  return 0;
}

int fs_make_private_dir(const char* parent, const char* prefix, char* out, size_t cap) {
  if (parent == nullptr || prefix == nullptr || out == nullptr || cap == 0) return HV_PLAT_FAILED;
  std::string base = parent;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string tmpl = base + "/" + prefix + "XXXXXX";
  if (tmpl.size() + 1 > cap) return HV_PLAT_FAILED;
  // mkdtemp replaces the X characters in place, so out serves first as template and then as
  // result.
  memcpy(out, tmpl.c_str(), tmpl.size() + 1);
  if (mkdtemp(out) == nullptr) {
    out[0] = '\0';
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

}  // namespace plat
