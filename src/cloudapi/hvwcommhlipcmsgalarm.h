// HvWCommHLIPCMsgAlarm: the request API that binds a device's alarm messages to
// a WeChat user through the maker's public account: the account's description,
// the binding state, bind and unbind, the user's profile and the push switch.
// One engine (protocol 0x40100: HTTPS pool, "/msg-alarm/app?token=" URLs) bound
// to the alarm-message binding schema. Its token is the deployment's request
// token (token.msgalarm) until a cloud login gives it the account's; without
// any token every builder refuses with cloudapi::kRequestUnconfigured and
// nothing is sent. Builders and readers run on the caller's thread; the object
// owns its engine.
#pragma once
#include <cstddef>
#include <cstdint>

#include "comm/hvwcommhl.h"

struct msgq;

constexpr uint32_t kMessageAlarmProtocolWord = HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_MSGALARM;

class HvWCommHLIPCMsgAlarm : public HVWCOMMHL {
 public:
  HvWCommHLIPCMsgAlarm(const CommConfig* schema, const char* host, int32_t port);
  ~HvWCommHLIPCMsgAlarm() override = default;
  int Reinit(const CommConfig* schema, const char* host, int32_t port);

  // The comm id, cloudapi::kRequestUnconfigured without a token, or the code of
  // the first value the schema refuses.
  int GetPublicAccountInfo(msgq* queue);
  int BindWechat(const char* deviceId, const char* unionId, msgq* queue);
  int GetBindStatus(const char* deviceId, msgq* queue);
  // on: 0 off, else on (sent as a JSON boolean).
  int UpdatePushOnOff(const char* deviceId, const char* unionId, int32_t on, msgq* queue);
  int GetWechatUserInfo(const char* deviceId, const char* unionId, msgq* queue);
  int UnbindWechat(const char* deviceId, const char* unionId, msgq* queue);

  // Readers: 0; values the reply lacks keep what the caller set; texts are cut
  // to their fields; booleans read as 1 and 0. -1 for null outputs.
  // isAuth first; only when the reply has it above 0 also unionId, isFollower
  // and isPushOn.
  int OnGetBindStatus(char* unionId, size_t unionIdCap, int32_t* isAuth, int32_t* isFollower, int32_t* isPushOn,
                      int32_t commId);
  int OnBindWechat(int32_t* isFollower, int32_t commId);
  int OnGetPublicAccountInfo(char* name, size_t nameCap, char* qrCodeUrl, size_t qrCodeUrlCap, char* headImgUrl,
                             size_t headImgUrlCap, int32_t commId);
  int OnGetWechatUserInfo(char* nickname, size_t nicknameCap, char* headImgUrl, size_t headImgUrlCap, int32_t commId);
};
