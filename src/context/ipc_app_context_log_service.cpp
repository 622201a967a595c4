// The context's side of the playback-connection log service: the set-up after
// a cloud login (once the default endpoint record names a stat server), the
// switch that hands it the session, and its stop at logout. Runs on the handler
// thread, which alone touches the task pointer; the executor owns the task.
#include <string>

#include "context/ipc_app_context.h"
#include "statistics/log_service_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kToExecutor = 1;

}  // namespace

void IPCAppContext::GiveClientInfo(IPCAppLogServiceContext* log) const {
  const std::string os = std::string(client_.os_name) + " " + client_.os_version;
  const std::string app = std::string(client_.app_name) + " " + client_.app_version;
  log->SetMobileInfo(client_.model, os.c_str(), client_.device_text, client_.second_id, app.c_str());
  log->SetNetworkType(NetworkTypeText().c_str());
}

int IPCAppContext::WithLogService(const std::function<void(IPCAppLogServiceContext*)>& fn) {
  const int32_t id = log_task_id_.load();
  if (id == 0) return -1;
  // The executor deletes a task only under its task lock: while it is held the
  // task found by the id and its context stay.
  executor_.LockTasks();
  auto* task = dynamic_cast<IPCAPPLOGSERVICETASK*>(executor_.FindTask(id));
  IPCAppLogServiceContext* log = task != nullptr ? task->GetLogContext() : nullptr;
  if (log != nullptr) fn(log);
  executor_.UnlockTasks();
  return log != nullptr ? 0 : -1;
}

int IPCAppContext::UpdateLogServiceClientInfo() {
  return WithLogService([this](IPCAppLogServiceContext* log) { GiveClientInfo(log); });
}

int IPCAppContext::UpdateLogServiceNetworkType() {
  const std::string text = NetworkTypeText();
  return WithLogService([&text](IPCAppLogServiceContext* log) { log->SetNetworkType(text.c_str()); });
}

std::string IPCAppContext::NetworkTypeText() const {
  const int32_t type = client_.net_type;
  if (type != 0 && type != 2 && client_.net_name[0] != '\0') {
    return std::string(GetNetTypeName(type)) + " " + client_.net_name;
  }
  return GetNetTypeName(type);
}

int IPCAppContext::SetupLogServiceTask() {
  const IPCServiceUrls_s urls = CopyServerInfo(kServerInfoDefault);
  if (urls.stat[0] == '\0') return -1;
  if (log_service_ != nullptr) return 0;
  char host[256] = {};
  char path[256] = {};
  int32_t port = 0;
  IPCLogServiceLinks links;
  links.register_comm = [this](HVWCOMMUNICATION* engine) { return comm_executor_.RegisterComm(engine); };
  links.unregister_comm = [this](HVWCOMMUNICATION* engine) { comm_executor_.UnregisterComm(engine); };
  links.cloud_token = [this](char* out, size_t cap) { return GetCloudToken(out, cap); };
  auto* task = new (std::nothrow) IPCAPPLOGSERVICETASK(nullptr, this, std::move(links));
  IPCAppLogServiceContext* log = task != nullptr ? task->GetLogContext() : nullptr;
  bool ready = log != nullptr && url_split(host, sizeof host, &port, path, sizeof path, urls.stat) == 0;
  if (ready) ready = log->SetupLogComm(host, port > 0 ? port : 443) == 0;
  if (ready) GiveClientInfo(log);
  const int32_t id = task != nullptr ? task->GetTaskId() : 0;
  // A task that is not posted is deleted here; a failed post deletes it itself.
  if (!ready) delete task;
  const int r = ready ? PostTask(task, kToExecutor) : -1;
  if (r != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: FATAL: SetupIPCAppLogServiceTask failed.\n");
    return r;
  }
  log_service_ = log;
  log_task_id_ = id;
  return 0;
}

int IPCAppContext::EnableLogService() {
  if (log_service_ == nullptr) return -1;
  log_service_->SetEnabled(1);
  return 0;
}

void IPCAppContext::StopLogService() {
  const int32_t id = log_task_id_.exchange(0);
  log_service_ = nullptr;
  if (id != 0) CancelExecutorTask(id);
}
