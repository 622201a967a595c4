// Posting and the application-task launchers of the context.
#include "context/internal/app_tasks.h"
#include "context/internal/newest_version_download.h"
#include "context/ipc_app_context.h"
#include "tasks/sdk_utils.h"
#include "platform/net_if.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/time_util.h"

namespace {
// Queues the context's work and guards the records that tasks and callers share. PostTask sends a
// task to the executor or the handler thread and owns it from then on; the launchers build a task
// and either return after posting or wait on a reply queue for its result. The getters and setters
// copy whole values in and out under a lock, so a caller works on its own copy and holds no
// pointer into the context.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kTokenExpiredA = -20651;
constexpr int32_t kTokenExpiredB = -20652;
}  // namespace

// Takes ownership: a task that cannot be queued is deleted here, so callers must not touch it
// after the call. Busy is passed on so a caller can tell it from other queueing failures, which
// become HV_RESULT_FAILED; a null task gives -1.
int IPCAppContext::PostTask(HVTHREADTASK* task, int to_executor) {
  if (task == nullptr) return -1;
  int r = to_executor ? executor_.AddTask(task, 1, 1) : handler_.PostTask(task, 1);
  if (r == 0) return 0;
  delete task;
  return r == HV_RESULT_BUSY ? HV_RESULT_BUSY : HV_RESULT_FAILED;
}

int IPCAppContext::LaunchAppTask(IPCThreadTask* task, int sync, int wait_ms) {
  // The id is read before posting, since PostTask deletes the task on failure and the caller no
  // longer owns it on success.
  uint32_t id = task->GetId();
  msgq* reply = GetAppOutQueue(sync ? 1 : 0);
  // The queue has to be set before posting, or the task could finish without a place for its
  // result.
  task->SetResultQueue(reply);
  int r = PostTask(task, 0);
  // An asynchronous call ends here with the posting result and does not wait for the task.
  if (r != 0 || !sync) return r;
  HVMESSAGE msg{};
  r = IPCUtils::WaitForResult(id, wait_ms, &msg, reply);
  if (r != 0) return r;
  return msg.code;
}

// A synchronous start waits longer than the other waits (an upgrade of old
// stores on a slow or loaded machine can take more than their 15 s), but not
// for ever: an executor that never takes the task must not hang the caller.
constexpr int kStartWaitMs = 300000;
int IPCAppContext::StartApp(int32_t* id_out, int sync, int32_t mode) {
  return LaunchAppTask(new IPCAPPSTARTTASK(id_out, this, mode), sync, kStartWaitMs);
}

int IPCAppContext::StopApp(int32_t* id_out, int sync) {
  IPCAPPSTOPTASK* task = new IPCAPPSTOPTASK(id_out, this);
  if (handler_.IsRunning()) return LaunchAppTask(task, sync);
  // The handler thread ended with the earlier stop: a stop of a stopped
  // context only reports, so it runs here.
  task->SetResultQueue(GetAppOutQueue(sync ? 1 : 0));
  task->Run();
  int32_t result = task->GetResult();
  delete task;
  return sync ? result : 0;
}

int IPCAppContext::EnterLocalMode(int32_t* id_out) { return PostTask(new IPCAPPLOCALMODETASK(id_out, this), 0); }

int IPCAppContext::TestServers(int32_t* id_out) { return PostTask(new IPCAPPTESTSERVERTASK(id_out, this), 0); }

int IPCAppContext::CheckServerConnected(int32_t* id_out, const char* host, int32_t port) {
  return PostTask(new IPCAPPCHECKSERVERCONNECTED(id_out, this, host, port), 0);
}

int IPCAppContext::DeleteFilesInDirs(int32_t* id_out, const char* const* folders, int32_t count) {
  return PostTask(new IPCAppDelFilesInDirTask(id_out, this, folders, count), 0);
}

int IPCAppContext::IsNetworkAlive() {
  plat::NetInterfaceAddress addresses[8];
  return plat::net_if_ipv4_addresses(addresses, 8) > 0 ? 1 : 0;
}

int IPCAppContext::ChangeMode(int32_t* id_out, int32_t mode, int sync) {
  return LaunchAppTask(new IPCAPPCHANGEMODETASK(id_out, this, mode), sync);
}

int IPCAppContext::BroadcastMessage(int32_t type, int32_t value, int sync, int64_t value64) {
  IPCAPPBROADCASTTASK* task = new IPCAPPBROADCASTTASK(nullptr, this, type, value, value64);
  // A synchronous broadcast runs on the caller's thread and so overtakes tasks already waiting for
  // the handler.
  if (sync) {
    int r = task->Run();
    delete task;
    return r;
  }
  return PostTask(task, 0);
}

int IPCAppContext::CheckTokenExpired(int32_t error_code) {
  // Either expiry code makes the method return 1, whether or not a broadcast goes out.
  if (error_code != kTokenExpiredA && error_code != kTokenExpiredB) return 0;
  int64_t now = time_now();
  {
    SemGuard guard(&token_lock_);
    int64_t gap = now - last_token_broadcast_s_;
    if (last_token_broadcast_s_ != 0 && gap <= kTokenBroadcastGapS) return 1;
    // The time is noted under the lock before posting, so of two threads that report the expiry
    // together one broadcasts. A stored 0 means none was sent yet.
    last_token_broadcast_s_ = now;
  }
  PostTask(new IPCAPPBROADCASTTASK(nullptr, this, kBroadcastTokenExpired, 0, 0), 0);
  return 1;
}

int IPCAppContext::CancelTask(int32_t task_id) { return executor_.CancelTask(task_id, 1); }

int IPCAppContext::CancelHandlerTasks(const int32_t* ids, int32_t count) {
  int r = 0;
  // A null list cancels nothing and gives 0; the results are OR-ed, so one nonzero answer shows in
  // the total.
  for (int32_t i = 0; ids != nullptr && i < count; ++i) r |= handler_.CancelTask(static_cast<uint32_t>(ids[i]));
  return r;
}

int IPCAppContext::NewestVersionDownload(int32_t* id_out, const char* url, const char* final_folder,
                                         const char* temp_folder, const char* digest) {
  // The task takes the temporary folder before the final one, the reverse of this method's order.
  return PostTask(new APPNEWESTVERSIONDOWNLOADTASK(id_out, this, url, temp_folder, final_folder, digest), 1);
}

void IPCAppContext::SetDownloadedFileName(const char* name) {
  SemGuard guard(&download_name_lock_);
  str_copy_field(downloaded_name_, name);
}

void IPCAppContext::GetDownloadedFileName(char* out, size_t cap) {
  SemGuard guard(&download_name_lock_);
  str_copy_bounded(out, cap, downloaded_name_);
}

IPCAppNetworkConfig_s IPCAppContext::GetNetworkConfig() const {
  SemGuard guard(&records_lock_);
  return network_config_;
}

void IPCAppContext::StoreNetworkConfig(const IPCAppNetworkConfig_s& config) {
  SemGuard guard(&records_lock_);
  network_config_ = config;
}

int32_t IPCAppContext::GetNetworkConfigState() const {
  SemGuard guard(&records_lock_);
  return network_state_;
}

void IPCAppContext::StoreNetworkConfigState(int32_t state) {
  SemGuard guard(&records_lock_);
  network_state_ = state;
}

AppVersionInfo_s IPCAppContext::GetNewestAppVersionInfo() const {
  SemGuard guard(&records_lock_);
  return newest_version_;
}

void IPCAppContext::StoreNewestAppVersionInfo(const AppVersionInfo_s& info) {
  SemGuard guard(&records_lock_);
  newest_version_ = info;
}

int IPCAppContext::GetLoginLogRecords(TerminalLoginLog_s* table, int32_t cap, int32_t* count) const {
  if (count == nullptr || (cap > 0 && table == nullptr)) return -1;
  SemGuard guard(&records_lock_);
  // Copies the smaller of the stored count and cap: 7 stored with cap 5 gives 5, cap 0 or below
  // gives 0.
  const int32_t n = login_log_count_ < cap ? login_log_count_ : (cap > 0 ? cap : 0);
  for (int32_t i = 0; i < n; ++i) table[i] = login_logs_[i];
  *count = n;
  return 0;
}

int32_t IPCAppContext::GetLoginLogCount() const {
  SemGuard guard(&records_lock_);
  return login_log_count_;
}

int IPCAppContext::SetLoginLogCount(int32_t count) {
  if (count < 0 || count > TERMINAL_LOGIN_LOG_MAX) return -1;
  SemGuard guard(&records_lock_);
  // Changes the count alone; the rows stay as they are.
  login_log_count_ = count;
  return 0;
}

void IPCAppContext::StoreTerminalLoginLogs(const TerminalLoginLog_s* table, int32_t count) {
  // A null table or a negative count empties the list, and rows beyond TERMINAL_LOGIN_LOG_MAX are
  // dropped.
  if (count < 0 || table == nullptr) count = 0;
  if (count > TERMINAL_LOGIN_LOG_MAX) count = TERMINAL_LOGIN_LOG_MAX;
  SemGuard guard(&records_lock_);
  for (int32_t i = 0; i < count; ++i) login_logs_[i] = table[i];
  login_log_count_ = count;
}

int IPCAppContext::GetNewestVersionFileName(char* out, size_t cap) {
  GetDownloadedFileName(out, cap);
  return 0;
}

int IPCAppContext::SetNewestVersionFileName(const char* name) {
  SetDownloadedFileName(name);
  return 0;
}

IPCServiceUrls_s IPCAppContext::CopyServerInfo(int index) const {
  SemGuard guard(&records_lock_);
  // The index is used as given, so callers keep it within the kServerInfoCount records.
  return server_info_[index];
}

void IPCAppContext::StoreServerInfo(int index, const IPCServiceUrls_s& urls) {
  SemGuard guard(&records_lock_);
  server_info_[index] = urls;
}
