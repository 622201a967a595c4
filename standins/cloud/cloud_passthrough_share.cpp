// The cloud's share relay: it checks a shared device's request as the cloud
// schema declares it before the device sees anything.
#include "cloud/cloud_passthrough.h"

#include <cjson/cJSON.h>

#include <cstring>

#include "device/device_standin.h"
#include "util/hvwlog.h"

namespace standin {
namespace {

constexpr size_t kDeviceIdLen = 40;
constexpr size_t kRequestMax = 65535;
constexpr size_t kShareTextMax = 128;

// The printed text comes from cJSON's allocator, so it is copied into a std::string and then
// released with cJSON_free. An item that cannot be printed, such as a null one, yields "".
std::string Printed(const cJSON* item) {
  char* text = cJSON_PrintUnformatted(item);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

// "" when the member is a text of at most max characters (exactly max when exact).
std::string TextRule(const cJSON* item, const char* name, size_t max, bool exact) {
  if (!cJSON_IsString(item)) return std::string(name) + ": not a text";
  // strlen counts bytes, so max is a limit in bytes. An empty text passes the inexact rule, and a
  // missing member has already failed the test above.
  const size_t n = strlen(item->valuestring);
  if (exact ? n != max : n > max) return std::string(name) + ": " + std::to_string(n) + " characters";
  return std::string();
}

}  // namespace

// Builds the reply as one cJSON tree: the objects added to it belong to it, so the single
// cJSON_Delete frees them too. A device reply that is empty or does not parse leaves
// "responseData" out, while "shareIdCheckResult" then still appears as an empty list.
std::string CloudPassthroughStandin::ShareReply(int code, const std::string& device_reply, const std::string& checks) {
  cJSON* reply = cJSON_CreateObject();
  cJSON_AddNumberToObject(reply, "errorCode", code);
  cJSON* result = cJSON_AddObjectToObject(reply, "result");
  cJSON* parsed = device_reply.empty() ? nullptr : cJSON_Parse(device_reply.c_str());
  if (parsed != nullptr) cJSON_AddItemToObject(result, "responseData", parsed);
  cJSON* rows = checks.empty() ? nullptr : cJSON_Parse(checks.c_str());
  cJSON_AddItemToObject(result, "shareIdCheckResult", rows != nullptr ? rows : cJSON_CreateArray());
  std::string out = Printed(reply);
  cJSON_Delete(reply);
  return out;
}

// An empty return means that a row matched and *device, *request and *checks are filled for the
// next step; any other return is the finished reply. The checks run in order and share why: once
// it is set, the later ones are skipped, so the first failure is the one reported.
std::string CloudPassthroughStandin::AnswerShare(const cJSON* params, DeviceStandin** device, std::string* request,
                                                 std::string* checks) {
  *device = nullptr;
  std::string why;
  const cJSON* id = cJSON_GetObjectItemCaseSensitive(params, "deviceId");
  const cJSON* data = cJSON_GetObjectItemCaseSensitive(params, "requestData");
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(params, "shareList");
  if (!cJSON_IsObject(params)) why = "params: not an object";
  // Members are compared by pointer with the three found above, so a second "deviceId" is refused
  // as well: the lookup returned only the first.
  for (const cJSON* c = cJSON_IsObject(params) ? params->child : nullptr; why.empty() && c != nullptr; c = c->next)
    if (c != id && c != data && c != list) why = std::string(c->string) + ": not a key of the request";
  if (why.empty()) why = TextRule(id, "deviceId", kDeviceIdLen, true);
  // The inner request travels as JSON; a JSON text of it is taken too.
  cJSON* inner = cJSON_IsString(data) ? cJSON_Parse(data->valuestring) : cJSON_Duplicate(data, 1);
  if (why.empty() && !cJSON_IsObject(inner)) why = "requestData: not a device request";
  // The size is that of the request printed again without whitespace, not of the text that
  // arrived; 65535 bytes still pass.
  if (why.empty() && Printed(inner).size() > kRequestMax) why = "requestData: longer than 65535";
  if (why.empty() && (!cJSON_IsArray(list) || cJSON_GetArraySize(list) == 0)) why = "shareList: not a list of rows";
  for (const cJSON* row = cJSON_IsArray(list) ? list->child : nullptr; why.empty() && row != nullptr; row = row->next) {
    if (!cJSON_IsObject(row)) why = "shareList: a row that is not an object";
    for (const cJSON* c = cJSON_IsObject(row) ? row->child : nullptr; why.empty() && c != nullptr; c = c->next) {
      // Neither key is required. A row without "subDevice" passes here and is matched below as if
      // it were "".
      if (strcmp(c->string, "shareId") != 0 && strcmp(c->string, "subDevice") != 0)
        why = std::string("shareList.") + c->string + ": not a key of a row";
      else
        why = TextRule(c, c->string, kShareTextMax, false);
    }
  }
  // id->valuestring may be read only because an empty why proves that TextRule found a text; the
  // order of the two conditions matters.
  if (why.empty() && shares_.count(id->valuestring) == 0) why = std::string("deviceId: no such device");
  if (!why.empty()) {
    cJSON_Delete(inner);
    // A refusal here leaves *request and *checks untouched, and inner has to be freed on this path
    // too.
    refusals_.push_back(why);
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "CloudPassthroughStandin:: share relay refused, %s\n", why.c_str());
    return ShareReply(kCloudParamsRefused, std::string(), std::string());
  }
  // One result per row; the device is asked when a row names one of its shares.
  cJSON* results = cJSON_CreateArray();
  // One device id can have several shares, so each row is compared with the whole range.
  auto range = shares_.equal_range(id->valuestring);
  for (const cJSON* row = list->child; row != nullptr; row = row->next) {
    const cJSON* share = cJSON_GetObjectItemCaseSensitive(row, "shareId");
    const cJSON* sub = cJSON_GetObjectItemCaseSensitive(row, "subDevice");
    const std::string share_id = cJSON_IsString(share) ? share->valuestring : "";
    const std::string sub_device = cJSON_IsString(sub) ? sub->valuestring : "";
    // A row counts as refused until a share matches both its texts. With two rows of which only
    // the second matches, the codes are kCloudShareRefused and kCloudOk, and the request still
    // goes on.
    int code = kCloudShareRefused;
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.share_id == share_id && it->second.sub_device == sub_device) {
        code = kCloudOk;
        // The first match decides the device; later matches change only their own row's code.
        if (*device == nullptr) *device = it->second.device;
      }
    }
    cJSON* result = cJSON_CreateObject();
    cJSON_AddStringToObject(result, "shareId", share_id.c_str());
    cJSON_AddStringToObject(result, "subDevice", sub_device.c_str());
    cJSON_AddNumberToObject(result, "error_code", code);
    cJSON_AddItemToArray(results, result);
  }
  *checks = Printed(results);
  cJSON_Delete(results);
  *request = Printed(inner);
  cJSON_Delete(inner);
  if (*device != nullptr) return std::string();
  // No row matched. The reply still carries the result for each row, unlike the refusal of a
  // malformed request above.
  refusals_.push_back("shareList: no share of this device");
  return ShareReply(kCloudShareRefused, std::string(), *checks);
}

}  // namespace standin
