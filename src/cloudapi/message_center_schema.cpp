// The device message centre's schema: the login with the account's devices,
// a page of a device's messages (kept as JSON text: each message nests its
// lists and its "extend" object), their state and deletion, and a pushed
// message. Every comm is of type 7: keys and lists at the top of the body
// and of the reply. It has no message tables.
#include "cloudapi/internal/ipcappcommhlmessage.h"
#include "cloudapi/internal/schema_lines.h"

namespace {

constexpr int kCommLineWidth = 256;

const char* const kComms[] = {
    "start comm 5 16 0 0",
    "login 7",
    "getMsg 7",
    "setMsgState 7",
    "delMsg 7",
    "pushMsg 7",
    "end comm",
    "start comm login",
    "deviceIds 1 c 1 64 1",
    "token 1 c 0 512",
    "end comm login",
    "start comm getMsg",
    "deviceId 3 c 1 64",
    "start 1 l - -",
    "direction 1 i - -",
    "count 1 i 0 1024",
    "filter 1 c 0 256",
    "deviceType 2 i - -",
    "msgs 2 cij 0 -",
    "end comm getMsg",
    "start comm setMsgState",
    "deviceId 1 c 1 64",
    "channelNum 1 c 1 16",
    "msgIndexes 1 l - - 1",
    "state 1 i - -",
    "end comm setMsgState",
    "start comm delMsg",
    "deviceId 1 c 1 64",
    "channelNum 1 c 1 16",
    "msgIndexes 1 l - - 1",
    "end comm delMsg",
    "start comm pushMsg",
    "deviceId 2 c 0 64",
    "deviceType 2 i - -",
    "msgId 2 c 0 64",
    "index 2 l - -",
    "time 2 l - -",
    "createTime 2 l - -",
    "state 2 i - -",
    "msgType 2 i - -",
    "content 2 c 0 256",
    "channelName 2 c 0 64",
    "channelNum 2 c 0 16",
    "cloudStorageStatus 2 i - -",
    "msgSubType 2 cij 0 -",
    "resources 2 cij 0 -",
    "extend 2 cij 0 -",
    "end comm pushMsg",
    nullptr,
};

}  // namespace

namespace cloudapi {

int LoadMessageCenterSchema(CommConfig* schema) { return LoadSchemaLines(schema, kComms, kCommLineWidth, nullptr, 0); }

}  // namespace cloudapi
