// The name service switch's configuration (nsswitch.conf) as the judging of
// the folders above a data folder reads it: the input is the configuration,
// and the folder above is one of the user's private group (0775, the user
// alone in the group). Whatever the text, the take either makes the data
// folder or refuses with the folder above named and nothing made; a text that
// passes names sources for passwd and group, and stops passing once a line
// names a service that does not list its entries.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "data_folder_take.h"

namespace {

// Whether the configuration lets the data folder be taken.
bool Taken(const std::string& config) {
  fuzz::TakeSource().config = config;
  return fuzz::TakeBelow();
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
