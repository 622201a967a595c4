// The feedback, app-version, service-address, platform and IP-location requests
// of the cloud account service.
#include "cloudapi/hvwcommhlcloud.h"

#include <cstring>
#include <string>

#include "cloudapi/internal/request_values.h"

namespace {

using cloudapi::RequestValues;

constexpr char kRequestUrl[] = "requestUrl";

// Shared form for commands whose single value is the application name; comm is the command word.
int AppNameOnly(HVWCOMMUNICATION* engine, const char* comm, const char* appName, msgq* queue) {
  RequestValues v(engine, comm);
  v.Text("appName", appName);
  return v.Command("appName", queue);
}

}  // namespace

// The first five values are set and named in every request, while the last four take part only
// when they hold text. With platform "android", appVer "2.1" and the other two null or empty, the
// names sent are "appName msg deviceModel deviceHwVer fwVer platform appVer".
int HVWCOMMHLCLOUD::UploadFeedback(const char* appName, const char* msg, const char* deviceModel,
                                   const char* deviceHwVer, const char* fwVer, const char* phoneNumber,
                                   const char* platform, const char* platformVer, const char* appVer, msgq* queue) {
  RequestValues v(engine_, "uploadFeedback");
  v.Text("appName", appName).Text("msg", msg).Text("deviceModel", deviceModel).Text("deviceHwVer", deviceHwVer);
  v.Text("fwVer", fwVer);
  // This string grows together with the values in v: a key added to one must be added to the
  // other, or the request and its list of names no longer agree.
  std::string tmpl = "appName msg deviceModel deviceHwVer fwVer";
  const struct {
    const char* key;
    const char* value;
  } optional[] = {
      {"phoneNumber", phoneNumber}, {"platform", platform}, {"platformVer", platformVer}, {"appVer", appVer}};
  for (const auto& o : optional) {
    // The null test has to come first, since the second test reads the first character.
    if (o.value == nullptr || o.value[0] == '\0') continue;
    v.Text(o.key, o.value);
    tmpl += ' ';
    tmpl += o.key;
  }
  return v.Command(tmpl.c_str(), queue);
}

int HVWCOMMHLCLOUD::CheckUnreadFeedback(const char* appName, msgq* queue) {
  return AppNameOnly(engine_, "checkUnreadFeedback", appName, queue);
}

// The three numbers are handed on as given, with no range check at this level.
int HVWCOMMHLCLOUD::FetchFeedback(const char* appName, int32_t start, int32_t limit, int32_t backward, msgq* queue) {
  RequestValues v(engine_, "fetchFeedback");
  v.Text("appName", appName).Int("start", start).Int("limit", limit).Int("backward", backward);
  return v.Command("appName start limit backward", queue);
}

int HVWCOMMHLCLOUD::GetNewestAppVersionWithPlatform(const char* appPackageName, int32_t currentVersionCode,
                                                    const char* platform, const char* platformVersion,
                                                    const char* cloudUserName, msgq* queue) {
  RequestValues v(engine_, "getNewestAppVersionWithPlatform");
  v.Text("appPackageName", appPackageName).Int("currentVersionCode", currentVersionCode);
  // Only cloudUserName is optional here, yet its name stays in the fixed list below, unlike the
  // optional values of UploadFeedback.
  v.Text("platform", platform).Text("platformVersion", platformVersion).OptionalText("cloudUserName", cloudUserName);
  return v.Command("appPackageName currentVersionCode platform platformVersion cloudUserName", queue);
}

// Common path of the address getters below. They all send the same command, and the type word
// alone tells them apart, so a new kind of address needs only another word here.
int HVWCOMMHLCLOUD::RequestUrl(const char* type, msgq* queue) {
  RequestValues v(engine_, kRequestUrl);
  v.Text("type", type);
  return v.Command("type", queue);
}

int HVWCOMMHLCLOUD::GetServiceUrls(msgq* queue) { return RequestUrl("all", queue); }
int HVWCOMMHLCLOUD::GetHlsUrl(msgq* queue) { return RequestUrl("hls", queue); }
int HVWCOMMHLCLOUD::GetNewCloudUrl(msgq* queue) { return RequestUrl("newCloud", queue); }
int HVWCOMMHLCLOUD::GetRelayMasterUrl(msgq* queue) { return RequestUrl("relayMaster", queue); }
// The plural "relays" and the singular "relay" are separate types, as are "new-ca-relays" and
// "new-ca-relay" below; one letter decides which request is made.
int HVWCOMMHLCLOUD::GetRelaysUrl(msgq* queue) { return RequestUrl("relays", queue); }
int HVWCOMMHLCLOUD::GetRelayUrl(msgq* queue) { return RequestUrl("relay", queue); }
int HVWCOMMHLCLOUD::GetStatUrl(msgq* queue) { return RequestUrl("stat", queue); }
int HVWCOMMHLCLOUD::GetStorageUrl(msgq* queue) { return RequestUrl("storage", queue); }
int HVWCOMMHLCLOUD::GetStunUrl(msgq* queue) { return RequestUrl("stun", queue); }
int HVWCOMMHLCLOUD::GetNewCaRelaysUrl(msgq* queue) { return RequestUrl("new-ca-relays", queue); }
int HVWCOMMHLCLOUD::GetNewCaRelayUrl(msgq* queue) { return RequestUrl("new-ca-relay", queue); }

int HVWCOMMHLCLOUD::RequestPlatformInfo(msgq* queue) {
  RequestValues v(engine_, "requestPlatformInfo");
  v.Text("type", "all");
  return v.Command("type", queue);
}

// Takes count rows of fixed width, each holding one address as text. A null array is refused only
// when count is positive; with a count of zero or less the request goes out with no address set.
int HVWCOMMHLCLOUD::GetIpInfo(const char (*ips)[CLOUD_IP_TEXT_LEN], int32_t count, msgq* queue) {
  if (count > 0 && ips == nullptr) return -1;
  RequestValues v(engine_, "getIpInfo");
  // The loop also stops at the first value that is refused, so the remaining rows are not read.
  for (int32_t i = 0; i < count && v.Ok(); ++i) {
    // A field without its terminator is read to its width, never past it.
    char ip[CLOUD_IP_TEXT_LEN + 1] = "";
    // The buffer is one byte wider than a row and starts zeroed, so even a row filled to its last
    // byte ends up terminated in the copy.
    memcpy(ip, ips[i], strnlen(ips[i], CLOUD_IP_TEXT_LEN));
    // No group is named, so the index applies to ipList itself: a plain list of texts, not a list
    // of records like currentConfigs in GetMultiVersionConfig.
    v.At(nullptr, i).Text("ipList", ip);
  }
  return v.Command("ipList", queue);
}
