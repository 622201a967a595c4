/*
 * Turns the stored values of one method call into request text, a URL path and session headers,
 * and hands them to an HTTP client. CreateRoot picks the outer JSON shape from the commType,
 * WriteEntryList walks the key list to fill it, and WriteValue converts the slots and frees them.
 * A build therefore consumes its values and cannot be repeated until they are stored again.
 * BuildText adds the envelope or the length prefix. PrepareHttp must run before SendHttp on the
 * same object, because it leaves the path in urlPath_ for the send.
 */
#include "comm/internal/comm_request_builder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comm/comm_protocol.h"
#include "comm/comm_result.h"
#include "comm/internal/comm_tag.h"
#include "comm/hv_json.h"
#include "comm/request_signature.h"
#include "net/http_client.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"
#include "util/log_redact.h"
#include "util/ringbuf.h"
#include "util/scramble.h"

namespace {

// Passed as the first argument of SetHeader and SetHeaderInt, so the values have to agree with the
// client's own header numbering.
enum {
  kHdrConnection = 6,
  kHdrCookie = 7,
  kHdrReferer = 9,
  kHdrUserAgent = 10,
  kHdrContentLength = 13,
  kHdrContentType = 15,
  kHdrXToken = 18,
  kHdrContentMd5 = 21,
  kHdrCsrf = 42,
  kHdrSourceType = 43,
};
// SendHttp compares strlen with this, so 1023 characters still go out and 1024 are refused rather
// than cut short.
constexpr size_t kUrlMax = 1023;  // the HTTP client's URL field

// A null text simply does not match, which lets callers pass schema names unchecked; the second
// argument must not be null. The same holds for Same.
bool Contains(const char* text, const char* word) { return text != nullptr && strstr(text, word) != nullptr; }
bool Same(const char* a, const char* b) { return a != nullptr && strcmp(a, b) == 0; }

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Runs vsnprintf twice, first to measure and then to write. The first pass uses up its argument
// list, hence the copy. The string is one byte longer during the second pass to hold the
// terminator, then trimmed. A formatting error gives an empty string.
std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    vsnprintf(&out[0], out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

std::string PercentEncoded(const char* text) {
  // A byte can grow to three characters, as "/" does to "%2F", so three times the length plus the
  // terminator is the worst case.
  std::vector<char> buf(strlen(text) * 3 + 1);
  url_encode(text, buf.data(), buf.size());
  return std::string(buf.data());
}

std::string Scrambled(const char* text) {
  // The buffer has at least 16 bytes however short the input is: 3 characters give max(3, 15) + 1
  // = 16, and 20 characters give 21.
  std::vector<char> buf(std::max<size_t>(strlen(text), 15) + 1);
  device_password_scramble(text, buf.data());
  std::string out(buf.data());
  std::fill(buf.begin(), buf.end(), '\0');
  return out;
}

// Maps the two schema names that differ from the member name sent; other names, null included,
// come back unchanged. The result is a literal or the caller's own pointer, so nothing has to be
// freed.
const char* WireName(const char* name) {
  if (Same(name, "passwordNoCheck")) return "password";
  if (Same(name, "localPasswordNoCheck")) return "localPassword";
  return name;
}

// Appends a name to the array member of obj, creating the array on first use.
void AppendName(cJSON* obj, const char* member, const char* name) {
  cJSON* arr = cJSON_GetObjectItemCaseSensitive(obj, member);
  if (arr == nullptr) arr = cJSON_AddArrayToObject(obj, member);
  if (arr != nullptr) cJSON_AddItemToArray(arr, cJSON_CreateString(name));
}

// first and last are positions in the key list's subkeys array, not subkey indices. When all is
// set they mean nothing, and users of the range run over 0 to SubkeyCount() - 1 instead.
struct SubkeyRange {
  int first;
  int last;  // inclusive
  bool all;
};

SubkeyRange RangeOf(const CommKeyList* list, int e) {
  SubkeyRange r{list->firstSub[e], list->lastSub[e], list->firstSub[e] == COMM_KEYLIST_ALL_SUBKEYS};
  return r;
}

// A numeric token is kept in the first four bytes of the token field.
int32_t TokenNumber(const char* token) {
  int32_t v;
  // Copying the bytes avoids an unaligned or wrongly typed read of a char array. The number is
  // taken in the byte order of the host.
  memcpy(&v, token, sizeof v);
  return v;
}

}  // namespace

// ---- values ----

cJSON* CommRequestBuilder::ValueItem(const CommEntry* e, const CommValueSlot& slot) {
  // Builds a new node that the caller owns, or null for an entry type without a case here.
  // outputMode is read per type, so one number has several meanings: 3 parses a C entry as JSON,
  // but for an M entry it turns percent-encoding off.
  const bool device = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_SLP) != 0;
  const void* self = owner_;
  switch (e->type) {
    case HVWCOMM_ENTRY_TYPE_C: {
      const char* text = slot.Text();
      // Modes 1 and 3 return before the device test, so scrambled text and text sent as JSON are
      // not percent-encoded here.
      if (e->outputMode == 1) return cJSON_CreateString(Scrambled(text).c_str());
      if (e->outputMode == 3) {
        cJSON* parsed = hv_json_parse(text);
        // Text that does not parse is still sent, as a plain string.
        return parsed != nullptr ? parsed : cJSON_CreateString(text);
      }
      if (device) return cJSON_CreateString(PercentEncoded(text).c_str());
      return cJSON_CreateString(text);
    }
    case HVWCOMM_ENTRY_TYPE_B: {
      int32_t v = slot.value.i32;
      // Tested ahead of the range check, so in mode 4 a stored 5 is simply true. In other modes
      // the same 5 is logged and becomes an empty string.
      if (e->outputMode == 4) return cJSON_CreateBool(v != 0);
      if (v < 0 || v >= 2) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                     "(0x%p): GetValue HVWCOMM_ENTRY_TYPE_B out of index, [%d] >= [2]\n", self, v);
        return cJSON_CreateString("");
      }
      return cJSON_CreateString(e->valueText[v]);
    }
    case HVWCOMM_ENTRY_TYPE_E: {
      int32_t v = slot.value.i32;
      // The index must stay below both the entry's own max and the size limit COMM_ENUM_MAX. With
      // max 4, values 0 to 3 pick a text, while 4 is logged and sent as "" so that the member
      // itself is still present.
      int64_t count = std::min<int64_t>(e->max, COMM_ENUM_MAX);
      if (v < 0 || v >= count) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                     "(0x%p): GetValue HVWCOMM_ENTRY_TYPE_E out of index, [%d] >= [%d]\n", self, v,
                     static_cast<int>(count));
        return cJSON_CreateString("");
      }
      return cJSON_CreateString(e->valueText[v]);
    }
    case HVWCOMM_ENTRY_TYPE_I:
    case HVWCOMM_ENTRY_TYPE_L: {
      int64_t v = e->type == HVWCOMM_ENTRY_TYPE_L ? slot.value.i64 : slot.value.i32;
      // Mode 5 writes the number as text on every protocol, and the device protocol does so unless
      // mode 2 asks for a real number. A stored 7 thus goes to a device as "7" in mode 0 and as 7
      // in mode 2.
      if (e->outputMode == 5 || (device && e->outputMode != 2))
        return cJSON_CreateString(Format("%" PRId64, v).c_str());
      return hv_json_create_int64(v);
    }
    case HVWCOMM_ENTRY_TYPE_P: {
      uint32_t v = static_cast<uint32_t>(slot.value.i32);
      return cJSON_CreateString(
          Format("%u.%u.%u.%u", (v >> 24) & 0xFFu, (v >> 16) & 0xFFu, (v >> 8) & 0xFFu, v & 0xFFu).c_str());
    }
    case HVWCOMM_ENTRY_TYPE_M: {
      uint64_t v = static_cast<uint64_t>(slot.value.i64);
      // The low 48 bits are printed from the highest byte down, so 0x0011223344FF becomes
      // 00-11-22-33-44-FF. Bits above those 48 are ignored.
      std::string mac = Format("%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", static_cast<unsigned>((v >> 40) & 0xFF),
                               static_cast<unsigned>((v >> 32) & 0xFF), static_cast<unsigned>((v >> 24) & 0xFF),
                               static_cast<unsigned>((v >> 16) & 0xFF), static_cast<unsigned>((v >> 8) & 0xFF),
                               static_cast<unsigned>(v & 0xFF));
      if (device && e->outputMode != 3) mac = PercentEncoded(mac.c_str());
      return cJSON_CreateString(mac.c_str());
    }
    default:
      return nullptr;
  }
}

// Counts matching slots under the store lock. firstInstance receives the instance of the first
// match in the iterator's order, which need not be the lowest, and stays -1 when nothing matches.
// The lock is released on return, so the count describes that moment only.
int CommRequestBuilder::CountStoredInstances(int32_t commId, int ci, int gi, int si, int32_t* firstInstance) {
  int n = 0;
  if (firstInstance != nullptr) *firstInstance = -1;
  store_->Lock();
  for (CommValueIterator it(store_); it.Current() != nullptr; it.Next()) {
    const CommValueSlot* s = it.Current();
    if (s->commId != commId || s->iCommIdx != ci || s->iKeyIdx != gi || s->iSubkeyIdx != si) continue;
    if (n == 0 && firstInstance != nullptr) *firstInstance = s->iInstanceIdx;
    ++n;
  }
  store_->Unlock();
  return n;
}

// Writes the value or table behind a tag into target, which stays the caller's. Slots are freed as
// they are converted, so a second call for the same tag finds nothing. Having no stored value is
// not an error: 0 is returned and no plain member is added. -1 means an unknown tag, a null target
// or a missing table group.
int CommRequestBuilder::WriteValue(int32_t commId, const CommValueTag& tag, cJSON* target) {
  const CommEntry* e = comm_entry_of_tag(schema_, tag);
  if (e == nullptr || target == nullptr) return -1;
  const char* name = WireName(e->name);
  if (e->type == HVWCOMM_ENTRY_TYPE_T) {
    const CommGroup* g = schema_->GetGroup(tag.iCommIdx, e->tableGroup);
    if (g == nullptr) return -1;
    // The copy keeps the comm and instance of the outer tag and swaps the key for the table's
    // group, so each recursive call below addresses one column of that group.
    CommValueTag sub = tag;
    sub.iKeyIdx = e->tableGroup;
    // A group that is not an array becomes one nested object, attached even if none of its subkeys
    // had a value.
    if (!g->arrayFlag) {
      cJSON* obj = cJSON_CreateObject();
      for (int k = 0; k < g->SubkeyCount(); ++k) {
        sub.iSubkeyIdx = k;
        WriteValue(commId, sub, obj);
      }
      cJSON_AddItemToObject(target, name, obj);
      return 0;
    }
    if (g->suffixFlag) {
      // Named instances: one "<entry>_<instance>" member per instance actually
      // stored (for any subkey), in instance order; none writes nothing.
      std::vector<int32_t> instances;
      // Only the instance numbers are gathered under the lock. It is released before the recursive
      // calls, which take it themselves and free the slots visited here.
      store_->Lock();
      for (CommValueIterator it(store_); it.Current() != nullptr; it.Next()) {
        const CommValueSlot* s = it.Current();
        if (s->commId == commId && s->iCommIdx == tag.iCommIdx && s->iKeyIdx == e->tableGroup && s->iSubkeyIdx >= 0 &&
            s->iInstanceIdx >= 0)
          instances.push_back(s->iInstanceIdx);
      }
      store_->Unlock();
      // An instance shows up once for each of its stored subkeys. Found as 3, 1, 3, the list
      // becomes 1, 3 and gives the members "<entry>_1" and "<entry>_3".
      std::sort(instances.begin(), instances.end());
      instances.erase(std::unique(instances.begin(), instances.end()), instances.end());
      if (LogOn(4))
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [%s] HVWCOMM_ENTRY_TYPE_T iNumInstance = %d\n", owner_,
                     e->name, static_cast<int>(instances.size()));
      for (int32_t instance : instances) {
        cJSON* obj = cJSON_CreateObject();
        sub.iInstanceIdx = instance;
        for (int k = 0; k < g->SubkeyCount(); ++k) {
          sub.iSubkeyIdx = k;
          WriteValue(commId, sub, obj);
        }
        std::string member = Format("%s_%d", e->name, instance);
        // Array elements have no names, so the named instance is wrapped in a holder object with
        // that single member.
        if (cJSON_IsArray(target)) {
          cJSON* holder = cJSON_CreateObject();
          cJSON_AddItemToObject(holder, member.c_str(), obj);
          cJSON_AddItemToArray(target, holder);
        } else {
          cJSON_AddItemToObject(target, member.c_str(), obj);
        }
      }
      return 0;
    }
    // The first subkey with stored values sets the number of rows: if subkey 0 has none and subkey
    // 1 has three, n is 3. Rows are then looked up as instances 0, 1 and 2, so this form relies on
    // instances numbered from 0 without gaps. The count has to come first, since writing the rows
    // frees the slots.
    int n = 0;
    for (int k = 0; k < g->SubkeyCount() && n == 0; ++k)
      n = CountStoredInstances(commId, tag.iCommIdx, e->tableGroup, k, nullptr);
    cJSON* arr = cJSON_CreateArray();
    for (int i = 0; i < n; ++i) {
      cJSON* obj = cJSON_CreateObject();
      sub.iInstanceIdx = i;
      for (int k = 0; k < g->SubkeyCount(); ++k) {
        sub.iSubkeyIdx = k;
        WriteValue(commId, sub, obj);
      }
      cJSON_AddItemToArray(arr, obj);
    }
    // The member takes the group's name here, not the entry's, and is written as an empty array
    // when there are no rows.
    cJSON_AddItemToObject(target, g->name, arr);
    return 0;
  }
  // Collect the matching values in instance order, then write and take them.
  std::vector<cJSON*> items;
  std::vector<std::pair<int32_t, cJSON*>> ordered;
  // Conversion and freeing share one pass under the lock, so no other holder of the lock can see a
  // value that is already converted but still stored.
  store_->Lock();
  for (CommValueIterator it(store_); it.Current() != nullptr; it.Next()) {
    CommValueSlot* s = it.Current();
    if (s->commId != commId || s->iCommIdx != tag.iCommIdx || s->iKeyIdx != tag.iKeyIdx ||
        s->iSubkeyIdx != tag.iSubkeyIdx)
      continue;
    // An array entry accepts each stored instance; any other entry accepts only the instance named
    // in the tag.
    if (!e->arrayFlag && s->iInstanceIdx != tag.iInstanceIdx) continue;
    cJSON* item = ValueItem(e, *s);
    if (item != nullptr) ordered.emplace_back(s->iInstanceIdx, item);
    // Must follow ValueItem, which reads the slot. The slot is freed even if no node came back, so
    // a value that cannot be written does not linger. The iterator has to cope with its current
    // slot being freed before Next.
    store_->FreeValue(s);
  }
  store_->Unlock();
  // Store order need not be instance order, so slots found as 2, 0, 1 are put back as 0, 1, 2.
  // Values with equal instance numbers keep the order in which they were found.
  std::stable_sort(
      ordered.begin(), ordered.end(),
      [](const std::pair<int32_t, cJSON*>& a, const std::pair<int32_t, cJSON*>& b) { return a.first < b.first; });
  for (auto& p : ordered) {
    if (cJSON_IsArray(target))
      cJSON_AddItemToArray(target, p.second);
    else
      cJSON_AddItemToObject(target, name, p.second);
  }
  return 0;
}

// Writes the subkeys of key-list entry e (a group) for one instance into object.
int CommRequestBuilder::WriteGroupObject(int32_t commId, int ci, int gi, const CommKeyList* list, int e,
                                         int32_t instance, cJSON* object) {
  // The caller keeps ownership of object and attaches it. A subkey the schema does not know is
  // skipped and the rest are still written; only a missing group gives -1.
  const CommGroup* g = schema_->GetGroup(ci, gi);
  if (g == nullptr) return -1;
  SubkeyRange r = RangeOf(list, e);
  int first = r.all ? 0 : r.first;
  int last = r.all ? g->SubkeyCount() - 1 : r.last;
  for (int p = first; p <= last; ++p) {
    // p is the subkey index itself when the whole group is meant, otherwise a position in
    // list->subkeys. A range of 4 to 5 with subkeys[4] = 7 and subkeys[5] = 2 writes subkey 7,
    // then subkey 2.
    int si = r.all ? p : list->subkeys[p];
    const CommEntry* sub = schema_->GetGroupEntry(ci, gi, si);
    if (sub == nullptr) continue;
    CommValueTag tag;
    tag.iCommIdx = ci;
    tag.iKeyIdx = gi;
    tag.iSubkeyIdx = si;
    tag.iInstanceIdx = instance;
    // An array subkey needs a container of its own, because WriteValue adds unnamed elements only
    // when its target is an array. It is attached even when nothing was stored, so it goes out as
    // [].
    if (sub->arrayFlag) {
      cJSON* arr = cJSON_CreateArray();
      WriteValue(commId, tag, arr);
      cJSON_AddItemToObject(object, WireName(sub->name), arr);
    } else {
      WriteValue(commId, tag, object);
    }
  }
  return 0;
}

// Writes the key list of the i-th comm below root or module, which may be the same object. Entries
// that cannot be resolved or lack a needed instance are skipped, so the others still go out; -1 is
// returned only if the comm or its list is missing.
int CommRequestBuilder::WriteEntryList(CommMethod* m, int i, cJSON* root, cJSON* module) {
  const void* self = owner_;
  const int ci = m->comms[i];
  const CommInfo* info = schema_->GetComm(ci);
  const CommKeyList* list = m->KeyListOf(i);
  if (info == nullptr || list == nullptr) return -1;
  const bool envelope = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_ENVELOPE) != 0;
  // A get outside the envelope mostly asks by name: its groups, and its plain keys in outputMode
  // 3, are listed under "table" or "name" instead of being written with values.
  const bool deviceGet = info->commType == 2 && m->iMethodType == HVWCOMM_METHOD_GET && !envelope;
  const bool bare = info->commType >= 5 && info->commType <= 7;
  // The three parents differ from one another only for commType 4, where plain keys go to the root
  // while arrays and groups go to the module. Types 5 to 7 put everything in the root, the others
  // in the module.
  cJSON* keyParent = (info->commType >= 4 && info->commType <= 7) ? root : module;
  cJSON* arrayParent = bare ? root : module;
  cJSON* groupParent = bare ? root : module;
  for (int e = 0; e < list->count; ++e) {
    const int idx = list->keyOrGroup[e];
    if (list->firstSub[e] == COMM_KEYLIST_PLAIN_KEY) {
      const CommEntry* key = schema_->GetEntry(ci, idx);
      if (key == nullptr) continue;
      if (deviceGet && key->outputMode == 3) {
        AppendName(module, key->arrayFlag ? "table" : "name", key->name);
        continue;
      }
      CommValueTag tag;
      tag.iCommIdx = ci;
      tag.iKeyIdx = idx;
      // A table entry is left to the other branch, because WriteValue builds its container itself;
      // wrapping it here would nest it twice.
      if (key->arrayFlag && key->type != HVWCOMM_ENTRY_TYPE_T) {
        cJSON* arr = cJSON_CreateArray();
        WriteValue(m->commId, tag, arr);
        cJSON_AddItemToObject(arrayParent, WireName(key->name), arr);
      } else {
        WriteValue(m->commId, tag, keyParent);
      }
      continue;
    }
    const CommGroup* g = schema_->GetGroup(ci, idx);
    if (g == nullptr) continue;
    const bool table = g->arrayFlag != 0;
    if (deviceGet) {
      AppendName(module, table ? "table" : "name", g->name);
      continue;
    }
    // The first subkey of the entry decides the instance of set and add sections.
    SubkeyRange r = RangeOf(list, e);
    int firstSub = r.all ? 0 : list->subkeys[r.first];
    if (info->commType == 2 && m->iMethodType == HVWCOMM_METHOD_SET) {
      // A set names its section after the group, with the stored instance added for a table: group
      // "user" stored as instance 3 becomes "user_3". A group that is no table is looked up with
      // instance -1.
      int32_t instance = -1;
      std::string member = g->name;
      if (table) {
        // Has to run before WriteGroupObject, which frees the very slots that reveal the instance.
        // Only this one instance is written, even if more are stored.
        if (CountStoredInstances(m->commId, ci, idx, firstSub, &instance) == 0) {
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Create_JSON find Instance Name invalid: [%s][%d]\n",
                       self, g->name, idx);
          continue;
        }
        member = Format("%s_%d", g->name, instance);
      }
      cJSON* section = cJSON_CreateObject();
      WriteGroupObject(m->commId, ci, idx, list, e, instance, section);
      cJSON_AddItemToObject(module, member.c_str(), section);
      continue;
    }
    if (info->commType == 2 && m->iMethodType == HVWCOMM_METHOD_ADD) {
      int32_t instance = -1;
      // An add works on tables alone and needs a stored instance to name the new row. For group
      // "user" and instance 3 the module receives "table": "user", "name": "user_3" and "para"
      // with the values.
      if (!table || CountStoredInstances(m->commId, ci, idx, firstSub, &instance) == 0) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Create_JSON find Group invalid: [%s][%d]\n", self,
                     g->name, idx);
        continue;
      }
      cJSON_AddStringToObject(module, "table", g->name);
      cJSON_AddStringToObject(module, "name", Format("%s_%d", g->name, instance).c_str());
      cJSON* para = cJSON_CreateObject();
      WriteGroupObject(m->commId, ci, idx, list, e, instance, para);
      cJSON_AddItemToObject(module, "para", para);
      continue;
    }
    if (info->commType == 2 && m->iMethodType == HVWCOMM_METHOD_DELETE) {
      // A delete takes its instances from the key list rather than the store, so at least one must
      // be given there.
      if (!table || list->instances[0] < 0) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Create_JSON find Group invalid: [%s][%d]\n", self,
                     g->name, idx);
        continue;
      }
      cJSON* names = cJSON_CreateArray();
      // The list ends at the first negative number or when the array is full: 2, 5, -1 for group
      // "user" gives "user_2" and "user_5".
      for (int k = 0; k < COMM_KEYLIST_INSTANCES && list->instances[k] >= 0; ++k)
        cJSON_AddItemToArray(names, cJSON_CreateString(Format("%s_%d", g->name, list->instances[k]).c_str()));
      cJSON_AddItemToObject(module, "name", names);
      continue;
    }
    // A group with the literal name "null" gets no wrapper; its subkeys become direct members of
    // the module.
    if (Same(g->name, "null")) {
      WriteGroupObject(m->commId, ci, idx, list, e, -1, module);
      continue;
    }
    if (!table) {
      cJSON* obj = cJSON_CreateObject();
      WriteGroupObject(m->commId, ci, idx, list, e, -1, obj);
      cJSON_AddItemToObject(groupParent, g->name, obj);
      continue;
    }
    // As for table entries in WriteValue, the first listed subkey with stored values decides the
    // row count, and rows are read as instances 0 to n - 1. Counting must come before writing,
    // which frees the slots. No rows still gives an empty array.
    int n = 0;
    if (r.all) {
      for (int k = 0; k < g->SubkeyCount() && n == 0; ++k) n = CountStoredInstances(m->commId, ci, idx, k, nullptr);
    } else {
      for (int p = r.first; p <= r.last && n == 0; ++p)
        n = CountStoredInstances(m->commId, ci, idx, list->subkeys[p], nullptr);
    }
    if (LogOn(4))
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL,
                   "(0x%p): Create_JSON Group: [%s], Subkey: [%d], NumInstance: [%d]\n", self, g->name, firstSub, n);
    cJSON* arr = cJSON_CreateArray();
    for (int k = 0; k < n; ++k) {
      cJSON* obj = cJSON_CreateObject();
      WriteGroupObject(m->commId, ci, idx, list, e, k, obj);
      cJSON_AddItemToArray(arr, obj);
    }
    cJSON_AddItemToObject(groupParent, g->name, arr);
  }
  return 0;
}

// Builds the whole tree, which the caller owns on success. On failure *out is null and the partial
// tree is deleted, but values already written into it are gone from the store.
int CommRequestBuilder::CreateRoot(cJSON** out, CommMethod* m, const CommRequestSession& s) {
  const void* self = owner_;
  *out = nullptr;
  if (schema_ == nullptr || m == nullptr) return -1;
  cJSON* root = nullptr;
  const bool envelope = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_ENVELOPE) != 0;
  for (int i = 0; i < m->iRequestCommNum; ++i) {
    const int ci = m->comms[i];
    const CommInfo* info = schema_->GetComm(ci);
    if (info == nullptr) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Comm is null, create json error\n", self);
      // The root is still null when the first comm fails; cJSON_Delete accepts that.
      cJSON_Delete(root);
      return -1;
    }
    cJSON* module = nullptr;
    // Only commType 2 comms can follow another comm in one request. The branches of the other
    // types create a new root, which would drop the tree built so far.
    const bool single = info->commType != 2;
    if (single && i > 0) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): The commtype not support the combo request !\n", self);
      cJSON_Delete(root);
      return -1;
    }
    // The name is tested before the type, so these two get a bare object without msg_id, method or
    // wrapper, whatever their commType.
    if (Same(info->name, "push") || Same(info->name, "pushMsg")) {
      root = module = cJSON_CreateObject();
    } else if (info->commType == 0 || info->commType == 1) {
      root = module = cJSON_CreateObject();
      cJSON_AddNumberToObject(root, "msg_id", info->msgId);
      // The protocol is compared as a whole value here, not by single bits. That one protocol
      // carries a sequence number and, for commType 1, its token as text; the others send the
      // token as the number held in its first four bytes.
      if (protocol_ == 0x20001) cJSON_AddNumberToObject(root, "seq", m->sequence);
      if (info->commType == 1) {
        if (protocol_ == 0x20001)
          cJSON_AddStringToObject(root, "token", s.token);
        else
          cJSON_AddNumberToObject(root, "token", TokenNumber(s.token));
      }
    } else if (info->commType == 2) {
      // The first comm creates the root and the "method" member; later comms of the request only
      // add their own module to it.
      if (i == 0) {
        root = cJSON_CreateObject();
        static const char* const kWords[] = {"", "get", "set", "add", "delete", "do", "forward"};
        // iMethodType is the index into kWords, so 2 gives "set". A named method uses the comm's
        // own name as the word, and anything else sends an empty one.
        const char* word = (m->iMethodType >= 1 && m->iMethodType <= 6) ? kWords[m->iMethodType]
                           : m->iMethodType == HVWCOMM_METHOD_NAMED     ? info->name
                                                                        : "";
        cJSON_AddStringToObject(root, "method", word);
      }
      // The keys go right beside "method" here, with no object named after the comm.
      if (envelope || m->iMethodType == HVWCOMM_METHOD_FORWARD) {
        module = root;
      } else {
        const char* member = m->iMethodType == HVWCOMM_METHOD_NAMED ? "param" : info->name;
        // Comms that share a member name also share the object, as several named methods do with
        // "param". Adding without this lookup would leave two members of the same name, since
        // cJSON does not replace an existing one.
        module = cJSON_GetObjectItemCaseSensitive(root, member);
        if (module == nullptr) module = cJSON_AddObjectToObject(root, member);
      }
    } else if (info->commType == 3) {
      root = cJSON_CreateObject();
      cJSON_AddStringToObject(root, "method", info->name);
      module = cJSON_AddObjectToObject(root, "params");
    } else if (info->commType == 4) {
      if (Same(info->name, "query_mobileInfo")) {
        // This one comm of type 4 keeps its arrays and groups at the top level instead of under
        // "data".
        root = module = cJSON_CreateObject();
      } else {
        root = cJSON_CreateObject();
        module = cJSON_AddObjectToObject(root, "data");
      }
    } else {
      root = module = cJSON_CreateObject();
    }
    if (root == nullptr || module == nullptr || WriteEntryList(m, i, root, module) != 0) {
      cJSON_Delete(root);
      return -1;
    }
  }
  if (root == nullptr) return -1;
  *out = root;
  return 0;
}

// ---- request text ----

const char* CommRequestBuilder::CommName(const CommMethod* m) const {
  // A missing schema or name gives an empty string, so PrepareHttp and BuildUrlPath can compare
  // and format the result without a null check.
  const char* comm = schema_ != nullptr ? schema_->GetCommName(m->firstComm) : nullptr;
  return comm != nullptr ? comm : "";
}

bool CommRequestBuilder::LogOn(int level) const {
  // Both this object's own level and the log module's level have to allow the line. Callers ask
  // first so that they can skip preparing text nobody will see.
  return logLevel_ >= level && hvwlog_enabled(HVLOG_MODULE_ENGINE, level) != 0;
}

// Swapping with an empty temporary gives the memory back, whereas clear() would normally keep the
// buffer allocated.
void CommRequestBuilder::ReleaseRequest() { std::string().swap(request_); }

int CommRequestBuilder::CreateText(CommMethod* m, const CommRequestSession& s) {
  ReleaseRequest();
  return BuildText(m, s, &request_);
}

// Leaves the finished text in out, or leaves out empty and returns -1. Once the null checks have
// passed, each way out deletes the comm's remaining values, so nothing is left over for a later
// request with the same id.
int CommRequestBuilder::BuildText(CommMethod* m, const CommRequestSession& s, std::string* out) {
  const void* self = owner_;
  out->clear();
  if (m == nullptr || schema_ == nullptr) return -1;
  const char* first = schema_->GetCommName(m->firstComm);
  if (Same(first, "heartbeat")) {
    // Already framed like a notification: the length 1 in two bytes, high byte first, then the
    // one-byte body. The explicit size matters because the leading zero would end a C string at
    // once.
    static const char kHeartbeat[] = {0x00, 0x01, 'H'};
    out->assign(kHeartbeat, sizeof kHeartbeat);
    store_->DeleteCommValues(m->commId);
    return 0;
  }
  cJSON* root = nullptr;
  if (CreateRoot(&root, m, s) != 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): CreateJSONRoot failed, %p\n", self, static_cast<void*>(m));
    store_->DeleteCommValues(m->commId);
    return -1;
  }
  std::string text;
  size_t prefix = 0;
  if ((protocol_ & HVWCOMM_PROTOCOL_BUSINESS_ENVELOPE) != 0) {
    // Adding root to env passes ownership, so deleting env frees both trees and root must not be
    // deleted again. A notification goes without "seq".
    cJSON* env = cJSON_CreateObject();
    cJSON_AddStringToObject(env, "type", m->notification ? "notification" : "request");
    if (!m->notification) cJSON_AddNumberToObject(env, "seq", m->sequence);
    cJSON_AddItemToObject(env, "params", root);
    text = hv_json_print(env);
    cJSON_Delete(env);
  } else {
    // Outside the envelope a notification states its comm id in the body, apart from the two push
    // comms, whose body stays as built.
    if (m->notification && !Same(first, "push") && !Same(first, "pushMsg"))
      cJSON_AddNumberToObject(root, "id", m->commId);
    text = hv_json_print(root);
    cJSON_Delete(root);
    // The two bytes reserved here are only for notifications outside the envelope; the envelope
    // marks them by its "type" member instead.
    if (m->notification) prefix = 2;
  }
  store_->DeleteCommValues(m->commId);
  // A text that does not fit is refused whole, and no earlier request is left
  // behind that could go out in its place.
  if (text.size() + prefix >= COMM_REQUEST_BUFFER_LEN || (prefix != 0 && text.size() > 0xFFFF)) {
    // Reached when text and prefix do not stay below COMM_REQUEST_BUFFER_LEN, or when a
    // notification is longer than 65535 bytes, the most its two length bytes can state.
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Json: %zu bytes\noverflow\n", self, text.size());
    return -1;
  }
  if (prefix != 0) {
    // Notifications carry their length in two leading bytes, high byte first.
    out->reserve(prefix + text.size());
    // The length leaves out the prefix itself: a text of 300 bytes is preceded by 0x01 and 0x2C,
    // as 1 * 256 + 44 = 300.
    out->push_back(static_cast<char>((text.size() >> 8) & 0xFF));
    out->push_back(static_cast<char>(text.size() & 0xFF));
    *out += text;
  } else {
    out->swap(text);
  }
  return 0;
}

// Adds the plain single-value keys of the method to a URL; arrays, tables and groups have no query
// form here and are skipped. Starting from "/a", the values x = 1 and y = "b" give "/a?x=1&y=b".
int CommRequestBuilder::AppendQuery(CommMethod* m, std::string* out) {
  if (m == nullptr || out == nullptr || schema_ == nullptr) return -1;
  // A path that already has a query is continued with "&" from the first pair on.
  bool firstPair = out->find('?') == std::string::npos;
  for (int i = 0; i < m->iRequestCommNum; ++i) {
    const CommKeyList* list = m->KeyListOf(i);
    if (list == nullptr) continue;
    for (int e = 0; e < list->count; ++e) {
      if (list->firstSub[e] != COMM_KEYLIST_PLAIN_KEY) continue;
      const CommEntry* key = schema_->GetEntry(m->comms[i], list->keyOrGroup[e]);
      if (key == nullptr || key->arrayFlag || key->type == HVWCOMM_ENTRY_TYPE_T) continue;
      CommValueTag tag;
      tag.iCommIdx = m->comms[i];
      tag.iKeyIdx = list->keyOrGroup[e];
      // A throwaway object lets WriteValue do the usual conversion and take the value from the
      // store. A key without a stored value leaves it empty and adds no pair. It may be deleted
      // only after the text has been copied out.
      cJSON* holder = cJSON_CreateObject();
      WriteValue(m->commId, tag, holder);
      const cJSON* v = holder->child;
      if (v != nullptr) {
        std::string text;
        if (cJSON_IsString(v))
          text = v->valuestring;
        else if (cJSON_IsBool(v))
          text = cJSON_IsTrue(v) ? "true" : "false";
        else
          text = hv_json_print(v);
        *out += firstPair ? "?" : "&";
        firstPair = false;
        *out += WireName(key->name);
        *out += "=";
        *out += text;
      }
      cJSON_Delete(holder);
    }
  }
  return 0;
}

// ---- URL path and session headers ----

int CommRequestBuilder::BuildUrlPath(CommMethod* m, const char* comm, HV_HTTPCLIENT* client,
                                     const CommRequestSession& s, int* change) {
  // Chooses urlPath_ and the session headers from the protocol bits. The bits are tested in a
  // fixed order and the first match wins, so moving a branch changes the result for objects with
  // several bits. The session itself is not modified; flags added to change report what a logout
  // has cleared. -1 is returned only if a signature cannot be made.
  const void* self = owner_;
  const uint32_t p = protocol_;
  const char* mp = m->methodPath;
  // A logout clears the session for the rest of this build too.
  const char* token = s.token;
  const char* csrf = s.csrfToken;
  urlPath_.clear();
  // The log server serves its three paths and nothing at "/": its codec-facts
  // query carries no session and is asked before the service has a token, so
  // the log protocol addresses its paths whether or not a token is there.
  constexpr uint32_t kPathBitsBeforeLog = HVWCOMM_PROTOCOL_BUSINESS_CLOUD | HVWCOMM_PROTOCOL_BUSINESS_DM |
                                          HVWCOMM_PROTOCOL_BUSINESS_CLOUDSERVICE | HVWCOMM_PROTOCOL_BUSINESS_VMS |
                                          HVWCOMM_PROTOCOL_BUSINESS_ORDER | HVWCOMM_PROTOCOL_BUSINESS_FINDPWD |
                                          HVWCOMM_PROTOCOL_BUSINESS_SLP;
  // The exception applies only when no bit of an earlier branch is set, because that branch would
  // otherwise be taken before the log paths are reached.
  const bool logServer = (p & HVWCOMM_PROTOCOL_BUSINESS_LOG) != 0 && (p & kPathBitsBeforeLog) == 0;
  if ((token[0] == '\0' || Same(comm, "login")) && !logServer) {
    // A login goes here even while an old token is held. The VMS and path rules near the end can
    // still replace this value.
    urlPath_ = "/";
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_CLOUD) {
    if (Contains(comm, "Feedback")) {
      urlPath_ = Format("/feedback/?token=%s", token);
    } else if (Contains(comm, "requestUrl") || Contains(comm, "requestPlatformInfo")) {
      urlPath_ = Format("/ipcservice/?token=%s", token);
    } else if (mp[0] == '/') {
      // A VMS comm through a cloud object (its path is absolute; the account
      // comms have none): addressed as on the VMS engine, by path and comm
      // name, and signed in with the account's session in the same headers.
      urlPath_ = Format("%s/%s", mp, comm);
      client->SetHeader(kHdrCookie, token);
      if (csrf[0] != '\0') client->SetHeader(kHdrCsrf, csrf);
      client->SetHeader(kHdrSourceType, "vms_pc_client");
    } else {
      // The path is formatted before the token is emptied, so the logout request still names the
      // session it ends.
      urlPath_ = Format("/%s?token=%s", mp, token);
      if (Same(comm, "logout")) {
        *change |= COMM_SESSION_CLEAR_TOKEN;
        token = "";
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): logout, clear token\n", self);
      }
    }
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_DM) {
    urlPath_ = Format("/app?token=%s", PercentEncoded(token).c_str());
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_CLOUDSERVICE) {
    // Query values are percent-encoded: a share id or token cannot add to the query.
    if (Contains(comm, "getBizToken"))
      urlPath_ = Format("/%s/%s?token=%s", mp, comm, PercentEncoded(token).c_str());
    else if (m->shareId[0] != '\0')
      urlPath_ = Format("/%s/%s?shareId=%s&sharerBizToken=%s", mp, comm, PercentEncoded(m->shareId).c_str(),
                        PercentEncoded(s.bizToken).c_str());
    else
      urlPath_ = Format("/%s/%s?bizToken=%s", mp, comm, PercentEncoded(s.bizToken).c_str());
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_VMS) {
    // The headers are set before the logout check, so a logout still goes out with the old
    // session; emptying the local copies affects only what follows.
    client->SetHeader(kHdrCookie, token);
    if (csrf[0] != '\0') client->SetHeader(kHdrCsrf, csrf);
    client->SetHeader(kHdrSourceType, "vms_pc_client");
    if (Same(comm, "logout")) {
      *change |= COMM_SESSION_CLEAR_TOKEN | COMM_SESSION_CLEAR_CSRF;
      token = "";
      csrf = "";
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): vms logout, clear token\n", self);
    }
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_ORDER) {
    char sig[kRequestSignatureSize];
    // The signature belongs to the time returned in t, so that value has to be the one in the
    // query. A negative result means there is no signature.
    int64_t t = order_signature(plat::wall_epoch_ms(), sig);
    if (t < 0) return -1;
    urlPath_ = Format("/%s/order?timespan=%" PRId64 "&signature=%s", mp, t, sig);
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_FINDPWD) {
    std::string timespan;
    CommValueTag tag;
    if (comm_make_tag(schema_, owner_, &tag, -1, -1, "timespan", nullptr, comm) == 0 &&
        store_->TakeString(m->commId, &timespan, tag) == 0) {
      // TakeString removes the value from the store, so it is put back under the same tag for the
      // body that SendHttp builds later.
      store_->SetString(m->commId, timespan.c_str(), tag);  // the body carries it too
    }
    char sig[kRequestSignatureSize];
    if (security_signature(token, timespan.c_str(), sig) != 0) return -1;
    urlPath_ = Format("/app/security?timespan=%s&signature=%s", PercentEncoded(timespan.c_str()).c_str(), sig);
    client->SetHeader(kHdrContentType, "application/x-www-form-urlencoded");
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_SLP) {
    // The token is part of the path rather than the query: "abc" gives "/stok=abc/ds". A factory
    // reset post needs no token in its path.
    urlPath_ = m->iMethodType == HVWCOMM_METHOD_POST ? std::string("/factory_default") : Format("/stok=%s/ds", token);
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_LOG) {
    // The comm name is matched by substring. A name that fits none of the three leaves the path
    // empty.
    if (Contains(comm, "activity_event"))
      urlPath_ = "/stat";
    else if (Contains(comm, "query_switch"))
      urlPath_ = "/querySwitch";
    else if (Contains(comm, "query_mobileInfo"))
      urlPath_ = "/queryMobileInfo";
    // The mobile info query carries no session, so it goes without the token header.
    if (!Contains(comm, "query_mobileInfo"))
      client->SetHeader(kHdrXToken, Format("%s;tokenType=appToken", token).c_str());
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER) {
    urlPath_ = Format("/%s?token=%s", mp, token);
  } else if (p & HVWCOMM_PROTOCOL_BUSINESS_MSGALARM) {
    urlPath_ = Format("/msg-alarm/app?token=%s", PercentEncoded(token).c_str());
  }
  // Then, whatever the token.
  if (p & HVWCOMM_PROTOCOL_BUSINESS_VMS) {
    // Replaces whatever was chosen above, including the "/" of a request without a token. VMS
    // sends its session in headers, so nothing is lost from the path.
    urlPath_ = Format("%s/%s", mp, comm);
    // A comm named "login" took the "/" branch above and so skipped the VMS headers. A token login
    // needs its cookie all the same, so it is set here.
    if (Contains(urlPath_.c_str(), "token/login")) {
      client->SetHeader(kHdrCookie, token);
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): vms token login, set cookie:%s\n", self,
                   token[0] != '\0' ? "***" : "");
    }
  } else if ((p & HVWCOMM_PROTOCOL_BUSINESS_PATH) ||
             ((p & HVWCOMM_PROTOCOL_BUSINESS_CLOUD) && Same(mp, "/api/v2/account"))) {
    // These, too, use path and comm name in place of the earlier result, so a token placed in that
    // query is dropped.
    urlPath_ = Format("%s/%s", mp, comm);
  }
  // The extra query comes last, once the path is final, or the replacements above would discard
  // it. With "a=1", "/app?token=x" becomes "/app?token=x&a=1" and "/app" becomes "/app?a=1".
  if (s.extraQuery[0] != '\0') {
    urlPath_ += urlPath_.find('?') != std::string::npos ? "&" : "?";
    urlPath_ += s.extraQuery;
  }
  return 0;
}

// ---- HTTP create step ----

int CommRequestBuilder::PrepareHttp(CommMethod* m, HV_HTTPCLIENT* client, const CommRequestSession& s, bool keepAlive,
                                    int* change) {
  // Sets up the client in a needed order: host, limits, cleared headers, headers by transfer type,
  // then path and session headers. SendHttp relies on the urlPath_ left here.
  const void* self = owner_;
  const char* comm = CommName(m);
  // HTTPS engines send feedback and pre-release comms to their fixed servers
  // when those are configured; otherwise to the engine's own host.
  const char* host = s.host;
  int32_t port = s.port;
  if ((protocol_ & HVWCOMM_PROTOCOL_HTTPS) != 0) {
    if (Contains(comm, "Feedback") && s.feedbackHost[0] != '\0') {
      host = s.feedbackHost;
      port = s.feedbackPort;
    } else if ((Contains(comm, "requestUrl") || Contains(comm, "requestPlatformInfo")) && s.preReleaseHost[0] != '\0') {
      host = s.preReleaseHost;
      port = s.preReleasePort;
    }
    client->SetResolveRetries(3);
  }
  int rc = client->Init(host, port, s.clientExtra);
  // A positive timeoutMs sets all three limits alike; zero or less selects the separate defaults.
  if (m->timeoutMs >= 1) {
    client->SetConnectTimeout(m->timeoutMs);
    client->SetTimeout(m->timeoutMs);
    client->SetSendTimeout(m->timeoutMs);
  } else {
    client->SetConnectTimeout(15000);
    client->SetTimeout(20000);
    client->SetSendTimeout(10000);
  }
  if (rc != 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): http init failed: %d, %s, %d\n", self, rc, host, port);
    // The user is logged out locally even if the server cannot be reached: BuildUrlPath, which
    // normally reports this, is not run on this way out.
    if (Same(comm, "logout")) {
      *change |= COMM_SESSION_CLEAR_TOKEN;
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): logout, clear token\n", self);
    }
    return HV_COMM_NETWORK;
  }
  // Must come before any SetHeader call below, or it would wipe the headers of this request.
  client->ClearHeaders(0);
  if (m->iType == HVWCOMM_METHOD_TYPE_UPLOAD) {
    // An upload describes its file in headers. Both values are taken out of the store, and a
    // missing checksum or a size of zero or less leaves out its header.
    std::string md5;
    int32_t size = 0;
    CommValueTag tag;
    if (comm_make_tag(schema_, owner_, &tag, -1, -1, "filemd5", nullptr, comm) == 0)
      store_->TakeString(m->commId, &md5, tag);
    if (comm_make_tag(schema_, owner_, &tag, -1, -1, "filesize", nullptr, comm) == 0)
      store_->TakeInt(m->commId, &size, tag);
    if (!md5.empty()) client->SetHeader(kHdrContentMd5, md5.c_str());
    if (size > 0) client->SetHeaderInt(kHdrContentLength, size);
  } else if (m->iType == HVWCOMM_METHOD_TYPE_POST_FILE) {
    client->SetHeader(kHdrContentType, "application/octet-stream");
  } else if (m->iType == HVWCOMM_METHOD_TYPE_DOWNLOAD) {
    client->SetBodySink(m->ring);
  } else {
    client->SetHeader(kHdrUserAgent, "HALVERN_APP");
    client->SetHeader(kHdrContentType, "application/json; charset=UTF-8");
    if (keepAlive) client->SetHeader(kHdrConnection, "keep-alive");
    // Built from the engine's own host and port, even when the connection was redirected to one of
    // the fixed servers above.
    if (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_VMS)
      client->SetHeader(kHdrReferer, Format("https://%s:%d/", s.host, s.port).c_str());
  }
  if (s.localToken[0] != '\0') client->SetHeader(kHdrXToken, s.localToken);
  // Runs last so that the session and content type headers it picks are set after the general
  // ones. A failed signature is reported as a parse error, not a network error.
  if (BuildUrlPath(m, comm, client, s, change) != 0) return HV_COMM_PARSE;
  return HV_COMM_OK;
}

// Sends what PrepareHttp set up and maps the outcome to one code: HV_COMM_PARSE if no request text
// could be built, HV_COMM_NETWORK if the URL is too long or the send fails. The request text is
// not kept past this call.
int CommRequestBuilder::SendHttp(CommMethod* m, HV_HTTPCLIENT* client, const CommRequestSession& s) {
  const void* self = owner_;
  const char* body = nullptr;
  int32_t bodyLength = 0;
  if (m->iType == HVWCOMM_METHOD_TYPE_COMMAND && m->iMethodType != HVWCOMM_METHOD_POST) {
    if (m->iMethodType == HVWCOMM_METHOD_QUERY) {
      // A query puts its values in the URL. Whatever AppendQuery did not use is then dropped, and
      // the request text is released so that the body is empty.
      AppendQuery(m, &urlPath_);
      store_->DeleteCommValues(m->commId);
      ReleaseRequest();
    } else if (CreateText(m, s) != 0) {
      return HV_COMM_PARSE;
    }
    // Both describe the request text, so ReleaseRequest must wait until the send call has
    // returned.
    body = RequestText();
    bodyLength = RequestLength();
  }
  // Only commands use the path built by PrepareHttp; downloads, uploads and file posts go to the
  // uri given in the method.
  const char* target = m->iType == HVWCOMM_METHOD_TYPE_COMMAND ? urlPath_.c_str() : m->uri;
  // Checked after AppendQuery, since the query pairs count toward the limit too.
  if (strlen(target) > kUrlMax) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Faild in [HTTP %d]: URL of %zu bytes is too long\n", self,
                 m->commId, strlen(target));
    ReleaseRequest();
    return HV_COMM_NETWORK;
  }
  // The masked copies exist only for the log: made only when their line is written.
  if (LogOn(3)) {
    // Sized for the longest target that passes the check above: 1023 characters and the
    // terminator.
    char logged[1024];
    log_redact(target, logged, sizeof logged);
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): [Request][%d]:\n%s\n", self, m->commId, logged);
  }
  if (LogOn(kLogBodyMinLevel) && body != nullptr && bodyLength > 0) {
    std::vector<char> masked(static_cast<size_t>(bodyLength) + 64);
    log_redact(body, masked.data(), masked.size());
    hvwlog_print(HVLOG_MODULE_ENGINE, kLogBodyMinLevel, "(0x%p): [Request][%d] body:\n%s\n", self, m->commId,
                 masked.data());
  }
  int rc = 0;
  if (m->iType == HVWCOMM_METHOD_TYPE_DOWNLOAD) {
    rc = client->SendRequest(HV_HTTPCLIENT::kGet, m->uri, nullptr, 0);
  } else if (m->iType == HVWCOMM_METHOD_TYPE_UPLOAD) {
    rc = client->SendRequestFromBuffer(HV_HTTPCLIENT::kPut, m->uri, m->ring, 1);
  } else if (m->iType == HVWCOMM_METHOD_TYPE_POST_FILE) {
    // The ring's unread bytes, copied out whole (the ring stays unread), go out
    // as one body with its length: a streamed body would carry no length.
    std::vector<char> file(static_cast<size_t>(m->ring != nullptr ? ringbuf_used(m->ring) : 0));
    // A missing ring or a failed peek sets rc and so ends in the same error path as a failed send.
    // An empty ring is no error and is sent as an empty body.
    if (m->ring == nullptr ||
        (!file.empty() && ringbuf_peek_checked(file.data(), static_cast<int32_t>(file.size()), m->ring) != 0)) {
      rc = -1;
    } else {
      rc = client->SendRequest(HV_HTTPCLIENT::kPost, m->uri, file.empty() ? "" : file.data(),
                               static_cast<int32_t>(file.size()));
    }
  } else if (m->iMethodType == HVWCOMM_METHOD_POST) {
    // Uses the fixed path and no body; text was not built for this method above, and urlPath_ is
    // not consulted.
    rc = client->SendRequest(HV_HTTPCLIENT::kPost, "/factory_default", nullptr, 0);
  } else {
    // Only the get method becomes an HTTP GET. A query is posted as well, although its values are
    // in the URL.
    int method = m->iMethodType == HVWCOMM_METHOD_GET ? HV_HTTPCLIENT::kGet : HV_HTTPCLIENT::kPost;
    // An empty body (query requests) is sent as such, not as a missing one.
    rc = (bodyLength > 0 || body == nullptr) ? client->SendRequest(method, target, body, bodyLength)
                                             : client->SendRequest(method, target, "", 0);
  }
  // The client holds its own copy of what it sends.
  ReleaseRequest();
  if (rc != 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Faild in [HTTP %d]: %d\n", self, m->commId, rc);
    return HV_COMM_NETWORK;
  }
  return HV_COMM_OK;
}
