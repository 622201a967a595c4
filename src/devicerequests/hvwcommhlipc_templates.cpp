// Per-channel section names and the channel expansion of request templates.
// Pure functions of their arguments and the schema (read-only after its load).
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>
#include <vector>

#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/str_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;

// The words of a template, split at white space.
std::vector<std::string> TemplateWords(const char* text) {
  std::vector<std::string> words;
  // The buffer is as long as the whole text, so even a template of one single word fits.
  std::vector<char> word(strlen(text) + 1);
  const char* cursor = text;
  while (str_next_token_bounded(&cursor, word.data(), word.size()) == 0) words.emplace_back(word.data());
  return words;
}

// The part of a "chn<digits>_<rest>" name after the prefix, or null when the
// name has no such prefix.
const char* AfterChannelPrefix(const char* name) {
  if (strncmp(name, "chn", 3) != 0) return nullptr;
  const char* p = name + 3;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  // "chn2_main" gives "main", while "chn_main", "chn2main" and "chn2_" give null and so count as
  // plain names.
  if (p == digits || *p != '_' || p[1] == '\0') return nullptr;
  return p + 1;
}

}  // namespace

// Applies the naming rule alone, without asking the schema whether the section exists. For device
// type 0 and channel 3, "main" and "chn1_main" both become "chn3_main". A name that does not fit
// in cap gives -1.
int HVWCOMMHLIPC::ChannelSectionName(char* out, size_t cap, const char* section, int32_t channel, int32_t device_type) {
  if (section == nullptr || out == nullptr || cap == 0) return -1;
  if (device_type != 0 || channel < 2) return str_copy_bounded(out, cap, section) == 0 ? 0 : -1;
  const char* rest = AfterChannelPrefix(section);
  // An old prefix is replaced, not added to, so a name can pass through here twice: on channel 2
  // "chn2_main" stays "chn2_main".
  const char* base = rest != nullptr ? rest : section;
  return str_format_bounded(out, cap, "chn%d_%s", static_cast<int>(channel), base) == 0 ? 0 : -1;
}

int HVWCOMMHLIPC::ChannelSectionOf(char* out, size_t cap, const char* module, const char* section, int32_t channel,
                                   int32_t device_type) {
  if (ChannelSectionName(out, cap, section, channel, device_type) != 0) return -1;
  // An unchanged name passes even when the schema lacks it; only a name rewritten for a channel
  // has to be found.
  if (SchemaHasSection(module, out) != 0 || strcmp(out, section) == 0) return 0;
  const char* rest = AfterChannelPrefix(section);
  // If the module has "chn1_main" and "chn2_main", then "main" on channel 3 is refused.
  if (SchemaHasChannelCopies(module, rest != nullptr ? rest : section) != 0) {
    // The plain section is channel 1's: falling back to it would change the
    // wrong camera channel.
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: [%s] has no section [%s] for channel %d\n",
                 module != nullptr ? module : "", out, static_cast<int>(channel));
    return -1;
  }
  // A section without per-channel copies: the channel travels another way.
  return str_copy_bounded(out, cap, section) == 0 ? 0 : -1;
}

// The base must come without its prefix, since it is compared with what follows the prefix in each
// group name. A copy for any channel number counts, "chn1_" included.
int HVWCOMMHLIPC::SchemaHasChannelCopies(const char* module, const char* base) {
  const CommConfig* schema = engine_ != nullptr ? engine_->GetCommConfig() : nullptr;
  if (schema == nullptr || module == nullptr || base == nullptr) return 0;
  const CommInfo* info = schema->GetComm(schema->GetCommIndex(module));
  if (info == nullptr) return 0;
  for (const CommGroup& group : info->groups) {
    const char* rest = AfterChannelPrefix(group.name);
    if (rest != nullptr && strcmp(rest, base) == 0) return 1;
  }
  return 0;
}

// The answer 0 also stands for a missing schema or an unknown module.
int HVWCOMMHLIPC::SchemaHasSection(const char* module, const char* section) {
  const CommConfig* schema = engine_ != nullptr ? engine_->GetCommConfig() : nullptr;
  if (schema == nullptr || module == nullptr || section == nullptr) return 0;
  int ci = schema->GetCommIndex(module);
  return ci >= 0 && schema->GetGroupIndex(section, ci) >= 0 ? 1 : 0;
}

int HVWCOMMHLIPC::SchemaHasKey(const char* module, const char* key) {
  const CommConfig* schema = engine_ != nullptr ? engine_->GetCommConfig() : nullptr;
  if (schema == nullptr || module == nullptr || key == nullptr) return 0;
  int ci = schema->GetCommIndex(module);
  return ci >= 0 && schema->GetKeyIndex(key, ci) >= 0 ? 1 : 0;
}

int HVWCOMMHLIPC::SchemaHasSectionKey(const char* module, const char* section, const char* key) {
  const CommConfig* schema = engine_ != nullptr ? engine_->GetCommConfig() : nullptr;
  if (schema == nullptr || module == nullptr || section == nullptr || key == nullptr) return 0;
  return schema->GetGroupEntryByName(key, section, module) != nullptr ? 1 : 0;
}

// Appends to out without clearing it. After -1, out can still hold the words expanded before the
// failure, so the caller must go by the return code.
int HVWCOMMHLIPC::ExpandTemplate(std::string* out, const char* module, const char* tmpl,
                                 const IpcRequestTarget& target) {
  if (out == nullptr) return -1;
  if (module == nullptr || module[0] == '\0' || tmpl == nullptr || tmpl[0] == '\0') return 0;
  std::vector<std::string> words = TemplateWords(tmpl);
  size_t w = 0;
  while (w < words.size() && words[w][0] != '[') {
    const std::string& word = words[w];
    // A word followed by "(" is taken as a section even if the module has a key of that name. The
    // "(" must be a word of its own to be seen.
    const bool opens = w + 1 < words.size() && words[w + 1] == "(";
    if (!opens && SchemaHasKey(module, word.c_str())) {
      *out += word + " ";
      ++w;
      continue;
    }
    char name[COMM_NAME_LEN * 2];
    // The words of a row list such as "table : 3 4" come through here too. On channel 2, "3" is
    // looked up as "chn2_3" and returns as "3" when the module has no such section or copies.
    if (ChannelSectionOf(name, sizeof name, module, word.c_str(), target.channel, target.device_type) != 0) return -1;
    *out += name;
    *out += " ";
    ++w;
    if (!opens) continue;
    // Copies the key list unchanged, from "(" to the first ")". Without a ")" the copying runs to
    // the end of the template.
    for (; w < words.size(); ++w) {
      *out += words[w] + " ";
      if (words[w] == ")") {
        ++w;
        break;
      }
    }
  }
  if (w >= words.size()) return 0;
  // The next part names another module: "[" and its name, then its words.
  std::string next = words[w].substr(1);
  *out += "[" + next + " ";
  // The remaining words are expanded by a further call, because their names must be looked up in
  // the next module's schema. Each "[" part adds one level of recursion.
  std::string rest;
  for (size_t k = w + 1; k < words.size(); ++k) rest += words[k] + " ";
  return ExpandTemplate(out, next.c_str(), rest.c_str(), target);
}
