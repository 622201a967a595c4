// The push registration and notification requests of the cloud account
// service. The push forms travel over the engine's push connection.
#include "cloudapi/hvwcommhlcloud.h"

#include "cloudapi/internal/request_values.h"

namespace {

using cloudapi::RequestValues;

// Badges of this many or more are shown as the largest four-digit count.
constexpr int32_t kBadgeShownMax = 9999;

}  // namespace

// Registers one app installation and its device token for push messages. This request goes out
// through Typed, whereas PostAppInfo and the push forms of the subscriptions use Notify.
int HVWCOMMHLCLOUD::PostPushInfo(const char* mobileType, int32_t versionCode, const char* appPackageName,
                                 const char* pushType, const char* deviceToken, const char* terminalUUID,
                                 const char* appType, int32_t needBadge, msgq* queue) {
  RequestValues v(engine_, "postPushInfo");
  v.Text("mobileType", mobileType);
  // A negative versionCode means that there is none to report, and the value is left unset
  // although its name stays in the list below. Zero counts as a real version and is sent.
  if (versionCode >= 0) v.Int("versionCode", versionCode);
  v.Text("appPackageName", appPackageName).Text("pushType", pushType).Text("deviceToken", deviceToken);
  v.Text("terminalUUID", terminalUUID).Text("appType", appType).Int("needBadge", needBadge);
  return v.Typed("mobileType versionCode appPackageName pushType deviceToken terminalUUID appType needBadge", queue);
}

int HVWCOMMHLCLOUD::SetBadge(const char* terminalUUID, const char* mobileType, const char* appType,
                             const char* deviceToken, int32_t badge, msgq* queue) {
  RequestValues v(engine_, "setBadge");
  v.Text("terminalUUID", terminalUUID).Text("mobileType", mobileType).Text("appType", appType);
  // Only the upper end is limited: 12000 is sent as 9999, 9999 stays as it is, and zero or a
  // negative badge passes through unchanged.
  v.OptionalText("deviceToken", deviceToken).Int("badge", badge > kBadgeShownMax ? kBadgeShownMax : badge);
  return v.Typed("terminalUUID mobileType appType deviceToken badge", queue);
}

int HVWCOMMHLCLOUD::PostAppInfo(const char* packageName, int32_t versionCode, int32_t needBadge, msgq* queue) {
  RequestValues v(engine_, "postAppInfo");
  v.Text("packageName", packageName).Int("versionCode", versionCode).Int("needBadge", needBadge);
  // Notify sends this over the push connection, so the request depends on that connection and not
  // on the path used by PostPushInfo.
  return v.Notify("packageName versionCode needBadge", queue);
}

// One request with two independent switches: deviceTypes chooses which list the given words belong
// to, and push chooses the connection. With deviceTypes 0 and push 1, the words go out as
// subscribeMsgType over the push connection.
int HVWCOMMHLCLOUD::SubscribeMsg(const char* const* types, int32_t count, int deviceTypes, int push, msgq* queue) {
  // Only the list used is named: the engine would write the other as an empty
  // list, which the service could take for "none of these".
  const char* key = deviceTypes != 0 ? "subscribeDeviceType" : "subscribeMsgType";
  RequestValues v(engine_, "subscribeMsg");
  v.TextList(key, types, count);
  // The key is the only value, so it doubles as the name list in both forms.
  return push != 0 ? v.Notify(key, queue) : v.Command(key, queue);
}

// Shorthand for SubscribeMsg with the push switch fixed to 1; the choice of list works as it does
// there.
int HVWCOMMHLCLOUD::SubscribeMsgByPush(const char* const* types, int32_t count, int deviceTypes, msgq* queue) {
  return SubscribeMsg(types, count, deviceTypes, 1, queue);
}

// Subscribes one terminal to the given message types. The values are set in the same way for both
// connections, and only the final call and its name list differ.
int HVWCOMMHLCLOUD::SubscribeAppMsg(const char* const* msgTypes, int32_t count, const char* terminalUUID,
                                    const char* mobileType, const char* deviceToken, const char* appType,
                                    const char* pushType, int push, msgq* queue) {
  RequestValues v(engine_, "subscribeAppMsg");
  v.TextList("msgTypes", msgTypes, count).Text("terminalUUID", terminalUUID).Text("mobileType", mobileType);
  v.OptionalText("deviceToken", deviceToken).Text("appType", appType).OptionalText("pushType", pushType);
  // The push form does not name pushType, so a caller who needs it to take part must use the other
  // form. Keep the two name lists apart when adding a value.
  if (push != 0) return v.Notify("msgTypes terminalUUID mobileType deviceToken appType", queue);
  return v.Command("msgTypes terminalUUID mobileType deviceToken appType pushType", queue);
}

int HVWCOMMHLCLOUD::GetNotificationByPage(int64_t indexTime, int32_t direction, int32_t limit, const char* terminalUUID,
                                          const char* mobileType, const char* deviceToken, const char* appType,
                                          const char* const* msgTypes, int32_t typeCount, msgq* queue) {
  RequestValues v(engine_, "getNotificationByPage");
  // indexTime is 64 bits wide and therefore goes through Long; the 32-bit numbers beside it use
  // Int. Passing it as a 32-bit number would cut any value above 2147483647.
  v.Long("indexTime", indexTime).Int("direction", direction).Int("limit", limit);
  v.Text("terminalUUID", terminalUUID).Text("mobileType", mobileType).OptionalText("deviceToken", deviceToken);
  v.Text("appType", appType).TextList("msgTypes", msgTypes, typeCount);
  return v.Typed("indexTime direction limit terminalUUID mobileType deviceToken appType msgTypes", queue);
}

// Every value is text here, including appVersionCode, which has integer counterparts in the other
// push requests. The signature is sent exactly as the caller supplies it: nothing here computes it
// or compares it with the other values, so it must be ready before the call.
int HVWCOMMHLCLOUD::GetPushToken(const char* termId, const char* appId, const char* appVer, const char* appVersionCode,
                                 const char* osType, const char* osVer, const char* protocolVersion,
                                 const char* signature, msgq* queue) {
  RequestValues v(engine_, "getPushToken");
  v.Text("termId", termId).Text("appId", appId).Text("appVer", appVer).Text("appVersionCode", appVersionCode);
  v.Text("osType", osType).Text("osVer", osVer).Text("protocolVersion", protocolVersion);
  v.Text("signature", signature);
  return v.Typed("termId appId appVer appVersionCode osType osVer protocolVersion signature", queue);
}
