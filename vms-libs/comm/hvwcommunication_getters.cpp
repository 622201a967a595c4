// Typed getters, counts, schema facts and the text form of request values.
// Values of secret keys (passwords, tokens) are masked in the getter log lines.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

#include <cinttypes>
#include <cstring>
#include <vector>

#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"
#include "util/log_redact.h"
#include "util/scramble.h"

namespace {

// Reads typed values from the reply store, counts stored values, answers questions about schema
// entries and turns stored request values into text. The typed getters only choose an index, a
// second index and a group, with -1 or null for what does not apply, and pass them to GetTextImpl
// or GetNumberImpl. Those two settle the comm name, build a tag with MakeTag and ask replyStore_
// for the value under the comm id. Counting runs through CountImpl, which is handed the store to
// walk and so serves replies and requests alike. GetValueText works on requestStore_ and frees
// each value it converts, so a request value is turned into text once.
enum NumberKind { kInt = 0, kLong = 1, kByte = 2 };

// A value of a secret key is masked whole; any other text (a JSON object kept
// as text, say) still goes through the redaction of the secrets inside it.
const char* Shown(const char* key, const char* value, char* buf, size_t cap) {
  // The key is tested before the value, so a secret key shows the mask even when its value is null
  // or empty, and the log does not tell the two apart.
  if (key != nullptr && log_redact_is_secret_key(key, strlen(key))) return "***";
  if (value == nullptr) return "";
  // When the redaction reports failure the whole value is masked, so unredacted text never reaches
  // the log line. On success the result lives in the caller's buf, which must outlast the use of
  // the returned pointer.
  if (log_redact(value, buf, cap) < 0) return "***";
  return buf;
}

}  // namespace

const char* HVWCOMMUNICATION::CommNameForGetter(int32_t commId, const char* comm) {
  // A name given by the caller is returned as it is, with no lookup, and works even without a
  // schema. Only a null name is worked out from the reply stored under the comm id.
  if (comm != nullptr) return comm;
  if (schema_ == nullptr) return nullptr;
  // The store knows which comm index the id's values belong to, and the schema turns that index
  // into a name. A negative index means there is nothing to go by, and the getters then return -1.
  int ci = replyStore_.GetCommIndexOf(commId);
  if (ci < 0) return nullptr;
  return schema_->GetCommName(ci);
}

// Shared body of the text getters. The caller passes either str or out with cap; if both are set,
// str is filled and out is left alone. The result is -1 for a missing target, an unresolved name
// or a tag that cannot be built, otherwise whatever the store call returned.
int HVWCOMMUNICATION::GetTextImpl(char* out, size_t cap, std::string* str, int32_t index, int32_t second,
                                  const char* key, const char* group, int32_t commId, const char* comm) {
  void* self = static_cast<void*>(this);
  if (out == nullptr && str == nullptr) return -1;
  const char* name = CommNameForGetter(commId, comm);
  if (name == nullptr) return -1;
  CommValueTag tag;
  if (MakeTag(&tag, index, second, key, group, name) != 0) return -1;
  int ret;
  if (str != nullptr) {
    ret = replyStore_.TakeString(commId, str, tag);
  } else {
    ret = replyStore_.TakeChars(commId, out, cap, tag);
  }
  // LogOn also asks the logger whether the level is enabled, so the redaction into the 512-byte
  // buffer is done only when the line can be written. A negative ret takes the failure line, which
  // prints no value because the target may not have been filled.
  if (LogOn(4)) {
    char shown[512];
    if (ret < 0)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [Failed][Get]:%d:%s:%s[%d]\n", self, commId, name,
                   key ? key : "", index);
    else
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [Get]:%d:%s:%s[%d] = %s\n", self, commId, name,
                   key ? key : "", index, Shown(key, str != nullptr ? str->c_str() : out, shown, sizeof shown));
  }
  return ret;
}

// Shared body of the number getters. The kind decides what out is cast to: int32_t for kInt,
// int64_t for kLong and uint8_t for anything else. A wrapper must therefore pass the kind that
// fits its own pointer, since the compiler cannot check it through void*.
int HVWCOMMUNICATION::GetNumberImpl(int kind, void* out, int32_t index, int32_t second, const char* key,
                                    const char* group, int32_t commId, const char* comm) {
  void* self = static_cast<void*>(this);
  if (out == nullptr) return -1;
  const char* name = CommNameForGetter(commId, comm);
  if (name == nullptr) return -1;
  CommValueTag tag;
  if (MakeTag(&tag, index, second, key, group, name) != 0) return -1;
  int ret;
  long long shown = 0;
  if (kind == kInt) {
    ret = replyStore_.TakeInt(commId, static_cast<int32_t*>(out), tag);
    // The target is read back only after a 0 result; on a failure it may hold whatever the caller
    // left there.
    if (ret == 0) shown = *static_cast<int32_t*>(out);
  } else if (kind == kLong) {
    ret = replyStore_.TakeLong(commId, static_cast<int64_t*>(out), tag);
    if (ret == 0) shown = *static_cast<int64_t*>(out);
  } else {
    ret = replyStore_.TakeByte(commId, static_cast<uint8_t*>(out), tag);
    if (ret == 0) shown = *static_cast<uint8_t*>(out);
  }
  if (logLevel_ >= 4) {
    if (ret < 0)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [Failed][Get]:%d:%s:%s[%d]\n", self, commId, name,
                   key ? key : "", index);
    else
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [Get]:%d:%s:%s[%d] = %lld\n", self, commId, name,
                   key ? key : "", index, shown);
  }
  return ret;
}

// ---- text getters ----

int HVWCOMMUNICATION::GetValueString(std::string* out, const char* key, int32_t id, const char* comm) {
  // Both indexes at -1 and a null group ask for a key that has neither an index nor a group.
  return GetTextImpl(nullptr, 0, out, -1, -1, key, nullptr, id, comm);
}
int HVWCOMMUNICATION::GetValueStringByIndex(std::string* out, int32_t index, const char* key, int32_t id,
                                            const char* comm) {
  return GetTextImpl(nullptr, 0, out, index, -1, key, nullptr, id, comm);
}
int HVWCOMMUNICATION::GetValueStringInGroupByIndex(std::string* out, int32_t index, const char* key, const char* group,
                                                   int32_t id, const char* comm) {
  return GetTextImpl(nullptr, 0, out, index, -1, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueChar(char* out, size_t cap, const char* key, int32_t id, const char* comm) {
  // The null string pointer is what makes GetTextImpl fill the caller's buffer, bounded by cap,
  // instead of a std::string.
  return GetTextImpl(out, cap, nullptr, -1, -1, key, nullptr, id, comm);
}
int HVWCOMMUNICATION::GetValueCharByIndex(char* out, size_t cap, int32_t index, const char* key, int32_t id,
                                          const char* comm) {
  return GetTextImpl(out, cap, nullptr, index, -1, key, nullptr, id, comm);
}
int HVWCOMMUNICATION::GetValueCharInGroup(char* out, size_t cap, const char* key, const char* group, int32_t id,
                                          const char* comm) {
  return GetTextImpl(out, cap, nullptr, -1, -1, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueCharInGroupByIndex(char* out, size_t cap, int32_t index, const char* key,
                                                 const char* group, int32_t id, const char* comm) {
  return GetTextImpl(out, cap, nullptr, index, -1, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueCharInGroupBySubkey(char* out, size_t cap, int32_t index, int32_t second, const char* key,
                                                  const char* group, int32_t id, const char* comm) {
  // A negative outer index means the group itself is not indexed, so second moves into the first
  // position. With index -1 and second 3 the lookup uses index 3 and no second index; with index 2
  // and second 3 it uses both as given.
  if (index < 0) return GetTextImpl(out, cap, nullptr, second, -1, key, group, id, comm);
  return GetTextImpl(out, cap, nullptr, index, second, key, group, id, comm);
}

// ---- number getters ----

int HVWCOMMUNICATION::GetValueInt(int32_t* out, const char* key, int32_t id, const char* comm) {
  return GetNumberImpl(kInt, out, -1, -1, key, nullptr, id, comm);
}
int HVWCOMMUNICATION::GetValueIntByIndex(int32_t* out, int32_t index, const char* key, int32_t id, const char* comm) {
  return GetNumberImpl(kInt, out, index, -1, key, nullptr, id, comm);
}
int HVWCOMMUNICATION::GetValueIntInGroup(int32_t* out, const char* key, const char* group, int32_t id,
                                         const char* comm) {
  return GetNumberImpl(kInt, out, -1, -1, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueIntInGroupByIndex(int32_t* out, int32_t index, const char* key, const char* group,
                                                int32_t id, const char* comm) {
  return GetNumberImpl(kInt, out, index, -1, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueIntInGroupBySubkey(int32_t* out, int32_t index, int32_t second, const char* key,
                                                 const char* group, int32_t id, const char* comm) {
  // Same shift as in the text form: without an outer index, second becomes the only index. The
  // long version below does this too, so the three must be changed together.
  if (index < 0) return GetNumberImpl(kInt, out, second, -1, key, group, id, comm);
  return GetNumberImpl(kInt, out, index, second, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueLong(int64_t* out, const char* key, int32_t id, const char* comm) {
  return GetNumberImpl(kLong, out, -1, -1, key, nullptr, id, comm);
}
int HVWCOMMUNICATION::GetValueLongByIndex(int64_t* out, int32_t index, const char* key, int32_t id, const char* comm) {
  return GetNumberImpl(kLong, out, index, -1, key, nullptr, id, comm);
}
int HVWCOMMUNICATION::GetValueLongInGroup(int64_t* out, const char* key, const char* group, int32_t id,
                                          const char* comm) {
  return GetNumberImpl(kLong, out, -1, -1, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueLongInGroupByIndex(int64_t* out, int32_t index, const char* key, const char* group,
                                                 int32_t id, const char* comm) {
  return GetNumberImpl(kLong, out, index, -1, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueLongInGroupBySubkey(int64_t* out, int32_t index, int32_t second, const char* key,
                                                  const char* group, int32_t id, const char* comm) {
  if (index < 0) return GetNumberImpl(kLong, out, second, -1, key, group, id, comm);
  return GetNumberImpl(kLong, out, index, second, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueByteInGroupByIndex(uint8_t* out, int32_t index, const char* key, const char* group,
                                                 int32_t id, const char* comm) {
  return GetNumberImpl(kByte, out, index, -1, key, group, id, comm);
}
int HVWCOMMUNICATION::GetValueByteInGroup(uint8_t* out, const char* key, const char* group, int32_t id,
                                          const char* comm) {
  return GetNumberImpl(kByte, out, -1, -1, key, group, id, comm);
}

// ---- counts ----

int HVWCOMMUNICATION::CountImpl(CommValuePage* store, int topLevel, int32_t index, const char* key, const char* group,
                                const CommGroup* groupRec, int32_t commId, const char* comm, int32_t* list,
                                int32_t listCap) {
  // Counts the values of one comm id whose key, and group if asked for, match by name. A null comm
  // leaves ci at -1, which accepts values of every comm under that id, while a comm the schema
  // does not know gives 0.
  if (schema_ == nullptr || key == nullptr) return 0;
  int ci = -1;
  if (comm != nullptr) {
    ci = schema_->GetCommIndex(comm);
    if (ci < 0) return 0;
  }
  // A group record takes precedence over a group name, but only its name is used, so both forms
  // are compared in the same way.
  const char* groupName = groupRec != nullptr ? groupRec->name : group;
  int n = 0;
  // Only this comm id's values are visited, in page order.
  store->Lock();
  // The callback's early returns skip just the current value; the walk goes on and the Unlock
  // after it is still reached.
  store->ForEachValueOf(commId, [&](const CommValueSlot* s) {
    if (ci >= 0 && s->iCommIdx != ci) return;
    if (topLevel) {
      // A top-level value carries subkey -1 and its iKeyIdx is an entry index. For a grouped value
      // the same field is a group index and the subkey picks the entry inside the group, hence the
      // different schema lookups in the two branches.
      if (s->iSubkeyIdx != -1) return;
      const CommEntry* e = schema_->GetEntry(s->iCommIdx, s->iKeyIdx);
      if (e == nullptr || strcmp(e->name, key) != 0) return;
    } else {
      if (s->iSubkeyIdx < 0) return;
      const CommGroup* g = schema_->GetGroup(s->iCommIdx, s->iKeyIdx);
      const CommEntry* e = schema_->GetGroupEntry(s->iCommIdx, s->iKeyIdx, s->iSubkeyIdx);
      if (g == nullptr || e == nullptr || groupName == nullptr || strcmp(g->name, groupName) != 0 ||
          strcmp(e->name, key) != 0)
        return;
      // A negative index accepts every instance. The filter applies to grouped values only; the
      // top-level branch does not look at index.
      if (index >= 0 && s->iInstanceIdx != index) return;
    }
    // The list stops filling at listCap while n keeps counting, so the result can be larger than
    // the number of instances written.
    if (list != nullptr && n < listCap) list[n] = s->iInstanceIdx;
    ++n;
  });
  store->Unlock();
  return n;
}

int HVWCOMMUNICATION::GetValueCount(const char* key, int32_t id, const char* comm) {
  return CountImpl(&replyStore_, 1, -1, key, nullptr, nullptr, id, comm, nullptr, 0);
}
// Tells whether the reply under id carried a group, or the comm itself when group is null or
// empty. It gives 1 when the mark tag is stored, -1 when only the malformed tag is, and 0 when
// neither is or when the comm or group is unknown.
int HVWCOMMUNICATION::ReplyCarried(int32_t id, const char* group, const char* comm) {
  if (schema_ == nullptr || comm == nullptr) return 0;
  const int ci = schema_->GetCommIndex(comm);
  if (ci < 0) return 0;
  int gi = -1;
  if (group != nullptr && group[0] != '\0') {
    gi = schema_->GetGroupIndex(group, ci);
    if (gi < 0) return 0;
  }
  CommValueTag tag;
  tag.iCommIdx = ci;
  tag.iKeyIdx = gi;
  tag.iSubkeyIdx = COMM_VALUE_MARK_SUBKEY;
  // The mark is looked for first, so it wins if both tags are present.
  if (replyStore_.Contains(id, tag) == 1) return 1;
  tag.iSubkeyIdx = COMM_VALUE_MALFORMED_SUBKEY;
  return replyStore_.Contains(id, tag) == 1 ? -1 : 0;
}

int HVWCOMMUNICATION::GetValueCountInGroup(const char* key, const char* group, int32_t id, const char* comm) {
  return CountImpl(&replyStore_, 0, -1, key, group, nullptr, id, comm, nullptr, 0);
}
int HVWCOMMUNICATION::GetValueCountInGroupBySubkey(int32_t index, const char* key, const char* group, int32_t id,
                                                   const char* comm) {
  // Counts only values whose instance equals index. A negative index drops that condition and
  // gives the same count as GetValueCountInGroup.
  return CountImpl(&replyStore_, 0, index, key, group, nullptr, id, comm, nullptr, 0);
}
int HVWCOMMUNICATION::CountRequestValuesInGroup(const char* subkey, const CommGroup* group, int32_t id,
                                                const char* comm) {
  if (group == nullptr) return 0;
  return CountImpl(&requestStore_, 0, -1, subkey, nullptr, group, id, comm, nullptr, 0);
}
int HVWCOMMUNICATION::GetRequestInstancesInGroup(int32_t* count, int32_t* list, int32_t listCap, const char* subkey,
                                                 const CommGroup* group, int32_t id, const char* comm) {
  // The count handed back is capped to what the list can hold: with 5 matches and listCap 3, three
  // instances are written and count is 3. The return value is 0 even when nothing matched or group
  // is null, so callers must look at count.
  int n = group != nullptr ? CountImpl(&requestStore_, 0, -1, subkey, nullptr, group, id, comm, list, listCap) : 0;
  if (count != nullptr) *count = n < listCap ? n : listCap;
  return 0;
}

// ---- payload readers ----

int HVWCOMMUNICATION::GetValueIntByInstanceSuffix(int32_t* out, int32_t index, const char* key, const char* group,
                                                  int32_t id, const char* comm) {
  const char* name = CommNameForGetter(id, comm);
  CommValueTag tag;
  if (name == nullptr || MakeTag(&tag, index, -1, key, group, name) != 0) return -1;
  // Goes straight to the store's peek call rather than through GetNumberImpl, because what is
  // wanted is a part of the value's instance and not the value.
  int ret = replyStore_.PeekInstanceSuffix(id, out, tag);
  if (ret == 0 && logLevel_ >= 4)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [Get]:%d:%s:%s:%d[instanceSuffix] = %d\n",
                 static_cast<void*>(this), id, name, key ? key : "", index, *out);
  return ret;
}

int HVWCOMMUNICATION::GetValueSubkeyInstanceIdx(int32_t* out, int32_t index, int32_t second, const char* key,
                                                const char* group, int32_t id, const char* comm) {
  const char* name = CommNameForGetter(id, comm);
  CommValueTag tag;
  if (name == nullptr || MakeTag(&tag, index, second, key, group, name) != 0) return -1;
  int ret = replyStore_.PeekSubkeyInstanceIdx(id, out, tag);
  if (ret == 0 && logLevel_ >= 4)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [Get]:%d:%s:%s[%d][%d]subkeyInstanceIdx = %d\n",
                 static_cast<void*>(this), id, name, key ? key : "", index, second, *out);
  return ret;
}

// ---- schema facts ----

int HVWCOMMUNICATION::GetDisplayName(char* out, size_t cap, const char* key, const char* group, const char* comm) {
  void* self = static_cast<void*>(this);
  CommValueTag tag;
  // There is no comm id here to derive a name from, so comm has to be supplied by the caller. A
  // tag that cannot be built and a tag without an entry end in the same failure.
  const CommEntry* e = MakeTag(&tag, -1, -1, key, group, comm) == 0 ? EntryOfTag(tag) : nullptr;
  if (e == nullptr || out == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [Failed][GetDisplayName]:%s:%s:%s\n", self,
                 comm ? comm : "", group ? group : "", key ? key : "");
    return -1;
  }
  str_copy_bounded(out, cap, e->displayName);
  if (logLevel_ >= 4)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [GetDisplayName]:%s:%s:%s displayName = %s\n", self, comm,
                 group ? group : "", key, out);
  return 0;
}

int HVWCOMMUNICATION::GetDisplayName(char* out, size_t cap, int32_t valueIndex, const char* key, const char* group,
                                     const char* comm) {
  void* self = static_cast<void*>(this);
  CommValueTag tag;
  const CommEntry* e = MakeTag(&tag, -1, -1, key, group, comm) == 0 ? EntryOfTag(tag) : nullptr;
  // The index must lie below both the entry's max and COMM_ENUM_MAX, the second bound holding even
  // when max is larger. With max 3, indexes 0 to 2 pass and 3 is refused.
  if (e == nullptr || out == nullptr || valueIndex < 0 || valueIndex >= e->max || valueIndex >= COMM_ENUM_MAX) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [Failed][GetDisplayName]:%s:%s:%s[%d]\n", self,
                 comm ? comm : "", group ? group : "", key ? key : "", valueIndex);
    return -1;
  }
  str_copy_bounded(out, cap, e->displayText[valueIndex]);
  if (logLevel_ >= 4)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [GetDisplayName]:%s:%s:%s[%d]displayName = %s\n", self,
                 comm, group ? group : "", key, valueIndex, out);
  return 0;
}

int HVWCOMMUNICATION::GetMaximumForEntry(int32_t* out, const char* key, const char* group, const char* comm) {
  void* self = static_cast<void*>(this);
  CommValueTag tag;
  const CommEntry* e = MakeTag(&tag, -1, -1, key, group, comm) == 0 ? EntryOfTag(tag) : nullptr;
  if (e == nullptr || out == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [Failed][GetMaximumForEntry]:%s:%s:%s\n", self,
                 comm ? comm : "", group ? group : "", key ? key : "");
    return -1;
  }
  *out = static_cast<int32_t>(e->max);
  if (logLevel_ >= 4)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): [GetMaximumForEntry]:%s:%s:%s max = %d\n", self, comm,
                 group ? group : "", key, *out);
  return 0;
}

int HVWCOMMUNICATION::GetEntryOfTag(const CommEntry** out, const CommValueTag& tag) {
  const CommEntry* e = EntryOfTag(tag);
  // The pointer is written on failure too, as null, so a caller may test either it or the return
  // value.
  if (out != nullptr) *out = e;
  return e != nullptr ? 0 : -1;
}

// ---- request value as text ----

int HVWCOMMUNICATION::GetValueText(int32_t commId, const CommValueTag& tag, std::string* out) {
  void* self = static_cast<void*>(this);
  const CommEntry* e = EntryOfTag(tag);
  if (e == nullptr) return -1;
  const bool device = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_SLP) != 0;
  requestStore_.Lock();
  requestStore_.ForEachValueOf(commId, [&](CommValueSlot* s) {
    // A value must match in comm, key and subkey. The instance has to match as well unless the
    // entry is an array, in which case one call converts and frees each instance stored under the
    // tag.
    if (s->iCommIdx != tag.iCommIdx || s->iKeyIdx != tag.iKeyIdx || s->iSubkeyIdx != tag.iSubkeyIdx) return;
    if (s->iInstanceIdx != tag.iInstanceIdx && !e->arrayFlag) return;
    std::string text;
    char small[64];
    switch (e->type) {
      case HVWCOMM_ENTRY_TYPE_C: {
        const char* stored = s->Text();
        if (e->outputMode == 1) {
          // Sized for any length: the scramble writes max(length, 15) characters.
          std::vector<char> buf(strlen(stored) + 16);
          // This branch comes before the protocol test, so output mode 1 scrambles on every
          // protocol and the result is not URL-encoded. A 3-character value needs 15 characters
          // and a terminator, 16 of the 19 bytes reserved.
          device_password_scramble(stored, buf.data());
          text = buf.data();
        } else if (device && e->outputMode != 3) {
          // Percent-encoding turns one byte into three at worst, so a 4-byte value needs at most
          // 12 characters and a terminator, exactly the 13 bytes reserved. Output mode 3 opts out
          // and sends the text as stored.
          std::vector<char> buf(strlen(stored) * 3 + 1);
          url_encode(stored, buf.data(), buf.size());
          text = buf.data();
        } else {
          text = stored;
        }
        break;
      }
      case HVWCOMM_ENTRY_TYPE_B:
        // The value indexes valueText, so anything but 0 or 1 is logged and leaves the text empty.
        // Output mode 4 writes the plain digit in place of the schema's wording.
        if (s->value.i32 == 0 || s->value.i32 == 1) {
          if (e->outputMode == 4)
            text = s->value.i32 ? "1" : "0";
          else
            text = e->valueText[s->value.i32];
        } else {
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                       "(0x%p): GetValue HVWCOMM_ENTRY_TYPE_B out of index, [%d] >= [2]\n", self, s->value.i32);
        }
        break;
      case HVWCOMM_ENTRY_TYPE_E:
        // Both bounds guard the valueText lookup, as in GetDisplayName. A value outside them is
        // logged, and the text stays empty.
        if (s->value.i32 >= 0 && s->value.i32 < e->max && s->value.i32 < COMM_ENUM_MAX)
          text = e->valueText[s->value.i32];
        else
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                       "(0x%p): GetValue HVWCOMM_ENTRY_TYPE_E out of index, [%d] >= [%d]\n", self, s->value.i32,
                       static_cast<int>(e->max));
        break;
      case HVWCOMM_ENTRY_TYPE_I:
        str_format_bounded(small, sizeof small, "%" PRId32, s->value.i32);
        text = small;
        break;
      case HVWCOMM_ENTRY_TYPE_L:
        str_format_bounded(small, sizeof small, "%" PRId64, s->value.i64);
        text = small;
        break;
      case HVWCOMM_ENTRY_TYPE_P: {
        // The address sits in a signed field with its first octet in the top byte, so it is made
        // unsigned before shifting. For example 0xC0A8010A gives C0, A8, 01 and 0A, printed as
        // 192.168.1.10.
        uint32_t v = static_cast<uint32_t>(s->value.i32);
        str_format_bounded(small, sizeof small, "%u.%u.%u.%u", (v >> 24) & 0xFFu, (v >> 16) & 0xFFu, (v >> 8) & 0xFFu,
                           v & 0xFFu);
        text = small;
        break;
      }
      case HVWCOMM_ENTRY_TYPE_M: {
        // The low 48 bits hold the address, first byte highest, and the upper 16 bits are ignored.
        // For example 0x001122AABBCC becomes 00-11-22-AA-BB-CC.
        uint64_t v = static_cast<uint64_t>(s->value.i64);
        str_format_bounded(small, sizeof small, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X",
                           static_cast<unsigned>((v >> 40) & 0xFF), static_cast<unsigned>((v >> 32) & 0xFF),
                           static_cast<unsigned>((v >> 24) & 0xFF), static_cast<unsigned>((v >> 16) & 0xFF),
                           static_cast<unsigned>((v >> 8) & 0xFF), static_cast<unsigned>(v & 0xFF));
        // Same rule as for text entries: encoded on the SLP protocol unless output mode 3 is set.
        // The 17 characters grow to at most 51, well inside enc.
        if (device && e->outputMode != 3) {
          char enc[sizeof small * 3];
          url_encode(small, enc, sizeof enc);
          text = enc;
        } else {
          text = small;
        }
        break;
      }
      default:
        break;
    }
    // Reached for every matching value, so one that is out of range or of an unhandled type
    // replaces the caller's string with an empty one.
    if (out != nullptr) *out = text;
    // The value is freed even when out is null, so a second call for the same tag finds nothing.
    // It comes last because the formatting above reads from the slot, and it runs while the store
    // is still locked.
    requestStore_.FreeValue(s);
  });
  requestStore_.Unlock();
  // 0 says only that the tag has a schema entry. If no stored value matched, out keeps its earlier
  // content, so a caller that needs to tell the difference should clear it first.
  return 0;
}
