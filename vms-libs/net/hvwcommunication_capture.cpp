// Reply value capture: JSON members of a parsed reply go into the reply store
// under the request's comm id, tagged with their schema entry and element.
#include "net/hvwcommunication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/hv_json.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"
#include "util/str_util.h"

namespace {

// Limit for text stored on the device protocol path, in bytes without the terminator.
constexpr size_t kDeviceTextMax = 1023;
constexpr size_t kSuffixNameScan = 48;

// Null decodes as empty. A buffer of the input's size is enough because percent-decoding shortens
// text: "%41" becomes "A".
std::string PercentDecoded(const char* text) {
  const char* t = text != nullptr ? text : "";
  std::vector<char> buf(strlen(t) + 1);
  url_decode(t, buf.data());
  return std::string(buf.data());
}

// The number after the last '_' among the first 48 characters of name; fallback
// when there is none.
int32_t SuffixNumber(const char* name, int32_t fallback) {
  if (name == nullptr) return fallback;
  char head[kSuffixNameScan + 1];
  str_copy_bounded_n(head, sizeof head, name, kSuffixNameScan);
  const char* us = strrchr(head, '_');
  if (us == nullptr) return fallback;
  // "ch_12" gives 12. An underscore with no digits after it gives 0, not the fallback.
  return static_cast<int32_t>(strtol(us + 1, nullptr, 10));
}

// Schema entries without this bit are skipped by each loop that captures members.
bool HasReplyBit(const CommEntry& e) { return (e.flag & 2) != 0; }

}  // namespace

// Looks up the group in the schema, then asks the reply for each of its fields by name. Results of
// single fields are ignored, so 0 means the group was walked, not that each field was found.
int HVWCOMMUNICATION::StoreReplyGroup(int32_t commId, const char* group, const char* comm, const cJSON* node) {
  if (node == nullptr || schema_ == nullptr) return -1;
  int ci = schema_->GetCommIndex(comm);
  int gi = ci >= 0 ? schema_->GetGroupIndex(group, ci) : -1;
  const CommGroup* g = schema_->GetGroup(ci, gi);
  if (g == nullptr) return -1;
  if (!g->arrayFlag) {
    for (int k = 0; k < g->SubkeyCount(); ++k) {
      const CommEntry& e = g->subkeys[static_cast<size_t>(k)];
      if (!HasReplyBit(e)) continue;
      CommValueTag tag;
      tag.iCommIdx = ci;
      tag.iKeyIdx = gi;
      tag.iSubkeyIdx = k;
      // A field missing from the reply comes through as null, which StoreReplyNode turns away, and
      // the loop goes on.
      StoreReplyNode(commId, tag, hv_json_get(node, e.name));
    }
    return 0;
  }
  const bool device = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_SLP) != 0;
  int i = 0;
  // An array group's value is an array of elements; a lone object counts as one.
  const cJSON* first = cJSON_IsArray(node) ? node->child : node;
  // A lone object gets one pass, because the step yields null for anything but an array.
  for (const cJSON* elem = first; elem != nullptr; elem = cJSON_IsArray(node) ? elem->next : nullptr, ++i) {
    int32_t instance = i;
    const cJSON* element = elem;
    // Device replies wrap each element in a named member: in {"ch_3": {...}} the name supplies the
    // number 3 and the inner object the fields. If the first member is not an object, the fields
    // are read from the element itself.
    if (device) {
      const cJSON* member = elem->child;
      // An empty element ends the capture of the group; elements stored before it remain.
      if (member == nullptr) {
        hvwlog_print(1, 2, "(0x%p): slp cJSON_GetObjectItem error, [%s]\n", static_cast<void*>(this), g->name);
        return -1;
      }
      if (g->suffixFlag) instance = SuffixNumber(member->string, i);
      if (cJSON_IsObject(member)) element = member;
    }
    for (int k = 0; k < g->SubkeyCount(); ++k) {
      const CommEntry& e = g->subkeys[static_cast<size_t>(k)];
      if (!HasReplyBit(e)) continue;
      CommValueTag tag;
      tag.iCommIdx = ci;
      tag.iKeyIdx = gi;
      tag.iSubkeyIdx = k;
      tag.iInstanceIdx = i;
      // The position and the number in the name are kept apart: "ch_3" as the first element has
      // iInstanceIdx 0 and instanceSuffix 3. Without suffixFlag the two are equal.
      tag.instanceSuffix = instance;
      StoreReplyNode(commId, tag, hv_json_get(element, e.name));
    }
  }
  return 0;
}

// Sorts a member by its schema entry: plain entries go to StoreReplyValue, arrays of simple values
// are stored item by item, and table arrays go to StoreTableRows.
int HVWCOMMUNICATION::StoreReplyNode(int32_t commId, CommValueTag tag, const cJSON* member) {
  if (member == nullptr) return -1;
  const CommEntry* e = EntryOfTag(tag);
  if (e == nullptr) return -1;
  if (!e->arrayFlag) return StoreReplyValue(commId, tag, member);
  if (e->type != HVWCOMM_ENTRY_TYPE_T) {
    // A single value where the schema expects an array is stored as item 0.
    if (!cJSON_IsArray(member)) {
      tag.iInstanceIdx = 0;
      return StoreReplyValue(commId, tag, member);
    }
    // An instance of -1 means no enclosing array element, so the items take that index. Inside
    // element 2, item 1 is stored as instance 2, second instance 1, which keeps the element's own
    // number.
    const bool first = tag.iInstanceIdx == -1;
    int i = 0;
    for (const cJSON* el = member->child; el != nullptr; el = el->next, ++i) {
      CommValueTag t = tag;
      if (first) t.iInstanceIdx = i;
      else t.iSecondInstanceIdx = i;
      StoreReplyValue(commId, t, el);
    }
    return 0;
  }
  return StoreTableRows(commId, tag, e, member);
}

// Stores each row's fields under the table's own group index. The incoming iInstanceIdx is kept,
// the row position goes into iSecondInstanceIdx, and subkeyInstanceIdx holds the row number or the
// suffix taken from a name.
int HVWCOMMUNICATION::StoreTableRows(int32_t commId, CommValueTag tag, const CommEntry* e, const cJSON* member) {
  const CommGroup* g = schema_->GetGroup(tag.iCommIdx, e->tableGroup);
  if (g == nullptr || !cJSON_IsArray(member)) return -1;
  int i = 0;
  for (const cJSON* row = member->child; row != nullptr; row = row->next, ++i) {
    int32_t instance = i;
    // The suffix comes from the row's first member name, so a row starting with "id_4" gets 4; a
    // name without an underscore falls back to the row position.
    if (g->suffixFlag && row->child != nullptr) instance = SuffixNumber(row->child->string, i);
    for (int k = 0; k < g->SubkeyCount(); ++k) {
      const CommEntry& sub = g->subkeys[static_cast<size_t>(k)];
      if (!HasReplyBit(sub)) continue;
      CommValueTag t = tag;
      t.iKeyIdx = e->tableGroup;
      t.iSubkeyIdx = k;
      t.iSecondInstanceIdx = i;
      t.subkeyInstanceIdx = instance;
      const cJSON* v = hv_json_get(row, sub.name);
      if (v != nullptr) StoreReplyValue(commId, t, v);
    }
  }
  return 0;
}

// Converts one JSON member to the type its schema entry names and stores it under commId and tag.
// Most cases return the store's own result, and text that cannot be read as an enum or MAC value
// stores nothing.
int HVWCOMMUNICATION::StoreReplyValue(int32_t commId, const CommValueTag& tag, const cJSON* m) {
  const CommEntry* e = EntryOfTag(tag);
  if (e == nullptr || m == nullptr) return -1;
  const bool device = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_SLP) != 0;
  CommValuePage& store = replyStore_;
  switch (e->type) {
    case HVWCOMM_ENTRY_TYPE_C: {
      // Keeps the whole member as printed JSON, whatever its kind. The block is not freed here, so
      // the store has to take ownership of it.
      if (e->inputMode == 1) {
        std::string text = hv_json_print(m);
        char* block = new char[text.size() + 1];
        memcpy(block, text.c_str(), text.size() + 1);
        return store.SetHeldString(commId, block, tag);
      }
      if (device) {
        std::string decoded;
        if (cJSON_IsString(m)) {
          decoded = PercentDecoded(m->valuestring);
        } else {
          std::string raw = hv_json_print(m);
          // Cutting before decoding bounds the decoder's input for large objects.
          if (raw.size() > kDeviceTextMax) raw.resize(kDeviceTextMax);
          decoded = PercentDecoded(raw.c_str());
        }
        // Needed for the string case above, whose text was decoded at full length.
        if (decoded.size() > kDeviceTextMax) decoded.resize(kDeviceTextMax);
        return store.SetString(commId, decoded.c_str(), tag);
      }
      return store.SetString(commId, cJSON_IsString(m) ? m->valuestring : "", tag);
    }
    case HVWCOMM_ENTRY_TYPE_B: {
      if (e->inputMode == 3) return store.SetInt(commId, hv_json_int32(m), tag);
      const char* text = cJSON_IsString(m) ? m->valuestring : "";
      // Only the first schema text maps to 0; any other text maps to 1.
      return store.SetInt(commId, strcmp(text, e->valueText[0]) == 0 ? 0 : 1, tag);
    }
    case HVWCOMM_ENTRY_TYPE_E: {
      if (cJSON_IsNumber(m)) return store.SetInt(commId, hv_json_int32(m), tag);
      if (!cJSON_IsString(m)) return -1;
      std::string text = PercentDecoded(m->valuestring);
      size_t sp = text.find(' ');
      // Only the first word is compared, so "auto 5" matches the schema text "auto".
      if (sp != std::string::npos) text.resize(sp);
      // Bounded by the schema's max and by the size of valueText, so a large max cannot read past
      // the array.
      for (int64_t i = 0; i < e->max && i < COMM_ENUM_MAX; ++i)
        if (text == e->valueText[i]) return store.SetInt(commId, static_cast<int32_t>(i), tag);
      return -1;
    }
    case HVWCOMM_ENTRY_TYPE_I:
      if (cJSON_IsString(m)) return store.SetInt(commId, str_to_int(m->valuestring), tag);
      return store.SetInt(commId, hv_json_int32(m), tag);
    case HVWCOMM_ENTRY_TYPE_P: {
      uint32_t v = 0;
      if (cJSON_IsString(m)) {
        unsigned int a = 0, b = 0, c = 0, d = 0;
        // Widths keep peer text from overflowing the conversions.
        sscanf(m->valuestring, "%3u.%3u.%3u.%3u", &a, &b, &c, &d);
        v = ((a & 0xFFu) << 24) | ((b & 0xFFu) << 16) | ((c & 0xFFu) << 8) | (d & 0xFFu);
      }
      return store.SetInt(commId, static_cast<int32_t>(v), tag);
    }
    case HVWCOMM_ENTRY_TYPE_M: {
      if (!cJSON_IsString(m)) return -1;
      unsigned int g[6] = {0, 0, 0, 0, 0, 0};
      std::string decoded = PercentDecoded(m->valuestring);
      const char* raw = m->valuestring;
      // Tries colons, then dashes, then no separators. A failed attempt may leave some parts
      // filled, but success needs all six, which overwrites them.
      if (sscanf(decoded.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5]) != 6 &&
          sscanf(raw, "%2x-%2x-%2x-%2x-%2x-%2x", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5]) != 6 &&
          sscanf(raw, "%2x%2x%2x%2x%2x%2x", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5]) != 6) {
        if (logLevel_ >= 4) hvwlog_print(1, 4, "(0x%p): GetValue type mac error\n", static_cast<void*>(this));
        return -1;
      }
      int64_t mac = 0;
      // The first byte ends up highest: 01:02:03:04:05:06 becomes 0x010203040506. Its 48 bits need
      // the long store.
      for (unsigned int part : g) mac = (mac << 8) | static_cast<int64_t>(part & 0xFFu);
      return store.SetLong(commId, mac, tag);
    }
    case HVWCOMM_ENTRY_TYPE_L:
      // strtoll gives 0 for text without digits and clamps values beyond 64 bits.
      if (cJSON_IsString(m)) return store.SetLong(commId, strtoll(m->valuestring, nullptr, 10), tag);
      return store.SetLong(commId, hv_json_int64(m), tag);
    case HVWCOMM_ENTRY_TYPE_T: {
      // Handles a table entry that is not flagged as an array: the tag is moved to the table's
      // group and each field goes back through StoreReplyNode, so tables may nest.
      const CommGroup* g = schema_->GetGroup(tag.iCommIdx, e->tableGroup);
      if (g == nullptr) return -1;
      CommValueTag t = tag;
      t.iKeyIdx = e->tableGroup;
      // Anything but a JSON array, or a group not marked as one, counts as a single element.
      int count = g->arrayFlag && cJSON_IsArray(m) ? cJSON_GetArraySize(m) : 1;
      const cJSON* el = g->arrayFlag && cJSON_IsArray(m) ? m->child : m;
      for (int gi = 0; gi < count && el != nullptr; ++gi) {
        if (g->arrayFlag) t.iInstanceIdx = gi;
        for (int k = 0; k < g->SubkeyCount(); ++k) {
          const CommEntry& sub = g->subkeys[static_cast<size_t>(k)];
          if (!HasReplyBit(sub)) continue;
          t.iSubkeyIdx = k;
          StoreReplyNode(commId, t, hv_json_get(el, sub.name));
        }
        el = g->arrayFlag && cJSON_IsArray(m) ? el->next : nullptr;
      }
      return -1;
    }
    default:
      return -1;
  }
}
