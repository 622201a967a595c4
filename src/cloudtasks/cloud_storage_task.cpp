/*
 * Sends one firmware-list request with the ids copied from a device record, then looks for a
 * feature flag in the answer. SetDevice has to come before the task is posted, because SendRequest
 * uses only those copies. The flag is kept in supported_ until OnStop posts it as the message's
 * value.
 */
#include "cloudtasks/cloud_storage_task.h"

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "cloudtasks/internal/send_refusal.h"
#include "comm/hv_json.h"
#include "util/bounded_copy.h"

namespace {

// 1 when the firmware's feature text says "cloudStorage": true. The text is the
// JSON object, or a JSON string that holds it.
int32_t SupportsCloudStorage(const char* feature_text) {
  cJSON* root = hv_json_parse(feature_text);
  if (cJSON_IsString(root)) {
    // The inner text belongs to root, so it is parsed before root is deleted.
    cJSON* inner = hv_json_parse(root->valuestring);
    cJSON_Delete(root);
    root = inner;
  }
  // Unparsable text gives a null root, which the cJSON checks and the delete accept. Only a JSON
  // true counts: 1 or "true" yields 0.
  const cJSON* flag = cJSON_IsObject(root) ? cJSON_GetObjectItemCaseSensitive(root, "cloudStorage") : nullptr;
  const int32_t supported = cJSON_IsTrue(flag) ? 1 : 0;
  cJSON_Delete(root);
  return supported;
}

}  // namespace

IPCAppCloudCheckFutureSupportCloudStorageTask::IPCAppCloudCheckFutureSupportCloudStorageTask(int32_t* id_out,
                                                                                             CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {}

void IPCAppCloudCheckFutureSupportCloudStorageTask::SetDevice(const IPCDevice& device) {
  str_copy_field(cloud_device_id_, device.GetCloudDeviceId());
  str_copy_field(hw_id_, device.GetHwId());
  str_copy_field(fw_id_, device.GetFwId());
}

int32_t IPCAppCloudCheckFutureSupportCloudStorageTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cloud->GetFwList(cloud_device_id_, fw_id_, hw_id_, host_->ReplyQueue()));
}

void IPCAppCloudCheckFutureSupportCloudStorageTask::OnResponse(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  // After a refused reply supported_ stays 0, so a value of 0 alone does not prove that the
  // firmware lacks the feature.
  if (result_ == 0 && cloud != nullptr) {
    CloudFirmwareInfo_s firmware;
    cloud->OnGetFwList(comm_id_, &firmware);
    supported_ = SupportsCloudStorage(firmware.spec);
  }
  SetNextStep(-1);
}

void IPCAppCloudCheckFutureSupportCloudStorageTask::OnStop() {
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue64, 0xFFFFFFFFu, supported_, nullptr);
}
