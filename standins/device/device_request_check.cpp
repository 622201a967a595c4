/*
 * Holds a JSON request or state tree against a dictionary of modules, sections and keys, and
 * answers with an empty text or the first thing that does not fit. Check picks the module from the
 * method or the member names, CheckModule chooses the rules for that method, and these lead
 * through sections and table rows down to CheckValue and CheckScalar for single values. CheckState
 * goes through CheckName instead and compares names only. The helpers use dictionary_ without
 * testing it, so they must be reached through an entry that has done so. Inside them ci stands for
 * a module's index and gi for a section's.
 */
#include "device/device_request_check.h"

#include <algorithm>
#include <cjson/cJSON.h>

#include <cstring>
#include <vector>

#include "comm/comm_config.h"
#include "devicerequests/schema/device_schema.h"
#include "util/encoding.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace standin {
namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;

// Decoding turns "%20" into one byte and so does not lengthen a text; a buffer of the input's
// length plus the terminator is enough. The result is read back as a C string and ends at its
// first zero byte.
std::string Decoded(const char* text) {
  std::vector<char> out(strlen(text) + 1);
  url_decode(text, out.data());
  return out.data();
}

// Code points of a UTF-8 text (continuation bytes not counted).
int64_t CodePoints(const std::string& text) {
  int64_t n = 0;
  // A continuation byte has the top bits 10. "é" is C3 A9: C3 counts, A9 does not, so the result
  // is 1. The unsigned type keeps the bytes from being negative.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool IsDottedAddress(const std::string& text) {
  int parts = 0;
  size_t pos = 0;
  // The test is <= so that a trailing dot gets one more round: "1.2.3." then yields an empty part
  // and fails instead of stopping after three.
  while (pos <= text.size()) {
    size_t dot = text.find('.', pos);
    std::string part = text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    int32_t v = 0;
    // The length limit refuses parts padded with zeros such as "0001", whose value alone would be
    // in range.
    if (part.empty() || part.size() > 3 || num_parse_i32_text(part.c_str(), 0, 255, &v) != NUM_PARSE_OK) return false;
    ++parts;
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return parts == 4;
}

// Six pairs and five dashes make 17 characters, with the dashes at 2, 5, 8, 11 and 14. Only
// capital hex digits pass.
bool IsMacText(const std::string& text) {
  if (text.size() != 17) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 3 == 2) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// The digits of a row name after its "_".
bool RowNumber(const char* digits) {
  int32_t n = 0;
  return num_parse_i32_text(digits, 0, INT32_MAX, &n) == NUM_PARSE_OK;
}

// Null parts are left out: module "a" with no section and key "b" gives "a.b".
std::string Named(const char* module, const char* section, const char* key) {
  std::string out = module != nullptr ? module : "";
  if (section != nullptr) out += std::string(".") + section;
  if (key != nullptr) out += std::string(".") + key;
  return out;
}

}  // namespace

const CommConfig* DeviceRequestCheck::DeliveredDictionary() {
  // Loaded once, on the first call, and then kept for the life of the process. A failed load is
  // remembered as null and not tried again; Check then answers "no dictionary".
  static const CommConfig* loaded = [] {
    auto* schema = new CommConfig();
    if (devicerequests::LoadDeviceSchema(schema) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceStandin:: the device dictionary does not load\n");
      delete schema;
      return static_cast<CommConfig*>(nullptr);
    }
    return schema;
  }();
  return loaded;
}

std::string DeviceRequestCheck::Check(const cJSON* request) const {
  if (dictionary_ == nullptr) return "no dictionary";
  const cJSON* m = cJSON_GetObjectItemCaseSensitive(request, "method");
  if (!cJSON_IsString(m)) return "no method";
  const std::string method = m->valuestring;
  // "forward" is both the method and the module, so its keys stand directly beside "method" with
  // no module object around them.
  if (method == "forward") {
    const int ci = dictionary_->GetCommIndex("forward");
    if (ci < 0) return "forward: not a module of this device";
    for (const cJSON* c = request->child; c != nullptr; c = c->next) {
      if (strcmp(c->string, "method") == 0) continue;
      const CommEntry* e = PlainKey(ci, c->string);
      if (e == nullptr) return Named("forward", nullptr, c->string) + ": no such key";
      std::string why = CheckValue(ci, e, c);
      if (!why.empty()) return why;
    }
    return std::string();
  }
  const bool known = method == "get" || method == "set" || method == "add" || method == "delete" || method == "do";
  if (!known) {
    // A named method: the module is the method, its values under "param".
    const int ci = dictionary_->GetCommIndex(method.c_str());
    if (ci < 0) return method + ": unknown method";
    const cJSON* param = cJSON_GetObjectItemCaseSensitive(request, "param");
    // Passing "do" makes CheckModule take the plain member loop, as a named method has none of the
    // special forms of get, add or delete.
    return cJSON_IsObject(param) ? CheckModule("do", ci, param) : method + ": no param object";
  }
  // Every member other than "method" must be a module. A request with nothing but a method passes.
  for (const cJSON* c = request->child; c != nullptr; c = c->next) {
    if (strcmp(c->string, "method") == 0) continue;
    const int ci = dictionary_->GetCommIndex(c->string);
    if (ci < 0) return std::string(c->string) + ": no such module";
    if (!cJSON_IsObject(c)) return std::string(c->string) + ": not an object";
    std::string why = CheckModule(method, ci, c);
    if (!why.empty()) return why;
  }
  return std::string();
}

// An empty section means that the key sits directly in the module, and an empty key means that
// only the section or module is asked about.
std::string DeviceRequestCheck::CheckName(const std::string& module, const std::string& section,
                                          const std::string& key) const {
  if (dictionary_ == nullptr) return "no dictionary";
  const int ci = dictionary_->GetCommIndex(module.c_str());
  if (ci < 0) return module + ": no such module";
  if (section.empty()) {
    if (key.empty() || PlainKey(ci, key.c_str()) != nullptr) return std::string();
    return Named(module.c_str(), nullptr, key.c_str()) + ": no such key";
  }
  int gi = dictionary_->GetGroupIndex(section.c_str(), ci);
  // A row name such as "tour_5" stands for its table, so its keys are looked up in "tour".
  if (gi < 0) gi = TableOfRow(ci, section.c_str());
  if (gi < 0) {
    // A JSON-valued key of the module holds what it likes.
    const CommEntry* e = PlainKey(ci, section.c_str());
    // The key below such a name is accepted without being looked up.
    if (e != nullptr && (e->outputMode == 3 || e->type == HVWCOMM_ENTRY_TYPE_T)) return std::string();
    return Named(module.c_str(), section.c_str(), nullptr) + ": no such section";
  }
  if (key.empty() || dictionary_->GetSubkeyIndex(key.c_str(), gi, ci) >= 0) return std::string();
  return Named(module.c_str(), section.c_str(), key.c_str()) + ": no such key";
}

// Only names are compared here, so a value outside its range goes unnoticed. A null tree passes.
std::string DeviceRequestCheck::CheckState(const cJSON* tree) const {
  for (const cJSON* m = tree != nullptr ? tree->child : nullptr; m != nullptr; m = m->next) {
    // With no dictionary this call already returns a refusal, which keeps the loop below from
    // running and using the null pointer.
    std::string why = CheckName(m->string, std::string(), std::string());
    for (const cJSON* c = m->child; why.empty() && c != nullptr; c = c->next) {
      if (cJSON_IsObject(c)) {
        why = CheckName(m->string, c->string, std::string());
        for (const cJSON* k = c->child; why.empty() && k != nullptr; k = k->next)
          why = CheckName(m->string, c->string, k->string);
      } else if (cJSON_IsArray(c) && dictionary_->GetGroupIndex(c->string, dictionary_->GetCommIndex(m->string)) >= 0) {
        // Table rows: [{"<table>_<n>": {...}}, ...].
        for (const cJSON* row = c->child; why.empty() && row != nullptr; row = row->next)
          for (const cJSON* named = row->child; why.empty() && named != nullptr; named = named->next)
            for (const cJSON* k = named->child; why.empty() && k != nullptr; k = k->next)
              why = CheckName(m->string, c->string, k->string);
      } else {
        // Single values land here, and so do lists whose name is not a section: both have to be
        // plain keys of the module.
        why = CheckName(m->string, std::string(), c->string);
      }
    }
    if (!why.empty()) return why;
  }
  return std::string();
}

std::string DeviceRequestCheck::CheckModule(const std::string& method, int ci, const cJSON* part) const {
  if (method == "get") return CheckGet(ci, part);
  if (method == "add") return CheckAdd(ci, part);
  if (method == "delete") return CheckDelete(ci, part);
  // "set", "do" and the fallback from CheckAdd share this loop; method is handed on because
  // CheckMember treats tables differently for "set".
  for (const cJSON* c = part->child; c != nullptr; c = c->next) {
    std::string why = CheckMember(method, ci, c);
    if (!why.empty()) return why;
  }
  return std::string();
}

// Only "name" and "table" can carry the names of sections to read; other members are checked like
// those of any request.
std::string DeviceRequestCheck::CheckGet(int ci, const cJSON* part) const {
  const char* module = dictionary_->GetCommName(ci);
  for (const cJSON* c = part->child; c != nullptr; c = c->next) {
    const bool names = strcmp(c->string, "name") == 0;
    if (!names && strcmp(c->string, "table") != 0) {
      std::string why = CheckMember("get", ci, c);
      if (!why.empty()) return why;
      continue;
    }
    // The sections (and JSON-valued keys) the get asks for: one name or a
    // list; a module with keys of these names may send them as values instead.
    if (!cJSON_IsArray(c) && PlainKey(ci, c->string) != nullptr &&
        (!names || !cJSON_IsString(c) || dictionary_->GetGroupIndex(c->valuestring, ci) < 0)) {
      // Reached when the module has a key of this name and the value does not read as a request
      // for a section. If "name" holds the name of an existing section, the section wins over the
      // key.
      std::string why = CheckValue(ci, PlainKey(ci, c->string), c);
      // CheckScalar's refusals start with the key's name, so putting the module in front gives
      // "module.key: reason".
      if (!why.empty()) return Named(module, nullptr, nullptr) + "." + why;
      continue;
    }
    // A single text may name a section or a plain key, but not a table row; rows are accepted only
    // in the list form below.
    if (names && cJSON_IsString(c)) {
      if (dictionary_->GetGroupIndex(c->valuestring, ci) < 0 && PlainKey(ci, c->valuestring) == nullptr)
        return Named(module, c->valuestring, nullptr) + ": no such section";
      continue;
    }
    // A single text under "table" also ends here when the module has no key "table".
    if (!cJSON_IsArray(c)) return Named(module, nullptr, c->string) + ": not a list of section names";
    for (const cJSON* n = c->child; n != nullptr; n = n->next) {
      if (!cJSON_IsString(n)) return Named(module, nullptr, c->string) + ": a section name that is not a text";
      // A section, a JSON-valued key, or one row of a table ("tour_5").
      const int gi = dictionary_->GetGroupIndex(n->valuestring, ci);
      if (gi < 0 && PlainKey(ci, n->valuestring) == nullptr && TableOfRow(ci, n->valuestring) < 0)
        return Named(module, n->valuestring, nullptr) + ": no such section";
    }
  }
  return std::string();
}

// Adding to a table takes "table", "name" and "para"; without a real table it is checked as
// ordinary members. Neither "name" nor "para" has to be present.
std::string DeviceRequestCheck::CheckAdd(int ci, const cJSON* part) const {
  const char* module = dictionary_->GetCommName(ci);
  const cJSON* table = cJSON_GetObjectItemCaseSensitive(part, "table");
  // Stays -1 when "table" is missing or not a text, which leads to the branch for modules without
  // a table.
  const int gi = cJSON_IsString(table) ? dictionary_->GetGroupIndex(table->valuestring, ci) : -1;
  const CommGroup* g = gi >= 0 ? dictionary_->GetGroup(ci, gi) : nullptr;
  if (g == nullptr || g->arrayFlag == 0) {
    // Modules that keep "table" and "name" as keys of their own add with them.
    if (cJSON_IsString(table) && PlainKey(ci, "table") == nullptr)
      return Named(module, table->valuestring, nullptr) + ": no such table";
    // The method must change to "do" here: with "add", CheckModule would call this method again
    // without end.
    return CheckModule("do", ci, part);
  }
  for (const cJSON* c = part->child; c != nullptr; c = c->next) {
    if (c == table) continue;
    if (strcmp(c->string, "name") == 0) {
      // The name has to resolve to the very table given: with table "tour", "tour_5" fits, while a
      // row of another table or a bare "tour" does not.
      if (!cJSON_IsString(c) || TableOfRow(ci, c->valuestring) != gi)
        return Named(module, g->name, nullptr) + ": the row name is not one of this table's";
    } else if (strcmp(c->string, "para") == 0) {
      if (!cJSON_IsObject(c)) return Named(module, g->name, nullptr) + ": para is not an object";
      std::string why = CheckSection(ci, gi, c);
      if (!why.empty()) return why;
    } else {
      std::string why = CheckMember("add", ci, c);
      if (!why.empty()) return why;
    }
  }
  return std::string();
}

std::string DeviceRequestCheck::CheckDelete(int ci, const cJSON* part) const {
  const char* module = dictionary_->GetCommName(ci);
  for (const cJSON* c = part->child; c != nullptr; c = c->next) {
    // "name" is normally the list of rows to delete. If the module has a key "name" of its own and
    // the value is not a list, it is checked as that key's value instead.
    if (strcmp(c->string, "name") != 0 || (PlainKey(ci, "name") != nullptr && !cJSON_IsArray(c))) {
      std::string why = CheckMember("delete", ci, c);
      if (!why.empty()) return why;
      continue;
    }
    // Only modules without a key "name" get here with something other than a list.
    if (!cJSON_IsArray(c)) return Named(module, nullptr, "name") + ": not a list of row names";
    for (const cJSON* n = c->child; n != nullptr; n = n->next) {
      // The name only needs the form of a table row; whether the row exists is not looked up. An
      // empty list passes.
      if (!cJSON_IsString(n) || TableOfRow(ci, n->valuestring) < 0) {
        // A module whose own key "name" is a list deletes by those values.
        const CommEntry* key = PlainKey(ci, "name");
        // The whole list is checked against the key, not just the entry that failed to be a row.
        if (key != nullptr) return CheckValue(ci, key, c);
        return Named(module, cJSON_IsString(n) ? n->valuestring : "?", nullptr) + ": no such row";
      }
    }
  }
  return std::string();
}

std::string DeviceRequestCheck::CheckMember(const std::string& method, int ci, const cJSON* member) const {
  const char* module = dictionary_->GetCommName(ci);
  const char* name = member->string;
  // Only an object or a list can be a section. A single value with a section's name is looked up
  // as a plain key.
  const bool composite = cJSON_IsObject(member) || cJSON_IsArray(member);
  const int gi = composite ? dictionary_->GetGroupIndex(name, ci) : -1;
  const CommGroup* g = gi >= 0 ? dictionary_->GetGroup(ci, gi) : nullptr;
  if (g != nullptr) {
    if (cJSON_IsArray(member)) {
      if (g->arrayFlag == 0) return Named(module, name, nullptr) + ": a list for a section that is not a table";
      // No key is passed, so rows may be named only after the table itself.
      return CheckRows(ci, gi, member, nullptr);
    }
    // Under "set" a table cannot be given as one object, because nothing would say which row is
    // meant. Under other methods the object is read as the keys of one row.
    if (g->arrayFlag != 0 && method == "set")
      return Named(module, name, nullptr) + ": a table is set by its rows (<table>_<n>)";
    return CheckSection(ci, gi, member);
  }
  if (cJSON_IsObject(member) && method == "set") {
    // This is the form "set" uses for a table: "tour_5" with an object is checked against the keys
    // of "tour".
    const int row_of = TableOfRow(ci, name);
    if (row_of >= 0) return CheckSection(ci, row_of, member);
  }
  const CommEntry* e = PlainKey(ci, name);
  if (e == nullptr) return Named(module, name, nullptr) + (composite ? ": no such section" : ": no such key");
  return CheckValue(ci, e, member);
}

// Checks the keys that are present and does not report missing ones, so a request may carry just
// part of a section.
std::string DeviceRequestCheck::CheckSection(int ci, int gi, const cJSON* object) const {
  const CommGroup* g = dictionary_->GetGroup(ci, gi);
  if (g == nullptr || !cJSON_IsObject(object))
    return Named(dictionary_->GetCommName(ci), nullptr, nullptr) + ": bad section";
  for (const cJSON* c = object->child; c != nullptr; c = c->next) {
    const int si = dictionary_->GetSubkeyIndex(c->string, gi, ci);
    // The login's "passwordNoCheck" travels as "password", which the section also declares.
    const CommEntry* e = si >= 0 ? dictionary_->GetGroupEntry(ci, gi, si) : nullptr;
    if (e == nullptr) return Named(dictionary_->GetCommName(ci), g->name, c->string) + ": no such key";
    std::string why = CheckValue(ci, e, c);
    // The key's name already starts the inner text, so the whole reads "module.section.key:
    // reason".
    if (!why.empty()) return Named(dictionary_->GetCommName(ci), g->name, nullptr) + "." + why;
  }
  return std::string();
}

// gi must be a valid section, since g is used without a null test; both callers have made sure of
// it. key is the table key the rows came under, or null.
std::string DeviceRequestCheck::CheckRows(int ci, int gi, const cJSON* rows, const char* key) const {
  const CommGroup* g = dictionary_->GetGroup(ci, gi);
  // For a key "plan" the prefix is "plan_", so a row may be called "plan_3" even when the section
  // has another name.
  const std::string key_prefix = key != nullptr ? std::string(key) + "_" : std::string();
  for (const cJSON* row = rows->child; row != nullptr; row = row->next) {
    if (!cJSON_IsObject(row))
      return Named(dictionary_->GetCommName(ci), g->name, nullptr) + ": a row that is not an object";
    // A row comes as {"<table>_<n>": {...}} (a table key's rows are named
    // after the key) or as the object of its keys.
    const cJSON* only = row->child;
    // A row counts as wrapped only if it has exactly one member, an object with a fitting name.
    // The test for an empty prefix is needed because strncmp over zero characters matches any
    // name.
    const bool named = only != nullptr && only->next == nullptr && cJSON_IsObject(only) &&
                       (TableOfRow(ci, only->string) == gi ||
                        (!key_prefix.empty() && strncmp(only->string, key_prefix.c_str(), key_prefix.size()) == 0 &&
                         RowNumber(only->string + key_prefix.size())));
    if (named) {
      std::string why = CheckSection(ci, gi, only);
      if (!why.empty()) return why;
      continue;
    }
    // Anything else is taken as the keys themselves, so a wrapper with a foreign name normally
    // fails here as an unknown key.
    std::string why = CheckSection(ci, gi, row);
    if (!why.empty()) return why;
  }
  return std::string();
}

// Finds a key that is written without a section: first among the module's direct keys, then in its
// group named "null". Returns null when neither has it.
const CommEntry* DeviceRequestCheck::PlainKey(int ci, const char* name) const {
  const int ki = dictionary_->GetKeyIndex(name, ci);
  if (ki >= 0) return dictionary_->GetEntry(ci, ki);
  const int null_group = dictionary_->GetGroupIndex("null", ci);
  if (null_group < 0) return nullptr;
  const int si = dictionary_->GetSubkeyIndex(name, null_group, ci);
  return si >= 0 ? dictionary_->GetGroupEntry(ci, null_group, si) : nullptr;
}

std::string DeviceRequestCheck::CheckValue(int ci, const CommEntry* e, const cJSON* item) const {
  if (e->type == HVWCOMM_ENTRY_TYPE_T) {
    const CommGroup* g = dictionary_->GetGroup(ci, e->tableGroup);
    if (g == nullptr) return std::string(e->name) + ": a table key without its section";
    // The key's name goes along so that CheckRows also accepts rows named after the key.
    if (cJSON_IsArray(item)) return CheckRows(ci, e->tableGroup, item, e->name);
    if (cJSON_IsObject(item)) return CheckSection(ci, e->tableGroup, item);
    return std::string(e->name) + ": not a table";
  }
  // JSON-valued keys travel as JSON, whatever their list flag.
  if (e->type == HVWCOMM_ENTRY_TYPE_C && e->outputMode == 3) return std::string();
  // A list key needs a list even for one value. Each element must pass by itself, and an empty
  // list passes.
  if (e->arrayFlag != 0) {
    if (!cJSON_IsArray(item)) return std::string(e->name) + ": not a list";
    for (const cJSON* v = item->child; v != nullptr; v = v->next) {
      std::string why = CheckScalar(ci, e, v);
      if (!why.empty()) return why;
    }
    return std::string();
  }
  return CheckScalar(ci, e, item);
}

std::string DeviceRequestCheck::CheckScalar(int, const CommEntry* e, const cJSON* item) const {
  const std::string name = e->name;
  // Stays "" for values that are not texts; the cases below test the type before they rely on it.
  const std::string given = cJSON_IsString(item) ? item->valuestring : "";
  switch (e->type) {
    case HVWCOMM_ENTRY_TYPE_C: {
      if (!cJSON_IsString(item)) return name + ": not a text";
      // For this output mode only emptiness is checked: the text is neither decoded nor measured
      // against min and max.
      if (e->outputMode == 1) return given.empty() ? name + ": empty password" : std::string();
      // Lengths apply to the decoded text: "a%20b" counts as 3 bytes, not 5.
      const std::string text = Decoded(given.c_str());
      const int64_t bytes = static_cast<int64_t>(text.size());
      if (bytes == 0 && e->min > 0) return name + ": empty";
      // A text is too long only if both its bytes and its code points exceed max. With a max of 4,
      // "éééé" has 8 bytes but 4 code points and passes. The minimum below is counted in bytes
      // alone.
      if (bytes > e->max && CodePoints(text) > e->max) return name + ": longer than " + std::to_string(e->max);
      if (bytes < e->min) return name + ": shorter than " + std::to_string(e->min);
      return std::string();
    }
    case HVWCOMM_ENTRY_TYPE_B: {
      // In this output mode the value must be a JSON true or false; otherwise it must be one of
      // the key's two label texts, compared exactly.
      if (e->outputMode == 4) return cJSON_IsBool(item) ? std::string() : name + ": not true or false";
      if (!cJSON_IsString(item)) return name + ": not a text";
      if (given == e->valueText[0] || given == e->valueText[1]) return std::string();
      return name + ": \"" + given + "\" is neither \"" + e->valueText[0] + "\" nor \"" + e->valueText[1] + "\"";
    }
    case HVWCOMM_ENTRY_TYPE_E: {
      if (!cJSON_IsString(item)) return name + ": not a text";
      // For this type max serves as the number of labels; the cap keeps the index below
      // COMM_ENUM_MAX.
      const int64_t count = std::min<int64_t>(e->max, COMM_ENUM_MAX);
      for (int64_t i = 0; i < count; ++i)
        if (given == e->valueText[i]) return std::string();
      return name + ": \"" + given + "\" is not one of its labels";
    }
    case HVWCOMM_ENTRY_TYPE_I:
    case HVWCOMM_ENTRY_TYPE_L: {
      // Numbers travel as decimal text, except the keys marked numeric.
      const bool number = e->outputMode == 2;
      int64_t v = 0;
      if (number) {
        if (!cJSON_IsNumber(item)) return name + ": not a JSON number";
        // The cast to an integer drops the fraction, so 2.5 comes back as 2 and differs, while 2.0
        // stays equal.
        if (item->valuedouble != static_cast<double>(static_cast<int64_t>(item->valuedouble)))
          return name + ": not a whole number";
        v = static_cast<int64_t>(item->valuedouble);
      } else {
        if (!cJSON_IsString(item)) return name + ": not a decimal text";
        // Parsing allows the full 64-bit range and leaves the key's own limits to the test below.
        // "300" for a key of 0 to 255 is then reported as outside 0..255 rather than as not a
        // number.
        if (num_parse_i64_text(given.c_str(), INT64_MIN, INT64_MAX, &v) != NUM_PARSE_OK)
          return name + ": \"" + given + "\" is not a number";
      }
      if (v < e->min || v > e->max)
        return name + ": " + std::to_string(v) + " outside " + std::to_string(e->min) + ".." + std::to_string(e->max);
      return std::string();
    }
    case HVWCOMM_ENTRY_TYPE_P:
      if (!cJSON_IsString(item) || !IsDottedAddress(given)) return name + ": not a dotted address";
      return std::string();
    case HVWCOMM_ENTRY_TYPE_M:
      // The MAC address is decoded before the test, while the dotted address above is compared as
      // it arrived.
      if (!cJSON_IsString(item) || !IsMacText(Decoded(given.c_str()))) return name + ": not a MAC address";
      return std::string();
    default:
      return name + ": a key of an unknown type";
  }
}

// Returns the table's index for a name like "tour_5", or -1. The last underscore is the divider,
// so "ip_list_12" is split into "ip_list" and 12.
int DeviceRequestCheck::TableOfRow(int ci, const char* row) const {
  const char* us = strrchr(row, '_');
  // Refuses names without an underscore, with nothing before it ("_5") or with nothing after it
  // ("tour_").
  if (us == nullptr || us == row || us[1] == '\0') return -1;
  if (!RowNumber(us + 1)) return -1;
  const std::string table(row, static_cast<size_t>(us - row));
  const int gi = dictionary_->GetGroupIndex(table.c_str(), ci);
  const CommGroup* g = gi >= 0 ? dictionary_->GetGroup(ci, gi) : nullptr;
  // A section that is not a table has no rows, so a number after its name does not make one.
  return g != nullptr && g->arrayFlag != 0 ? gi : -1;
}

}  // namespace standin
