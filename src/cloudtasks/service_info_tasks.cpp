/*
 * Reads paid-service information from the business cloud in two handler tasks, and creates and
 * posts each of them. The first walks the device list in passes: SendRequest fills the slots with
 * requests, OnResponse collects the replies, and two cursors carry the position into the next
 * pass. The second takes one device through check, trial opening and service information, one
 * request per step, the reply choosing the next step. Both pass service information on through
 * CsPeekCloudServiceInfo and post their result in OnStop.
 */
#include "cloudtasks/service_info_tasks.h"

#include <cstring>
#include <new>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/internal/send_refusal.h"
#include "devicemodel/device_list_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kNotSent = static_cast<int32_t>(0x80000000u);
constexpr int32_t kBroadcastServiceInfo = 13;
constexpr int32_t kStepCheck = 11;
constexpr int32_t kStepOpenTrial = 12;
constexpr int32_t kStepServiceInfo = 13;
constexpr int32_t kMostSendsPerStep = 3;

}  // namespace

// ---------------------------------------------------------------- all devices

IPCAppGetServiceInfoForAllDeviceTask::IPCAppGetServiceInfoForAllDeviceTask(int32_t* id_out, CloudTaskHost* host,
                                                                           int32_t options)
    : HostedTask(id_out, host, nullptr, -1), options_(options), slots_(new (std::nothrow) Slot[kServiceInfoSlots]()) {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloudStorage:: ##### get service info for all device start\n");
}

IPCAppGetServiceInfoForAllDeviceTask::~IPCAppGetServiceInfoForAllDeviceTask() { delete[] slots_; }

// Puts one request into the next free slot and returns 1 once the slots are used up. *used must be
// below kServiceInfoSlots on entry, so a caller has to end its pass on 1.
int IPCAppGetServiceInfoForAllDeviceTask::Request(int32_t* used, const char* device_id, int32_t channel, int32_t kind) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  Slot& slot = slots_[*used];
  str_copy_field(slot.device_id, device_id);
  slot.channel = channel;
  slot.kind = kind;
  const int32_t id = cs != nullptr ? cs->GetServiceInfo(slot.device_id, channel, kind, host_->ReplyQueue()) : 0;
  // A refused request keeps its slot with id 0, which OnResponse skips; the failure stays in
  // result_ while the pass goes on.
  slot.comm_id = id > 0 ? id : 0;
  if (id <= 0) result_ |= HV_RESULT_FAILED;
  ++*used;
  return *used >= kServiceInfoSlots ? 1 : 0;
}

int32_t IPCAppGetServiceInfoForAllDeviceTask::SendRequest(int32_t) {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr || slots_ == nullptr) return HV_RESULT_FAILED;
  list->Lock();
  IPCDEVICELIST* devices = list->GetDeviceList();
  device_count_ = devices->count();
  for (int32_t i = 0; i < kServiceInfoSlots; ++i) slots_[i] = Slot();
  int32_t used = 0;
  bool full = false;
  while (!full && device_cursor_ < device_count_) {
    IPCDevice* d = devices->get(device_cursor_);
    bool done = true;
    if (d != nullptr && d->IsInList(0)) {
      const bool storage = (options_ & kServiceInfoStorage) != 0 && d->IsCloudServiceVersion2();
      const bool share = (options_ & kServiceInfoSharing) != 0 && d->IsSupportVideoShare(-1);
      // A device with list state 1 gets the sharing request even when options leaves sharing out.
      const bool online = d->GetListState(0) == 1;
      const char* id = d->GetCloudDeviceId();
      if (!storage && !share && !online) {
        // passed over
      } else if (CsHasChannels(d)) {
        IPCChannelList* channels = d->GetChannelList();
        while (!full && channel_cursor_ < channels->count()) {
          const int32_t channel = channels->get(channel_cursor_)->GetChannelId();
          // A cloud-storage request that fills the pass leaves the channel for
          // the next pass, which asks for it again.
          if (storage && (full = Request(&used, id, channel, CS_SERVICE_KIND_STORAGE) != 0)) break;
          // With three slots left and both kinds wanted, channel 0 takes two and the storage
          // request of channel 1 the third; the next pass starts at channel 1 with both. A sharing
          // request that fills the pass still moves the cursor on, as its channel is complete.
          if (share || online) full = Request(&used, id, channel, CS_SERVICE_KIND_SHARING) != 0;
          ++channel_cursor_;
        }
        done = channel_cursor_ >= channels->count();
      } else if (storage && (full = Request(&used, id, 0, CS_SERVICE_KIND_STORAGE) != 0)) {
        // The next pass repeats this storage request, so kServiceInfoSlots must exceed 1 or the
        // walk would never get past such a device.
        done = false;
      } else if (share || online) {
        // Also reached when the storage request left room, so both kinds can go out in one pass.
        full = Request(&used, id, 0, CS_SERVICE_KIND_SHARING) != 0;
      }
    }
    // Not done means the pass filled up inside this device, so both cursors stay for the next
    // pass.
    if (done) {
      channel_cursor_ = 0;
      ++device_cursor_;
    }
  }
  list->Unlock();
  SetState(kStateWait);
  return kNotSent;
}

// Can run several times per pass: each call takes the replies that have arrived, and the next pass
// waits until no slot holds an id.
void IPCAppGetServiceInfoForAllDeviceTask::OnResponse(int32_t) {
  bool pending = false;
  for (int32_t i = 0; i < kServiceInfoSlots; ++i) {
    Slot& slot = slots_[i];
    if (slot.comm_id <= 0) continue;
    HVMESSAGE rec{};
    if (!CsTakeCommReply(host_, slot.comm_id, &rec)) {
      pending = true;
      continue;
    }
    if (rec.code == 0 && rec.value == 0) {
      CsPeekCloudServiceInfo(host_, &error_code_, slot.device_id, slot.channel, slot.comm_id, slot.kind);
    }
    result_ |= rec.code;
    slot.comm_id = 0;
  }
  if (pending) return;
  // SendRequest and OnResponse ignore the step number here; 5 asks for another pass, -1 ends the
  // task.
  SetNextStep(device_cursor_ < device_count_ ? 5 : -1);
}

void IPCAppGetServiceInfoForAllDeviceTask::OnStop() {
  host_->BroadcastMessage(kBroadcastServiceInfo, 0, 1, 0);
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloudStorage:: ##### get service info for all device end\n");
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

// ---------------------------------------------------------------- free trial

IPCAppAutoStartServiceTask::IPCAppAutoStartServiceTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                       int32_t channel, int32_t check_first)
    : HostedTask(id_out, host, device_id, channel < 0 ? 0 : channel),
      check_first_(check_first),
      given_channel_(channel) {}

// Without check_first the task only reads the service information and opens no trial.
void IPCAppAutoStartServiceTask::OnStart() { SetNextStep(check_first_ ? kStepCheck : kStepServiceInfo); }

// Looks the device up and copies its sub type under the list lock, so later steps need no device
// pointer.
int IPCAppAutoStartServiceTask::KeepDevice() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return 0;
  list->Lock();
  IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, cloud_device_id_);
  device_found_ = d != nullptr && d->IsCloudServiceVersion2() ? 1 : 0;
  if (device_found_) sub_type_ = d->GetSubType();
  list->Unlock();
  return device_found_;
}

int32_t IPCAppAutoStartServiceTask::SendRequest(int32_t step) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // The check step looks the device up on each try, a task starting at the information step on its
  // first send; the trial step relies on the earlier lookup.
  if ((step == kStepCheck || !device_found_) && !KeepDevice()) {
    // Nothing to start for a device that is not listed or too old.
    SetNextStep(-1);
    return kNotSent;
  }
  ++sends_;
  msgq* q = host_->ReplyQueue();
  switch (step) {
    case kStepCheck:
      return RefusedAsFailure(cs->CheckProbation(cloud_device_id_, CS_SERVICE_KIND_STORAGE, q));
    case kStepOpenTrial:
      // Set before the request goes out, so the value OnStop posts tells that opening was
      // attempted, whatever the reply.
      trial_opened_ = 1;
      return RefusedAsFailure(
          cs->OpenProbationService(cloud_device_id_, channel_, sub_type_, CS_SERVICE_KIND_STORAGE, q));
    default:
      return RefusedAsFailure(cs->GetServiceInfo(cloud_device_id_, channel_, CS_SERVICE_KIND_STORAGE, q));
  }
}

void IPCAppAutoStartServiceTask::OnResponse(int32_t step) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs != nullptr) FetchCloudIP(cs, comm_id_);
  if (result_ != 0) {
    // Each step is tried at most three times.
    SetNextStep(sends_ < kMostSendsPerStep ? step : -1);
    return;
  }
  // The next step gets its own three sends: a check that worked on its second leaves nothing
  // counted against the trial.
  sends_ = 0;
  if (step == kStepCheck) {
    int32_t probation = 0;
    const int r = cs->OnCheckProbation(&probation, comm_id_);
    // An answer that cannot be read ends the task, so no trial is opened on an unknown state.
    if (r != 0) {
      ReadFailed(r);
      SetNextStep(-1);
      return;
    }
    if (auto store = host_->GetCloudServiceContext()) {
      store->SetDeviceProbation(cloud_device_id_, probation, CS_SERVICE_KIND_STORAGE);
    }
    SetNextStep(probation != 0 ? kStepServiceInfo : kStepOpenTrial);
  } else if (step == kStepOpenTrial) {
    SetNextStep(kStepServiceInfo);
  } else {
    // The channel goes in as the caller gave it: for -1 the request asked for channel 0, but -1 is
    // passed here.
    result_ = CsPeekCloudServiceInfo(host_, &error_code_, cloud_device_id_, given_channel_, comm_id_,
                                     CS_SERVICE_KIND_STORAGE);
    SetNextStep(-1);
  }
}

void IPCAppAutoStartServiceTask::OnStop() {
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue64Text, 0xFFFFFFFFu, trial_opened_, cloud_ip_);
}

// ---------------------------------------------------------------- posting

int PostGetServiceInfoForAllDevices(CloudTaskHost* host, int32_t* id_out, int32_t options, int internal) {
  if (host == nullptr) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCAppGetServiceInfoForAllDeviceTask(id_out, host, options);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetResultQueue(host->GetAppOutQueue(internal ? 1 : 0));
  return host->PostTask(task, 1);
}

int PostAutoStartService(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                         int32_t check_first) {
  // An id that would not fit with its terminator is refused rather than cut, since a shortened id
  // could name another device.
  if (host == nullptr || device_id == nullptr || std::strlen(device_id) >= kCsServiceInfoTextLen) {
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCAppAutoStartServiceTask(id_out, host, device_id, channel, check_first);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetResultQueue(host->GetAppOutQueue(0));
  return host->PostTask(task, 1);
}
