// The data folder's path as the take resolves it: the input spells a path
// below a small tree of the user's (folders, a file, the user's own links, one
// that leads to nothing, one that leads to itself) with names, names still to
// make, ".", ".." and "/" or "//" between them. Whatever the spelling, the take
// agrees with the system's own look-up: a folder the system reaches is taken as
// that folder, a folder taken is one the system reaches by the spelling once
// made (unless a name to make was followed by ".."), it lies in the tree and
// holds no link; a refused take made nothing, and no link of the user's
// refuses for safety. Spellings that climb above the tree are not taken.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "fuzz_input.h"
#include "platform/dir_safety.h"
#include "platform/result.h"

namespace {

// The names a spelling is made of; every link of the tree leads one level
// down (or nowhere), so a spelling's depth below the tree is the count of its
// names less its "..".
const char* const kNames[] = {"v", "sub", "lnk", "ls", "f", "dangling", "loop", "nx", "ny", ".", ".."};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
constexpr size_t kMostNames = 48;

// The tree, made at the first call:
//   v/ (0700), v/sub/ (0700), v/ls -> sub, v/f, lnk -> v, f, dangling -> nowhere, loop -> loop
const std::string& Tree() {
  static const std::string* tree = [] {
    auto* t = new std::string(fuzz::RealTempFolder() + "/tree");
    const std::string& b = *t;
    if (mkdir(b.c_str(), 0755) != 0 || chmod(b.c_str(), 0755) != 0 || mkdir((b + "/v").c_str(), 0700) != 0 ||
        mkdir((b + "/v/sub").c_str(), 0700) != 0 || symlink("sub", (b + "/v/ls").c_str()) != 0 ||
        symlink("v", (b + "/lnk").c_str()) != 0 || symlink("nowhere", (b + "/dangling").c_str()) != 0 ||
        symlink("loop", (b + "/loop").c_str()) != 0) {
      __builtin_trap();
    }
    for (const char* file : {"/f", "/v/f"}) {
      FILE* f = std::fopen((b + file).c_str(), "w");
      if (f == nullptr) __builtin_trap();
      std::fclose(f);
    }
    return t;
  }();
  return *tree;
}

std::set<std::string> Entries() {
  std::set<std::string> entries;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(Tree(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    entries.insert(it->path().string());
  }
  if (ec) __builtin_trap();
  return entries;
}

std::string Real(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) != nullptr ? real : "";
}

bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<std::string> tree_entries = Entries();
  fuzz::Input in(data, size);
  std::string spelling = Tree();
  int depth = 0;
  bool climbs = false;
  bool has_dotdot = false;
  for (size_t i = 0; i < kMostNames && in.Remaining() > 0; ++i) {
    const uint8_t b = in.Byte();
    const std::string name = kNames[(b & 0x0f) % kNameCount];
    spelling += (b & 0x10) != 0 ? "//" : "/";
    spelling += name;
    if ((b & 0x20) != 0) spelling += "/";
    if (name == "..") {
      has_dotdot = true;
      climbs = climbs || --depth < 0;
    } else if (name != ".") {
      ++depth;
    }
  }
  // Above the tree lie folders that are not the target's to make in; the tree
  // itself is not taken.
  if (climbs || depth == 0) return 0;

  const std::string reached = Real(spelling);
  char resolved[plat::kDirPathMax];
  plat::DirSafety found;
  const int r = plat::dir_take_private_resolved(spelling.c_str(), resolved, sizeof resolved, &found);
  const std::set<std::string> now = Entries();
  if (r == HV_PLAT_OK) {
    const std::string taken = resolved;
    if (taken.compare(0, Tree().size() + 1, Tree() + "/") != 0 || Real(taken) != taken || !IsPrivateFolder(taken)) {
      __builtin_trap();
    }
    if (!reached.empty() && reached != taken) __builtin_trap();
    const std::string after = Real(spelling);
    if (after.empty() ? !has_dotdot : after != taken) __builtin_trap();
  } else {
    // The user's own links never refuse for safety, and a folder the system
    // reaches is taken.
    if (r == HV_PLAT_UNSAFE_DIR || found.verdict == plat::kDirLinkOtherOwner || resolved[0] != '\0') __builtin_trap();
    if (!reached.empty() && IsPrivateFolder(reached)) __builtin_trap();
    if (now != tree_entries) __builtin_trap();
  }
  // What the take made goes, deepest first.
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    if (tree_entries.count(*it) == 0 && rmdir(it->c_str()) != 0) __builtin_trap();
  }
  return 0;
}
