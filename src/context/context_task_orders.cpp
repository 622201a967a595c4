/*
 * Turns a task kind into the name text of its task class, with one table for the onboarding kinds
 * and one for the VMS kinds. The enum value is the index, so a table and its enum must change
 * together.
 */
#include "context/context_task_orders.h"

const char* onboard_task_class(IPCOnboardTaskKind kind) {
  // Rows follow the order of IPCOnboardTaskKind: kLogin is 6 and picks the seventh name. A kind
  // put in the middle of the enum shifts the later names unless its row goes in at the same place.
  static const char* const kNames[] = {
      "IPCAPPONBOARDSCANWIFITASK",       "IPCAPPONBOARDSTOPSCANTASK",
      "IPCAPPONBOARDGETWANSTATUSTASK",   "IPCAPPONBOARDSENDWIFIINFOTASK",
      "IPCAPPONBOARDCONNECTWIFITASK",    "IPCAPPONBOARDCPESCANWIFITASK",
      "IPCAPPONBOARDLOGINTASK",          "IPCAPPONBOARDMODIFYDEVNAMETASK",
      "IPCAPPONBOARDMODIFYDISTANCETASK", "IPCAPPONBOARDGETCONNECTSTATUSTASK",
      "IPCAPPONBOARDMODIFYIPTASK",
  };
  const size_t i = static_cast<size_t>(kind);
  // A value past the table gives an empty text, not null; a negative one becomes a huge size_t and
  // fails the same test.
  return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "";
}

const char* vms_task_class(IPCVmsTaskKind kind) {
  static const char* const kNames[] = {
      "IPCAppVmsStartLaunchTask",          "IPCAppVMSRootProjectsTask",
      "IPCAppVMSChildrenProjectsTask",     "IPCAppVMSProjectForestTask",
      "IPCAppVMSSiteForestTask",           "IPCAppVMSRootRegionsTask",
      "IPCAppVMSChildrenRegionsTask",      "IPCAppVMSDeviceByDeviceIdTask",
      "IPCAppVMSDeviceInRegionTask",       "IPCAppVMSDeviceInSiteTask",
      "IPCAppVMSDevicePassthroughTask",    "IPCAppVMSGetAlarmTypeListTask",
      "IPCAppVMSGetRealtimeAlarmListTask", "IPCAppVMSGetUnreadAlarmNumTask",
      "IPCAppVMSReqBatchDeleteAlarmTask",  "IPCAppVMSReqBatchMarkReadAlarmTask",
      "IPCAppVMSGetCurrentUserInfoTask",   "IPCAppVMSGetEnterpriseInfoListTask",
      "IPCAppVMSGetTempkeyTask",           "IPCAppVMSGetHalvernInfoTask",
      "IPCAppVMSGetLatestSoftwareTask",    "IPCAppVMSResetDevicePasswordTask",
      "IPCAppVMSUpdateDevicePasswordTask",
  };
  const size_t i = static_cast<size_t>(kind);
  return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "";
}
