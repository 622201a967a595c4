// Lock order: the device-list lock alone; the host's records lock is taken
// after it is released.
#include "cloudtasks/platform_info_task.h"

#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "devicemodel/device_list_context.h"
#include "util/bounded_copy.h"

IPCAppCloudGetPlatformInfoTask::IPCAppCloudGetPlatformInfoTask(int32_t* id_out, CloudTaskHost* host,
                                                               const char* cloud_device_id)
    : HostedTask(id_out, host) {
  // PostGetPlatformInfo refuses a null or over-long id before a task exists, so the null test
  // matters for a task constructed directly.
  if (cloud_device_id != nullptr) str_copy_field(cloud_id_, cloud_device_id);
  SetTexts(kMsgSocialPlatformOk, kMsgSocialPlatformFailed, kMsgSocialPlatformTimeout);
}

int32_t IPCAppCloudGetPlatformInfoTask::SendRequest() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  return cloud != nullptr ? cloud->RequestPlatformInfo(host_->ReplyQueue()) : HV_RESULT_FAILED;
}

void IPCAppCloudGetPlatformInfoTask::OnResponse() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ != 0 || cloud == nullptr || list == nullptr) return;
  // The lock covers just the lookup and only the yes or no leaves it: no device pointer is used
  // after Unlock, and StorePlatformInfo runs with the list lock free.
  list->Lock();
  const bool listed = list->FindDeviceByKey(nullptr, 0, 0, cloud_id_) != nullptr;
  list->Unlock();
  // The device may have left the list while the request was under way; the reply is then dropped
  // and the host's record stays as it was.
  if (!listed) return;
  PlatformAppKeys_s keys;
  cloud->OnRequestPlatformInfo(comm_id_, &keys);
  host_->StorePlatformInfo(keys);
}

int PostGetPlatformInfo(CloudTaskHost* host, int32_t* id_out, const char* cloud_device_id) {
  if (host == nullptr || cloud_device_id == nullptr || std::strlen(cloud_device_id) >= kPlatformDeviceIdLen) {
    return HV_RESULT_FAILED;
  }
  return host->PostTask(new IPCAppCloudGetPlatformInfoTask(id_out, host, cloud_device_id), 0);
}
