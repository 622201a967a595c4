// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back). The upload's
// client, file and ring belong to one record and only the executor touches them.
#include "devicetasks/firmware_tasks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "comm/hv_json.h"
#include "devicemodel/device_basic_info.h"
#include "devicemodel/device_list_context.h"
#include "devicetasks/device_capability_tasks.h"
#include "devicetasks/recorder_tasks.h"
#include "net/http_client.h"
#include "platform/fs.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "tasks/task_info.h"
#include "util/error_stash.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/ringbuf.h"
#include "util/secret_wipe.h"
#include "util/time_util.h"

// The boundary itself starts and ends with two dashes. A part opens with two more in front, and
// the closing line has two more on both sides, so the closing text must be changed together with
// the boundary. Its 35 bytes are part of the Content-Length that StartUpload announces.
const char kFirmwareBoundary[] = "--client-upgrade-boundary--";
const char kFirmwareClosing[] = "\r\n----client-upgrade-boundary----\r\n";

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Size of the upload's ring and of the block read from the file in one step. The part head is
// written in one piece, so it has to fit in here too.
constexpr int32_t kRingSize = 4096;
constexpr int32_t kHeaderContentLength = 13;
constexpr int32_t kHeaderContentType = 15;
constexpr int32_t kUploadSendTimeoutMs = 100000;
constexpr int32_t kDefaultWaitS = 30;
constexpr int32_t kProgressGapS = 2;
constexpr int32_t kFailedStatusReadsMax = 3;
// Readings with an unlisted status that are still answered by another poll; the eleventh moves the
// record on. They are counted over the whole download, not in a row.
constexpr int32_t kUnknownStatusReadsMax = 10;
// The device's firmware download status (its cloud-client information).
constexpr int32_t kFwDownloadFailed = 0;
constexpr int32_t kFwDownloading = 1;
constexpr int32_t kFwDownloaded = 2;
constexpr int32_t kActionDone = 4;
constexpr int32_t kActionFailed = 0;
constexpr int32_t kActionTimedOut = 5;

// Channel positions count from 0 here and from 1 in requests: position 0 becomes 1. A negative
// position stands for the device itself and becomes -1.
int32_t ChannelNumber(int32_t index) { return index >= 0 ? index + 1 : -1; }

// The channel at a position of the device's channel list, or null.
IPCChannel* ChannelAt(IPCDevice* device, int32_t index) {
  // The list belongs to the device record, so callers hold the device-list lock and use the
  // returned channel only while they hold it. The position is checked each time because it was
  // chosen earlier and the list may be shorter by now.
  IPCChannelList* channels = device->GetChannelList();
  return index >= 0 && index < channels->count() ? channels->get(index) : nullptr;
}

}  // namespace

// The full span is 2.5 times the base plus the device's own wait: with list kind 0 and a wait of
// 30 s it is 150 + 30 = 180 s, so 90 s give 50 percent; with other kinds it is 75 + 30 = 105 s,
// and 30 s give 28. A span of zero or less, possible only with a negative wait, counts as
// complete, which also rules out a zero divisor. The result stays within 0 to 100 even when the
// clock steps back.
int32_t FirmwareRebootPercent(int64_t elapsed_s, int32_t wait_time_s, int32_t list_kind) {
  const double base = list_kind == 0 ? 60.0 : 30.0;
  const int64_t whole = static_cast<int64_t>(2.0 * 1.25 * base + wait_time_s);
  if (whole <= 0) return 100;
  const int64_t percent = elapsed_s * 100 / whole;
  return static_cast<int32_t>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

// Takes the part after the last slash or backslash, so /tmp/fw.bin is announced as fw.bin. A path
// ending in a separator has no name and is refused, and so are names with a quote or a control
// character, which would end the quoted value or the header line early. On -1 the caller's head is
// left untouched.
int FirmwareUploadHead(const char* path, std::string* head) {
  if (path == nullptr || head == nullptr) return -1;
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  if (*name == '\0') return -1;
  // The name travels inside a quoted header value.
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '"' || static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) return -1;
  *head = std::string("--") + kFirmwareBoundary + "\r\nContent-Type: application/octet-stream\r\n" +
          "Content-Disposition: form-data; name=\"filename\"; filename=\"" + name + "\"\r\n\r\n";
  return 0;
}

// ---------------------------------------------------------------- check of one device

IPCDevCheckUpgradeTask::IPCDevCheckUpgradeTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                               int32_t channel_index, int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_index_(channel_index) {
  SetTexts(kMsgCheckFirmwareOk, kMsgCheckFirmwareFailed, kMsgCheckFirmwareTimeout);
}

IpcRequestTarget IPCDevCheckUpgradeTask::Target(const IPCDevice* device) const {
  return IpcRequestTarget(device->IsCloudRoute(list_kind_, 0), ChannelNumber(channel_index_), -1);
}

void IPCDevCheckUpgradeTask::OnStart() {
  const TASKINFO info = MakeTaskInfo(GetTaskId(), 0, kTaskInfoStarted, nullptr);
  context_->UpdateTaskInfo(&info);
  last_step_s_ = time_now();
  polls_ = 0;
  GoToStep(10);
}

int32_t IPCDevCheckUpgradeTask::SendRequest(int32_t step) {
  switch (step) {
    case 10:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->CheckFirmwareVersion(ReplyQueue(), Target(device));
      });
    case 11:
      // Status polls at least a clock second apart.
      if (time_now() <= last_step_s_) {
        // No request goes out, so the step stays at 11 and is called again when the next second
        // begins. With the last reply in second 100 the poll goes out in second 101.
        IdleUntil(NextSecondDueMs());
        return kCommIdNotSent;
      }
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->GetFirmwareCheckStatus(ReplyQueue(), Target(device));
      });
    default:
      return SendToDevice(
          [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->GetUpgradeInfo(ReplyQueue(), Target(device)); });
  }
}

// Step 10 only starts the check, step 11 is repeated until the device names a final status, and
// step 12 fetches what was found. The reply time is noted for each step because the next poll's
// gap is measured from it.
void IPCDevCheckUpgradeTask::OnResponse(int32_t step) {
  last_step_s_ = time_now();
  if (step == 10) {
    GoToStep(result_ == 0 ? 11 : -1);
    return;
  }
  if (step == 11) {
    int32_t status = -1;
    if (result_ == 0) {
      const int r =
          WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetFirmwareCheckStatus(comm_id_, &status); });
      // Only an answer that arrived and cannot be read ends the task here; a request that failed
      // counts as one poll below, so a short loss of contact is survived.
      if (r != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR,
                     "IPCAppDeviceCheckFirmwareUpgradeTask:: Failed to peek checking firmware version action status\n");
        result_ = HV_RESULT_FAILED;
        GoToStep(-1);
        return;
      }
      if (status == kActionDone) {
        GoToStep(12);
        return;
      }
      if (status == kActionFailed || status == kActionTimedOut) {
        result_ = status == kActionFailed ? HV_RESULT_FAILED : HV_RESULT_TIMEOUT;
        GoToStep(-1);
        return;
      }
    }
    // Reached by an unfinished status and by a failed poll alike. The limit counts both, so a
    // device that never reaches a final status ends in a timeout.
    if (++polls_ >= kFirmwareStatusPollsMax) {
      result_ = HV_RESULT_TIMEOUT;
      GoToStep(-1);
      return;
    }
    // A failed poll must not leave its result behind for a task that goes on.
    result_ = 0;
    GoToStep(11);
    return;
  }
  GoToStep(-1);
  if (result_ != 0) return;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    HvWNewFirmware_s notice{};
    HvWUpgradeInfo_s info{};
    const int read = comm->OnGetUpgradeInfo(comm_id_, &notice, &info);
    if (read != 0) return read;
    // A negative index stores with the device, others with the channel. When the channel is no
    // longer in the list nothing is stored, yet the check still counts as read.
    if (channel_index_ < 0) {
      device->SetFirmwareCheckInfo(notice);
      device->SetFirmwareUpgradeInfo(info);
    } else if (IPCChannel* channel = ChannelAt(device, channel_index_)) {
      *channel->GetUpgradeStatus() = notice;
      *channel->GetUpgradeInfo() = info;
    }
    return 0;
  });
  if (r != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppDeviceCheckFirmwareUpgradeTask:: Failed to peek check firmware version result\n");
    result_ = IPCUtils::MapCommResult(r);
  }
}

void IPCDevCheckUpgradeTask::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO,
               "IPCAppDeviceCheckFirmwareUpgradeTask:: APP_EXECUTOR_TASK_STATE_STOP check firmware upgrade\n");
  const TASKINFO info = MakeTaskInfo(GetTaskId(), 0, kTaskInfoFinished, nullptr);
  context_->UpdateTaskInfo(&info);
  IPCAppExecutorDevTask::OnStop();
}

// ---------------------------------------------------------------- check of every device

IPCAppCheckFirmwareUpgradeForAllDevice::IPCAppCheckFirmwareUpgradeForAllDevice(int32_t* id_out, TaskHost* context,
                                                                               int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, nullptr, list_kind) {}

// The list is worked through in batches: pending_ holds the request ids of the running batch and
// cursor_ the next list position. The cursor lives across batches and is set back only here.
void IPCAppCheckFirmwareUpgradeForAllDevice::OnStart() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: ##### check all device firmware upgrade start\n");
  memset(pending_, 0, sizeof pending_);
  cursor_ = 0;
}

// Starts up to 20 checks and then waits for the whole batch. With 45 devices, all online, the
// batches are 20, 20 and 5. The step number plays no part, since each batch does the same work.
int32_t IPCAppCheckFirmwareUpgradeForAllDevice::SendRequest(int32_t) {
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  memset(pending_, 0, sizeof pending_);
  int32_t slot = 0;
  // Each check is created for a device found under the lock and posted after it.
  while (slot < 20) {
    IPCDevCheckUpgradeTask* task = nullptr;
    list->Lock();
    IPCDEVICELIST* devices = list->GetDeviceList();
    while (task == nullptr && cursor_ < devices->count()) {
      IPCDevice* device = devices->get(cursor_++);
      // The cursor has already moved on, so offline devices and empty entries are passed for good.
      if (device == nullptr || !device->IsOnlineInList(list_kind_)) continue;
      task = new (std::nothrow) IPCDevCheckUpgradeTask(&pending_[slot], context_, device, -1, list_kind_);
    }
    list->Unlock();
    if (task == nullptr) break;
    task->SetResultQueue(context_->GetAppOutQueue(1));
    // A check that was not posted will never report; a zero id keeps the batch from waiting for
    // it.
    if (context_->PostTask(task, 1) != 0) pending_[slot] = 0;
    ++slot;
  }
  // There is no comm id to wait for, so the waiting state is set by hand; OnResponse then looks
  // for the batch's results.
  SetState(kStateWait);
  return kCommIdNotSent;
}

void IPCAppCheckFirmwareUpgradeForAllDevice::OnResponse(int32_t) {
  // Every tick: each pending check is looked for once; its content is not read.
  int pending = 0;
  // An id whose result has arrived is cleared and not asked for again. The batch ends on the first
  // pass that finds all ids zero, so one pass after the last result.
  for (int32_t& id : pending_) {
    if (id == 0) continue;
    pending = 1;
    HVMESSAGE m{};
    if (IPCUtils::WaitForResult(static_cast<uint32_t>(id), 0, &m, context_->GetAppOutQueue(1)) == 0) id = 0;
  }
  if (pending) return;
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  list->Lock();
  // The count is read anew, because devices may have come or gone during the batch. An empty list
  // or a cursor at its end finishes the task.
  const int more = cursor_ < list->GetDeviceList()->count() ? 1 : 0;
  list->Unlock();
  GoToStep(more ? 5 : -1);
}

void IPCAppCheckFirmwareUpgradeForAllDevice::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: ##### check all device firmware upgrade end\n");
  context_->BroadcastMessage(14, 0, 1, 0);
  IPCSimpleBaseExecutorTask::OnStop();
}

// ---------------------------------------------------------------- upgrade: shared machine

DeviceUpgradeRecord::DeviceUpgradeRecord() : key{0, -1, -1} {}

// For a record that goes away without its stop step. The file handle has no owner that closes it,
// and the ring is reset before its pointer frees it, the order the stop step keeps too.
DeviceUpgradeRecord::~DeviceUpgradeRecord() {
  if (file != nullptr) fclose(file);
  if (ring != nullptr) ringbuf_reset(1, ring.get());
}

DEVICEUPGRADETASKBASE::DEVICEUPGRADETASKBASE(int32_t* id_out, TaskHost* context, const IPCDeviceKey* keys,
                                             const int32_t* channels, int32_t count, int32_t kind, int32_t check_first)
    : IPCBaseExecutorTask(id_out, context, nullptr, -1), kind_(kind), check_first_(check_first) {
  EnableTaskTimeout(0);
  IPCDeviceListContext* list = context != nullptr ? context->GetDeviceListContext() : nullptr;
  // Each key gets a record of its own that moves through the states apart from the others. The
  // version is noted before anything is sent, as it is what the version after the restart is
  // compared with. A device not found still gets its record, so its failure is reported by the
  // stop step like that of the others.
  for (int32_t i = 0; keys != nullptr && i < count; ++i) {
    std::unique_ptr<DeviceUpgradeRecord> record(new (std::nothrow) DeviceUpgradeRecord());
    if (record == nullptr) continue;
    record->key = keys[i];
    record->channel_index = channels != nullptr ? channels[i] : -1;
    if (list != nullptr) {
      list->Lock();
      IPCDevice* device = list->FindDeviceById(nullptr, record->key, 0);
      if (device != nullptr) {
        IPCChannel* channel = ChannelAt(device, record->channel_index);
        if (record->channel_index < 0) {
          str_copy_field(record->version_at_start, device->GetFirmwareVersion());
        } else if (channel != nullptr) {
          str_copy_field(record->version_at_start, channel->GetSwVersion());
        }
      }
      list->Unlock();
    }
    records_.push_back(std::move(record));
  }
}

DEVICEUPGRADETASKBASE::~DEVICEUPGRADETASKBASE() = default;

// The base was given list kind -1, so the route comes from the record's own key; the keys may
// belong to different lists.
IpcRequestTarget DEVICEUPGRADETASKBASE::TargetOf(const IPCDevice* device, const DeviceUpgradeRecord* record) const {
  return IpcRequestTarget(device->IsCloudRoute(record->key.list_kind, 0), ChannelNumber(record->channel_index), -1);
}

// The task needs no step before the next clock second or a reply (a post to a
// queue the executor watches) unless one of its records can go on at once.
int DEVICEUPGRADETASKBASE::Run() {
  // One pass gives each record one step. A finished record returns -1 again and is passed over;
  // the task ends when no record is left running. One record that can go on at once keeps the
  // whole task from waiting, so an upload is not held up by another device's poll.
  int running = 0;
  int at_once = 0;
  int replies = 0;
  for (auto& record : records_) {
    if (Step(record.get()) < 0) continue;
    running = 1;
    const RecordWait wait = WaitOf(record.get());
    at_once |= wait == kWaitsForNothing ? 1 : 0;
    replies |= wait == kWaitsForReply ? 1 : 0;
  }
  if (running) {
    // When some records wait for replies and others for the clock, the reply wait covers both, as
    // it too ends with the next second.
    if (!at_once && replies) AwaitUntil(NextSecondDueMs());
    if (!at_once && !replies) IdleUntil(NextSecondDueMs());
    return 0;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: upgrade task all finish, exit: %d\n", GetTaskId());
  return -1;
}

// The timestamp gates count whole seconds (time_now); the file transfer drives
// its own connection and goes on at once, as every step between two others.
DEVICEUPGRADETASKBASE::RecordWait DEVICEUPGRADETASKBASE::WaitOf(const DeviceUpgradeRecord* record) const {
  switch (record->state) {
    case kStateRebootWait:
    case kStateReconnect:
      return kWaitsForNextSecond;
    case kStateWaitConnect:
    case kStateWaitReconnect:
    case kStateCompareVersion:
    case kStateCompareChannelVersion:
      return kWaitsForReply;
    default:
      break;
  }
  // The two classes give some of the numbers different meanings. The file upgrade must be answered
  // here: further down its transfer would be taken for a wait for the download status and slowed
  // to the pace of replies.
  if (kind_ == 0) return record->state == kManualWaitUploadUrl ? kWaitsForReply : kWaitsForNothing;
  switch (record->state) {
    case kAutoPollCheck:
    case kAutoPollDownload:
      return kWaitsForNextSecond;
    case kAutoWaitCheckStarted:
    case kAutoWaitCheckStatus:
    case kAutoWaitUpgradeInfo:
    case kAutoWaitDownloadStart:
    case kAutoWaitDownloadStatus:
      return kWaitsForReply;
    default:
      return kWaitsForNothing;
  }
}

// Progress goes two ways: into the task table under the device's id, and as a message with the
// task's id in which extra tells the devices apart. A message that cannot be posted is only logged
// and the upgrade goes on.
void DEVICEUPGRADETASKBASE::PostProgress(DeviceUpgradeRecord* record, int32_t code, int32_t percent) {
  HVMESSAGE m{};
  m.id = static_cast<uint32_t>(GetTaskId());
  m.code = code;
  m.value = static_cast<uint32_t>(percent);
  m.extra = record->key.device_id;
  // The device's entry carries the last progress until the record stops.
  const TASKINFO info = MakeTaskInfo(GetTaskId(), record->key.device_id, kTaskInfoProgress, &m);
  context_->UpdateTaskInfo(&info);
  msgq* out = GetResultQueue();
  if (out == nullptr || msgq_post(&m, out) != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: progress %d not posted\n", static_cast<int>(code));
}

// Looks the device up by key for each request and calls send only under the lock. 0 means sent,
// with the comm id kept for WaitDeviceReply; -1 means refused and the record already stopped; 1
// means no device or request object, with state and result unchanged. Callers set a new state only
// on 0, as one set after -1 would undo the stop.
template <class Send>
int DEVICEUPGRADETASKBASE::SendDeviceRequest(DeviceUpgradeRecord* record, Send send) {
  IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  const int32_t id = comm != nullptr ? send(device, comm) : 0;
  access.Release();
  if (comm == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: call task request not found device\n");
    return 1;
  }
  record->comm_id = id;
  if (id <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: call task request failed to call\n");
    record->result = IPCUtils::MapCommResult(id);
    // Should the id map to 0, it is turned into a failure, so that a request never sent cannot end
    // as a success.
    if (record->result == 0) record->result = HV_RESULT_FAILED;
    SetState(record, kStateStop);
    return -1;
  }
  record->last_action_s = time_now();
  return 0;
}

// Looks once without waiting. 0 means no reply yet, -1 that the queue failed and the record is
// stopped, 1 that a reply came, whatever it says: callers still have to test record->result. A
// reply with result 0 but a device code of its own becomes HV_RESULT_SERVER_CODE.
int DEVICEUPGRADETASKBASE::WaitDeviceReply(DeviceUpgradeRecord* record) {
  HVMESSAGE m{};
  const int r = IPCUtils::WaitForResult(static_cast<uint32_t>(record->comm_id), 0, &m, ReplyQueue());
  if (r == HV_RESULT_TIMEOUT) return 0;
  if (r != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: wait task response queue access error\n");
    record->result = r;
    SetState(record, kStateStop);
    return -1;
  }
  record->result = IPCUtils::MapCommResult(m.code);
  record->error_code = static_cast<int32_t>(m.value);
  if (record->result == 0 && record->error_code != 0) record->result = HV_RESULT_SERVER_CODE;
  return 1;
}

// A device login with the record's own account (its request id on internal-appout).
int DEVICEUPGRADETASKBASE::StartConnect(DeviceUpgradeRecord* record) {
  record->result = HV_RESULT_CANCELLED;
  // A channel's camera is back when its recorder's channel table says so: a
  // table read (it logs in again when the session expired) sets its online flag.
  if (record->channel_index >= 0) {
    IPCAppDevChmAddDeviceTask* task = nullptr;
    IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
    IPCDevice* device = access.device();
    if (device != nullptr)
      task = new (std::nothrow)
          IPCAppDevChmAddDeviceTask(&record->request_id, context_, device, record->key.list_kind, 0, nullptr, 1);
    access.Release();
    if (task == nullptr) return device == nullptr ? HV_RESULT_NO_DEVICE : HV_RESULT_FAILED;
    task->SetResultQueue(context_->GetAppOutQueue(1));
    return context_->PostTask(task, 1);
  }
  char user[65] = {};
  char password[65] = {};
  int r = CopyDeviceCredentials(record->key, user, password);
  if (r == 0) r = context_->DeviceLogin(&record->request_id, record->key, user, password, 1, 1);
  // The password copy is wiped on each path, also when the copying or the login failed.
  secret_wipe(password, sizeof password);
  return r;
}

// 1 means connected, 0 still waiting, -1 failed. For a device the login's result is enough; for a
// channel the recorder's answer is only half of it, and the channel must be online as well. During
// the reconnect a camera still starting up therefore counts as a failed attempt and is tried
// again.
int DEVICEUPGRADETASKBASE::WaitConnectResult(DeviceUpgradeRecord* record) {
  HVMESSAGE m{};
  const int r = IPCUtils::WaitForResult(static_cast<uint32_t>(record->request_id), 0, &m, context_->GetAppOutQueue(1));
  if (r == HV_RESULT_TIMEOUT) return 0;
  if (r != 0) {
    record->result = r;
    return -1;
  }
  record->result = m.code;
  record->error_code = static_cast<int32_t>(m.extra & 0xFFFFFFFF);
  if (record->result != 0) {
    context_->GetResultMessage(record->result_text, record->result, record->error_code, kMsgReconnectOk,
                               kMsgReconnectFailed, kMsgReconnectTimeout, 0);
    return -1;
  }
  if (record->channel_index < 0) return 1;
  int online = 0;
  IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
  IPCDevice* device = access.device();
  IPCChannel* channel = device != nullptr ? ChannelAt(device, record->channel_index) : nullptr;
  online = channel != nullptr && channel->IsOnline() ? 1 : 0;
  return online ? 1 : -1;
}

// The order matters: the class first gives up what it holds, ReportDevice then settles the final
// result and text, and only these are stashed and posted. The stash id travels in the message's
// value; without a stash it is -1.
void DEVICEUPGRADETASKBASE::Stop(DeviceUpgradeRecord* record) {
  StepDevice(record, kStateStop);
  const TASKINFO info = MakeTaskInfo(GetTaskId(), record->key.device_id, kTaskInfoFinished, nullptr);
  context_->UpdateTaskInfo(&info);
  hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: upgrade state to stop\n");
  ReportDevice(record);
  HVERRORMESSAGESTASH* stash = context_->GetErrorMessageStash();
  const int32_t stash_id =
      stash != nullptr
          ? stash->PutMessage(record->result, static_cast<uint32_t>(record->error_code), record->result_text)
          : -1;
  if (record->result == HV_RESULT_SERVER_CODE && record->error_code == -2500) MarkDeviceOffline(record->key);
  HVMESSAGE m{};
  m.id = static_cast<uint32_t>(GetTaskId());
  m.code = record->result;
  m.value = static_cast<uint32_t>(stash_id);
  m.extra = record->key.device_id;
  msgq* out = GetResultQueue();
  if (out == nullptr || msgq_post(&m, out) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: upgrade state to stop failed to send result message\n");
    return;
  }
  SetState(record, kStateFinished);
}

const char* DEVICEUPGRADETASKBASE::StateName(int32_t state) const {
  switch (state) {
    case kStateStop:
      return "stop";
    case kStateCheckOnline:
      return "check online";
    case kStateConnect:
      return "connect";
    case kStateWaitConnect:
      return "wait connect";
    case kStateUpgrade:
      return "upgrade";
    case kStateRebootBegin:
      return "reboot begin";
    case kStateRebootWait:
      return "reboot wait";
    case kStateReconnect:
      return "reconnect";
    case kStateWaitReconnect:
      return "wait reconnect";
    case kStateFinished:
      return "finished";
    case kStateReadChannelVersion:
      return "read channel version";
    case kStateCompareChannelVersion:
      return "compare channel version";
    case kStateReadVersion:
      return "read version";
    case kStateCompareVersion:
      return "compare version";
    case kAutoCheckFirmware:
      return "check firmware";
    case kAutoWaitCheckStarted:
      return "wait check started";
    case kAutoPollCheck:
      return "poll check";
    case kAutoWaitCheckStatus:
      return "wait check status";
    case kAutoReadUpgradeInfo:
      return "read upgrade info";
    case kAutoWaitUpgradeInfo:
      return "wait upgrade info";
    case kAutoPollDownload:
      return "poll download";
    default:
      break;
  }
  // The numbers the two classes use apart.
  const bool file = kind_ == 0;
  switch (state) {
    case kAutoDownload:
      return file ? "wait upload url" : "download";
    case kAutoWaitDownloadStart:
      return file ? "start upload" : "wait download start";
    case kAutoWaitDownloadStatus:
      return file ? "transfer" : "wait download status";
    default:
      return "unknown";
  }
}

void DEVICEUPGRADETASKBASE::SetState(DeviceUpgradeRecord* record, UpgradeState next) {
  // The names of the numbers the two classes use apart depend on the class.
  ChangeState(
      &record->state, next, [this](int32_t state) { return StateName(state); },
      StateOwner{kLogModule, "DeviceUpgrade", "device", record->key.device_id});
}

// The reconnect after the restart: tried again until the wait and its margin pass; once connected, the record's upgrade
// status is cleared and its version read next.
int DEVICEUPGRADETASKBASE::WaitReconnect(DeviceUpgradeRecord* record, int64_t now) {
  const int32_t p = FirmwareRebootPercent(now - record->timer_start_s, record->wait_time_s, record->key.list_kind);
  const int w = WaitConnectResult(record);
  if (w == 0) return 0;
  if (w < 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: reconnect device reconnect failed\n");
    // The count holds the seconds of the restart wait as well as the attempts. With a wait of 30 s
    // and list kind 0 the limit is 90: after 30 counted seconds the 61st failed attempt gives up.
    // Other list kinds have 30 attempts fewer.
    const int32_t limit = record->wait_time_s + 30 + (record->key.list_kind == 0 ? 30 : 0);
    if (record->retries > limit) {
      record->result = HV_RESULT_FAILED;
      SetState(record, kStateStop);
    } else {
      PostProgress(record, kUpgradeRebootWait, p);
      SetState(record, kStateReconnect);
      record->last_action_s = now;
    }
    return 0;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: reconnect device reconnect success\n");
  // A connection earlier than estimated would leave the progress low, so it is moved in two steps:
  // 40 percent gives 70 and then 100. From 86 to 99 it goes straight to 100; at 100 nothing more
  // is sent.
  if (p <= 85) {
    PostProgress(record, kUpgradeRebootWait, p / 2 + 50);
    PostProgress(record, kUpgradeRebootWait, 100);
  } else if (p < 100) {
    PostProgress(record, kUpgradeRebootWait, 100);
  }
  // Stays at stop when the device is gone from the list. The stored check results are cleared
  // because they described the firmware from before the restart.
  UpgradeState next = kStateStop;
  IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
  IPCDevice* device = access.device();
  if (device == nullptr) {
    record->result = HV_RESULT_FAILED;
  } else if (record->channel_index >= 0) {
    if (IPCChannel* channel = ChannelAt(device, record->channel_index)) {
      memset(channel->GetUpgradeStatus(), 0, sizeof(UpgradeStatus));
      memset(channel->GetUpgradeInfo(), 0, sizeof(FirmwareUpgradeInfo));
    }
    next = kStateReadChannelVersion;
  } else {
    device->SetListState(1, record->key.list_kind);
    memset(device->GetFirmwareCheckInfo(), 0, sizeof(FirmwareCheckInfo));
    memset(device->GetFirmwareUpgradeInfo(), 0, sizeof(FirmwareUpgradeInfo));
    next = kStateReadVersion;
  }
  access.Release();
  SetState(record, next);
  return 0;
}

// The version the device runs now against the one it ran at the start.
int DEVICEUPGRADETASKBASE::CompareVersion(DeviceUpgradeRecord* record) {
  // A reading that cannot be used leaves the model's version as it was, and if that still equals
  // the one noted at the start, the upgrade counts as failed rather than assumed done. With 1.0.1
  // at the start, 1.0.1 now is a failure and 1.0.2 a success.
  const int w = WaitDeviceReply(record);
  if (w <= 0) return 0;
  if (record->result == 0) {
    IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
    IPCDevice* device = access.device();
    HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
    HvWDeviceBasicInfo_s info{};
    if (comm != nullptr && comm->OnGetDeviceBasicInfo(record->comm_id, &info) == 0 && info.sw_version[0] != '\0')
      device->SetFirmwareVersion(info.sw_version);
    // The upgrade took only when the device runs another version now.
    record->result =
        device != nullptr && strcmp(device->GetFirmwareVersion(), record->version_at_start) != 0 ? 0 : HV_RESULT_FAILED;
  }
  if (record->result == 0) context_->BroadcastMessage(12, 0, 0, record->key.device_id);
  SetState(record, kStateStop);
  return 0;
}

// Handles the states both kinds of upgrade share and passes the others to the class's StepDevice.
// Waiting is done by returning in the same state and being called again, so one record does not
// hold up the rest. 0 keeps the record running, -1 counts it as ended for this pass.
int DEVICEUPGRADETASKBASE::Step(DeviceUpgradeRecord* record) {
  const int64_t now = time_now();
  switch (record->state) {
    case kStateCheckOnline: {
      PostProgress(record,
                   kind_ == 0     ? kUpgradeUploadProgress
                   : check_first_ ? kUpgradeChecking
                                  : kUpgradeDownloadProgress,
                   0);
      IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
      IPCDevice* device = access.device();
      const int online = device != nullptr && device->IsOnlineInList(record->key.list_kind) ? 1 : 0;
      access.Release();
      SetState(record, online ? kStateUpgrade : kStateConnect);
      return 0;
    }
    case kStateConnect: {
      const int r = StartConnect(record);
      if (r != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: start device connect failed\n");
        record->result = r;
        SetState(record, kStateStop);
      } else {
        SetState(record, kStateWaitConnect);
      }
      return 0;
    }
    case kStateWaitConnect: {
      const int w = WaitConnectResult(record);
      if (w != 0) SetState(record, w > 0 ? kStateUpgrade : kStateStop);
      return 0;
    }
    case kStateRebootBegin:
      if (IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key)) {
        // The device or channel is marked offline, so that being online later says something about
        // the time after the restart. A channel's flag is what WaitConnectResult tests.
        if (record->channel_index < 0) {
          access.device()->SetListState(0, record->key.list_kind);
        } else if (IPCChannel* channel = ChannelAt(access.device(), record->channel_index)) {
          channel->SetOnline(0);
        }
      }
      hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: wait time waiting enter, waittime=%d\n",
                   static_cast<int>(record->wait_time_s));
      record->retries = 0;
      record->timer_start_s = record->last_action_s = now;
      SetState(record, kStateRebootWait);
      return 0;
    case kStateRebootWait:
      // At most one count and one message a second. With a wait of 30 s and list kind 0 the
      // progress has reached 16 when the reconnecting begins; the rest of the span is left for the
      // device to answer.
      if (now - record->last_action_s >= 1) {
        ++record->retries;
        const int64_t elapsed = now - record->timer_start_s;
        PostProgress(record, kUpgradeRebootWait,
                     FirmwareRebootPercent(elapsed, record->wait_time_s, record->key.list_kind));
        record->last_action_s = now;
        if (elapsed >= record->wait_time_s) SetState(record, kStateReconnect);
      }
      return 0;
    case kStateReconnect:
      // Kept for ReportDevice. The version steps that follow do not change it, so a failure there
      // is reported under the same phase.
      record->phase = kStateReconnect;
      // After a failed attempt the pause is measured from the moment it failed, so a slow attempt
      // does not use it up.
      if (now - record->last_action_s < 2) return 0;
      hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: reconnect device enter, [%d]\n",
                   static_cast<int>(record->retries));
      ++record->retries;
      if (StartConnect(record) != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: reconnect device reconnect start failed\n");
        record->result = HV_RESULT_FAILED;
        SetState(record, kStateStop);
      } else {
        SetState(record, kStateWaitReconnect);
      }
      return 0;
    case kStateWaitReconnect:
      return WaitReconnect(record, now);
    case kStateReadVersion:
      // The login does not read the version: ask the device which one it runs.
      if (SendDeviceRequest(record, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
            return comm->GetDeviceBasicInfo(ReplyQueue(),
                                            IpcRequestTarget(device->IsCloudRoute(record->key.list_kind, 0), -1, -1),
                                            nullptr, 0, nullptr);
          }) == 0)
        SetState(record, kStateCompareVersion);
      return 0;
    case kStateCompareVersion:
      return CompareVersion(record);
    case kStateStop:
      Stop(record);
      return -1;
    case kStateFinished:
      return -1;
    default:
      return StepDevice(record, record->state);
  }
}

// ---------------------------------------------------------------- upgrade from the device's cloud

DEVICEUPGRADETASK::DEVICEUPGRADETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey* keys,
                                     const int32_t* channels, int32_t count, int32_t check_first)
    : DEVICEUPGRADETASKBASE(id_out, context, keys, channels, count, 1, check_first) {}

int DEVICEUPGRADETASK::PollDownloadStatus(DeviceUpgradeRecord* record) {
  // A value below zero has already stopped the record, so both non-positive cases leave without
  // touching it. The caller moves on only for 1, which is returned once the image is complete;
  // after any other reply the next state has been settled here.
  const int w = WaitDeviceReply(record);
  if (w <= 0) return 0;
  HvWCloudClientInfo_s info{};
  int good = record->result == 0 ? 1 : 0;
  if (good) {
    IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
    IPCDevice* device = access.device();
    HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
    good = comm != nullptr && comm->OnGetCloudClientInfo(record->comm_id, &info) == 0 ? 1 : 0;
    if (good) device->SetFirmwareDownloadStatus(info);
    access.Release();
    if (!good) hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: get download status failed to on get status\n");
  }
  // An unreadable reply is treated like a failed one. One or two in a row only lead to another
  // poll; the third stops the record.
  if (!good) {
    // A device that cannot tell how its download went has not finished it.
    if (++record->retries >= kFailedStatusReadsMax) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: get download status fail %d times\n",
                   static_cast<int>(record->retries));
      record->result = HV_RESULT_FAILED;
      SetState(record, kStateStop);
    } else {
      SetState(record, kAutoPollDownload);
    }
    return 0;
  }
  // One good reading clears the failures, so two failures, a good reading and two more failures do
  // not stop the download.
  record->retries = 0;
  record->result = 0;
  switch (info.fw_download_status) {
    case kFwDownloadFailed:
      record->result = HV_RESULT_FAILED;
      SetState(record, kStateStop);
      return 0;
    case kFwDownloading:
      PostProgress(record, kUpgradeDownloadProgress, info.fw_download_progress);
      SetState(record, kAutoPollDownload);
      return 0;
    case kFwDownloaded:
      // The downloaded status counts only with a progress above 99: at 99 the polling goes on, and
      // -1 is a failure.
      if (info.fw_download_progress > 99) {
        hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: firmware download successfully and verify success\n");
        PostProgress(record, kUpgradeDownloaded, 100);
        return 1;
      }
      if (info.fw_download_progress == -1) {
        record->result = HV_RESULT_FAILED;
        SetState(record, kStateStop);
        return 0;
      }
      PostProgress(record, kUpgradeDownloadProgress, info.fw_download_progress);
      SetState(record, kAutoPollDownload);
      return 0;
    default:
      // An idle status read again and again: the device goes on to install.
      if (++record->unknown_reads > kUnknownStatusReadsMax) {
        PostProgress(record, kUpgradeDownloaded, 100);
        SetState(record, kStateReconnect);
      } else {
        SetState(record, kAutoPollDownload);
      }
      return 0;
  }
}

// The device's firmware check: polled until it is done, failed or timed out, or the polls run out.
int DEVICEUPGRADETASK::WaitCheckStatus(DeviceUpgradeRecord* record, int64_t now) {
  const int w = WaitDeviceReply(record);
  if (w <= 0) return 0;
  int32_t status = -1;
  if (record->result == 0) {
    int read = -1;
    IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
    IPCDevice* device = access.device();
    if (device != nullptr && device->GetComm() != nullptr)
      read = device->GetComm()->OnGetFirmwareCheckStatus(record->comm_id, &status);
    access.Release();
    // A reply that came but cannot be read, or a device gone from the list, ends the record at
    // once; a failed reply only uses up one poll.
    if (read != 0) {
      record->result = HV_RESULT_FAILED;
      SetState(record, kStateStop);
      return 0;
    }
    if (status == kActionDone || status == kActionFailed || status == kActionTimedOut) {
      record->result = status == kActionDone ? 0 : status == kActionFailed ? HV_RESULT_FAILED : HV_RESULT_TIMEOUT;
      SetState(record, status == kActionDone ? kAutoReadUpgradeInfo : kStateStop);
      return 0;
    }
  }
  // The pause before the next poll runs from the reply, not from the request.
  record->last_action_s = now;
  if (++record->retries < kFirmwareStatusPollsMax) {
    SetState(record, kAutoPollCheck);
  } else {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "DeviceUpgrade:: get check firmware version action status timeout by remote\n");
    record->result = HV_RESULT_TIMEOUT;
    SetState(record, kStateStop);
  }
  return 0;
}

// What the check found, stored with the device or the channel; a download follows only a new firmware.
int DEVICEUPGRADETASK::ReadUpgradeInfo(DeviceUpgradeRecord* record) {
  const int w = WaitDeviceReply(record);
  if (w <= 0) return 0;
  if (record->result != 0) {
    SetState(record, kStateStop);
    return 0;
  }
  HvWNewFirmware_s notice{};
  HvWUpgradeInfo_s info{};
  int read = -1;
  IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
  IPCDevice* device = access.device();
  if (device != nullptr && device->GetComm() != nullptr) {
    // Notice and info are read together and stored only when the read succeeded. A channel no
    // longer in the list keeps nothing, but the notice still decides whether to download.
    read = device->GetComm()->OnGetUpgradeInfo(record->comm_id, &notice, &info);
    if (read == 0 && record->channel_index < 0) {
      device->SetFirmwareCheckInfo(notice);
      device->SetFirmwareUpgradeInfo(info);
    } else if (read == 0) {
      if (IPCChannel* channel = ChannelAt(device, record->channel_index)) {
        *channel->GetUpgradeStatus() = notice;
        *channel->GetUpgradeInfo() = info;
      }
    }
  }
  access.Release();
  if (read != 0) {
    record->result = HV_RESULT_FAILED;
  } else if (notice.fw_new_notify != 0) {
    SetState(record, kAutoDownload);
    return 0;
  } else {
    hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: get firmware result peek no upgrade\n");
    // The phase is set only when the download starts, so ReportDevice keeps this result and does
    // not turn it into a failed download.
    record->result = kUpgradeNoNewFirmware;
  }
  SetState(record, kStateStop);
  return 0;
}

// The download's start and the restart wait the device names.
int DEVICEUPGRADETASK::WaitDownloadStart(DeviceUpgradeRecord* record, int64_t now) {
  const int w = WaitDeviceReply(record);
  if (w <= 0) return 0;
  int read = -1;
  // The wait is written straight into the record, where the restart states use it for their clock
  // and their retry limit.
  if (record->result == 0) {
    IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
    IPCDevice* device = access.device();
    if (device != nullptr && device->GetComm() != nullptr)
      read = device->GetComm()->OnGetWaitTime(record->comm_id, &record->wait_time_s);
  }
  if (record->result != 0 || read != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: download firmware failed\n");
    if (record->result == 0) record->result = HV_RESULT_FAILED;
    SetState(record, kStateStop);
    return 0;
  }
  // The counter still holds the polls of the firmware check. Left alone, it could make the first
  // failed status read look like the third.
  record->retries = 0;
  record->unknown_reads = 0;
  record->last_action_s = now;
  SetState(record, kAutoPollDownload);
  return 0;
}

// A recorder channel's version after the upgrade, read by a task of its own.
int DEVICEUPGRADETASK::ReadChannelVersion(DeviceUpgradeRecord* record) {
  hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: request to get the current firmware version of channel %d\n",
               static_cast<int>(record->channel_index));
  // The channel's version read, its result on internal-appout under the record's request id.
  IPCAPPDEVICEGETCURRENTSWVERSIONTASK* task = nullptr;
  IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
  IPCDevice* device = access.device();
  if (device != nullptr)
    task = new (std::nothrow) IPCAPPDEVICEGETCURRENTSWVERSIONTASK(&record->request_id, context_, device,
                                                                  record->key.list_kind, record->channel_index);
  access.Release();
  int r = device == nullptr ? HV_RESULT_NO_DEVICE : HV_RESULT_FAILED;
  if (task != nullptr) {
    task->SetResultQueue(context_->GetAppOutQueue(1));
    r = context_->PostTask(task, 1);
  }
  if (r != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: get channel version request failed\n");
    record->result = r;
    SetState(record, kStateStop);
    return 0;
  }
  SetState(record, kStateCompareChannelVersion);
  return 0;
}

// The channel's version now against the one it ran at the start.
int DEVICEUPGRADETASK::CompareChannelVersion(DeviceUpgradeRecord* record) {
  HVMESSAGE m{};
  const int r = IPCUtils::WaitForResult(static_cast<uint32_t>(record->request_id), 0, &m, context_->GetAppOutQueue(1));
  if (r == HV_RESULT_TIMEOUT) return 0;
  // Any answer ends the record. The result can be set afterwards, because the stop step runs only
  // at the next pass.
  SetState(record, kStateStop);
  if (r != 0 || m.code != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: get channel's %s failed\n",
                 r != 0 ? "current SwVersion" : "firmware version");
    record->result = r != 0 ? r : m.code;
    return 0;
  }
  // The upgrade took only when the channel runs another version now.
  IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
  IPCDevice* device = access.device();
  IPCChannel* channel = device != nullptr ? ChannelAt(device, record->channel_index) : nullptr;
  // A channel gone from the list gives no proof of a new version and counts as unchanged.
  const int changed = channel != nullptr && strcmp(channel->GetSwVersion(), record->version_at_start) != 0;
  access.Release();
  if (!changed)
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: failed to on get channel's current firmware version\n");
  record->result = changed ? 0 : HV_RESULT_FAILED;
  return 0;
}

// The requests come in pairs of states, one that sends and one that waits for the reply; the state
// changes to waiting only when the request went out. The path is: check, poll, read the result,
// start the download, poll it, then the shared restart. Without check_first it begins at the
// download.
int DEVICEUPGRADETASK::StepDevice(DeviceUpgradeRecord* record, int32_t state) {
  const int64_t now = time_now();
  switch (state) {
    case kStateStop:
      return -1;
    case kStateUpgrade:
      SetState(record, check_first_ ? kAutoCheckFirmware : kAutoDownload);
      return 0;
    case kAutoCheckFirmware:
      if (SendDeviceRequest(record, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
            return comm->CheckFirmwareVersion(ReplyQueue(), TargetOf(device, record));
          }) == 0)
        SetState(record, kAutoWaitCheckStarted);
      return 0;
    case kAutoWaitCheckStarted: {
      const int w = WaitDeviceReply(record);
      if (w <= 0) return 0;
      if (record->result != 0) {
        SetState(record, kStateStop);
      } else {
        record->retries = 0;
        record->last_action_s = now;
        SetState(record, kAutoPollCheck);
      }
      return 0;
    }
    case kAutoPollCheck:
      // More than one whole second has to pass: after a reply in second 100 the next poll goes out
      // in second 102.
      if (now - record->last_action_s <= 1) return 0;
      if (SendDeviceRequest(record, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
            return comm->GetFirmwareCheckStatus(ReplyQueue(), TargetOf(device, record));
          }) == 0)
        SetState(record, kAutoWaitCheckStatus);
      return 0;
    case kAutoWaitCheckStatus:
      return WaitCheckStatus(record, now);
    case kAutoReadUpgradeInfo:
      if (SendDeviceRequest(record, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
            return comm->GetUpgradeInfo(ReplyQueue(), TargetOf(device, record));
          }) == 0)
        SetState(record, kAutoWaitUpgradeInfo);
      return 0;
    case kAutoWaitUpgradeInfo:
      return ReadUpgradeInfo(record);
    case kAutoDownload:
      // Set before the request, so that a download request that cannot be sent is already reported
      // as a failed download. It holds until the reconnect begins.
      record->phase = kAutoDownload;
      if (SendDeviceRequest(record, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
            return comm->DownloadFirmware(ReplyQueue(), TargetOf(device, record));
          }) == 0)
        SetState(record, kAutoWaitDownloadStart);
      return 0;
    case kAutoWaitDownloadStart:
      return WaitDownloadStart(record, now);
    case kAutoPollDownload:
      // Here a single second is enough, and it is counted from the last request, since the status
      // reading leaves last_action_s alone.
      if (now <= record->last_action_s) return 0;
      if (SendDeviceRequest(record, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
            return comm->GetCloudClientInfo(ReplyQueue(), TargetOf(device, record));
          }) == 0)
        SetState(record, kAutoWaitDownloadStatus);
      return 0;
    case kAutoWaitDownloadStatus:
      // For 0 the reading has already chosen the next state, which must not be overwritten.
      if (PollDownloadStatus(record) == 1) SetState(record, kStateRebootBegin);
      return 0;
    case kStateReadChannelVersion:
      return ReadChannelVersion(record);
    case kStateCompareChannelVersion:
      return CompareChannelVersion(record);
    default:
      hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: auto upgrade state is %d, should not be here\n",
                   static_cast<int>(state));
      return -1;
  }
}

void DEVICEUPGRADETASK::ReportDevice(DeviceUpgradeRecord* record) {
  // The phase tells how far the upgrade got and picks the failure that is reported: the download,
  // or the device that did not come back. Success, and failures from before the download, keep
  // their own result and get a general text.
  if (record->result != 0 && record->phase == kAutoDownload) {
    record->result = kUpgradeDownloadFailed;
    IPCUtils::GetMessageText(record->result_text, sizeof record->result_text, kMsgUpgradeDownloadFailed);
  } else if (record->result != 0 && record->phase == kStateReconnect) {
    record->result = kUpgradeDeviceLost;
    IPCUtils::GetMessageText(record->result_text, sizeof record->result_text, kMsgUpgradeDeviceLost);
  } else {
    context_->GetResultMessage(record->result_text, record->result, record->error_code, kMsgUpgradeOk,
                               kMsgUpgradeFailed, kMsgUpgradeTimeout, 0);
  }
}

// ---------------------------------------------------------------- upgrade from a file

DEVICEMANUALUPGRADETASK::DEVICEMANUALUPGRADETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey* keys,
                                                 int32_t count)
    : DEVICEUPGRADETASKBASE(id_out, context, keys, nullptr, count, 0, 0) {}

int DEVICEMANUALUPGRADETASK::SetFilePath(const char* path) {
  // A path that fills the whole buffer is refused as well, since the terminating zero needs a
  // byte. On -1 the earlier path stays.
  if (path == nullptr || strnlen(path, sizeof path_) >= sizeof path_) return -1;
  str_copy_field(path_, path);
  return 0;
}

// Opens the file and hands the head of the body to the client; 0, or the
// record is stopped with its result.
int DEVICEMANUALUPGRADETASK::StartUpload(DeviceUpgradeRecord* record) {
  // The address is copied out under the lock, because everything after the release runs without
  // it. From then on the device pointer is only compared with null.
  char ip[128] = {};
  int32_t port = 0;
  int32_t https = 0;
  IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
  IPCDevice* device = access.device();
  if (device != nullptr) {
    str_copy_field(ip, device->GetIP());
    port = device->GetHttpPort();
    https = device->GetHttpsSupport();
  }
  access.Release();
  // The failures below go through here and stop the record; what the client, ring and file still
  // hold is given back by the stop step.
  auto fail = [&](int32_t result, const char* what) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: %s\n", what);
    record->result = result;
    SetState(record, kStateStop);
    return -1;
  };
  if (device == nullptr) return fail(HV_RESULT_FAILED, "upload: device not found");
  // The file is checked before anything of it is sent: a regular file, not
  // empty, of a size a device can take, whose name fits the part header.
  std::string head;
  if (FirmwareUploadHead(path_, &head) != 0) {
    // Without a phase ReportDevice keeps the plain failure. The cause lies with the file, so the
    // text about an abnormal network would mislead.
    record->phase = kPhaseNone;
    return fail(HV_RESULT_FAILED, "upload file name refused");
  }
  if (record->file != nullptr) {
    hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: open upload file previous exist, close\n");
    fclose(record->file);
    record->file = nullptr;
  }
  plat::FileStatus st{};
  if (plat::fs_stat(path_, &st) != 0 || st.is_dir) return fail(HV_RESULT_UNREACHABLE, "open upload file failed");
  // An empty file (or a device file, which reports no size) is never sent.
  if (st.size <= 0 || st.size > kFirmwareUploadMaxBytes) {
    record->phase = kPhaseNone;
    return fail(HV_RESULT_FAILED, "upload file refused: empty or too large");
  }
  record->file = fopen(path_, "rbe");
  if (record->file == nullptr) return fail(HV_RESULT_UNREACHABLE, "open upload file failed");
  // The size is fixed here and used for the announced length, the reading and the percentages, so
  // a file that grows during the upload does not send more than was announced.
  record->file_size = st.size;
  record->bytes_sent = 0;
  record->bytes_queued = 0;
  record->tail_sent = 0;
  if (record->client == nullptr)
    record->client.reset(https ? new (std::nothrow) HV_HTTPSCLIENT() : new (std::nothrow) HV_HTTPCLIENT());
  if (record->client == nullptr) return fail(HV_RESULT_FAILED, "init upload http client failed");
  record->client->CloseConnection();
  record->client->SetSendTimeout(kUploadSendTimeoutMs);
  if (record->client->Init(ip, port) < 0) return fail(HV_RESULT_UNREACHABLE, "init upload http client failed");
  if (record->ring == nullptr) {
    record->ring.reset(new (std::nothrow) RingBuf());
    if (record->ring == nullptr || ringbuf_init(nullptr, 0, 0, kRingSize, record->ring.get()) != 0)
      return fail(HV_RESULT_FAILED, "upload ring not made");
  }
  // Transfer subtracts this from the ring's read total to learn how many bytes of the file went
  // out.
  record->head_length = static_cast<int32_t>(head.size());
  if (ringbuf_write(head.data(), record->head_length, record->ring.get()) != 0)
    return fail(HV_RESULT_FAILED, "upload head does not fit");
  record->client->ClearHeaders(1);
  // The body is head, file and closing delimiter: for example 150 + 1000000 + 35 = 1000185 bytes.
  // Too small a number would make the server stop reading before the delimiter; too large a number
  // would leave it waiting.
  record->client->SetHeaderInt64(
      kHeaderContentLength, record->file_size + record->head_length + static_cast<int64_t>(strlen(kFirmwareClosing)));
  record->client->SetHeader(kHeaderContentType,
                            (std::string("multipart/form-data; boundary=") + kFirmwareBoundary).c_str());
  if (record->client->SendRequestFromBuffer(HV_HTTPCLIENT::kPost, record->upload_path, record->ring.get(), 0) < 0)
    return fail(HV_RESULT_UNREACHABLE, "open upload file send request failed");
  record->last_action_s = time_now();
  SetState(record, kManualTransfer);
  hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: upload file enter\n");
  return 0;
}

// One call reads at most one block from the file and drives the connection once, so other records
// get their turn in between. The ring joins the two sides: the file fills its free space and the
// client drains it.
int DEVICEMANUALUPGRADETASK::Transfer(DeviceUpgradeRecord* record) {
  RingBuf* ring = record->ring.get();
  // Fill the ring's free space from the file, then the closing delimiter once.
  if (record->bytes_queued < record->file_size) {
    uint8_t chunk[kRingSize];
    const int32_t room = ringbuf_free_space(ring);
    if (room > 0) {
      // The smallest of three limits: the ring's room, the block and what is left of the file.
      // With 1000 bytes free and 300 left, 300 are read.
      const size_t want = static_cast<size_t>(std::min<int64_t>(
          room, std::min<int64_t>(static_cast<int64_t>(sizeof chunk), record->file_size - record->bytes_queued)));
      const size_t got = fread(chunk, 1, want, record->file);
      // The file ended before its announced length, or could not be read. The request cannot be
      // completed any more, and since this is a local failure the phase is cleared.
      if (got == 0) {
        record->result = HV_RESULT_FAILED;
        record->phase = kPhaseNone;
        IPCUtils::GetMessageText(record->result_text, sizeof record->result_text, kMsgUpgradeFailed);
        SetState(record, kStateStop);
        return 0;
      }
      ringbuf_write(chunk, static_cast<int32_t>(got), ring);
      record->bytes_queued += static_cast<int64_t>(got);
    }
  } else if (!record->tail_sent && ringbuf_free_space(ring) >= static_cast<int32_t>(strlen(kFirmwareClosing))) {
    // Written whole or not yet: if the ring has too little room, a later call tries again once the
    // client has drained it.
    ringbuf_write(kFirmwareClosing, static_cast<int32_t>(strlen(kFirmwareClosing)), ring);
    record->tail_sent = 1;
  }
  const int rc = record->client->Execute(nullptr, 0, nullptr);
  // The total counts the head and the delimiter too. With a head of 150 and a file of 1000 bytes,
  // a total of 100 gives -50 and is shown as 0, and 1185 gives 1035 and is cut to 1000.
  const int64_t consumed = static_cast<int64_t>(ringbuf_total_read(ring)) - record->head_length;
  record->bytes_sent = consumed < 0 ? 0 : consumed > record->file_size ? record->file_size : consumed;
  const int64_t now = time_now();
  if (now - record->last_action_s >= kProgressGapS) {
    // StartUpload refuses empty files, so the divisor is not zero.
    PostProgress(record, kUpgradeUploadProgress, static_cast<int32_t>(record->bytes_sent * 100 / record->file_size));
    record->last_action_s = now;
  }
  // A streamed upload does not end with the response: the answer is read once
  // its head and a whole JSON body have arrived.
  cJSON* reply = nullptr;
  if (record->client->HasResponseHead()) {
    const char* body = record->client->GetResponse(0);
    const int32_t length = record->client->GetResponseLength(0);
    // An incomplete body does not parse and leaves reply null, so it is tried again with more data
    // at a later call.
    if (body != nullptr && length > 0) reply = hv_json_parse_length(body, static_cast<size_t>(length));
  }
  if (reply == nullptr) {
    // A parsed answer counts whatever rc says. Without one, these values let the transfer go on;
    // another negative value, or an exchange that ended with a head but no readable JSON, is a
    // failure.
    if (rc == -3 || rc > 0 || (rc == 0 && !record->client->HasResponseHead())) return 0;
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: upload file failed, %d\n", rc);
    record->result = HV_RESULT_UNREACHABLE;
    SetState(record, kStateStop);
    return 0;
  }
  record->client->CloseConnection();
  // The device's answer: {"error_code": 0[, "wait_time": seconds]}.
  const cJSON* code = hv_json_get(reply, "error_code");
  if (!cJSON_IsNumber(code)) {
    record->result = HV_RESULT_UNREACHABLE;
    SetState(record, kStateStop);
  } else if (hv_json_int32(code) == 0) {
    const cJSON* wait = hv_json_get(reply, "wait_time");
    // A missing or negative wait becomes 30 s; a wait of 0 is kept and leads to the reconnect
    // after one second.
    record->wait_time_s = cJSON_IsNumber(wait) ? hv_json_int32(wait) : kDefaultWaitS;
    if (record->wait_time_s < 0) record->wait_time_s = kDefaultWaitS;
    hvwlog_print(kLogModule, HVLOG_INFO, "DeviceUpgrade:: wait time waiting enter, waittime=%d\n",
                 static_cast<int>(record->wait_time_s));
    // The upload enters the restart wait directly, without kStateRebootBegin, so the clock is
    // started here.
    record->timer_start_s = record->last_action_s = now;
    record->result = 0;
    SetState(record, kStateRebootWait);
  } else {
    // The device itself refused the file. With the phase cleared, ReportDevice passes on its code
    // instead of the network text.
    record->phase = kPhaseNone;
    record->result = HV_RESULT_SERVER_CODE;
    record->error_code = hv_json_int32(code);
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: upload file response, error=%d\n",
                 static_cast<int>(record->error_code));
    SetState(record, kStateStop);
  }
  cJSON_Delete(reply);
  return 0;
}

int DEVICEMANUALUPGRADETASK::StepDevice(DeviceUpgradeRecord* record, int32_t state) {
  switch (state) {
    case kStateStop:
      // The client goes first because it reads from the ring; the ring and the file can be given
      // back after it. The null checks let a record that stopped before its upload pass through
      // here too.
      record->client.reset();
      if (record->ring != nullptr) {
        ringbuf_reset(1, record->ring.get());
        record->ring.reset();
      }
      if (record->file != nullptr) {
        fclose(record->file);
        record->file = nullptr;
      }
      return -1;
    case kStateUpgrade: {
      // From here failures are reported as an upgrade not taken, unless a local cause or the
      // device's own refusal clears the phase.
      record->phase = kStateUpgrade;
      const int r = SendDeviceRequest(record, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->UpgradeFirmware(device->GetType() == DEVICE_TYPE_RECORDER ? 1 : 0, ReplyQueue(),
                                     IpcRequestTarget(device->IsCloudRoute(record->key.list_kind, 0), -1, -1));
      });
      if (r == 0) SetState(record, kManualWaitUploadUrl);
      return 0;
    }
    case kManualWaitUploadUrl: {
      const int w = WaitDeviceReply(record);
      if (w <= 0) return 0;
      if (record->result != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: request url failed, error=%d, rval=%d\n",
                     static_cast<int>(record->error_code), static_cast<int>(record->result));
        SetState(record, kStateStop);
        return 0;
      }
      int built = -1;
      IPCDeviceAccess access = IPCDeviceAccess::ByKey(DeviceList(), record->key);
      IPCDevice* device = access.device();
      HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
      // The upload path is joined from the session token and the address in the reply. built stays
      // -1 if either cannot be read or the address is empty, and the local copy of the token is
      // wiped in both cases.
      if (comm != nullptr) {
        char token[256] = {};
        char url[256] = {};
        if (comm->GetToken(token, sizeof token) == 0 && comm->OnGetUploadUrl(record->comm_id, url, sizeof url) == 0 &&
            url[0] != '\0')
          built = str_format_bounded(record->upload_path, sizeof record->upload_path, "/stok=%s%s", token, url);
        secret_wipe(token, sizeof token);
      }
      access.Release();
      if (built != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: request url failed to on get upgrade url\n");
        record->result = HV_RESULT_FAILED;
        SetState(record, kStateStop);
        return 0;
      }
      SetState(record, kManualStartUpload);
      // Goes straight on to the upload in the same pass, so that opening the file and the first
      // transfer do not wait for another step.
      return StepDevice(record, kManualStartUpload);
    }
    case kManualStartUpload:
      if (StartUpload(record) != 0) return 0;
      return Transfer(record);
    case kManualTransfer:
      return Transfer(record);
    default:
      hvwlog_print(kLogModule, HVLOG_ERROR, "DeviceUpgrade:: auto upgrade state is %d, should not be here\n",
                   static_cast<int>(state));
      return -1;
  }
}

void DEVICEMANUALUPGRADETASK::ReportDevice(DeviceUpgradeRecord* record) {
  // A failure with the phase still set gets one common code and the network text, which also
  // covers a device that did not come back. Success and cleared phases go to GetResultMessage with
  // their own result.
  if (record->result != 0 && record->phase != kPhaseNone) {
    record->result = kUpgradeNotTaken;
    IPCUtils::GetMessageText(record->result_text, sizeof record->result_text, kMsgUpgradeNetworkAbnormal);
    return;
  }
  context_->GetResultMessage(record->result_text, record->result, record->error_code, kMsgUpgradeOk, kMsgUpgradeFailed,
                             kMsgUpgradeTimeout, 0);
}
