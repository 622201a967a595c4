// The device-management schema: device groups, their devices and alarm switches,
// and the authority data of shared devices.
#include "cloudapi/service_schemas.h"

#include "cloudapi/internal/schema_lines.h"

namespace {

// Row width in bytes, passed with the comm table and with the messages on both load and reload.
// Count bytes, not characters, when adding a row: a Chinese character here takes three bytes in
// UTF-8.
constexpr int kLineWidth = 256;

// The counts must follow the rows. The first line gives 12 comms, then the largest counts found in
// one comm: 5 keys outside groups (getDeviceAlarmConfigByPage), 1 group and 8 keys inside a group
// (getAuthorityData). Each comm's start line gives its own three counts:
// getDeviceListInDeviceGroupByPage has 4 1 2, and lastSeqId counts among the 4 although it stands
// after the group. The two numbers after a key's type are its least and greatest length for text,
// or value for integers: deviceId 40 40 means exactly 40 characters, activeMode 0 2 means 0 to 2.
const char* const kComms[] = {
    "start comm 12 5 1 8",
    "addDeviceGroup 3",
    "getDeviceGroupList 3",
    "deleteDeviceGroup 3",
    "setDeviceGroupName 3",
    "updateModeForDeviceGroup 3",
    "moveDeviceBetweenDeviceGroup 3",
    "moveDevicesFromMultiGroups 3",
    "getDeviceListInDeviceGroupByPage 3",
    "getDeviceAlarmConfigByPage 3",
    "updateDeviceAlarmConfig 3",
    "getAuthorityData 3",
    "updateAuthorityData 3",
    "end comm",
    "start comm addDeviceGroup 2 0 0",
    "deviceGroupName 1 cn6 1 32",
    "deviceGroupId 2 c 1 64",
    "end comm addDeviceGroup",
    "start comm getDeviceGroupList 0 1 4",
    "start group deviceGroupList 2 1",
    "deviceGroupId 2 c 1 64",
    "deviceGroupName 2 c 1 32",
    "activeMode 2 i 0 2",
    "deviceNumber 2 i 0 256",
    "end group deviceGroupList",
    "end comm getDeviceGroupList",
    "start comm deleteDeviceGroup 1 0 0",
    "deviceGroupId 1 c 1 64",
    "end comm deleteDeviceGroup",
    "start comm setDeviceGroupName 2 0 0",
    "deviceGroupId 1 c 1 64",
    "deviceGroupName 1 c 1 32",
    "end comm setDeviceGroupName",
    "start comm updateModeForDeviceGroup 2 0 0",
    "deviceGroupId 1 c 1 64",
    "activeMode 1 i 0 2",
    "end comm updateModeForDeviceGroup",
    "start comm moveDeviceBetweenDeviceGroup 2 1 2",
    "start group deviceList 1 1",
    "deviceId 1 c 40 40",
    "channelBitmap 1 c 0 256",
    "end group deviceList",
    "srcDeviceGroupId 1 c 1 64",
    "destDeviceGroupId 1 c 1 64",
    "end comm moveDeviceBetweenDeviceGroup",
    "start comm moveDevicesFromMultiGroups 1 1 3",
    "start group deviceList 1 1",
    "deviceGroupId 1 c 1 64",
    "deviceId 1 c 40 40",
    "channelBitmap 1 c 0 256",
    "end group deviceList",
    "destDeviceGroupId 1 c 1 64",
    "end comm moveDevicesFromMultiGroups",
    "start comm getDeviceListInDeviceGroupByPage 4 1 2",
    "deviceGroupId 1 c 1 64",
    "seqId 1 c 0 128",
    "limit 1 i 0 256",
    "start group deviceList 2 1",
    "deviceId 2 c 40 40",
    "channelBitmap 2 c 0 256",
    "end group deviceList",
    "lastSeqId 2 c 0 128",
    "end comm getDeviceListInDeviceGroupByPage",
    // The page reader reads lastSeqId here too, so the schema keeps it.
    "start comm getDeviceAlarmConfigByPage 5 1 5",
    "deviceGroupId 1 c 1 64",
    "modeId 1 i 0 2",
    "seqId 1 c 0 128",
    "limit 1 i 0 256",
    "start group deviceList 2 1",
    "deviceId 2 c 40 40",
    "channelBitmap 2 c 0 256",
    "alarmSwitch 2 c 0 64",
    "cameraAlarmSwitch 2 c 0 64",
    "videoBlockSwitch 2 c 0 64",
    "end group deviceList",
    "lastSeqId 2 c 0 128",
    "end comm getDeviceAlarmConfigByPage",
    "start comm updateDeviceAlarmConfig 2 1 5",
    "deviceGroupId 1 c 1 64",
    "modeId 1 i 0 2",
    "start group deviceList 1 1",
    "deviceId 1 c 40 40",
    "channelBitmap 1 c 0 256",
    "alarmSwitch 1 c 0 256",
    "cameraAlarmSwitch 1 c 0 256",
    "videoBlockSwitch 1 c 0 256",
    "end group deviceList",
    "end comm updateDeviceAlarmConfig",
    "start comm getAuthorityData 1 1 8",
    "deviceId 1 c 40 40",
    "start group authorityData 2",
    "max_channels 2 i 0 256",
    "added_chn 2 i 0 256",
    "chn_id 2 i 0 256 1",
    "chn_name 2 c 0 32 1",
    "video_share 2 i 0 1",
    "share_func 2 c 0 64 1",
    "version 2 c 0 64",
    "reonboarding 2 i 0 64",
    "end group authorityData",
    "end comm getAuthorityData",
    "start comm updateAuthorityData 1 0 0",
    "deviceList 1 c 40 40 1",
    "end comm updateAuthorityData",
    nullptr,
};

// The 5 in the start line counts the message rows, which are found by comm, key and error code.
// The dash between 1 and 32 is written as UTF-8 bytes, and the literal is split after it because a
// hex escape takes in every hex digit that follows, so 32 would otherwise become part of the last
// byte.
const char* const kMessages[] = {
    "start propertyErrorMessage 5",
    "addDeviceGroup deviceGroupName -2 1 The name entered contains illegal characters.",
    "addDeviceGroup deviceGroupName -3 1 Group name not long enough. Please enter 1\xE2\x80\x93"
    "32 characters.",
    "addDeviceGroup deviceGroupName -4 1 Please enter 1-32 characters.",
    "addDeviceGroup deviceGroupName -7 1 Please enter a group name.",
    "addDeviceGroup deviceGroupName -8 1 The name can not be all spaces.",
    "end propertyErrorMessage",
    nullptr,
};

// Keeps the same five comm, key and code triples as the English table; only the text after them is
// translated. The characters stand in the source as they are, so the file must stay UTF-8.
const char* const kMessagesDe[] = {
    "start propertyErrorMessage 5",
    "addDeviceGroup deviceGroupName -2 1 Der eingegebene Name enthält unzulässige Zeichen.",
    "addDeviceGroup deviceGroupName -3 1 Gruppenname zu kurz. Bitte geben Sie 1–32 Zeichen ein.",
    "addDeviceGroup deviceGroupName -4 1 Bitte 1-32 Zeichen eingeben.",
    "addDeviceGroup deviceGroupName -7 1 Bitte geben Sie einen Gruppennamen ein.",
    "addDeviceGroup deviceGroupName -8 1 Der Name darf nicht nur aus Leerzeichen bestehen.",
    "end propertyErrorMessage",
    nullptr,
};

// Must gain or lose rows together with the other two tables, or a language switch would change
// which errors have a message.
const char* const kMessagesZhTw[] = {
    "start propertyErrorMessage 5",
    "addDeviceGroup deviceGroupName -2 1 輸入的名稱包含不合法的字元。",
    "addDeviceGroup deviceGroupName -3 1 群組名稱長度不足，請輸入 1–32 個字元。",
    "addDeviceGroup deviceGroupName -4 1 請輸入 1-32 個字元。",
    "addDeviceGroup deviceGroupName -7 1 請輸入群組名稱。",
    "addDeviceGroup deviceGroupName -8 1 名稱不能全為空格。",
    "end propertyErrorMessage",
    nullptr,
};

}  // namespace

namespace cloudapi {

// Takes no language and always loads the English messages; another language needs
// ReloadDeviceManageMessages afterwards. The helper's result is returned unchanged.
int LoadDeviceManageSchema(CommConfig* schema) {
  return LoadSchemaLines(schema, kComms, kLineWidth, kMessages, kLineWidth);
}

// Swaps the messages only and leaves the comms alone. The tables are listed as English, German,
// traditional Chinese, and MessageLinesOfLanguage picks among them by position, so keep that
// order.
int ReloadDeviceManageMessages(CommConfig* schema, int language) {
  return ReloadSchemaMessageLines(schema, MessageLinesOfLanguage({kMessages, kMessagesDe, kMessagesZhTw}, language),
                                  kLineWidth);
}

}  // namespace cloudapi
