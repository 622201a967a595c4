// IPCAPPCOMMHLMESSAGE: the request API of the device message centre: the
// login with the account's devices, a page of a device's messages, their
// state and their deletion, and the reader of a pushed message. One engine
// (protocol 0x40010: HTTPS pool, "/<path>?token=<token>" URLs) bound to the
// message-centre schema. Builders and readers run on the caller's thread; the
// object owns its engine, not the schema. Nothing in the program makes one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "comm/comm_protocol.h"
#include "comm/hvwcommhl.h"

struct msgq;

constexpr uint32_t kMessageCenterProtocolWord = HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER;

enum {
  kCenterDeviceIdLen = 68,  // room for 67 characters
  kCenterDeviceIdArgLen = 65,
  kCenterMsgIdLen = 64,
  kCenterSubTypesMax = 24,
  kCenterContentLen = 256,
  kCenterResourcesMax = 8,
  kCenterResourceLen = 65,
  kCenterChannelNameLen = 65,
  kCenterShortTextLen = 17,
  kCenterFaceCommentLen = 129,
  kCenterVisitorCommentsMax = 5,
  kCenterVisitorCommentLen = 33,
  kCenterRequestTimeoutMs = 5000,
};

// One message of the centre as the readers fill it.
struct IPCAppCenterMessage_s {
  char deviceId[kCenterDeviceIdLen] = "";
  int32_t deviceType = 0;
  char msgId[kCenterMsgIdLen] = "";
  int64_t index = 0;
  int64_t time = 0;  // milliseconds (the reply's seconds times 1000)
  int64_t createTime = 0;
  int32_t msgType = 0;
  int32_t state = 0;
  int32_t subTypes[kCenterSubTypesMax] = {};
  int32_t subTypeCount = 0;
  char content[kCenterContentLen] = "";
  char resources[kCenterResourcesMax][kCenterResourceLen] = {};
  int32_t resourceCount = 0;
  char channelName[kCenterChannelNameLen] = "";
  char channelNum[kCenterShortTextLen] = "";
  int32_t cloudStorageStatus = 0;
  int32_t diskType = 0;
  char diskName[kCenterShortTextLen] = "";
  char poePort[kCenterShortTextLen] = "";
  char faceComment[kCenterFaceCommentLen] = "";
  int32_t faceCategory = 0;
  char visitorComments[kCenterVisitorCommentsMax][kCenterVisitorCommentLen] = {};
  int32_t visitorCommentCount = 0;
  int32_t visitorCategory = 0;
};

namespace cloudapi {
// The message-centre schema: "login", "getMsg", "setMsgState", "delMsg",
// "pushMsg".
int LoadMessageCenterSchema(CommConfig* schema);
}  // namespace cloudapi

class IPCAPPCOMMHLMESSAGE : public HVWCOMMHL {
 public:
  IPCAPPCOMMHLMESSAGE(const CommConfig* schema, const char* host, int32_t port);
  ~IPCAPPCOMMHLMESSAGE() override = default;

  // Each returns the comm id, or the first refusal's code (nothing sent); a
  // null id or list, or a count out of range, is refused with -1.
  // deviceIds: count texts (each at most 64 characters) and the engine's token.
  int Login(const char* const* deviceIds, int32_t count, msgq* queue);
  // filter null or empty: not sent.
  int GetMsg(const char* deviceId, int64_t start, int32_t direction, int32_t count, const char* filter, msgq* queue);
  // channel -1: no "channelNum"; else channel + 1 as text.
  int SetMsgState(const char* deviceId, int32_t channel, const int64_t* indexes, int32_t count, int32_t state,
                  msgq* queue);
  int DelMsg(const char* deviceId, int32_t channel, const int64_t* indexes, int32_t count, msgq* queue);

  // The messages of a getMsg reply, at most capacity (the reply's count of
  // "msgId" values in *count): -1 for null outputs, else the OR of the reads.
  int OnGetMsg(int32_t commId, int32_t* count, IPCAppCenterMessage_s* msgs, int32_t capacity);
  // The one message of a pushed "pushMsg". -1 for a null record.
  int OnPushMsg(int32_t commId, IPCAppCenterMessage_s* msg);
};
