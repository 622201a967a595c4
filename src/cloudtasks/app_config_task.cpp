/*
 * PostGetAppConfig builds a task that sends one configuration request through the host's cloud
 * service object and ends at its response, leaving the reply's values unread.
 */
#include "cloudtasks/app_config_task.h"

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/internal/send_refusal.h"
#include "util/bounded_copy.h"

IPCAppGetAppConfigTask::IPCAppGetAppConfigTask(int32_t* id_out, CloudTaskHost* host, const char* ospf,
                                               int32_t version_code)
    : HostedTask(id_out, host, nullptr, -1), version_code_(version_code) {
  // A null ospf leaves the zero-initialised field as an empty string.
  if (ospf != nullptr) str_copy_field(ospf_, ospf);
}

int32_t IPCAppGetAppConfigTask::SendRequest(int32_t) {
  auto* cs = host_->GetCloudServiceComm();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // The count of 1 passed to GetConfig must match the length of this array.
  static const char* const kNames[] = {"showMallConfig"};
  return RefusedAsFailure(cs->GetConfig(ospf_, version_code_, kNames, 1, host_->ReplyQueue()));
}

// Success and failure end the same way, since nothing is read from the reply.
void IPCAppGetAppConfigTask::OnResponse(int32_t) { SetNextStep(-1); }

int PostGetAppConfig(CloudTaskHost* host, int32_t* id_out, const char* ospf, int32_t version_code) {
  if (host == nullptr) return HV_RESULT_FAILED;
  auto* task = new IPCAppGetAppConfigTask(id_out, host, ospf, version_code);
  task->SetResultQueue(host->GetAppOutQueue(1));
  return host->PostTask(task, 1);
}
