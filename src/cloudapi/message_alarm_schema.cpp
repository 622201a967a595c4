// The alarm-message binding schema: binding a device's alarm messages to a
// WeChat user through the maker's public account, with its message tables
// (the service's own, in Chinese).
#include "cloudapi/service_schemas.h"

#include "cloudapi/internal/schema_lines.h"

namespace {

constexpr int kCommLineWidth = 256;
constexpr int kMessageLineWidth = 512;

// The first number after a block's name is its count of lines: 6 comms in the opening list, 5 keys
// for getBindStatus. Adding or removing a line means changing that count too, and a new comm needs
// both an entry in the list and a block of its own. The closing null ends the table.
const char* const kComms[] = {
    "start comm 6 5 0 0",
    "getPublicAccountInfo 3",
    "bindWechat 3",
    "getBindStatus 3",
    "updatePushOnOff 3",
    "getWechatUserInfo 3",
    "unbindWechat 3",
    "end comm",
    "start comm getPublicAccountInfo 3 0 0",
    "publicAccountName 2 c 0 128",
    "publicAccountQrcodeUrl 2 c 0 512",
    "publicAccountHeadImgUrl 2 c 0 512",
    "end comm getPublicAccountInfo",
    "start comm bindWechat 3 0 0",
    "deviceId 1 c 0 128",
    "unionId 1 c 0 128",
    "isFollower 2 bib false true",
    "end comm bindWechat",
    "start comm getBindStatus 5 0 0",
    "deviceId 1 c 0 128",
    "isAuth 2 bib false true",
    "isFollower 2 bib false true",
    "isPushOn 2 bib false true",
    "unionId 2 c 0 128",
    "end comm getBindStatus",
    "start comm updatePushOnOff 3 0 0",
    "deviceId 1 c 0 128",
    "isPushOn 1 bob false true",
    "unionId 1 c 0 128",
    "end comm updatePushOnOff",
    "start comm getWechatUserInfo 4 0 0",
    "deviceId 1 c 0 128",
    "unionId 1 c 0 128",
    "nickname 2 c 0 128",
    "headImgUrl 2 c 0 512",
    "end comm getWechatUserInfo",
    "start comm unbindWechat 2 0 0",
    "deviceId 1 c 0 128",
    "unionId 1 c 0 128",
    "end comm unbindWechat",
    nullptr,
};

// Counted like the comm table: 6 success texts, one for each comm, and 10 server errors, each
// keyed by its code.
const char* const kMessages[] = {
    "start successMessage 6",
    "getPublicAccountInfo 获取成功",
    "getBindStatus 获取成功",
    "getWechatUserInfo 获取成功",
    "bindWechat 绑定成功",
    "updatePushOnOff 更新成功",
    "unbindWechat 解绑成功",
    "end successMessage",
    "start serverErrorMessage 10",
    "-20501 1 Device ID不存在，无该设备",
    "-20506 1 设备已绑定其它云账号",
    "-20507 1 设备未绑定任何云账号",
    "-20651 1 token过期或者不存在",
    "-20675 1 账户在其它地方登录，token被挤下线",
    "-81201 1 设备已绑定其他微信",
    "-81202 1 设备未绑定任何微信",
    "-81203 1 该微信未关注公众号",
    "-81204 1 获取微信用户信息接口调用已达限额",
    "-81205 1 检测到您尚未关注公众号",
    "end serverErrorMessage",
    nullptr,
};

}  // namespace

namespace cloudapi {

// Comms and messages load together, so a line too long in either table gives -1 and leaves nothing
// loaded.
int LoadMessageAlarmSchema(CommConfig* schema) {
  return LoadSchemaLines(schema, kComms, kCommLineWidth, kMessages, kMessageLineWidth);
}

}  // namespace cloudapi
