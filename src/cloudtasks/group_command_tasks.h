// The device-group command tasks of the handler thread: add, delete, rename a
// group, move devices between groups or out of several, switch a group's alarm
// mode and change its alarm switches. Each sends one device-management request
// and keeps the cloud group tree (list kind 0) and its stored rows in step.
// The group lock is never held while waiting for another task: the mode and
// switch tasks collect what the devices must get under it, release it, then
// start the device tasks and wait for them (bounded).
#pragma once
#include <cstdint>
#include <vector>

#include "cloudapi/device_group_records.h"
#include "cloudtasks/cloud_task_host.h"
#include "devicemodel/group_tree.h"
#include "tasks/handler_task_bases.h"

enum {
  kGroupNameFieldLen = 33,
  kGroupMoveMax = 304,
  // Looks (1 ms apart) a handler task waits for the tasks it started; a time-out is -2.
  kSubTaskWaitLooks = 15000,
};

// The default switch set of a leaf that changes group: mode 1 all off; the other
// modes' alarm and camera alarm on.
void SetDefaultSwitches(IPCGroupDeviceEntry* entry);

class IPCAPPCLOUDADDDEVICEGROUPTASK : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAPPCLOUDADDDEVICEGROUPTASK(int32_t* id_out, CloudTaskHost* host, const char* name);
  const char* GetGroupId() const { return group_id_; }

 protected:
  int PreCheck() override;
  int32_t SendRequest() override;
  void OnResponse() override;
  void Report() override;

 private:
  char name_[kGroupNameFieldLen] = {};
  char group_id_[kGroupIdLen] = {};
};

class IPCAPPCLOUDDELETEDEVICEGROUPTASK : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAPPCLOUDDELETEDEVICEGROUPTASK(int32_t* id_out, CloudTaskHost* host, const char* group_id);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  char group_id_[kGroupIdLen] = {};
};

class IPCAPPCLOUDSETDEVICEGROUPNAMETASK : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAPPCLOUDSETDEVICEGROUPNAMETASK(int32_t* id_out, CloudTaskHost* host, const char* group_id, const char* name);

 protected:
  int PreCheck() override;
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  char group_id_[kGroupIdLen] = {};
  char name_[kGroupNameFieldLen] = {};
};

// Both moves: from one source group (multi 0) or from each record's own group (multi 1).
class IPCAPPCLOUDMOVEDEVICEBETWEENDEVICEGROUPTASK : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAPPCLOUDMOVEDEVICEBETWEENDEVICEGROUPTASK(int32_t* id_out, CloudTaskHost* host, const char* source,
                                              const char* destination, const HvWDEVICEGROUPDEVICEINFO_s* records,
                                              int32_t count, int multi = 0);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  char source_[kGroupIdLen] = {};
  char destination_[kGroupIdLen] = {};
  std::vector<HvWDEVICEGROUPDEVICEINFO_s> records_;
  int multi_ = 0;
};

class IPCAPPCLOUDMOVEDEVICESFROMMULTIGROUPTASK : public IPCAPPCLOUDMOVEDEVICEBETWEENDEVICEGROUPTASK {
 public:
  IPCAPPCLOUDMOVEDEVICESFROMMULTIGROUPTASK(int32_t* id_out, CloudTaskHost* host, const char* destination,
                                           const HvWDEVICEGROUPDEVICEINFO_s* records, int32_t count)
      : IPCAPPCLOUDMOVEDEVICEBETWEENDEVICEGROUPTASK(id_out, host, "", destination, records, count, 1) {}
};

class IPCAPPCLOUDUPDATEMODEFORDEVICEGROUPTASK : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAPPCLOUDUPDATEMODEFORDEVICEGROUPTASK(int32_t* id_out, CloudTaskHost* host, const char* group_id, int32_t mode);

 protected:
  // Fetches the mode's alarm switches first when they were never read.
  int PreCheck() override;
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  char group_id_[kGroupIdLen] = {};
  int32_t mode_ = 1;
};

class IPCAPPClOUDUPDATEDEVICEALARMCONFIGTASK : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAPPClOUDUPDATEDEVICEALARMCONFIGTASK(int32_t* id_out, CloudTaskHost* host, const char* group_id, int32_t mode,
                                         int32_t switch_set, const HvWDEVICEGROUPDEVICEINFO_s* records, int32_t count);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  char group_id_[kGroupIdLen] = {};
  int32_t mode_ = 1;
  int32_t switch_set_ = 0;
  std::vector<HvWDEVICEGROUPDEVICEINFO_s> records_;
};

// One alarm-switch change for a device as the device task takes it: each
// switch is sent only where the device can take it, with the channel of the
// last switch that applies; a recorder whose message push is off gets a second
// entry (the whole device, alarm on) when its alarm is switched on. A shared
// device, or a type other than camera and recorder, sends nothing (id 0).
struct DefencePush {
  int64_t device_id = 0;
  bool sends[3] = {};         // alarm, camera alarm, video block
  int32_t values[3][2] = {};  // per switch, per entry
  int32_t channels[2] = {-1, -1};
  int32_t count = 0;
  const int32_t* Values(int which) const { return sends[which] ? values[which] : nullptr; }
};
// Caller holds the device-list lock. c: the leaf's channel.
DefencePush PlanDefencePush(IPCDevice* device, int32_t c, int32_t switch_set, int32_t alarm, int32_t camera,
                            int32_t video_block);

// Waits (bounded) for the results of the task ids that are not 0 on
// internal-appout: 0 when all came, -2 on time-out.
int WaitForSubTasks(TaskHost* host, std::vector<uint32_t>* ids);

// Request helpers: each checks its texts (null or longer than the field: -1,
// no task), creates and posts the task to the handler thread.
int PostAddDeviceGroup(CloudTaskHost* host, int32_t* id_out, const char* name);
int PostDeleteDeviceGroup(CloudTaskHost* host, int32_t* id_out, const char* group_id);
int PostSetDeviceGroupName(CloudTaskHost* host, int32_t* id_out, const char* group_id, const char* name);
int PostMoveDevices(CloudTaskHost* host, int32_t* id_out, const char* source, const char* destination,
                    const HvWDEVICEGROUPDEVICEINFO_s* records, int32_t count);
int PostUpdateModeForDeviceGroup(CloudTaskHost* host, int32_t* id_out, const char* group_id, int32_t mode);
int PostUpdateDeviceAlarmConfig(CloudTaskHost* host, int32_t* id_out, const char* group_id, int32_t mode,
                                int32_t switch_set, const HvWDEVICEGROUPDEVICEINFO_s* records, int32_t count);
