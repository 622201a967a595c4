// The request methods of the per-device cloud queries and the device-code
// helpers. Request methods run on the caller's thread.
#include <cstring>
#include <new>

#include "cloudtasks/device_query_tasks.h"
#include "context/ipc_app_context.h"
#include "tasks/sdk_utils.h"

namespace {

// Builds the cloud query tasks and posts them through PostQuery, which sets their result queue and
// reports the task id; the device-code helpers work on text alone and post nothing.
constexpr size_t kOtherCodeLen = 256;

int PostQuery(IPCAppContext* context, IPCThreadTask* task, int32_t* id_out) {
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetResultQueue(context->GetAppOutQueue(1));
  // Read before posting, so the task is not touched once PostTask has it. The caller's id is
  // written only when posting succeeds.
  const int32_t id = task->GetTaskId();
  const int rc = context->PostTask(task, 1);
  if (rc == 0 && id_out != nullptr) *id_out = id;
  return rc;
}

}  // namespace

int IPCAppContext::GetQrcodeForAllDevice(int32_t* id_out) {
  return PostQuery(this, new (std::nothrow) IPCAppGetQrcodeForAllDeviceTask(nullptr, this), id_out);
}

int IPCAppContext::CheckCloudStorage(int32_t* id_out, int32_t event_id) {
  auto* task = new (std::nothrow) IPCCloudCheckStorageSupportTask(nullptr, this);
  // PostQuery's null check would come too late for this call.
  if (task != nullptr && event_id != 0) task->SetStatisticsEvent(event_id, 0, "CheckCloudStorage", 0);
  return PostQuery(this, task, id_out);
}

int IPCAppContext::GetDeviceOfflineTime(int32_t* id_out) {
  return PostQuery(this, new (std::nothrow) IPCCloudGetDeviceOfflineTimeTask(nullptr, this), id_out);
}

int IPCAppContext::MakeDeviceCode(char* out, size_t cap, const char* code) {
  return IPCUtils::ComposeDeviceCode(out, cap, code);
}

int IPCAppContext::ClassifyDeviceCode(const char* text) {
  if (text == nullptr) return -1;
  if (IPCUtils::IsMakerDeviceCode(text) == 0) return 1;
  // The limit of 257 separates exactly 256 characters, which give 2, from longer texts, which stop
  // at 257 and give -1.
  return strnlen(text, kOtherCodeLen + 1) == kOtherCodeLen ? 2 : -1;
}
