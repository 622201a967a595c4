/*
 * Gives a task its identity, clocks, result message and usage statistics. The constructor hands
 * out the id and starts both clocks; a run leaves its outcome in result_ and error_code_;
 * PostResult stashes the text and queues a message with the codes; the destructor frees the last
 * tracked reply and closes the statistics. The context is used even in the destructor, so it must
 * outlive the task. Device helpers take the device-list lock themselves, except those ending in
 * Locked, whose caller must hold it.
 */
#include "tasks/ipc_thread_task.h"

#include <cstring>

#include "devicemodel/device.h"
#include "devicemodel/device_list_context.h"
#include "tasks/task_host.h"
#include "comm/hvwcommhl.h"
#include "comm/hvwcommunication.h"
#include "util/bounded_copy.h"
#include "util/error_stash.h"
#include "util/hvwlog.h"
#include "util/time_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// These three tables split a kind into independent choices. Kind 3 replaces both numbers, 4
// replaces the 64-bit one and adds text, 5 replaces the 32-bit one and adds text, and -1 matches
// none.
bool KindReplacesValue(int32_t kind) { return kind == 0 || kind == 3 || kind == 5; }
bool KindReplacesValue64(int32_t kind) { return kind == 1 || kind == 3 || kind == 4; }
bool KindCarriesText(int32_t kind) { return kind == 2 || kind == 4 || kind == 5; }

}  // namespace

// Waiting again for the same id returns early, as releasing it would drop the values of the reply
// still being waited for.
void IPCThreadTask::TrackReply(int32_t comm_id) {
  if (comm_id <= 0 || comm_id == tracked_reply_) return;
  HVWCOMMUNICATION::ReleaseReplyValues(tracked_reply_);
  tracked_reply_ = comm_id;
}

void IPCThreadTask::ReadFailed(int reader_result) {
  error_code_ = reader_result;
  result_ = HV_RESULT_FAILED;
}

// Two clocks are taken: ticks in milliseconds measure the elapsed time for statistics, and seconds
// from time_now serve the task time-out. The id is written here, so the creator knows it before
// the task is posted.
IPCThreadTask::IPCThreadTask(int32_t* id_out, TaskHost* context)
    : start_ticks_ms_(static_cast<uint64_t>(time_tick_ms())), created_s_(time_now()), context_(context) {
  if (id_out != nullptr) *id_out = GetTaskId();
}

IPCThreadTask::~IPCThreadTask() {
  HVWCOMMUNICATION::ReleaseReplyValues(tracked_reply_);
  if (stat_event_id_ == 0) return;
  IPCStatisticsService* stats = context_ != nullptr ? context_->GetStatisticsService() : nullptr;
  if (stats == nullptr) return;
  // A server failure is recorded by the server's own code, since result_ would say no more than
  // that the server refused.
  int32_t code = result_ == HV_RESULT_SERVER_CODE ? error_code_ : result_;
  if (stat_mode_ != 0) {
    // Must precede EndEvent, because it may create the parameters passed there. Called from the
    // destructor, it runs this class's version even if a derived class overrides it.
    SaveCloudIP();
    stats->EndEvent(stat_event_id_, code, stat_params_.get(), -1);
  } else {
    int64_t elapsed = time_tick_ms() - static_cast<int64_t>(start_ticks_ms_);
    stats->AddPhase(stat_event_id_, stat_replace_, name_, elapsed, code, cloud_ip_, nullptr);
  }
}

msgq* IPCThreadTask::ReplyQueue() const { return context_ != nullptr ? context_->ReplyQueue() : nullptr; }

msgq* IPCThreadTask::GetResultQueue() {
  if (result_queue_ == nullptr && context_ != nullptr) result_queue_ = context_->GetAppOutQueue(0);
  return result_queue_;
}

// Restarts the time-out but not start_ticks_ms_, so the elapsed time in statistics still counts
// from construction.
void IPCThreadTask::ResetCreatedTime() { created_s_ = time_now(); }

// With a non-zero mode the task opens its own event, and the id from BeginEvent replaces event_id;
// without a service it becomes 0 and the destructor reports nothing. With mode 0 the task is a
// phase of the caller's event, and name is kept as the phase's label until the destructor adds it.
int IPCThreadTask::SetStatisticsEvent(int32_t event_id, int32_t replace, const char* name, int32_t mode) {
  if (mode != 0 && (name == nullptr || name[0] == '\0')) return -1;
  stat_event_id_ = event_id;
  stat_replace_ = replace;
  stat_mode_ = mode;
  if (mode != 0) {
    IPCStatisticsService* stats = context_ != nullptr ? context_->GetStatisticsService() : nullptr;
    char user[kTaskNameLen] = {};
    if (context_ != nullptr) context_->GetCloudUserName(user, sizeof(user));
    stat_event_id_ = stats != nullptr ? stats->BeginEvent(name, user) : 0;
  } else {
    str_copy_field(name_, name);
  }
  return 0;
}

int IPCThreadTask::FetchCloudIP(HVWCOMMHL* comm, int32_t comm_id) {
  if (comm != nullptr && comm_id > 0) comm->GetSuccessMessage(comm_id, nullptr, 0, cloud_ip_, sizeof(cloud_ip_));
  return 0;
}

int IPCThreadTask::FetchCloudIPFromEngine(HVWCOMMUNICATION* engine, int32_t comm_id) {
  if (engine != nullptr && comm_id > 0) {
    engine->GetSuccessMessage(comm_id, nullptr, 0, cloud_ip_, sizeof(cloud_ip_));
  }
  return 0;
}

// With the default of 15, a task created at second 100 passes at 115 and times out at 116.
// timeout_enabled_ is not consulted here, so the caller has to check it.
int IPCThreadTask::CheckTaskTimeout() {
  int64_t now = time_now();
  if (now >= created_s_ && now - created_s_ <= timeout_s_) return 0;
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCThreadTask:: Executor task timeout reqID = %d, commid = %d\n", GetTaskId(),
               comm_id_);
  result_ = HV_RESULT_TIMEOUT;
  return 1;
}

// Builds the message for a failure first and then lets a success overwrite parts of it. With kind
// 3, value 7 and value64 9, a success carries 7 and 9; a failure carries the stash id and the
// error code, so the receiver can fetch the text.
int IPCThreadTask::PostResult(const char* text, int32_t kind, uint32_t value, int64_t value64, const char* extra) {
  HVMESSAGE msg{};
  HVERRORMESSAGESTASH* stash = context_ != nullptr ? context_->GetErrorMessageStash() : nullptr;
  int32_t stash_id = stash != nullptr ? stash->PutMessage(result_, static_cast<uint32_t>(error_code_), text) : -1;
  msg.value = static_cast<uint32_t>(stash_id);
  msg.code = result_;
  msg.extra = error_code_;
  msg.id = id_;
  if (result_ == 0) {
    if (KindReplacesValue(kind)) msg.value = value;
    if (KindReplacesValue64(kind)) msg.extra = value64;
    // A result that hands the reply's comm id to the caller leaves its values
    // for the caller's own read (they still expire or give way in the store).
    if (tracked_reply_ > 0 && ((KindReplacesValue(kind) && value == static_cast<uint32_t>(tracked_reply_)) ||
                               (KindReplacesValue64(kind) && value64 == tracked_reply_)))
      tracked_reply_ = -1;
  }
  // Independent of result_, so a failed task can send its text too. The payload must also hold the
  // terminator: a text as long as the payload is refused, and nothing is posted.
  if (KindCarriesText(kind) && extra != nullptr) {
    size_t len = std::strlen(extra);
    if (len >= sizeof(msg.payload)) return -1;
    std::memcpy(msg.payload, extra, len + 1);
    msg.length = static_cast<int32_t>(len);
  }
  // Comes before the queue check, so the context learns of a server error even when there is no
  // queue to post to.
  if (result_ == HV_RESULT_SERVER_CODE && context_ != nullptr) context_->CheckTokenExpired(error_code_);
  msgq* out = GetResultQueue();
  if (out == nullptr) return -1;
  return msgq_post(&msg, out) == 0 ? 0 : -1;
}

// The text stays empty without a context. PostResult is virtual, so a derived task's override also
// sees messages made here.
int IPCThreadTask::PostResultMessage(int32_t ok_id, int32_t fail_id, int32_t timeout_id, int32_t kind, uint32_t value,
                                     int64_t value64, const char* extra) {
  char text[kResultTextLen] = {};
  if (context_ != nullptr) context_->GetResultMessage(text, result_, error_code_, ok_id, fail_id, timeout_id, 0);
  return PostResult(text, kind, value, value64, extra);
}

int IPCThreadTask::SaveCloudIP() {
  // An empty address adds no entry and creates no parameters, so EndEvent may be given null.
  if (cloud_ip_[0] != '\0') (*StatisticsParams())["cloudIP"] = cloud_ip_;
  return 0;
}

IPCStatisticsParams* IPCThreadTask::StatisticsParams() {
  if (!stat_params_) stat_params_ = std::make_unique<IPCStatisticsParams>();
  return stat_params_.get();
}

IPCDeviceListContext* IPCThreadTask::DeviceList() const {
  return context_ != nullptr ? context_->GetDeviceListContext() : nullptr;
}

IPCDevice* IPCThreadTask::FindListedDeviceLocked(const IPCDeviceKey& key) {
  IPCDeviceListContext* list = DeviceList();
  return list != nullptr ? list->FindDeviceById(nullptr, key, 0) : nullptr;
}

// Two tests are needed: the record may still be listed somewhere and yet have left the list kind
// of this key. The address test comes first, and the record is asked about its kind only after
// passing it.
IPCDevice* IPCThreadTask::FindHeldDeviceLocked(const IPCDeviceRef& held, const IPCDeviceKey& key) {
  if (!held) return FindListedDeviceLocked(key);
  IPCDeviceListContext* list = DeviceList();
  // The held record cannot have been freed: comparing its address is sound.
  if (list == nullptr || list->IsListedRecord(held.get()) == 0) return nullptr;
  return held->IsInList(key.list_kind) ? held.get() : nullptr;
}

// Looks the device up by key and ignores any record the task holds, so a device removed and listed
// again under that key is found. On -1 neither buffer is written.
int IPCThreadTask::CopyDeviceCredentials(const IPCDeviceKey& key, char* user, char* password) {
  const IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), key);
  IPCDevice* d = access.device();
  if (d != nullptr) {
    str_copy_bounded(user, 65, d->GetUsername());
    str_copy_bounded(password, 65, d->GetPassword());
  }
  return d != nullptr ? 0 : -1;
}

// Looks the device up afresh under the lock; one that has gone meanwhile is passed over silently.
void IPCThreadTask::MarkDeviceOffline(const IPCDeviceKey& key) {
  const IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), key);
  if (access.device() != nullptr) access.device()->SetListState(0, key.list_kind);
}
