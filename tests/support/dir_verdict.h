// A data-folder verdict as the take leaves it for a refusal, built from a
// table row's fields: for tests of the texts that explain one (the log's
// reason, the program's notice). The user and the group are 1000.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/dir_safety.h"

namespace testsupport {

inline plat::DirSafety DirVerdict(int verdict, const char* folder, uint32_t owner, uint32_t mode, int group_why,
                                  const char* detail) {
  plat::DirSafety found;
  found.verdict = verdict;
  found.owner = owner;
  found.mode = mode;
  found.user = 1000;
  found.group = 1000;
  found.group_why = group_why;
  std::snprintf(found.folder, sizeof found.folder, "%s", folder);
  std::snprintf(found.group_detail, sizeof found.group_detail, "%s", detail);
  return found;
}

}  // namespace testsupport
