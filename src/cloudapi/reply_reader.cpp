/*
 * Takes values out of a finished reply and turns them into plain results for caller records. A
 * ReplyReader holds only a scope, and each read picks the engine getter that fits it: nested row,
 * array element or object. Counts are clamped before a list is walked. Members kept as JSON text
 * go through ReplyJson, whose tree the Json helpers then search, all of them by way of JsonMember.
 */
#include "cloudapi/reply_reader.h"

#include "cloudapi/hvwcommhlcloud.h"
#include "comm/hv_json.h"
#include "comm/hvwcommunication.h"
#include "util/bounded_copy.h"

namespace cloudapi {

// A negative count or capacity gives 0, so a loop up to the result never runs. With capacity 16, a
// count of 20 gives 16 and a count of 5 gives 5.
int32_t ClampCount(int32_t inReply, int32_t capacity) {
  if (inReply <= 0 || capacity <= 0) return 0;
  return inReply < capacity ? inReply : capacity;
}

// The engine's getters answer 1 for a text cut to the buffer: still a read.
namespace {
// Only 0 and -1 come out, so callers can OR reads together and one failure keeps the result at -1.
int Taken(int rc) { return rc < 0 ? -1 : 0; }
}  // namespace

int ReplyReader::Text(const char* key, char* buf, size_t cap) const {
  if (engine_ == nullptr || buf == nullptr || cap == 0) return -1;
  // Only Row sets row_; index_ then picks the list's instance and row_ the entry inside it.
  if (row_ >= 0)
    return Taken(engine_->GetValueCharInGroupBySubkey(buf, cap, index_, row_, key, group_, commId_, comm_));
  return Taken(engine_->GetValueCharInGroupByIndex(buf, cap, index_, key, group_, commId_, comm_));
}

int ReplyReader::String(const char* key, std::string* out) const {
  // Nested rows are turned away before the engine is asked.
  if (engine_ == nullptr || out == nullptr || row_ >= 0) return -1;
  return Taken(engine_->GetValueStringInGroupByIndex(out, index_, key, group_, commId_, comm_));
}

int ReplyReader::Int(const char* key, int32_t* out) const {
  if (engine_ == nullptr || out == nullptr) return -1;
  if (row_ >= 0) return Taken(engine_->GetValueIntInGroupBySubkey(out, index_, row_, key, group_, commId_, comm_));
  return Taken(engine_->GetValueIntInGroupByIndex(out, index_, key, group_, commId_, comm_));
}

int ReplyReader::Long(const char* key, int64_t* out) const {
  if (engine_ == nullptr || out == nullptr) return -1;
  if (row_ >= 0) return Taken(engine_->GetValueLongInGroupBySubkey(out, index_, row_, key, group_, commId_, comm_));
  return Taken(engine_->GetValueLongInGroupByIndex(out, index_, key, group_, commId_, comm_));
}

int32_t ReplyReader::Count(const char* key, const char* group) const {
  if (engine_ == nullptr) return 0;
  // An engine error becomes 0, so callers see a failed count as an empty list.
  const int n = group != nullptr ? engine_->GetValueCountInGroup(key, group, commId_, comm_)
                                 : engine_->GetValueCount(key, commId_, comm_);
  return n > 0 ? n : 0;
}

ReplyList ReplyReader::List(const char* group, const char* key, int32_t capacity) const {
  ReplyList list;
  // inReply keeps the unclamped count, so a caller can tell that a list was cut.
  list.inReply = Count(key, group);
  list.toRead = ClampCount(list.inReply, capacity);
  return list;
}

ReplyList ReplyReader::Rows(const char* group, int32_t i, const char* key, int32_t capacity) const {
  ReplyList list;
  if (engine_ != nullptr) {
    // The instance comes from the argument i; the reader's own group and index play no part.
    const int n = engine_->GetValueCountInGroupBySubkey(i, key, group, commId_, comm_);
    list.inReply = n > 0 ? n : 0;
  }
  list.toRead = ClampCount(list.inReply, capacity);
  return list;
}

ReplyJson::~ReplyJson() { cJSON_Delete(root_); }

int ReplyJson::Read(const ReplyReader& reader, const char* key) {
  std::string text;
  const int rc = reader.String(key, &text);
  // Parsing null after a failed read drops the document of an earlier Read.
  Parse(rc == 0 ? text.c_str() : nullptr);
  return rc;
}

void ReplyJson::Parse(const char* text) {
  // Pointers taken from the previous Root() die here.
  cJSON_Delete(root_);
  root_ = text != nullptr ? hv_json_parse(text) : nullptr;
}

const cJSON* JsonMember(const cJSON* object, const char* name) {
  const cJSON* m = cJSON_IsObject(object) && name != nullptr ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
  return m != nullptr && !cJSON_IsNull(m) ? m : nullptr;
}

int JsonText(const cJSON* object, const char* name, char* field, size_t cap) {
  const cJSON* m = JsonMember(object, name);
  // The field is overwritten even when the member is missing, unlike a failed ReplyReader read.
  return str_copy_bounded_utf8(field, cap, cJSON_IsString(m) ? m->valuestring : "");
}

int32_t JsonInt(const cJSON* object, const char* name, int32_t missing) {
  const cJSON* m = JsonMember(object, name);
  return m != nullptr ? HVWCOMMHLCLOUD::JsonToInt(m) : missing;
}

int64_t JsonInt64(const cJSON* object, const char* name, int64_t missing) {
  const cJSON* m = JsonMember(object, name);
  return m != nullptr ? HVWCOMMHLCLOUD::JsonToInt64(m) : missing;
}

int32_t JsonNumber(const cJSON* object, const char* name, int32_t missing) {
  const cJSON* m = JsonMember(object, name);
  return cJSON_IsNumber(m) ? hv_json_int32(m) : missing;
}

int64_t JsonNumber64(const cJSON* object, const char* name, int64_t missing) {
  const cJSON* m = JsonMember(object, name);
  return cJSON_IsNumber(m) ? hv_json_int64(m) : missing;
}

int32_t JsonFlag(const cJSON* object, const char* name, int32_t missing) {
  const cJSON* m = JsonMember(object, name);
  // cJSON booleans are not numbers, so they need their own test. A number passes unchanged: 2
  // gives 2, not 1.
  if (cJSON_IsBool(m)) return cJSON_IsTrue(m) ? 1 : 0;
  return cJSON_IsNumber(m) ? hv_json_int32(m) : missing;
}

int SplitBarInto(char (*items)[COMMHL_JOIN_TEXT_LEN], int32_t capacity, int32_t* count, const char* text) {
  return HVWCOMMHLCLOUD::SplitWithBar(items, capacity, count, text);
}

}  // namespace cloudapi
