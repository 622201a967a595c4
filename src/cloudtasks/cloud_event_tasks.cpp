/*
 * Fetches, deletes and counts a device's cloud events, finds which devices have any, and keeps the
 * outcome in the shared cloud service store. The post helpers at the end check arguments, create a
 * task and queue it; SendRequest then sends and OnResponse reads the reply and picks the next
 * step, where -1 ends the task and 5 sends again. Tasks with several requests under way track the
 * ids themselves, enter the wait state and collect answers over repeated OnResponse calls. Where
 * the device-list lock and the store lock are both needed, the device-list lock is taken first.
 */
#include "cloudtasks/cloud_event_tasks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/cloud_service_member.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/internal/send_refusal.h"
#include "devicemodel/device_list_context.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// The lowest 32-bit value, which can't be mistaken for a request id, as those are positive. It is
// returned when nothing was sent or when the task tracks its requests itself.
constexpr int32_t kNotSent = static_cast<int32_t>(0x80000000u);
// The device search runs through 11, repeated for each page, then 12 and 13, and ends with -1.
constexpr int32_t kStepUnbound = 11;
constexpr int32_t kStepProbeUnbound = 12;
constexpr int32_t kStepProbeOwn = 13;
// Tested as a bit: a permission of 3 includes it, a permission of 1 does not.
constexpr int32_t kPermissionPlayback = 0x2;  // the share's cloud-record right
constexpr int32_t kServiceActive1 = 1;
constexpr int32_t kServiceActive2 = 2;
constexpr int32_t kListUnboundDevices = 4;
constexpr int32_t kAnyList = 5;
// Room for 15 characters and the terminator; a 13-digit millisecond time fits.
constexpr size_t kFailedTextCap = 16;

// Whether the share grants this account the channel's (-1: the device's) cloud records.
bool HasCloudRecordPermission(IPCDevice* d, int32_t channel) {
  if (channel < 0) return (d->GetBaseInfo()->SharePermission & kPermissionPlayback) != 0;
  // A channel the device does not list has no right.
  IPCChannel* c = d->GetChannelList()->FindById(channel);
  return c != nullptr && (c->GetSharePermission() & kPermissionPlayback) != 0;
}

int32_t EventCount(HvWCommHLCloudService* cs, int32_t comm_id) {
  // Counts the events of a reply by their timestamps. A negative count is returned as 0, so
  // callers can use the result as a size.
  const int n = cs->GetValueCountInGroup("timestamp", "eventList", comm_id, "getEventListByPage");
  return n > 0 ? n : 0;
}

}  // namespace

// ---------------------------------------------------------------- one time range

IPCAppGetEventListByTime::IPCAppGetEventListByTime(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                   int32_t channel, int64_t start_ms, int64_t end_ms)
    : HostedTask(id_out, host, device_id, channel < 0 ? 0 : channel),
      start_ms_(start_ms),
      cursor_ms_(start_ms),
      end_ms_(end_ms) {
  // Looked up once and sent with each page. The lookup gets the channel as given, so -1 stays -1
  // here while the request itself uses channel 0.
  CsShareIdOf(host, device_id, channel, share_id_, sizeof share_id_);
}

// A request still under way is cancelled at the cloud connection first, then the task itself.
int IPCAppGetEventListByTime::Cancel() {
  if (GetState() == kStateWait && comm_id_ > 0) {
    if (HvWCommHLCloudService* cs = host_->GetCloudServiceComm()) cs->CancelMethod(comm_id_);
  }
  return HostedTask::Cancel();
}

// The first page starts at start_ms_ because the cursor begins there. Later pages start where the
// last reply moved the cursor, while the end stays fixed.
int32_t IPCAppGetEventListByTime::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->GetEventListByPage(cloud_device_id_, channel_, cursor_ms_, end_ms_, kEventPage, share_id_,
                                                 host_->ReplyQueue()));
}

void IPCAppGetEventListByTime::OnResponse(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs != nullptr) FetchCloudIP(cs, comm_id_);
  if (result_ != 0 || cs == nullptr) {
    SetNextStep(-1);
    return;
  }
  const int32_t n = EventCount(cs, comm_id_);
  if (n > 0) {
    std::vector<HvWCloudStorageEvent_s> page(static_cast<size_t>(n));
    // Besides filling the page this moves cursor_ms_, which decides below whether another page is
    // due.
    const int r = cs->OnGetEventListByPage(page.data(), n, &cursor_ms_, comm_id_);
    auto store = host_->GetCloudServiceContext();
    if (r != 0 || store == nullptr) {
      // A page that can't be read or stored ends the task with a failure; pages stored before it
      // remain in the store.
      ReadFailed(r != 0 ? r : HV_RESULT_FAILED);
      SetNextStep(-1);
      return;
    }
    store->SetTimeRangeEvents(cloud_device_id_, channel_, page.data(), n, cursor_ms_, 0);
  }
  // A page shorter than kEventPage is the last one. A full page is followed by another only if the
  // cursor is set and lies before the end: with both at 3599999 the reading stops.
  const bool more = n >= kEventPage && cursor_ms_ != 0 && cursor_ms_ < end_ms_;
  SetNextStep(more ? 5 : -1);
}

void IPCAppGetEventListByTime::OnStop() {
  // The cloud address travels as the message text, and the one-day task copies it from there.
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindText, 0xFFFFFFFFu, -1, cloud_ip_);
}

// ---------------------------------------------------------------- one day

IPCAppGetEventListOneDay::IPCAppGetEventListOneDay(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                   int32_t channel, int64_t day_start_ms)
    : HostedTask(id_out, host, device_id, channel < 0 ? 0 : channel),
      given_channel_(channel),
      day_start_ms_(day_start_ms) {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloudStorage:: ##### get cloud event list start\n");
}

// Cancels the hour tasks whose results were not collected. An entry of 0 was either collected or
// not posted.
IPCAppGetEventListOneDay::~IPCAppGetEventListOneDay() {
  for (int32_t id : hours_) {
    if (id != 0 && host_ != nullptr) host_->CancelTaskInPass(id);
  }
}

void IPCAppGetEventListOneDay::OnStart() { SetStatisticsEvent(0, 0, "Kernel.CloudStorageEventList", 1); }

int32_t IPCAppGetEventListOneDay::SendRequest(int32_t) {
  auto store = host_->GetCloudServiceContext();
  if (store == nullptr) return HV_RESULT_FAILED;
  store->Lock();
  // The hour tasks all add to this one list, so events left from an earlier query must go before
  // the first is posted.
  if (auto* list = store->GetTimeRangeEventList(cloud_device_id_, channel_)) list->deleteAllItems();
  store->Unlock();
  for (int32_t i = 0; i < kEventHours; ++i) {
    // Both ends of a range are included. Hour 1 begins kEventHourMs after the start of the day and
    // ends one millisecond before hour 2, so an event on the border is asked for once.
    const int64_t start = day_start_ms_ + static_cast<int64_t>(i) * kEventHourMs;
    hours_[i] = 0;
    // The channel is passed on as given, not clamped to 0, because the hour task needs the
    // original value for its share lookup.
    if (PostGetEventListByTime(host_, &hours_[i], cloud_device_id_, given_channel_, start, start + kEventHourMs - 1) !=
        0) {
      // A failed post does not stop the other hours. The zero keeps OnResponse from waiting for
      // it, and the failure stays in result_.
      hours_[i] = 0;
      result_ |= HV_RESULT_FAILED;
    }
  }
  // This task has no request of its own to wait for, so it enters the wait state itself.
  SetState(kStateWait);
  return kNotSent;
}

// Collects whichever hours have finished and returns without a next step while others are still
// running. Sorting and counting wait until no id is left.
void IPCAppGetEventListOneDay::OnResponse(int32_t) {
  bool waiting = false;
  for (int32_t& id : hours_) {
    if (id == 0) continue;
    HVMESSAGE rec{};
    if (!CsTakeTaskResult(host_, id, &rec)) {
      waiting = true;
      continue;
    }
    // Cleared so that the result is not taken twice and the destructor does not cancel a finished
    // task.
    id = 0;
    // Combining with OR keeps a failure visible: 0 and -6 give -6, and -6 and -1 give -1.
    result_ |= rec.code;
    // If several hours failed, the last nonzero error code taken is the one kept.
    if (rec.code != 0 && rec.extra != 0) error_code_ = static_cast<int32_t>(rec.extra);
    if (rec.length > 0) str_copy_bounded(cloud_ip_, sizeof cloud_ip_, rec.payload);
  }
  if (waiting) return;
  int32_t count = 0;
  if (auto store = host_->GetCloudServiceContext()) {
    store->Lock();
    if (auto* list = store->GetTimeRangeEventList(cloud_device_id_, channel_)) {
      count = list->count();
      // The hours finish in no fixed order, so the joined list is sorted once all are in. The
      // bounds are first and last index, both included, and a list of one needs no sorting.
      if (count > 1) CSClientAA::SortEvents(list, 0, count - 1);
    }
    store->Unlock();
  }
  // The tracked event ends with the task (its result and these parameters).
  (*StatisticsParams())["eventNum"] = std::to_string(count);
  SetNextStep(-1);
}

void IPCAppGetEventListOneDay::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloudStorage:: ##### get cloud event list end\n");
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

// ---------------------------------------------------------------- deletion

IPCAppDeleteCloudEvents::IPCAppDeleteCloudEvents(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                 int32_t channel, std::vector<int64_t> timestamps)
    : HostedTask(id_out, host, device_id, channel < 0 ? 0 : channel),
      timestamps_(std::move(timestamps)),
      left_(static_cast<int32_t>(timestamps_.size())) {}

// Sends the timestamps in batches from the front. If the batch limit were 20, 45 timestamps would
// go out from positions 0, 20 and 40, in sizes 20, 20 and 5.
int32_t IPCAppDeleteCloudEvents::SendRequest(int32_t) {
  // An empty list ends the task without a request and leaves the result unchanged.
  if (left_ <= 0) {
    SetNextStep(-1);
    return kNotSent;
  }
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // Kept in a member because OnResponse needs the same size to find the batch again.
  batch_ = std::min<int32_t>(left_, kEventDeleteBatch);
  const int32_t first = static_cast<int32_t>(timestamps_.size()) - left_;
  return RefusedAsFailure(
      cs->DeleteEvents(cloud_device_id_, channel_, timestamps_.data(), first, batch_, host_->ReplyQueue()));
}

void IPCAppDeleteCloudEvents::OnResponse(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (result_ != 0 || cs == nullptr) {
    SetNextStep(-1);
    return;
  }
  // left_ has not been lowered yet, so this gives the same position that SendRequest used.
  const int32_t first = static_cast<int32_t>(timestamps_.size()) - left_;
  const int64_t* sent = timestamps_.data() + first;
  int32_t failed = cs->GetValueCount("failedTimestampList", comm_id_, "deleteEvents");
  if (failed < 0) failed = 0;
  // Adds up over all batches for the final message.
  failed_ += failed;
  auto store = host_->GetCloudServiceContext();
  // With nothing refused the whole batch leaves the local store. A count larger than the batch
  // matches neither branch, so the store keeps its events and the next batch follows.
  if (failed == 0) {
    if (store != nullptr) store->DeleteEvents(cloud_device_id_, channel_, sent, batch_);
  } else if (failed <= batch_) {
    std::vector<int64_t> refused(static_cast<size_t>(failed));
    for (int32_t i = 0; i < failed; ++i) {
      char text[kFailedTextCap] = {};
      int r = cs->OnDeleteEvents(text, sizeof text, i, comm_id_);
      // The cloud returns refused timestamps as text. One that can't be parsed is handled like one
      // that can't be read.
      if (r == 0 && num_parse_i64_text(text, INT64_MIN, INT64_MAX, &refused[i]) != NUM_PARSE_OK) r = HV_RESULT_FAILED;
      if (r != 0) {
        // Without the full refused list it is unknown which events were deleted, so none of this
        // batch is removed locally and the remaining batches are not sent.
        ReadFailed(r);
        SetNextStep(-1);
        return;
      }
    }
    std::vector<int64_t> removed;
    // Keeps what was sent and not refused: of 10, 20, 30 with 20 refused, 10 and 30 are removed
    // locally.
    for (int32_t i = 0; i < batch_; ++i) {
      if (std::find(refused.begin(), refused.end(), sent[i]) == refused.end()) removed.push_back(sent[i]);
    }
    if (store != nullptr && !removed.empty()) {
      store->DeleteEvents(cloud_device_id_, channel_, removed.data(), static_cast<int32_t>(removed.size()));
    }
  }
  // Refused timestamps count as handled too. They are not sent again, so the task comes to an end.
  left_ -= batch_;
  SetNextStep(left_ > 0 ? 5 : -1);
}

// If the cloud refused some events, the message carries their number as its value; otherwise the
// value is -1.
void IPCAppDeleteCloudEvents::OnStop() {
  if (failed_ > 0) {
    PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue64, 0xFFFFFFFFu, failed_, nullptr);
  } else {
    PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
  }
}

// ---------------------------------------------------------------- counts of a date

IPCAppGetDevsEventRecordNumForDateTask::IPCAppGetDevsEventRecordNumForDateTask(int32_t* id_out, CloudTaskHost* host,
                                                                               const char* date)
    : HostedTask(id_out, host, nullptr, -1) {
  str_copy_field(date_, date);
}

// Copies the devices to be counted out of the store, so no store lock is held while the requests
// are sent. Without a store the list stays empty and OnResponse ends the task.
void IPCAppGetDevsEventRecordNumForDateTask::OnStart() {
  items_.clear();
  auto store = host_->GetCloudServiceContext();
  if (store == nullptr) return;
  store->Lock();
  HvArrayList<HvWCloudStorageDevsWithEventRecord_s>* devices = store->GetEventDeviceList();
  for (int32_t i = 0; i < devices->count(); ++i) {
    const HvWCloudStorageDevsWithEventRecord_s* e = devices->get(i);
    // AddUnbound sets this mark to 1 and AddOwn sets it to 0.
    if (e->shared != 0) continue;  // unbound devices are not counted
    CommandGetEventRecordNum_s item{};
    str_copy_field(item.deviceId, e->deviceId);
    str_copy_field(item.date, date_);
    item.channel = e->channel;
    items_.push_back(item);
  }
  store->Unlock();
}

int32_t IPCAppGetDevsEventRecordNumForDateTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (cs == nullptr || list == nullptr) return HV_RESULT_FAILED;
  list->Lock();
  for (CommandGetEventRecordNum_s& item : items_) {
    item.commId = 0;
    // The device may have left the list since it was stored. Its id stays 0, so no answer is
    // awaited.
    if (list->FindDeviceByKey(nullptr, 0, 0, item.deviceId) == nullptr) continue;
    char share_id[kCsShareIdLen] = {};
    CsShareIdOf(host_, item.deviceId, item.channel, share_id, sizeof share_id);
    const int32_t id = cs->GetEventCountOfDate(item.deviceId, item.channel, item.date, share_id, host_->ReplyQueue());
    // A refused request is treated as already answered and does not hold up the other devices.
    item.commId = id > 0 ? id : 0;
  }
  list->Unlock();
  SetState(kStateWait);
  return kNotSent;
}

void IPCAppGetDevsEventRecordNumForDateTask::OnResponse(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  // Also ends the task when there was no device to count, since no reply would ever come.
  if (result_ != 0 || items_.empty() || cs == nullptr) {
    SetNextStep(-1);
    return;
  }
  bool waiting = false;
  for (CommandGetEventRecordNum_s& item : items_) {
    if (item.commId == 0) continue;
    HVMESSAGE rec{};
    if (!CsTakeCommReply(host_, item.commId, &rec)) {
      waiting = true;
      continue;
    }
    // A failed reply leaves the device's stored count as it was and does not change result_, so
    // the other counts still come through.
    if (rec.code == 0 && rec.value == 0) {
      int32_t count = 0;
      error_code_ = cs->OnGetEventCountOfDate(&count, item.commId);
      auto store = host_->GetCloudServiceContext();
      if (error_code_ == 0 && store != nullptr) store->SetEventDeviceRecordNum(item.deviceId, item.channel, count);
    }
    item.commId = 0;
  }
  // If every request was refused nothing is waiting, and the task ends on the first pass.
  if (!waiting) SetNextStep(-1);
}

// ---------------------------------------------------------------- devices with events

IPCAppGetAllDevsForCloudStorageRecordTask::IPCAppGetAllDevsForCloudStorageRecordTask(int32_t* id_out,
                                                                                     CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloudStorage:: ##### get all device with event record start\n");
}

void IPCAppGetAllDevsForCloudStorageRecordTask::OnStart() {
  // Empties the stored result before the search; each device found later is added as a single
  // entry.
  if (auto store = host_->GetCloudServiceContext()) store->SetEventDevices(nullptr, 0, 0);
  page_start_ = 0;
  // SendRequest chooses its work by step, so the search has to be started at the paging step.
  SetNextStep(kStepUnbound);
}

// Asks for a single event, since TakeProbes checks just whether there is one. A probe that could
// not be sent is not recorded, so nothing waits for it.
void IPCAppGetAllDevsForCloudStorageRecordTask::Probe(const char* device_id, int32_t channel, const char* share_id) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  CommandGetEventRecord_s probe{};
  str_copy_field(probe.deviceId, device_id);
  probe.channel = channel;
  const int32_t id =
      cs != nullptr ? cs->GetEventListByPage(probe.deviceId, channel, -1, -1, 1, share_id, host_->ReplyQueue()) : 0;
  probe.commId = id > 0 ? id : 0;
  if (probe.commId != 0) probes_.push_back(probe);
}

int32_t IPCAppGetAllDevsForCloudStorageRecordTask::SendRequest(int32_t step) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs == nullptr) return HV_RESULT_FAILED;
  if (step == kStepUnbound) {
    return RefusedAsFailure(cs->GetUnbindDeviceListByPage(page_start_, kUnboundPage, host_->ReplyQueue()));
  }
  // The two rounds must not mix, because TakeProbes treats all entries as either unbound or own.
  probes_.clear();
  if (step == kStepProbeUnbound) {
    for (const HvWCloudStorageUnbindDevice_s& u : unbound_) Probe(u.deviceId, u.channelId, nullptr);
  } else {
    SendProbesOfOwnDevices();
  }
  // The wait state is entered even with no probe sent; TakeProbes then finds nothing pending and
  // the next step follows.
  SetState(kStateWait);
  return kNotSent;
}

// Walks the account's devices under the device-list lock and sends a probe for each channel that
// can't be decided from kept data.
int32_t IPCAppGetAllDevsForCloudStorageRecordTask::SendProbesOfOwnDevices() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  auto store = host_->GetCloudServiceContext();
  if (list == nullptr || store == nullptr) return 0;
  // A kept cloud-storage service that is active lists the channel without a probe.
  auto check = [&](IPCDevice* d, int32_t channel) {
    // The store lock is taken inside the device-list lock. The service record is read only while
    // it is held, and the answer is carried out in active.
    store->Lock();
    IPCCloudServiceState_s* r = store->FindServiceRecord(d->GetCloudDeviceId(), channel, CS_SERVICE_KIND_STORAGE);
    const bool active =
        r != nullptr && r->valid != 0 && (r->current.state == kServiceActive1 || r->current.state == kServiceActive2);
    store->Unlock();
    if (active) {
      AddOwn(d, channel);
    } else {
      Probe(d->GetCloudDeviceId(), channel, nullptr);
    }
  };
  list->Lock();
  IPCDEVICELIST* devices = list->GetDeviceList();
  for (int32_t i = 0; i < devices->count(); ++i) {
    IPCDevice* d = devices->get(i);
    if (d == nullptr || !d->IsInList(0) || !d->IsCloudServiceVersion2()) continue;
    IPCChannelList* channels = d->GetChannelList();
    // A device shared with this account is probed with its share id and without a look at the kept
    // service state, and only where the share includes cloud records.
    if (d->IsSharedDevice(0)) {
      char share_id[kCsShareIdLen] = {};
      if (CsHasChannels(d)) {
        for (int32_t c = 0; c < channels->count(); ++c) {
          IPCChannel* ch = channels->get(c);
          // Both the channel's share state and its own right must allow it; the right of the whole
          // device is not consulted here.
          if (ch->GetShareState() != 1 || !HasCloudRecordPermission(d, ch->GetChannelId())) continue;
          CsShareIdOf(host_, d->GetCloudDeviceId(), ch->GetChannelId(), share_id, sizeof share_id);
          Probe(d->GetCloudDeviceId(), ch->GetChannelId(), share_id);
        }
      } else if (HasCloudRecordPermission(d, -1)) {
        CsShareIdOf(host_, d->GetCloudDeviceId(), 0, share_id, sizeof share_id);
        Probe(d->GetCloudDeviceId(), 0, share_id);
      }
    } else if (CsHasChannels(d)) {
      for (int32_t c = 0; c < channels->count(); ++c) check(d, channels->get(c)->GetChannelId());
    } else {
      check(d, 0);
    }
  }
  list->Unlock();
  return 0;
}

// Handles the replies that have arrived and returns 1 once none is pending, or 0 to be called
// again. A failed probe counts as a device without events.
int IPCAppGetAllDevsForCloudStorageRecordTask::TakeProbes(int own) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  bool waiting = false;
  for (CommandGetEventRecord_s& probe : probes_) {
    if (probe.commId == 0) continue;
    HVMESSAGE rec{};
    if (!CsTakeCommReply(host_, probe.commId, &rec)) {
      waiting = true;
      continue;
    }
    if (rec.code == 0 && rec.value == 0 && cs != nullptr && EventCount(cs, probe.commId) > 0) {
      if (own) {
        IPCDeviceListContext* list = host_->GetDeviceListContext();
        // The device may have left the list since the probe was sent, so it is looked up again.
        // The lock stays held through AddOwn, which reads the record.
        list->Lock();
        if (IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, probe.deviceId)) AddOwn(d, probe.channel);
        list->Unlock();
      } else {
        AddUnbound(probe.deviceId, probe.channel);
      }
    }
    // Marks the probe as answered, so that a later pass skips it.
    probe.commId = 0;
  }
  return waiting ? 0 : 1;
}

void IPCAppGetAllDevsForCloudStorageRecordTask::OnResponse(int32_t step) {
  if (step == kStepUnbound) {
    HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
    if (result_ != 0 || cs == nullptr) {
      SetNextStep(-1);
      return;
    }
    HvWCloudStorageUnbindDevice_s page[kUnboundPage];
    int32_t count = 0;
    const int r = cs->OnGetUnbindDeviceListByPage(&total_, page, kUnboundPage, &count, comm_id_);
    if (r != 0) {
      ReadFailed(r);
      SetNextStep(-1);
      return;
    }
    unbound_.insert(unbound_.end(), page, page + count);
    // The next page starts after the entries received so far, whatever size the pages had.
    page_start_ = static_cast<int32_t>(unbound_.size());
    // An empty page ends the paging even when the total says more.
    SetNextStep(count > 0 && page_start_ < total_ ? kStepUnbound : kStepProbeUnbound);
    return;
  }
  // Some probes are still open, so no next step is set and the replies are checked again on the
  // next call.
  if (!TakeProbes(step == kStepProbeOwn)) return;
  if (step == kStepProbeUnbound) {
    page_start_ = 0;
    SetNextStep(kStepProbeOwn);
  } else {
    SetNextStep(-1);
  }
}

void IPCAppGetAllDevsForCloudStorageRecordTask::AddUnbound(const char* device_id, int32_t channel) {
  HvWCloudStorageDevsWithEventRecord_s entry;
  str_copy_field(entry.deviceId, device_id);
  entry.channel = channel;
  // Marks the entry as unbound, which keeps it out of the counting by date.
  entry.shared = 1;
  // No count is known yet; the counting task stores it later for own devices.
  entry.eventCount = -1;
  const HvWCloudStorageUnbindDevice_s* from = nullptr;
  for (const HvWCloudStorageUnbindDevice_s& u : unbound_) {
    // Both channel and id must match, since each entry describes a single channel of a device.
    if (u.channelId == channel && std::strcmp(u.deviceId, device_id) == 0) from = &u;
  }
  if (from != nullptr) {
    str_copy_field(entry.deviceType, from->deviceType);
    str_copy_field(entry.alias, from->alias);
  }
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list != nullptr) {
    list->Lock();
    // Searches across the lists, because the device may already have a record for another reason.
    // Such a record just gains membership in the unbound list and keeps its other fields.
    IPCDevice* d = list->FindDeviceByKey(nullptr, kAnyList, 0, device_id);
    if (d == nullptr) {
      // A device without any record gets one built from the unbound entry, with its MAC number as
      // the id, or 0 when no entry matched.
      d = new (std::nothrow) IPCDevice();
      if (d != nullptr) {
        d->SetCloudDeviceId(device_id);
        d->SetAlias(entry.alias);
        int32_t type = -1;
        int32_t sub_type = -1;
        IPCUtils::SplitDeviceType(&type, &sub_type, IPCUtils::ParseDeviceType(entry.deviceType));
        d->SetType(type);
        d->SetSubType(sub_type);
        d->SetDeviceId(from != nullptr ? static_cast<int64_t>(from->mac) : 0);
        d->SetListState(1, kListUnboundDevices);
        // The list owns the record only if add returns 0.
        if (list->GetDeviceList()->add(d) != 0) delete d;
      }
    } else {
      d->SetListState(1, kListUnboundDevices);
    }
    // Released before the store is updated, so the two locks are not held together here.
    list->Unlock();
  }
  if (auto store = host_->GetCloudServiceContext()) {
    store->SetEventDevices(&entry, 1, 1);
    store->SetEventDevicesLoaded(1);
  }
}

// The caller must hold the device-list lock, because the record's id, type and alias are read
// here.
void IPCAppGetAllDevsForCloudStorageRecordTask::AddOwn(IPCDevice* d, int32_t channel) {
  HvWCloudStorageDevsWithEventRecord_s entry;
  str_copy_field(entry.deviceId, d->GetCloudDeviceId());
  entry.channel = channel;
  // The type text is derived from the record: a recorder becomes the NVR type, and anything else
  // the camera type.
  str_copy_field(entry.deviceType, d->GetType() == DEVICE_TYPE_RECORDER ? "VOROZ.NVR" : "VOROZ.IPCAM");
  const char* alias = d->GetChannelAlias(channel);
  str_copy_field(entry.alias, alias != nullptr ? alias : "");
  // Stays 0 even for a device shared with this account, since the mark tells unbound devices from
  // listed ones.
  entry.shared = 0;
  entry.eventCount = -1;
  if (auto store = host_->GetCloudServiceContext()) {
    store->SetEventDevices(&entry, 1, 1);
    store->SetEventDevicesLoaded(1);
  }
}

// ---------------------------------------------------------------- posting

namespace {

// Strictly shorter than the field, which leaves room for the terminator.
bool IdFits(const char* device_id) { return device_id != nullptr && std::strlen(device_id) < kCsServiceInfoTextLen; }

// A null task is a failed allocation and is reported as such. The flag picks the internal queue or
// the application's queue for the result.
int Post(CloudTaskHost* host, IPCThreadTask* task, int internal) {
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetResultQueue(host->GetAppOutQueue(internal ? 1 : 0));
  return host->PostTask(task, 1);
}

}  // namespace

int PostGetEventListByTime(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                           int64_t start_ms, int64_t end_ms) {
  if (host == nullptr || !IdFits(device_id)) return HV_RESULT_FAILED;
  // The result goes to the internal queue, as the one-day task collects it rather than the
  // application.
  return Post(host, new (std::nothrow) IPCAppGetEventListByTime(id_out, host, device_id, channel, start_ms, end_ms), 1);
}

int PostGetEventListOneDay(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                           int64_t day_start_ms) {
  if (host == nullptr || !IdFits(device_id)) return HV_RESULT_FAILED;
  return Post(host, new (std::nothrow) IPCAppGetEventListOneDay(id_out, host, device_id, channel, day_start_ms), 0);
}

int PostDeleteCloudEvents(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                          const int64_t* timestamps, int32_t count) {
  // An empty request may come with a null array; it makes a task that ends without sending
  // anything.
  if (host == nullptr || !IdFits(device_id) || count < 0 || (count > 0 && timestamps == nullptr)) {
    return HV_RESULT_FAILED;
  }
  // The task works on its own copy, so the caller may release the array as soon as this returns.
  std::vector<int64_t> copy(timestamps, timestamps + count);
  return Post(host, new (std::nothrow) IPCAppDeleteCloudEvents(id_out, host, device_id, channel, std::move(copy)), 0);
}

int PostGetDevsEventRecordNumForDate(CloudTaskHost* host, int32_t* id_out, const char* date) {
  // A date of exactly kCsDateMax characters is still accepted.
  if (host == nullptr || date == nullptr || std::strlen(date) > kCsDateMax) return HV_RESULT_FAILED;
  return Post(host, new (std::nothrow) IPCAppGetDevsEventRecordNumForDateTask(id_out, host, date), 0);
}

int PostGetAllDevsForCloudStorageRecord(CloudTaskHost* host, int32_t* id_out, int internal) {
  if (host == nullptr) return HV_RESULT_FAILED;
  // Here the caller decides which queue gets the result, so the search can serve other tasks as
  // well as the application.
  return Post(host, new (std::nothrow) IPCAppGetAllDevsForCloudStorageRecordTask(id_out, host), internal);
}
