// HVWCOMMHLIPCDM: the request API of the cloud's device-management service:
// the account's device groups (create, rename, delete, alarm mode), the devices
// of a group and their alarm switches, moving devices between groups, and the
// authority data of shared devices. One engine (protocol 0x40040: HTTPS pool,
// "/app?token=" URLs once a token is set) bound to the device-management schema.
// Builders and readers run on the caller's thread; the engine locks its own
// queue and value store. The object owns its engine.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cloudapi/device_group_records.h"
#include "comm/hvwcommhl.h"

struct msgq;

constexpr uint32_t kDeviceManageProtocolWord = HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_DM;

class HVWCOMMHLIPCDM : public HVWCOMMHL {
 public:
  HVWCOMMHLIPCDM(const CommConfig* schema, const char* host, int32_t port);
  ~HVWCOMMHLIPCDM() override = default;
  // Binds the engine again.
  int Reinit(const CommConfig* schema, const char* host, int32_t port);

  // Builders: the comm id, or the code of the first value the schema refuses
  // (nothing is sent then). Lists are arrays of count entries.
  int AddDeviceGroup(const char* deviceGroupName, msgq* queue);
  int DeleteDeviceGroup(const char* deviceGroupId, msgq* queue);
  int SetDeviceGroupName(const char* deviceGroupId, const char* deviceGroupName, msgq* queue);
  int UpdateModeForDeviceGroup(const char* deviceGroupId, int32_t activeMode, msgq* queue);
  int GetDeviceGroupList(msgq* queue);
  int GetDeviceListInDeviceGroupByPage(const char* deviceGroupId, const char* seqId, int32_t limit, msgq* queue);
  int GetDeviceAlarmConfigByPage(const char* deviceGroupId, int32_t modeId, const char* seqId, int32_t limit,
                                 msgq* queue);
  // Each member's deviceId and channelBitmap.
  int MoveDeviceBetweenDeviceGroup(const HvWDeviceGroupMember_s* members, int32_t count, const char* srcGroupId,
                                   const char* destGroupId, msgq* queue);
  // Each member's deviceId, channelBitmap and the group it leaves.
  int MoveDevicesFromMultiGroups(const HvWDeviceGroupMember_s* members, int32_t count, const char* destGroupId,
                                 msgq* queue);
  // Which switches go: bit 1 alarmSwitch, bit 2 cameraAlarmSwitch, bit 4 videoBlockSwitch.
  enum : int32_t { kSwitchAlarm = 1, kSwitchCamera = 2, kSwitchVideoBlock = 4 };
  int UpdateDeviceAlarmConfig(const char* deviceGroupId, int32_t modeId, const HvWDeviceGroupMember_s* members,
                              int32_t count, int32_t switchSet, msgq* queue);
  int GetAuthorityData(const char* deviceId, msgq* queue);
  // The list may be empty: the comm still goes.
  int UpdateAuthorityData(const char* const* deviceIds, int32_t count, msgq* queue);

  // Readers, with the comm id of a finished request: 0 when every value was
  // found, else the OR of the reads (fields not found keep their values); -1
  // for null outputs. Texts are cut to their fields.
  int OnAddDeviceGroup(char* deviceGroupId, size_t cap, int32_t commId);
  // Entry `index` of the group list; the caller counts the entries first
  // (GetValueCountInGroup of deviceGroupId in deviceGroupList).
  int OnGetDeviceGroupListItem(HvWDeviceGroup_s* group, int32_t index, int32_t commId);
  // At most capacity entries into members, *count the number read; then lastSeqId.
  int OnGetDeviceListInDeviceGroupByPage(HvWDeviceGroupMember_s* members, int32_t capacity, int32_t* count,
                                         char* lastSeqId, size_t cap, int32_t commId);
  int OnGetDeviceAlarmConfigByPage(HvWDeviceGroupMember_s* members, int32_t capacity, int32_t* count, char* lastSeqId,
                                   size_t cap, int32_t commId);
  // Data of version 1.0 fills video_share and share_func; 1.1 and later every
  // field; below 1.0 (or no version) -1.
  int OnGetAuthorityData(HvWAuthorityData_s* data, int32_t commId);

  // Whether version a ("major.minor", missing parts 0) is at least version b.
  static bool IsVersionAtLeast(const char* a, const char* b);
};
