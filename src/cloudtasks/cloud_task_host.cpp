/*
 * Looks up the host's request objects by slot and casts each to its own class, and copies devices
 * through the device list. Nothing is cached, so a caller has to test the pointer each time it
 * asks.
 */
#include "cloudtasks/cloud_task_host.h"

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlcloudorder.h"
#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudapi/hvwcommhlipcmsgalarm.h"
#include "devicemodel/device_list_context.h"

HVWCOMMHLCLOUD* CloudTaskHost::GetSecondaryCloudComm() const {
  // The checked cast gives null both for an empty slot and for an object of another class.
  return dynamic_cast<HVWCOMMHLCLOUD*>(GetComm(kCommCloudSecondary));
}

HVWCOMMHLIPCDM* CloudTaskHost::GetDeviceManageComm() const {
  return dynamic_cast<HVWCOMMHLIPCDM*>(GetComm(kCommDeviceManage));
}

HvWCommHLIPCMsgAlarm* CloudTaskHost::GetMsgAlarmComm() const {
  return dynamic_cast<HvWCommHLIPCMsgAlarm*>(GetComm(kCommMsgAlarm));
}

HvWCommHLCloudOrder* CloudTaskHost::GetCloudOrderComm() const {
  return dynamic_cast<HvWCommHLCloudOrder*>(GetComm(kCommOrder));
}

HvWCommHLCloudService* CloudTaskHost::GetCloudServiceComm() const {
  return dynamic_cast<HvWCommHLCloudService*>(GetComm(kCommCloudService));
}

int32_t CloudTaskHost::CopyOwnDevices(IPCDEVICELIST* out, int32_t list_kind, int32_t) {
  IPCDeviceListContext* list = GetDeviceListContext();
  if (list == nullptr || out == nullptr) return -1;
  // The caller's third argument is dropped and 0 is passed in its place.
  return list->CopyDevices(out, list_kind, 0);
}
