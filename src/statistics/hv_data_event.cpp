/*
 * Builds records and phases, turns them into JSON, and copies or compares them through their base
 * class. A record fixes its time, its pvi and the digest of the user name at construction; RowId()
 * later derives the database key from its id, name and time. A phase is one step within a record
 * and brings its own parameters. Copying and comparing both begin with a check that the two
 * objects have the same dynamic type.
 */
#include "statistics/internal/hv_data_event.h"

#include <cinttypes>
#include <cstdio>
#include <typeinfo>

#include "comm/hv_json.h"
#include "statistics/internal/hv_data_statistics_module.h"
#include "util/hvwlog.h"
#include "util/md5.h"
#include "util/time_util.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_STATISTICS;

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// Compares the exact dynamic type, so a derived class does not pass for its base. The static_casts
// in CopyTo() and Equals() are valid only after this check, which a null other fails too.
bool SameType(const HvDataEvent& self, const HvDataEvent* other) {
  return other != nullptr && typeid(self) == typeid(*other);
}
}  // namespace

// The caller owns the returned object and must delete it or hand it to a parent object. cJSON
// copies the strings, so params may go away afterwards.
cJSON* HvDataParamsToJson(const HvDataParams& params) {
  cJSON* object = cJSON_CreateObject();
  for (const auto& [key, value] : params) cJSON_AddStringToObject(object, key.c_str(), value.c_str());
  return object;
}

HvDataEventRecord::HvDataEventRecord(const char* name, const char* user, const char* type, const char* path,
                                     const HvDataParams* params, uint32_t id)
    : HvDataEvent(Text(name)), path_(Text(path)), dty_(Text(type)), id_(id) {
  ct_ = static_cast<uint64_t>(time_local_ms());
  // Read once, here: a caller that wants a new pvi on this record has to call UpdatePvi() before
  // constructing it.
  pvi_ = HvDataStatisticsModule::Instance()->GetPvi();
  std::string user_text = Text(user);
  char usi[33] = {};
  md5_hex(user_text.data(), user_text.size(), usi);
  usi_ = usi;
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: username[%s] md5 encrypted to %s\n", user_text.c_str(),
               usi);
  // ep_ is kept as printed JSON text; for null or empty params it stays empty, and ToJson() then
  // leaves the member out.
  if (params != nullptr && !params->empty()) {
    cJSON* object = HvDataParamsToJson(*params);
    ep_ = hv_json_print(object);
    cJSON_Delete(object);
    hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: [%d]Event (%s) has ep: %s \n", static_cast<int>(id_),
                 name_.c_str(), ep_.c_str());
  }
}

// Joins the same three values that Equals() compares: id 7, name "login" and ct 1700 give
// "7:login-1700". The buffers fit the largest numbers, 10 digits with ':' and 20 digits with '-',
// plus the terminator.
std::string HvDataEventRecord::RowId() const {
  char prefix[16];
  char suffix[24];
  std::snprintf(prefix, sizeof(prefix), "%" PRIu32 ":", id_);
  std::snprintf(suffix, sizeof(suffix), "-%" PRIu64, ct_);
  return prefix + name_ + suffix;
}

cJSON* HvDataEventRecord::ToJson() const {
  cJSON* object = cJSON_CreateObject();
  cJSON_AddStringToObject(object, "eid", name_.c_str());
  cJSON_AddStringToObject(object, "usi", usi_.c_str());
  hv_json_add_int64(object, "ct", static_cast<int64_t>(ct_));
  cJSON_AddStringToObject(object, "dty", dty_.c_str());
  if (!path_.empty()) cJSON_AddStringToObject(object, "path", path_.c_str());
  if (!pvi_.empty()) cJSON_AddStringToObject(object, "pvi", pvi_.c_str());
  if (!ep_.empty()) {
    // Parsed back so that ep becomes a nested object instead of a quoted string; object owns it
    // once it is added.
    cJSON* ep = hv_json_parse(ep_.c_str());
    if (ep != nullptr) {
      cJSON_AddItemToObject(object, "ep", ep);
    } else {
      hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: [%u] ep of (%s) is no JSON, left out\n", id_,
                   name_.c_str());
    }
  }
  return object;
}

bool HvDataEventRecord::CopyTo(HvDataEvent* other) const {
  if (!SameType(*this, other)) return false;
  *static_cast<HvDataEventRecord*>(other) = *this;
  return true;
}

bool HvDataEventRecord::Equals(const HvDataEvent* other) const {
  if (!SameType(*this, other)) return false;
  const auto* record = static_cast<const HvDataEventRecord*>(other);
  return record->name_ == name_ && record->ct_ == ct_ && record->id_ == id_;
}

HvDataEventPhase::HvDataEventPhase(const char* name, uint64_t duration_ms, int32_t ec, const char* clip,
                                   const HvDataParams* params)
    : HvDataEvent(Text(name)), dt_(duration_ms), ec_(ec), clip_(Text(clip)) {
  if (params != nullptr) params_ = *params;
}

cJSON* HvDataEventPhase::ToJson() const {
  cJSON* object = cJSON_CreateObject();
  cJSON_AddStringToObject(object, "sn", name_.c_str());
  hv_json_add_int64(object, "dt", static_cast<int64_t>(dt_));
  cJSON_AddNumberToObject(object, "ec", ec_);
  if (!clip_.empty()) cJSON_AddStringToObject(object, "clip", clip_.c_str());
  // cJSON appends: a key equal to a fixed member's name is a second member.
  for (const auto& [key, value] : params_)
    cJSON_AddItemToObject(object, key.c_str(), cJSON_CreateString(value.c_str()));
  return object;
}

bool HvDataEventPhase::CopyTo(HvDataEvent* other) const {
  if (!SameType(*this, other)) return false;
  *static_cast<HvDataEventPhase*>(other) = *this;
  return true;
}

// Only type and name count: phases with different times or results are still equal.
bool HvDataEventPhase::Equals(const HvDataEvent* other) const {
  return SameType(*this, other) && other->GetName() == name_;
}
