// Test support: a link on a data path pointed elsewhere at once, by a new link
// renamed over it (no moment without the link). No platform layer: the roads
// over the delivered program use it too.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// The link at path now leads to target.
inline bool RepointLink(const std::string& path, const std::string& target) {
  const std::string fresh = path + ".new";
  std::error_code ec;
  std::filesystem::remove(fresh, ec);
  std::filesystem::create_directory_symlink(target, fresh, ec);
  return !ec && std::rename(fresh.c_str(), path.c_str()) == 0;
}

}  // namespace testsupport
