// The name service switch's configuration (nsswitch.conf) as the judging of
// the folders above a data folder reads it: the input is the configuration,
// and the folder above is one of the user's private group (0775, the user
// alone in the group). Whatever the text, the take either makes the data
// folder or refuses with the folder above named and nothing made; a text that
// passes names sources for passwd and group, and stops passing once a line
// names a service that does not list its entries.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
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

// The user alone in the group of the folder above; the configuration is the input.
class GivenConfig : public plat::SystemDirSafetySource {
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
  int AccessAcl(int fd, const char* folder, std::vector<unsigned char>* value) override {
    return plat::result_from_errno(ENODATA);
  }

  plat::DirAccount self;
  std::string above;  // with every link resolved
  std::string config;
};

GivenConfig* Source() {
  static GivenConfig* source = [] {
    auto* s = new GivenConfig;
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
  return source;
}

// Takes the data folder below the folder above with config; whether it was
// taken. Traps when the outcome is neither a take nor a clean refusal.
bool Taken(const std::string& config) {
  GivenConfig* source = Source();
  source->config = config;
  const std::string folder = source->above + "/data";
  char resolved[plat::kDirPathMax];
  plat::DirSafety found;
  const int r = plat::dir_take_private_resolved(folder.c_str(), resolved, sizeof resolved, &found);
  const bool made = access(folder.c_str(), F_OK) == 0;
  if (r == HV_PLAT_OK) {
    if (!made || folder != resolved) __builtin_trap();
  } else if (r != HV_PLAT_UNSAFE_DIR || found.verdict != plat::kDirParentOpenToOthers ||
             source->above != found.folder || made) {
    __builtin_trap();
  }
  if (made && rmdir(folder.c_str()) != 0) __builtin_trap();
  return r == HV_PLAT_OK;
}

bool Holds(const std::string& text, const char* word) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string config(reinterpret_cast<const char*>(data), size);
  if (!Taken(config)) return 0;
  if (!Holds(config, "passwd") || !Holds(config, "group")) __builtin_trap();
  if (Taken(config + "\npasswd: ldap\n") || Taken(config + "\ngroup:\tsss\n") ||
      Taken(config + "\ninitgroups files winbind\n")) {
    __builtin_trap();
  }
  return 0;
}
