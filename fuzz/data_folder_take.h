// The fuzz targets that take a data folder below a folder of the user's
// private group (0775, the user alone in the group), one part of what the
// judging reads being the input: the stand-in source and the take. The folder
// above lies in the target's temporary folder with every link resolved, as the
// take names it. Not thread-safe; one source per process.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/dir_safety.h"
#include "platform/result.h"

namespace fuzz {

class UserAloneInGroup : public plat::SystemDirSafetySource {
 public:
  int Account(uint32_t uid, plat::DirAccount* out) override {
    if (uid != self.uid) return plat::result_from_errno(ENOENT);
    *out = self;
    return HV_PLAT_OK;
  }
  int Accounts(std::vector<plat::DirAccount>* out) override {
    *out = {self};
    return HV_PLAT_OK;
  }
  int GroupLines(std::vector<plat::DirGroupLine>* out) override {
    *out = {{self.gid, {self.name}}};
    return HV_PLAT_OK;
  }
  int NameSwitchConfig(std::string* text) override {
    *text = config;
    return HV_PLAT_OK;
  }
  int UserDbServices(std::vector<std::string>* out) override {
    *out = user_db;
    return HV_PLAT_OK;
  }
  // The folder above has acl; no other folder has one.
  int AccessAcl(int fd, const char* folder, std::vector<unsigned char>* value) override {
    if (!acl_given || above != folder) return plat::result_from_errno(ENODATA);
    *value = acl;
    return HV_PLAT_OK;
  }

  plat::DirAccount self;
  std::string above;  // with every link resolved
  std::string config = "passwd: files\ngroup: files\n";
  std::vector<std::string> user_db;  // the user database's services
  bool acl_given = false;
  std::vector<unsigned char> acl;
};

// The source, installed, and its folder above, made at the first call.
inline UserAloneInGroup& TakeSource() {
  static UserAloneInGroup* source = [] {
    auto* s = new UserAloneInGroup;
    s->above = RealTempFolder() + "/top";
    if (mkdir(s->above.c_str(), 0775) != 0 || chmod(s->above.c_str(), 0775) != 0) __builtin_trap();
    struct stat st;
    if (stat(s->above.c_str(), &st) != 0) __builtin_trap();
    s->self = {"fuzz", static_cast<uint32_t>(geteuid()), static_cast<uint32_t>(st.st_gid)};
    plat::dir_safety_set_source(s);
    return s;
  }();
  return *source;
}

// Takes the data folder below the folder above with what the source holds now;
// whether it was taken (and is removed again). Traps on anything but a take of
// that folder or a refusal that names the folder above and made nothing, and
// on a spelling of the same path ("//", a name to make followed by "..", a
// trailing ".") that is not taken or refused alike.
inline bool TakeBelow() {
  UserAloneInGroup& source = TakeSource();
  const std::string folder = source.above + "/data";
  char resolved[plat::kDirPathMax];
  plat::DirSafety found;
  const int r = plat::dir_take_private_resolved(folder.c_str(), resolved, sizeof resolved, &found);
  const bool made = access(folder.c_str(), F_OK) == 0;
  if (r == HV_PLAT_OK) {
    if (!made || folder != resolved) __builtin_trap();
  } else if (r != HV_PLAT_UNSAFE_DIR || found.verdict != plat::kDirParentOpenToOthers || source.above != found.folder ||
             made) {
    __builtin_trap();
  }
  const std::string spelt = source.above + "//x/..//data/.";
  char spelt_resolved[plat::kDirPathMax];
  plat::DirSafety spelt_found;
  const int spelt_r =
      plat::dir_take_private_resolved(spelt.c_str(), spelt_resolved, sizeof spelt_resolved, &spelt_found);
  if (spelt_r != r || spelt_found.verdict != found.verdict || std::string(spelt_resolved) != resolved ||
      std::string(spelt_found.folder) != found.folder || access((source.above + "/x").c_str(), F_OK) == 0) {
    __builtin_trap();
  }
  if (made && rmdir(folder.c_str()) != 0) __builtin_trap();
  return r == HV_PLAT_OK;
}

}  // namespace fuzz
