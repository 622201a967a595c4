// Test support: a source for the data-folder take that points a link on a
// data path elsewhere (RepointLink) while the take walks into the data
// folder, the path resolved by then. One thread.
#pragma once
#include <string>
#include <utility>

#include "platform/dir_safety.h"
#include "support/repoint_link.h"

namespace testsupport {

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
