/*
 * Sends the requests that tie a device to a WeChat user and unpacks their replies. Each builder
 * passes the token check before it touches the engine, then stores its values under a comm name
 * and submits them with a template of the same keys. The three requests that carry just a device
 * and a user share DeviceAndUser. The readers look values up by comm id and comm name, so an id
 * must go to the reader that matches its request. Apart from null outputs they return 0, so
 * callers learn what arrived from the outputs and should set them beforehand.
 */
#include "cloudapi/hvwcommhlipcmsgalarm.h"

#include "cloudapi/reply_reader.h"
#include "cloudapi/internal/request_values.h"

namespace {

using cloudapi::ReplyReader;
using cloudapi::RequestValues;

// 0 when the object holds a token, else the refusal (logged).
int WithoutToken(const HVWCOMMHL& api) {
  return cloudapi::HasToken(api) ? 0 : cloudapi::RefuseUnconfigured("HvWCommHLIPCMsgAlarm", "token.msgalarm");
}

// The requests that name a device and a WeChat user.
int DeviceAndUser(HVWCOMMUNICATION* engine, const char* comm, const char* deviceId, const char* unionId, msgq* queue) {
  // The comm name is all that differs between bind, unbind and the profile request. The token
  // check is left to the callers, which must make it before coming here.
  RequestValues v(engine, comm);
  v.Text("deviceId", deviceId).Text("unionId", unionId);
  return v.Command("deviceId unionId", queue);
}

}  // namespace

HvWCommHLIPCMsgAlarm::HvWCommHLIPCMsgAlarm(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kMessageAlarmProtocolWord, 0);
}

int HvWCommHLIPCMsgAlarm::Reinit(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kMessageAlarmProtocolWord, 0);
  return 0;
}

int HvWCommHLIPCMsgAlarm::GetPublicAccountInfo(msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  RequestValues v(engine_, "getPublicAccountInfo");
  // This request has no values of its own, hence the empty template.
  return v.Command("", queue);
}

int HvWCommHLIPCMsgAlarm::BindWechat(const char* deviceId, const char* unionId, msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  return DeviceAndUser(engine_, "bindWechat", deviceId, unionId, queue);
}

int HvWCommHLIPCMsgAlarm::GetBindStatus(const char* deviceId, msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  RequestValues v(engine_, "getBindStatus");
  v.Text("deviceId", deviceId);
  return v.Command("deviceId", queue);
}

int HvWCommHLIPCMsgAlarm::UpdatePushOnOff(const char* deviceId, const char* unionId, int32_t on, msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  RequestValues v(engine_, "updatePushOnOff");
  // Any non-zero switch value is brought to 1 before it is stored: 5 and -1 both go out as on, 0
  // as off.
  v.Text("deviceId", deviceId).Text("unionId", unionId).Int("isPushOn", on != 0 ? 1 : 0);
  return v.Command("deviceId unionId isPushOn", queue);
}

int HvWCommHLIPCMsgAlarm::GetWechatUserInfo(const char* deviceId, const char* unionId, msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  return DeviceAndUser(engine_, "getWechatUserInfo", deviceId, unionId, queue);
}

int HvWCommHLIPCMsgAlarm::UnbindWechat(const char* deviceId, const char* unionId, msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  return DeviceAndUser(engine_, "unbindWechat", deviceId, unionId, queue);
}

int HvWCommHLIPCMsgAlarm::OnGetBindStatus(char* unionId, size_t unionIdCap, int32_t* isAuth, int32_t* isFollower,
                                          int32_t* isPushOn, int32_t commId) {
  // All four pointers are checked before the first read, so a null one leaves the other outputs
  // untouched.
  if (unionId == nullptr || isAuth == nullptr || isFollower == nullptr || isPushOn == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getBindStatus");
  // A reply without isAuth authorises nothing, whatever the caller held.
  if (r.Int("isAuth", isAuth) != 0 || *isAuth <= 0) return 0;
  // Reached only with isAuth above 0. For an isAuth of 0 the method has already returned 0, and
  // the other three outputs still hold what the caller put there.
  r.Text("unionId", unionId, unionIdCap);
  r.Int("isFollower", isFollower);
  r.Int("isPushOn", isPushOn);
  return 0;
}

int HvWCommHLIPCMsgAlarm::OnBindWechat(int32_t* isFollower, int32_t commId) {
  if (isFollower == nullptr) return -1;
  // The read's code is dropped: a reply without isFollower also gives 0, and the caller's own
  // value stands.
  ReplyReader(engine_, commId, "bindWechat").Int("isFollower", isFollower);
  return 0;
}

int HvWCommHLIPCMsgAlarm::OnGetPublicAccountInfo(char* name, size_t nameCap, char* qrCodeUrl, size_t qrCodeUrlCap,
                                                 char* headImgUrl, size_t headImgUrlCap, int32_t commId) {
  if (name == nullptr || qrCodeUrl == nullptr || headImgUrl == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getPublicAccountInfo");
  // The three texts are read independently, so one that is missing does not keep the others from
  // being filled.
  r.Text("publicAccountName", name, nameCap);
  r.Text("publicAccountQrcodeUrl", qrCodeUrl, qrCodeUrlCap);
  r.Text("publicAccountHeadImgUrl", headImgUrl, headImgUrlCap);
  return 0;
}

int HvWCommHLIPCMsgAlarm::OnGetWechatUserInfo(char* nickname, size_t nicknameCap, char* headImgUrl,
                                              size_t headImgUrlCap, int32_t commId) {
  if (nickname == nullptr || headImgUrl == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getWechatUserInfo");
  r.Text("nickname", nickname, nicknameCap);
  r.Text("headImgUrl", headImgUrl, headImgUrlCap);
  return 0;
}
