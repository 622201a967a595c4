// Test support: a link on a data path pointed elsewhere, at once (a new link
// renamed over it), and a source for the data-folder take that does so while
// the take walks into the data folder, the path resolved by then. One thread.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/dir_safety.h"

namespace testsupport {

// The link at path now leads to target.
inline bool RepointLink(const std::string& path, const std::string& target) {
  const std::string fresh = path + ".new";
  std::error_code ec;
  std::filesystem::remove(fresh, ec);
  std::filesystem::create_directory_symlink(target, fresh, ec);
  return !ec && std::rename(fresh.c_str(), path.c_str()) == 0;
}

// The system's accounts; as the take is about to open folder (the data
// folder, by its resolved path), link is pointed at target, once.
class TurnLinkDuringTake : public plat::SystemDirSafetySource {
 public:
  TurnLinkDuringTake(std::string folder, std::string link, std::string target)
      : folder_(std::move(folder)), link_(std::move(link)), target_(std::move(target)) {}
  void Walking(int step, const char* folder) override {
    if (step == plat::kDirWalkOpen && folder_ == folder && !turned) turned = RepointLink(link_, target_);
  }
  bool turned = false;

 private:
  std::string folder_;
  std::string link_;
  std::string target_;
};

}  // namespace testsupport
