// IPCAppContext: the Wi-Fi strength check and the account-router settings
// requests. They run on the caller's thread and touch no shared state.
#include <new>

#include "cloudtasks/router_setting_task.h"
#include "cloudtasks/wifi_strength_task.h"
#include "context/ipc_app_context.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kWifiCheckMaxS = 86400;

}  // namespace

int IPCAppContext::CheckWifiStrength(int32_t* id_out, int32_t seconds) {
  if (seconds < 1 || seconds > kWifiCheckMaxS) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: wifi check of %d s refused\n", seconds);
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCCHECKWIFISTRENGTHTASK(id_out, this);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetTaskTimeout(seconds);
  return PostTask(task, 1);
}

int IPCAppContext::FetchConnectedHvRouterSetting(int32_t* id_out, const char* router_mac, const char* ssid) {
  const uint64_t mac = router_mac != nullptr ? IPCUtils::ParseMac(router_mac) : 0;
  auto* task = new (std::nothrow) IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK(nullptr, this);
  if (task == nullptr) return HV_RESULT_FAILED;
  if (task->SetInputs(mac, ssid) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: router settings refused: MAC or network name unusable\n");
    delete task;
    return HV_RESULT_FAILED;
  }
  // The caller's id is written only for a task that is posted.
  const int32_t id = task->GetTaskId();
  const int r = PostTask(task, 1);
  if (r == 0 && id_out != nullptr) *id_out = id;
  return r;
}
