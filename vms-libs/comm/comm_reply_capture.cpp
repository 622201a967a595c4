/*
 * Turns the JSON text of a device or service reply into typed values in a page store, guided by a
 * schema of comms, groups and entries. Parse keeps the JSON tree, takes the error code from the
 * field the protocol uses, checks the sequence number of an envelope and passes the payload to
 * Store. From there StoreComms picks the node each requested comm reads, the key and group passes
 * walk it, and StoreValue converts each leaf by its entry type. Every value is filed under the
 * comm id and a tag of schema and instance indexes. A value count shared by the whole walk limits
 * one reply, and going past it discards everything stored for that comm id.
 */
#include "comm/internal/comm_reply_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comm/comm_protocol.h"
#include "comm/internal/comm_tag.h"
#include "comm/hv_json.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"
#include "util/str_util.h"

namespace {

// Longest text, without its terminator, kept for a C entry of an SLP reply.
constexpr size_t kDeviceTextMax = 1023;
constexpr size_t kSuffixNameScan = 48;

std::string PercentDecoded(const char* text) {
  const char* t = text != nullptr ? text : "";
  // The buffer is sized for the undecoded text, because percent decoding turns three characters
  // into one and never lengthens it. A null text decodes to an empty string.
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
  // The signed digit run after '_' is the number (0 when there is none).
  int64_t v = 0;
  int r = num_parse_i64_prefix(us + 1, INT32_MIN, INT32_MAX, &v, nullptr);
  // "chn_12" gives 12 and "chn_x" gives 0, while "chn" has no underscore and has already returned
  // the fallback.
  return (r == NUM_PARSE_OK || r == NUM_PARSE_RANGE) ? static_cast<int32_t>(v) : 0;
}

// Up to four dotted numbers 0-255, first one most significant; reading stops
// at the first part that is not such a number, and the parts not read are 0.
uint32_t DottedAddress(const char* text) {
  uint32_t v = 0;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    const char* dot = p != nullptr ? strchr(p, '.') : nullptr;
    size_t len = p == nullptr ? 0 : (dot != nullptr ? static_cast<size_t>(dot - p) : strlen(p));
    uint64_t n = 0;
    if (p == nullptr || num_parse_u64(p, len, 255, &n) != NUM_PARSE_OK) break;
    v |= static_cast<uint32_t>(n) << (24 - 8 * part);
    p = dot != nullptr ? dot + 1 : nullptr;
  }
  return v;
}

// Six groups of two hex digits separated by sep ('\0' for none): 0 and the
// 48-bit value, or -1.
int MacGroups(const char* text, char sep, int64_t* out) {
  const size_t step = sep != '\0' ? 3 : 2;
  // The length must match exactly: 17 characters with a separator, 12 without. This check also
  // keeps the fixed offsets below inside the text.
  if (strlen(text) != 5 * step + 2) return -1;
  int64_t mac = 0;
  for (size_t i = 0; i < 6; ++i) {
    const char* p = text + i * step;
    uint64_t part = 0;
    if (num_parse_hex_u64(p, 2, 0xFF, &part) != NUM_PARSE_OK) return -1;
    // The last group has no separator after it, so only the first five are checked.
    if (i < 5 && sep != '\0' && p[2] != sep) return -1;
    mac = (mac << 8) | static_cast<int64_t>(part);
  }
  *out = mac;
  return 0;
}

// Bit 2 of the flag marks an entry that is read from replies; entries without it are skipped even
// when the reply carries them.
bool HasReplyBit(const CommEntry& e) { return (e.flag & 2) != 0; }

// Accepts a null node, so lookups can be chained through levels that may be absent.
const cJSON* Member(const cJSON* node, const char* name) { return node != nullptr ? hv_json_get(node, name) : nullptr; }

}  // namespace

// Returns -1 when the group is unknown or an SLP element is empty, and 0 otherwise, even if no
// member was found. StoreKeysAndGroups turns this result into the group's mark.
int CommReplyCapture::StoreGroup(int32_t commId, const char* group, const char* comm, const cJSON* node) {
  if (node == nullptr || schema_ == nullptr) return -1;
  int ci = schema_->GetCommIndex(comm);
  int gi = ci >= 0 ? schema_->GetGroupIndex(group, ci) : -1;
  const CommGroup* g = schema_->GetGroup(ci, gi);
  if (g == nullptr) return -1;
  if (!g->arrayFlag) {
    StoreMembers(commId, g, ci, gi, node, -1, -1);
    return 0;
  }
  const bool device = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_SLP) != 0;
  int i = 0;
  // An array group's value is an array of elements; a lone object counts as one.
  const cJSON* first = cJSON_IsArray(node) ? node->child : node;
  for (const cJSON* elem = first; elem != nullptr; elem = cJSON_IsArray(node) ? elem->next : nullptr, ++i) {
    int32_t instance = i;
    const cJSON* element = elem;
    if (device) {
      // An SLP element may wrap its fields in one named member. For {"disk_3": {...}} at position
      // 0 of a group with suffixFlag, the name gives suffix 3 and the inner object becomes the
      // element, filed under instance 0.
      const cJSON* member = elem->child;
      if (member == nullptr) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): slp cJSON_GetObjectItem error, [%s]\n", owner_,
                     g->name);
        // Elements before the empty one stay stored; the -1 makes the caller mark the group as
        // malformed.
        return -1;
      }
      if (g->suffixFlag) instance = SuffixNumber(member->string, i);
      if (cJSON_IsObject(member)) element = member;
    }
    StoreMembers(commId, g, ci, gi, element, i, instance);
  }
  return 0;
}

// Every reply-marked member of one group element (instance -1: not an array).
void CommReplyCapture::StoreMembers(int32_t commId, const CommGroup* g, int ci, int gi, const cJSON* element,
                                    int32_t instance, int32_t suffix) {
  for (int k = 0; k < g->SubkeyCount(); ++k) {
    const CommEntry& e = g->subkeys[static_cast<size_t>(k)];
    if (!HasReplyBit(e)) continue;
    CommValueTag tag;
    tag.iCommIdx = ci;
    tag.iKeyIdx = gi;
    tag.iSubkeyIdx = k;
    tag.iInstanceIdx = instance;
    tag.instanceSuffix = suffix;
    // A member the reply lacks comes back null, and StoreNode then stores nothing for it.
    StoreNode(commId, tag, hv_json_get(element, e.name));
  }
}

// Spreads one JSON member over the instances its entry allows. Plain entries go straight to
// StoreValue, arrays of simple values are stored item by item, and arrays of type T go to
// StoreTableRows.
int CommReplyCapture::StoreNode(int32_t commId, CommValueTag tag, const cJSON* member) {
  if (member == nullptr) return -1;
  const CommEntry* e = comm_entry_of_tag(schema_, tag);
  if (e == nullptr) return -1;
  if (!e->arrayFlag) return StoreValue(commId, tag, member);
  if (e->type != HVWCOMM_ENTRY_TYPE_T) {
    if (!cJSON_IsArray(member)) {
      tag.iInstanceIdx = 0;
      return StoreValue(commId, tag, member);
    }
    // Items use the first index level that is still free. For a key, item 2 gets iInstanceIdx 2;
    // inside element 4 of an array group it keeps iInstanceIdx 4 and gets iSecondInstanceIdx 2.
    const bool first = tag.iInstanceIdx == -1;
    int i = 0;
    for (const cJSON* el = member->child; el != nullptr; el = el->next, ++i) {
      CommValueTag t = tag;
      if (first)
        t.iInstanceIdx = i;
      else
        t.iSecondInstanceIdx = i;
      StoreValue(commId, t, el);
    }
    return 0;
  }
  return StoreTableRows(commId, tag, e, member);
}

// Files each row's cells under the table's own group instead of the entry that holds the table.
// iInstanceIdx still names the outer element, so rows of different elements do not collide.
int CommReplyCapture::StoreTableRows(int32_t commId, CommValueTag tag, const CommEntry* e, const cJSON* member) {
  const CommGroup* g = schema_->GetGroup(tag.iCommIdx, e->tableGroup);
  if (g == nullptr || !cJSON_IsArray(member)) return -1;
  int i = 0;
  for (const cJSON* row = member->child; row != nullptr; row = row->next, ++i) {
    int32_t instance = i;
    // The row's number comes from the name of its first member: a row starting with "rule_7" at
    // position 0 gets iSecondInstanceIdx 0 and subkeyInstanceIdx 7.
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
      if (v != nullptr) StoreValue(commId, t, v);
    }
  }
  return 0;
}

int CommReplyCapture::StoreValue(int32_t commId, const CommValueTag& tag, const cJSON* m) {
  const CommEntry* e = comm_entry_of_tag(schema_, tag);
  if (e == nullptr || m == nullptr) return -1;
  // The count goes up before conversion, so a value that later fails to convert counts too. With a
  // maximum of 3 the fourth value sets overCap_, and from then on every call is refused until
  // Store clears it.
  if (overCap_ || ++valuesStored_ > valueMax_) {
    overCap_ = true;
    return -1;
  }
  const bool device = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_SLP) != 0;
  CommValuePage& store = *store_;
  switch (e->type) {
    case HVWCOMM_ENTRY_TYPE_C: {
      // Input mode 1 keeps the member as printed JSON text, whatever its shape. The block is
      // handed over by pointer and must not be freed here.
      if (e->inputMode == 1) {
        std::string text = hv_json_print(m);
        char* block = new char[text.size() + 1];
        memcpy(block, text.c_str(), text.size() + 1);
        return store.SetHeldString(commId, block, tag);
      }
      if (device) {
        std::string decoded;
        if (cJSON_IsString(m)) {
          // A JSON string is decoded whole and shortened afterwards, so the cut cannot fall inside
          // a percent escape.
          decoded = PercentDecoded(m->valuestring);
        } else {
          std::string raw = hv_json_print(m);
          if (raw.size() > kDeviceTextMax) raw.resize(kDeviceTextMax);
          decoded = PercentDecoded(raw.c_str());
        }
        if (decoded.size() > kDeviceTextMax) decoded.resize(kDeviceTextMax);
        return store.SetString(commId, decoded.c_str(), tag);
      }
      // Outside SLP the text is stored undecoded, and a member that is not a string is stored as
      // empty text.
      return store.SetString(commId, cJSON_IsString(m) ? m->valuestring : "", tag);
    }
    case HVWCOMM_ENTRY_TYPE_B: {
      if (e->inputMode == 3) return store.SetInt(commId, hv_json_int32(m), tag);
      // A word entry given a JSON boolean or number takes its truth: false or
      // 0 is not read as "some other word".
      if (cJSON_IsBool(m)) return store.SetInt(commId, cJSON_IsTrue(m) ? 1 : 0, tag);
      if (cJSON_IsNumber(m)) return store.SetInt(commId, hv_json_int64(m) != 0 ? 1 : 0, tag);
      const char* text = cJSON_IsString(m) ? m->valuestring : "";
      // Only the entry's first word means 0; any other text is stored as 1.
      return store.SetInt(commId, strcmp(text, e->valueText[0]) == 0 ? 0 : 1, tag);
    }
    case HVWCOMM_ENTRY_TYPE_E: {
      // A number is taken as the enum index itself and is not compared with the word list.
      if (cJSON_IsNumber(m)) return store.SetInt(commId, hv_json_int32(m), tag);
      if (!cJSON_IsString(m)) return -1;
      std::string text = PercentDecoded(m->valuestring);
      // Only the part before the first space is matched. With the words "off" and "on", the reply
      // "on 5" stores index 1.
      size_t sp = text.find(' ');
      if (sp != std::string::npos) text.resize(sp);
      for (int64_t i = 0; i < e->max && i < COMM_ENUM_MAX; ++i)
        if (text == e->valueText[i]) return store.SetInt(commId, static_cast<int32_t>(i), tag);
      // An unknown word stores nothing, so it cannot be mistaken for index 0.
      return -1;
    }
    case HVWCOMM_ENTRY_TYPE_I:
      if (cJSON_IsString(m)) return store.SetInt(commId, str_to_int(m->valuestring), tag);
      return store.SetInt(commId, hv_json_int32(m), tag);
    case HVWCOMM_ENTRY_TYPE_P: {
      uint32_t v = 0;
      if (cJSON_IsString(m)) {
        v = DottedAddress(m->valuestring);
      }
      return store.SetInt(commId, static_cast<int32_t>(v), tag);
    }
    case HVWCOMM_ENTRY_TYPE_M: {
      if (!cJSON_IsString(m)) return -1;
      std::string decoded = PercentDecoded(m->valuestring);
      int64_t mac = 0;
      // The colon form is tried on the decoded text, since its colons may arrive as "%3A"; the
      // dashed and bare forms are tried on the text as received. The first form that fits wins.
      if (MacGroups(decoded.c_str(), ':', &mac) != 0 && MacGroups(m->valuestring, '-', &mac) != 0 &&
          MacGroups(m->valuestring, '\0', &mac) != 0) {
        if (logLevel_ >= 4)
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): GetValue type mac error\n", owner_);
        return -1;
      }
      return store.SetLong(commId, mac, tag);
    }
    case HVWCOMM_ENTRY_TYPE_L:
      if (cJSON_IsString(m)) {
        // A number past the 64-bit range keeps its limit; a text that is no number stores 0.
        int64_t v = 0;
        int r = num_parse_i64_text(m->valuestring, INT64_MIN, INT64_MAX, &v);
        return store.SetLong(commId, (r == NUM_PARSE_OK || r == NUM_PARSE_RANGE) ? v : 0, tag);
      }
      return store.SetLong(commId, hv_json_int64(m), tag);
    // A table has no value of its own, so its members are stored one by one through StoreNode,
    // which may come back here for a nested table. Each such step goes one level deeper into the
    // JSON tree, and that bounds the recursion.
    case HVWCOMM_ENTRY_TYPE_T: {
      const CommGroup* g = schema_->GetGroup(tag.iCommIdx, e->tableGroup);
      if (g == nullptr) return -1;
      CommValueTag t = tag;
      t.iKeyIdx = e->tableGroup;
      int count = g->arrayFlag && cJSON_IsArray(m) ? cJSON_GetArraySize(m) : 1;
      const cJSON* el = g->arrayFlag && cJSON_IsArray(m) ? m->child : m;
      for (int gi = 0; gi < count && el != nullptr; ++gi) {
        // Only an array group takes over iInstanceIdx; otherwise the index set by the caller stays
        // in place.
        if (g->arrayFlag) t.iInstanceIdx = gi;
        for (int k = 0; k < g->SubkeyCount(); ++k) {
          const CommEntry& sub = g->subkeys[static_cast<size_t>(k)];
          if (!HasReplyBit(sub)) continue;
          t.iSubkeyIdx = k;
          StoreNode(commId, t, hv_json_get(el, sub.name));
        }
        el = g->arrayFlag && cJSON_IsArray(m) ? el->next : nullptr;
      }
      // Returned even when members were stored, so the result of StoreNode does not tell whether a
      // table was captured. The callers here ignore it.
      return -1;
    }
    default:
      return -1;
  }
}

// Stores the reply-marked keys and groups of one comm that are found directly under node. The keys
// must go first, because the group pass relies on the list of nested members they leave behind.
int CommReplyCapture::StoreKeysAndGroups(int32_t commId, int ci, const cJSON* node, bool keys, bool groups) {
  const CommInfo* info = schema_->GetComm(ci);
  if (info == nullptr || node == nullptr) return -1;
  // Members a key of type "t" stored as its nested group: the group pass below
  // must not store them a second time (each value is taken once by a reader).
  const cJSON* nested[8];
  size_t nestedCount = 0;
  if (keys) {
    for (int k = 0; k < info->KeyCount(); ++k) {
      const CommEntry& e = info->keys[static_cast<size_t>(k)];
      if ((e.flag & 2) == 0) continue;
      const cJSON* member = hv_json_get(node, e.name);
      if (member == nullptr) continue;
      CommValueTag tag;
      tag.iCommIdx = ci;
      tag.iKeyIdx = k;
      StoreNode(commId, tag, member);
      if (e.type == HVWCOMM_ENTRY_TYPE_T && nestedCount < sizeof nested / sizeof nested[0]) {
        nested[nestedCount++] = member;
      }
    }
  }
  if (groups) {
    for (int g = 0; g < info->GroupCount(); ++g) {
      const CommGroup& grp = info->groups[static_cast<size_t>(g)];
      if ((grp.flag & 2) == 0) continue;
      const cJSON* member = hv_json_get(node, grp.name);
      // Compares node addresses, not contents: a key and a group of the same name find the same
      // JSON node. A group skipped here gets no mark either.
      if (member == nullptr || std::find(nested, nested + nestedCount, member) != nested + nestedCount) continue;
      // A well-formed group is an object or, for an array group, an array holding nothing but
      // objects. An empty array passes.
      bool shaped = cJSON_IsObject(member);
      if (grp.arrayFlag && cJSON_IsArray(member)) {
        shaped = true;
        for (const cJSON* row = member->child; row != nullptr; row = row->next) shaped = shaped && cJSON_IsObject(row);
      }
      const int stored = StoreGroup(commId, grp.name, info->name, member);
      // The mark records that the reply carried the group even if it produced no values. An array
      // group sent as [] stores nothing else, yet a reader can tell it from a group that was
      // absent.
      MarkCarried(commId, ci, g, stored == 0 && shaped ? COMM_VALUE_MARK_SUBKEY : COMM_VALUE_MALFORMED_SUBKEY);
    }
  }
  return 0;
}

// Marks share the store with real values but use a special subkey index, and gi -1 marks the comm
// itself. They bypass StoreValue and so do not count towards the value limit.
void CommReplyCapture::MarkCarried(int32_t commId, int ci, int gi, int32_t mark) {
  CommValueTag tag;
  tag.iCommIdx = ci;
  tag.iKeyIdx = gi;
  tag.iSubkeyIdx = mark;
  // The first mark under a tag stays; a repeated one is not added.
  if (store_->Contains(commId, tag) == 0) store_->SetByte(commId, 1, tag);
}

int CommReplyCapture::Store(CommMethod* m, const cJSON* root) {
  // Both fields belong to a single reply. A leftover overCap_ would make StoreValue refuse every
  // value of the next one.
  valuesStored_ = 0;
  overCap_ = false;
  // The result is ignored because only the value limit decides whether the reply is kept; members
  // that are missing or do not convert are no failure.
  StoreComms(m, root);
  if (!overCap_) return 0;
  // Nothing partial stays behind: every value of this comm id goes.
  store_->DeleteCommValues(m->commId);
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): reply of comm id %d holds more than %d values, none kept\n",
               owner_, m->commId, static_cast<int>(valueMax_));
  return -1;
}

// Chooses by response type where in the reply each requested comm finds its members. Comms that
// are unknown or cannot be combined are skipped.
int CommReplyCapture::StoreComms(CommMethod* m, const cJSON* root) {
  const void* self = owner_;
  const bool hasErrorField = hv_json_get(root, "error_code") != nullptr || hv_json_get(root, "errorCode") != nullptr;
  for (int i = 0; i < m->iRequestCommNum; ++i) {
    const int ci = m->comms[i];
    const CommInfo* info = schema_->GetComm(ci);
    if (info == nullptr) continue;
    const int rt = info->responseType;
    if (logLevel_ >= 2)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                   "(0x%p):  [=====ParseResponse] CommName: %s, pMethod->iRequestCommNum: %d \n", self, info->name,
                   m->iRequestCommNum);
    // These types read fixed places such as "param" or the root itself, not a member named after
    // the comm, so only the first comm of a request can use them.
    if (rt >= 1 && rt <= 6 && i > 0) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                   "(0x%p): The HVWCOMM_RESPONSE_TYPE_%d, not support the combo requests more than one\n", self, rt);
      continue;
    }
    const cJSON* node = nullptr;
    switch (rt) {
      case HVWCOMM_RESPONSE_TYPE_0: {
        if (info->commType == 2 && (m->iMethodType == HVWCOMM_METHOD_GET || m->iMethodType == HVWCOMM_METHOD_DO)) {
          // In a combined reply each comm has a member under its own name. If it is missing, the
          // root is read as the comm's body and no mark is set.
          node = Member(root, info->name);
          if (node != nullptr)
            MarkCarried(m->commId, ci, -1, cJSON_IsObject(node) ? COMM_VALUE_MARK_SUBKEY : COMM_VALUE_MALFORMED_SUBKEY);
          if (node == nullptr) node = root;
        } else if (info->commType == 3 || info->commType == 5 || info->commType == 6) {
          if (i > 0) {
            hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                         "(0x%p): The HVWCOMM_PROTOCOL_BUSINESS_CLOUD, not support the combo requests more "
                         "than one\n",
                         self);
            continue;
          }
          // A notification carries its values in "params", or in "data" inside it when present.
          // One with an error field is read like an ordinary answer, from "result".
          if (m->notification && !hasErrorField) {
            node = Member(root, "params");
            if (Member(node, "data") != nullptr) node = Member(node, "data");
          } else {
            node = Member(root, "result");
          }
        } else {
          node = root;
        }
        // Ends the walk for the whole reply, not just for this comm.
        if (node == nullptr) return 0;
        StoreKeysAndGroups(m->commId, ci, node, true, true);
        break;
      }
      case HVWCOMM_RESPONSE_TYPE_1:
        node = Member(root, "param");
        if (node == nullptr) return 0;
        StoreKeysAndGroups(m->commId, ci, node, true, true);
        break;
      case HVWCOMM_RESPONSE_TYPE_2: {
        const cJSON* param = Member(root, "param");
        if (!cJSON_IsArray(param)) break;
        // Each array element contributes its first member only, whose name is looked up as a key:
        // [{"a":1},{"b":2}] offers a and b. Names the schema does not resolve are passed over.
        for (const cJSON* el = param->child; el != nullptr; el = el->next) {
          const cJSON* member = el->child;
          if (member == nullptr || member->string == nullptr) continue;
          CommValueTag tag;
          if (comm_make_tag(schema_, owner_, &tag, -1, -1, member->string, nullptr, info->name) == 0)
            StoreNode(m->commId, tag, member);
        }
        break;
      }
      case HVWCOMM_RESPONSE_TYPE_3: {
        const cJSON* param = Member(root, "param");
        if (param == nullptr) break;
        for (int k = 0; k < info->KeyCount(); ++k) {
          const CommEntry& e = info->keys[static_cast<size_t>(k)];
          if ((e.flag & 2) == 0) continue;
          // For this type the "options" found under param and the key's name are stored as the
          // value of that key.
          const cJSON* options = Member(Member(param, e.name), "options");
          if (options == nullptr) continue;
          CommValueTag tag;
          tag.iCommIdx = ci;
          tag.iKeyIdx = k;
          StoreNode(m->commId, tag, options);
        }
        break;
      }
      case HVWCOMM_RESPONSE_TYPE_4:
        StoreKeysAndGroups(m->commId, ci, root, false, true);
        break;
      case HVWCOMM_RESPONSE_TYPE_5:
        // "result" only has to be present; the keys themselves are read from the root beside it.
        if (Member(root, "result") != nullptr) StoreKeysAndGroups(m->commId, ci, root, true, false);
        break;
      case HVWCOMM_RESPONSE_TYPE_6:
        StoreKeysAndGroups(m->commId, ci, root, true, true);
        break;
      default:
        break;
    }
  }
  return 0;
}

// ---- whole replies ----

void CommReplyCapture::Release() {
  // Every node pointer taken from the tree is invalid after this. Deleting a null tree does
  // nothing, so repeated calls are fine.
  cJSON_Delete(root_);
  root_ = nullptr;
}

// Returns -1 for missing arguments, invalid JSON or a reply over the value limit, and
// COMM_PARSE_SEQUENCE_MISMATCH when the answer belongs to another request. An error code inside
// the reply is no failure here: it goes to m->rval, and the values are stored all the same.
int CommReplyCapture::Parse(const char* text, CommMethod* m, bool* loginFailed) {
  const void* self = owner_;
  if (text == nullptr || m == nullptr || schema_ == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Param is null, parse response faild\n", self);
    return -1;
  }
  Release();
  root_ = hv_json_parse(text);
  if (root_ == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): json is not valid to build a json object\n", self);
    return -1;
  }
  const cJSON* root = root_;
  const uint32_t p = protocol_;
  int32_t code = 0;
  bool readLoginFail = false;
  // The families are tested in order and the first match decides which field holds the code. If
  // that field is absent, the code stays 0.
  if (p & (HVWCOMM_PROTOCOL_BUSINESS_SLP | HVWCOMM_PROTOCOL_BUSINESS_DM | HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER |
           HVWCOMM_PROTOCOL_BUSINESS_MSGALARM | HVWCOMM_PROTOCOL_BUSINESS_CLOUDSERVICE)) {
    const cJSON* c = hv_json_get(root, "error_code");
    if (c != nullptr)
      code = hv_json_int32(c);
    else if (logLevel_ >= 4)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL,
                   "(0x%p): HVWCOMMUNICATION::ParseResponse():: not contain error_code \n", self);
    readLoginFail = true;
  } else if (p & (HVWCOMM_PROTOCOL_BUSINESS_CLOUD | HVWCOMM_PROTOCOL_BUSINESS_VMS)) {
    const cJSON* c = hv_json_get(root, "errorCode");
    if (c == nullptr) {
      if (logLevel_ >= 4)
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL,
                     "(0x%p): HVWCOMMUNICATION::ParseResponse():: not contain errorCode \n", self);
      c = hv_json_get(root, "error_code");
    }
    if (c != nullptr) code = hv_json_int32(c);
    if (code == -5213) {
      // The real error travels as JSON text inside "message".
      const cJSON* msg = hv_json_get(root, "message");
      if (cJSON_IsString(msg)) {
        cJSON* inner = hv_json_parse(msg->valuestring);
        const cJSON* ic = hv_json_get(inner, "error_code");
        // Without a numeric code inside the message, -5213 itself stands. The code must be copied
        // out before inner is deleted, because ic points into that tree.
        if (cJSON_IsNumber(ic)) code = hv_json_int32(ic);
        cJSON_Delete(inner);
      }
    }
    readLoginFail = true;
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_TCPMSG) {
    const cJSON* c = hv_json_get(root, "rval");
    if (c != nullptr) code = hv_json_int32(c);
  } else if (p &
             (HVWCOMM_PROTOCOL_BUSINESS_LOG | HVWCOMM_PROTOCOL_BUSINESS_FINDPWD | HVWCOMM_PROTOCOL_BUSINESS_ORDER)) {
    const cJSON* c = hv_json_get(root, "errCode");
    if (c != nullptr) code = hv_json_int32(c);
  }
  // Judged on the top-level code, before the error_code of an envelope's "params" can replace it.
  if (loginFailed != nullptr) *loginFailed = readLoginFail && code == -2500;
  if (p & HVWCOMM_PROTOCOL_BUSINESS_ENVELOPE) {
    const cJSON* seq = hv_json_get(root, "seq");
    // Checked before m->rval or the store is touched, so an answer to another request changes
    // neither. Notifications and replies without "seq" are let through.
    if (!m->notification && seq != nullptr && hv_json_int32(seq) != m->sequence) return COMM_PARSE_SEQUENCE_MISMATCH;
    const cJSON* params = hv_json_get(root, "params");
    if (params != nullptr) {
      if (const cJSON* c = hv_json_get(params, "error_code")) code = hv_json_int32(c);
      // From here on the envelope is out of sight: StoreComms looks for its members inside
      // "params".
      root = params;
    }
  }
  // Set before storing, so the code is available even when Store drops the values for being too
  // many.
  m->rval = code;
  return Store(m, root);
}
