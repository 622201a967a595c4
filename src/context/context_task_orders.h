// The task orders of the context's onboarding and VMS request methods: which
// task, and copies of the arguments (texts cut to the task's fields), so a task
// never points into caller memory. Plain values; the launch owns the order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "devicemodel/device.h"
#include "devicemodel/wifi_records.h"

enum {
  kVmsIdTextLen = 288,  // VMS ids and the long VMS texts
  kVmsShortTextLen = 128,
};

enum class IPCOnboardTaskKind {
  kScanWifi,
  kStopScan,
  kGetWanStatus,
  kSendWifiInfo,
  kConnectWifi,
  kCpeScanWifi,
  kLogin,
  kModifyDeviceName,
  kModifyDistance,
  kGetConnectStatus,
  kModifyIP,
};

struct IPCOnboardTaskOrder {
  IPCOnboardTaskKind kind = IPCOnboardTaskKind::kScanWifi;
  int to_executor = 0;              // 1 the task executor, 0 the handler thread
  IPCDeviceKey device{-1, -1, -1};  // all -1: the onboarding device
  int32_t channel = -1;
  bool has_wifi = false;
  HvWOnboardWifiInfo wifi{};       // the chosen network
  std::string password;            // login: the device password (secret), given only with flag 0
  std::string second;              // login: kept, unused
  int32_t flag = 0;                // login: 1 uses the deployment's onboarding password
  std::string name;                // the new device name
  int32_t values[2] = {0, 0};      // distance values
  int32_t timeout_s = 0;           // connect status: at least this long
  std::string address1, address2;  // modify IP
  int32_t mode = 0;
};

enum class IPCVmsTaskKind {
  kStartLaunch,
  kRootProjects,
  kChildrenProjects,
  kProjectForest,
  kSiteForest,
  kRootRegions,
  kChildrenRegions,
  kDeviceById,
  kDevicesInRegion,
  kDevicesInSite,
  kDevicePassthrough,
  kAlarmTypeList,
  kRealtimeAlarmList,
  kUnreadAlarmNum,
  kBatchDeleteAlarms,
  kBatchMarkAlarmsRead,
  kCurrentUserInfo,
  kEnterpriseInfoList,
  kTempkey,
  kHalvernInfo,
  kLatestSoftware,
  kResetDevicePassword,
  kUpdateDevicePassword,
};

struct IPCVmsTaskOrder {
  IPCVmsTaskKind kind = IPCVmsTaskKind::kStartLaunch;
  int internal_queue = 0;         // 1: the result goes to internal-appout
  char text[kVmsIdTextLen] = "";  // the VMS id or the first long text
  char text2[kVmsIdTextLen] = "";
  char short_text[kVmsShortTextLen] = "";
  char short_text2[kVmsShortTextLen] = "";
  int64_t values64[2] = {0, 0};
  int32_t values[2] = {0, 0};
  int32_t kind_word = 0;  // latest-software kind
  std::vector<std::string> texts;
  std::vector<int64_t> ids;
  std::string whole_text;  // copied as a whole
};

// The task class of each kind.
const char* onboard_task_class(IPCOnboardTaskKind kind);
const char* vms_task_class(IPCVmsTaskKind kind);
