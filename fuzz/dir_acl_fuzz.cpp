// A folder's access ACL as the judging of the folders above a data folder
// reads it: the input is the ACL of a folder above, one of the user's private
// group (0775, the user alone in the group). The data folder below is taken
// only when the bytes are a whole ACL of the kernel's form (version 2, 8-byte
// entries) that holds no more than the mode's own three kinds of entry; any
// named user or group, a mask, a stray byte or an unknown entry refuses it, and
// a refused take makes nothing. It holds wherever the temporary folder lies,
// one reached through a link too: the take asks for the ACL of the folder
// with every link resolved.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/dir_safety.h"
#include "platform/result.h"

namespace {

// The user alone in the group of the folder above; its ACL is the input.
class GivenAcl : public plat::SystemDirSafetySource {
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
    *text = "passwd: files\ngroup: files\n";
    return HV_PLAT_OK;
  }
  int AccessAcl(int fd, const char* folder, std::vector<unsigned char>* value) override {
    if (above != folder) return plat::result_from_errno(ENODATA);
    *value = acl;
    return HV_PLAT_OK;
  }

  plat::DirAccount self;
  std::string above;  // with every link resolved
  std::vector<unsigned char> acl;
};

// Whether the bytes are an ACL of the mode alone.
bool OfTheModeAlone(const std::vector<unsigned char>& v) {
  if (v.size() < 4 || (v.size() - 4) % 8 != 0) return false;
  if (v[0] != 2 || v[1] != 0 || v[2] != 0 || v[3] != 0) return false;
  for (size_t at = 4; at < v.size(); at += 8) {
    const unsigned tag = v[at] | v[at + 1] << 8;
    if (tag != 0x01 && tag != 0x04 && tag != 0x20) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GivenAcl* source = [] {
    auto* s = new GivenAcl;
    char real[PATH_MAX];
    if (realpath(fuzz::TempFolder().c_str(), real) == nullptr) __builtin_trap();
    s->above = std::string(real) + "/top";
    if (mkdir(s->above.c_str(), 0775) != 0 || chmod(s->above.c_str(), 0775) != 0) __builtin_trap();
    struct stat st;
    if (stat(s->above.c_str(), &st) != 0) __builtin_trap();
    s->self = {"fuzz", static_cast<uint32_t>(geteuid()), static_cast<uint32_t>(st.st_gid)};
    plat::dir_safety_set_source(s);
    return s;
  }();
  source->acl.assign(data, data + size);
  const std::string folder = source->above + "/data";
  char resolved[plat::kDirPathMax];
  plat::DirSafety found;
  const int r = plat::dir_take_private_resolved(folder.c_str(), resolved, sizeof resolved, &found);
  const bool made = access(folder.c_str(), F_OK) == 0;
  if (OfTheModeAlone(source->acl)) {
    if (r != HV_PLAT_OK || !made || folder != resolved) __builtin_trap();
  } else {
    if (r != HV_PLAT_UNSAFE_DIR || found.verdict != plat::kDirParentOpenToOthers || source->above != found.folder ||
        made)
      __builtin_trap();
  }
  if (made && rmdir(folder.c_str()) != 0) __builtin_trap();
  return 0;
}
