// The context's request methods of the cloud device list, the device groups and
// the authority data. They run on the caller's thread; the tasks' own request
// helpers check the arguments, so the parent tasks that start the same tasks
// share one road.
#include "cloudtasks/authority_data_tasks.h"
#include "cloudtasks/cloud_device_list_tasks.h"
#include "cloudtasks/device_group_tasks.h"
#include "context/ipc_app_context.h"

int IPCAppContext::GetDeviceList(int32_t* id_out, int32_t event_id) {
  return PostGetDeviceListFromCloud(this, id_out, event_id);
}

int IPCAppContext::GetDeviceInfoByServerUrl(int32_t* id_out, const char* cloud_device_id, IPCDevice* device) {
  return PostGetDeviceInfoByServerUrl(this, id_out, cloud_device_id, device);
}

int IPCAppContext::UpdateGroupInfo(int32_t* id_out, const char* group_id, int32_t event_id) {
  return PostUpdateGroupInfo(this, id_out, group_id, event_id);
}

int IPCAppContext::GetDeviceListInGroup(int32_t* id_out, const char* group_id) {
  return PostGetDeviceListInGroup(this, id_out, group_id);
}

int IPCAppContext::GetDeviceAlarmConfigByPage(int32_t* id_out, const char* group_id, int32_t mode, int internal) {
  return PostGetDeviceAlarmConfigByPage(this, id_out, group_id, mode, internal);
}

int IPCAppContext::GetAuthorityData(int32_t* id_out) { return PostGetAuthorityData(this, id_out); }

int IPCAppContext::UpdateAuthorityData(int32_t* id_out, const char* const* cloud_device_ids, int32_t count) {
  return PostUpdateAuthorityData(this, id_out, cloud_device_ids, count);
}
