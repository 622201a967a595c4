// The context's value-added cloud services: the cloud-service data store of the
// signed-in account and the business token the cloud-service object adds to
// its requests. The token calls run on the calling task's thread and wait on
// internal-commout; the store reference is swapped under the cloud-data lock.
// Lock order: the cloud-data lock alone (never held across a wait).
#include "context/ipc_app_context.h"

#include <cstring>
#include <new>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "platform/result.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kNothingSent = static_cast<int32_t>(0x80000000u);
constexpr size_t kBizTokenCap = 257;
constexpr size_t kBizUrlCap = 512;

// The token reply of comm_id into the object; the local copy is wiped. 0 or the reader's result.
int InstallBizToken(HvWCommHLCloudService* cs, int32_t comm_id) {
  char token[kBizTokenCap] = {};
  char url[kBizUrlCap] = {};
  int32_t expire_in = 0;
  int r = cs->OnGetBizToken(token, sizeof token, &expire_in, url, sizeof url, comm_id);
  if (r == 0 && token[0] == '\0') r = -1;
  if (r == 0) cs->SetBizToken(token);
  std::memset(token, 0, sizeof token);
  return r;
}

}  // namespace

int IPCAppContext::SetupCloudServiceContext() {
  SemGuard guard(&cloud_data_lock_);
  if (cloud_service_ != nullptr) return 0;
  CSClientAA* made = new (std::nothrow) CSClientAA();
  if (made == nullptr) return -1;
  made->SetAppContext(this);
  cloud_service_.reset(made);
  return 0;
}

void IPCAppContext::CleanupCloudServiceContext() {
  std::shared_ptr<CSClientAA> dropped;
  {
    SemGuard guard(&cloud_data_lock_);
    dropped.swap(cloud_service_);
  }
  // The store is deleted here, or by the last task still holding it.
}

std::shared_ptr<CSClientAA> IPCAppContext::GetCloudServiceContext() {
  SemGuard guard(&cloud_data_lock_);
  return cloud_service_;
}

int32_t IPCAppContext::SendBizTokenRequest(msgq* reply_queue) {
  HvWCommHLCloudService* cs = GetCloudServiceComm();
  if (cs == nullptr || reply_queue == nullptr) return kNothingSent;
  const int32_t id = cs->GetBizToken(HvWCommHLCloudService::kBizServiceId, reply_queue);
  return id > 0 ? id : kNothingSent;
}

int IPCAppContext::ApplyBizTokenReply(int32_t comm_id) {
  HvWCommHLCloudService* cs = GetCloudServiceComm();
  if (cs == nullptr) return -1;
  return InstallBizToken(cs, comm_id) == 0 ? 0 : -1;
}

int IPCAppContext::RefreshBizToken(int32_t* error_code) {
  if (error_code != nullptr) *error_code = 0;
  HvWCommHLCloudService* cs = GetCloudServiceComm();
  if (cs == nullptr) return -1;
  cs->SetBizToken("");
  const int32_t id = cs->GetBizToken(HvWCommHLCloudService::kBizServiceId, ReplyQueue());
  if (id < 1) return -1;
  int32_t error = 0;
  const int r = IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), kSyncWaitLooks, nullptr, ReplyQueue());
  if (error_code != nullptr) *error_code = error;
  if (r != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: business token refresh failed, %d %s\n", r,
                 hv_result_name(HV_FAMILY_RESULT, r));
    return r;
  }
  const int read = InstallBizToken(cs, id);
  if (read != 0) {
    if (error_code != nullptr) *error_code = read;
    return -1;
  }
  return 0;
}
