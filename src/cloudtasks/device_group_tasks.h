// The device-group tasks on the device-management cloud: the group list with
// every group's devices and the caller's group's alarm switches, one group's
// device and channel leaves (page by page, then the authority update of its
// devices), and one group's alarm switches of a mode. Executor tasks; the
// group tree is read and changed only under the group lock, which is never
// held while posting or waiting. Sub-tasks report to internal-appout.
#pragma once
#include <cstdint>
#include <memory>

#include "cloudtasks/cloud_task_host.h"
#include "devicemodel/group_tree.h"
#include "tasks/executor_task_bases.h"

class HVWCOMMHLIPCDM;
struct HvWDeviceGroupMember_s;

enum {
  kGroupPageLimit = 128,
  kGroupSeqIdLen = 256,
  kBroadcastGroupsLoaded = 9,
  kDefaultGroupMode = 1,
};

class IPCAPPUPDATEGROUPINFOTASK : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAPPUPDATEGROUPINFOTASK(int32_t* id_out, CloudTaskHost* host, const char* group_id);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // Moves current_ to the next group that is not the caller's; 1 when there is one.
  int SkipToOtherGroup();
  int32_t PostSubTask(int result);

  char group_id_[kGroupIdLen] = {};
  int32_t current_ = 0;
};

class IPCAPPGETDEVICELISTINGROUPTASK : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAPPGETDEVICELISTINGROUPTASK(int32_t* id_out, CloudTaskHost* host, const char* group_id);
  ~IPCAPPGETDEVICELISTINGROUPTASK() override;

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  char group_id_[kGroupIdLen] = {};
  char seq_id_[kGroupSeqIdLen] = {};
  int32_t read_count_ = 0;
  std::unique_ptr<HvWDeviceGroupMember_s[]> page_;
};

class IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK(int32_t* id_out, CloudTaskHost* host, const char* group_id, int32_t mode);
  ~IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK() override;

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  char group_id_[kGroupIdLen] = {};
  char seq_id_[kGroupSeqIdLen] = {};
  int32_t mode_ = kDefaultGroupMode;
  int32_t read_count_ = 0;
  int32_t device_bound_ = 0;  // the group's distinct devices at the start
  std::unique_ptr<HvWDeviceGroupMember_s[]> page_;
};

// The leaves a bitmap makes: its last character is channel 0; every '1' is a
// channel; an empty bitmap is the whole device (channel -1). Channels into out
// (at most cap); their number.
int32_t ChannelsOfBitmap(const char* bitmap, int32_t* out, int32_t cap);

// Request helpers (the context's request methods and the parent tasks): create,
// fill, post to the executor. The post result; -1 (no task) for a group id that
// is null or longer than 64 characters.
int PostUpdateGroupInfo(CloudTaskHost* host, int32_t* id_out, const char* group_id, int32_t event_id);
int PostGetDeviceListInGroup(CloudTaskHost* host, int32_t* id_out, const char* group_id);
// internal 1: the result to internal-appout, 0: appout.
int PostGetDeviceAlarmConfigByPage(CloudTaskHost* host, int32_t* id_out, const char* group_id, int32_t mode,
                                   int internal);
