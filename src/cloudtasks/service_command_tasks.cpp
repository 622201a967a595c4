/*
 * Sends the cloud service commands for devices and their channels, and stores what comes back in
 * the cloud service context or in the task's report value. A task is built with its inputs,
 * PostServiceCommand gives it the result queue and posts it, SendRequest makes the cloud call, and
 * OnResponse reads the reply through comm_id_. List readers first ask for the number of entries,
 * size a vector by it and then parse into it. Paged reads take their start from the context, so a
 * later task continues where an earlier one stopped.
 */
#include "cloudtasks/service_command_tasks.h"

#include <new>
#include <vector>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/internal/send_refusal.h"
#include "devicemodel/device_list_context.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"

namespace {

constexpr int32_t kServicePage = 20;
constexpr int32_t kEventPage = 10;
constexpr int32_t kStateOtherChannelTrial = 5;
constexpr int32_t kStateTransferred = 3;
constexpr int32_t kReplyLooks = 15000;

// The channels of a device kept with a service state: every channel of a
// recorder or multi-channel camera of the cloud list but the one skipped.
void KeepChannelState(CloudTaskHost* host, const char* device_id, int32_t skip_channel, int32_t only_channel,
                      int32_t state, int32_t kind) {
  IPCDeviceListContext* list = host->GetDeviceListContext();
  auto store = host->GetCloudServiceContext();
  if (list == nullptr || store == nullptr) return;
  HvWCloudServiceInfo_s info;
  info.state = state;
  info.serviceKind = kind;
  // Held for the whole walk, because the device and its channel list belong to the device list.
  // StoreServiceInfo is therefore called with this lock held.
  list->Lock();
  IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, device_id);
  // An only_channel of 0 or more stores the state for that one channel; -1 selects the walk over
  // the channel list. A device that is no longer listed gets nothing in either mode.
  if (d != nullptr && only_channel >= 0) {
    store->StoreServiceInfo(device_id, only_channel, &info, kind);
  } else if (d != nullptr && CsHasChannels(d)) {
    IPCChannelList* channels = d->GetChannelList();
    for (int32_t i = 0; i < channels->count(); ++i) {
      const int32_t channel = channels->get(i)->GetChannelId();
      // A recorder with channels 0 to 3 and a skip_channel of 1 gets the state on 0, 2 and 3. A
      // skip_channel of -1 leaves out no channel numbered from 0.
      if (channel != skip_channel) store->StoreServiceInfo(device_id, channel, &info, kind);
    }
  }
  list->Unlock();
}

}  // namespace

// ---------------------------------------------------------------- the frame

CsServiceCommandTask::CsServiceCommandTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                           int32_t kind)
    : HostedTask(id_out, host), channel_(channel < 0 ? 0 : channel), kind_(kind) {
  // The id is null for the transferable-device listing, which concerns no single device. A
  // negative channel has already been turned into 0 above.
  if (device_id != nullptr) str_copy_field(device_id_, device_id);
}

HvWCommHLCloudService* CsServiceCommandTask::Service() const { return host_->GetCloudServiceComm(); }

// One report serves the commands here: a task that gives back a number sets report_kind_ in its
// constructor and fills the matching value in OnResponse.
void CsServiceCommandTask::Report() {
  PostResultMessage(ok_text_, fail_text_, timeout_text_, report_kind_, report_value_, report_value64_, nullptr);
}

int PostServiceCommand(CloudTaskHost* host, CsServiceCommandTask* task) {
  if (host == nullptr || task == nullptr) {
    // Without a host nobody takes the task over, so it is deleted here and the caller must not use
    // it again. Deleting a null task does nothing.
    delete task;
    return HV_RESULT_FAILED;
  }
  // Has to come before PostTask, since the task may run and report as soon as it is posted.
  task->SetResultQueue(host->GetAppOutQueue(0));
  return host->PostTask(task, 0);
}

// ---------------------------------------------------------------- service list and information

IPCAppCloudGetServiceListTask::IPCAppCloudGetServiceListTask(int32_t* id_out, CloudTaskHost* host,
                                                             const char* device_id, int32_t channel, int32_t restart,
                                                             int32_t kind)
    : CsServiceCommandTask(id_out, host, device_id, channel, kind), restart_(restart) {}

int32_t IPCAppCloudGetServiceListTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  auto store = host_->GetCloudServiceContext();
  if (cs == nullptr || store == nullptr) return HV_RESULT_FAILED;
  // A restart reads from the first service; otherwise the number already stored is the next start,
  // so 20 kept services make the next page begin at index 20.
  const int32_t start = restart_ ? 0 : store->GetServiceListCount(device_id_, channel_, kind_);
  // The call below passes the length of this list as a literal 3, so the two have to change
  // together.
  static const int32_t kStates[] = {1, 2, 4};
  return RefusedAsFailure(
      cs->GetServiceListByPage(device_id_, channel_, start, kServicePage, kStates, 3, kind_, ReplyQueue()));
}

void IPCAppCloudGetServiceListTask::OnResponse() {
  HvWCommHLCloudService* cs = Service();
  auto store = host_->GetCloudServiceContext();
  if (result_ != 0 || cs == nullptr || store == nullptr) return;
  int32_t n = cs->GetValueCountInGroup("state", "serviceList", comm_id_, "getServiceListByPage");
  // A negative count would become a huge size in the cast below; as 0 it gives an empty vector and
  // the reader still runs.
  if (n < 0) n = 0;
  std::vector<HvWCloudServiceInfo_s> services(static_cast<size_t>(n));
  int32_t total = -1;
  const int r = cs->OnGetServiceListByPage(&total, services.data(), n, comm_id_, kind_);
  if (r != 0) {
    // Nothing is kept and no second request goes out; the result stays 0.
    error_code_ = r;
    return;
  }
  store->SetServiceList(device_id_, channel_, total, services.data(), n, restart_, kind_);
  // The channel's service information, without a token refresh.
  const int32_t id = cs->GetServiceInfo(device_id_, channel_, kind_, ReplyQueue());
  // From here on comm_id_ names the second request and no longer the list's. The list is already
  // stored, so a failure from this point on changes the result but keeps the list.
  comm_id_ = id;
  if (id <= 0) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  error_code_ = 0;
  // The second reply is awaited inside OnResponse, so the task holds its thread until the answer
  // comes or the wait gives up. The service information is read only when the wait returns 0.
  result_ = IPCUtils::WaitForResultCode(&error_code_, static_cast<uint32_t>(id), kReplyLooks, nullptr, ReplyQueue());
  if (result_ == 0) result_ = CsPeekCloudServiceInfo(host_, &error_code_, device_id_, channel_, id, kind_);
}

int32_t IPCAppCloudGetServiceInfoTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->GetServiceInfo(device_id_, channel_, kind_, ReplyQueue()));
}

void IPCAppCloudGetServiceInfoTask::OnResponse() {
  if (result_ == 0) result_ = CsPeekCloudServiceInfo(host_, &error_code_, device_id_, channel_, comm_id_, kind_);
  // Done whatever the result, so the answering server's address is asked for after a failed
  // request as well.
  if (HvWCommHLCloudService* cs = Service()) FetchCloudIP(cs, comm_id_);
}

IPCAppCloudGetLatestServiceInfoTask::IPCAppCloudGetLatestServiceInfoTask(int32_t* id_out, CloudTaskHost* host,
                                                                         const char* device_id, int32_t channel)
    : CsServiceCommandTask(id_out, host, device_id, channel, CS_SERVICE_KIND_STORAGE) {
  // The report carries a 32-bit product id, which stays 0 when the request itself fails.
  report_kind_ = kResultKindValue;
  report_value_ = 0;
}

int32_t IPCAppCloudGetLatestServiceInfoTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->GetLatestPackageInfo(device_id_, channel_, ReplyQueue()));
}

void IPCAppCloudGetLatestServiceInfoTask::OnResponse() {
  HvWCommHLCloudService* cs = Service();
  if (result_ != 0 || cs == nullptr) return;
  HvWCloudServiceInfo_s info;
  // The reader's return value becomes the task's result directly, so a reply that cannot be read
  // ends the task as failed.
  result_ = cs->OnGetLatestPackageInfo(&info, comm_id_);
  report_value_ = static_cast<uint32_t>(info.productId);
}

IPCAppCloudGetPredictEndTimeTask::IPCAppCloudGetPredictEndTimeTask(int32_t* id_out, CloudTaskHost* host,
                                                                   const char* device_id, int32_t channel,
                                                                   const char* service_id)
    : CsServiceCommandTask(id_out, host, device_id, channel, CS_SERVICE_KIND_STORAGE) {
  str_copy_field(service_id_, service_id);
  // The end time is reported through the 64-bit value, which is 0 until the reader has written it.
  report_kind_ = kResultKindValue64;
  report_value64_ = 0;
}

int32_t IPCAppCloudGetPredictEndTimeTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->GetPredictServiceEndTime(device_id_, channel_, service_id_, ReplyQueue()));
}

void IPCAppCloudGetPredictEndTimeTask::OnResponse() {
  HvWCommHLCloudService* cs = Service();
  // The reader writes straight into the value that Report sends, so no separate copy is needed.
  if (result_ == 0 && cs != nullptr) cs->OnGetPredictServiceEndTime(&report_value64_, comm_id_);
}

// ---------------------------------------------------------------- trial

IPCAppCloudCheckProbationTask::IPCAppCloudCheckProbationTask(int32_t* id_out, CloudTaskHost* host,
                                                             const char* device_id, int32_t kind)
    : CsServiceCommandTask(id_out, host, device_id, 0, kind) {}

// The trial check is made per device: the constructor fixes the channel at 0 and the request
// carries none.
int32_t IPCAppCloudCheckProbationTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->CheckProbation(device_id_, kind_, ReplyQueue()));
}

void IPCAppCloudCheckProbationTask::OnResponse() {
  HvWCommHLCloudService* cs = Service();
  auto store = host_->GetCloudServiceContext();
  if (result_ != 0 || cs == nullptr || store == nullptr) return;
  int32_t probation = 0;
  const int r = cs->OnCheckProbation(&probation, comm_id_);
  if (r != 0) {
    // Returning here leaves the trial state stored earlier as it was.
    ReadFailed(r);
    return;
  }
  // A trial of the account kind belongs to no single device, so it is stored without the device
  // id; the other kinds are kept per device and kind.
  if (kind_ == CS_SERVICE_KIND_ACCOUNT) {
    store->SetAccountProbation(probation);
  } else {
    store->SetProbation(device_id_, probation, kind_);
  }
}

IPCAppCloudOpenProbationServiceTask::IPCAppCloudOpenProbationServiceTask(int32_t* id_out, CloudTaskHost* host,
                                                                         const char* device_id, int32_t channel,
                                                                         int32_t device_type, int32_t kind)
    : CsServiceCommandTask(id_out, host, device_id, channel, kind), device_type_(device_type) {}

int32_t IPCAppCloudOpenProbationServiceTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->OpenProbationService(device_id_, channel_, device_type_, kind_, ReplyQueue()));
}

void IPCAppCloudOpenProbationServiceTask::OnResponse() {
  // The trial was opened on channel_, so its sibling channels are marked with state 5. The channel
  // itself is skipped and keeps its own stored information; the -1 selects the walk over the list.
  if (result_ == 0) KeepChannelState(host_, device_id_, channel_, -1, kStateOtherChannelTrial, kind_);
}

// ---------------------------------------------------------------- start, enable, transfer

IPCAppCloudStartServiceTask::IPCAppCloudStartServiceTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                         int32_t channel, const char* service_id)
    : CsServiceCommandTask(id_out, host, device_id, channel, CS_SERVICE_KIND_STORAGE) {
  str_copy_field(service_id_, service_id);
}

int32_t IPCAppCloudStartServiceTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->StartService(device_id_, channel_, service_id_, ReplyQueue()));
}

IPCAppCloudEnableServiceTask::IPCAppCloudEnableServiceTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                           int32_t channel, const char* service_id, int32_t enable)
    : CsServiceCommandTask(id_out, host, device_id, channel, CS_SERVICE_KIND_STORAGE), enable_(enable) {
  str_copy_field(service_id_, service_id);
}

int32_t IPCAppCloudEnableServiceTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // Any enable_ other than 0 enables. Both calls take the same service id, so one task class
  // covers the two directions.
  return RefusedAsFailure(enable_ ? cs->EnableService(device_id_, channel_, service_id_, ReplyQueue())
                                  : cs->DisableService(device_id_, channel_, service_id_, ReplyQueue()));
}

IPCAppCloudStorageTransferServiceTask::IPCAppCloudStorageTransferServiceTask(int32_t* id_out, CloudTaskHost* host,
                                                                             const char* dest_id, int32_t dest_channel,
                                                                             const char* source_id,
                                                                             int32_t source_channel, int32_t sharing)
    : CsServiceCommandTask(id_out, host, dest_id, dest_channel, sharing),
      source_channel_(source_channel < 0 ? 0 : source_channel) {
  // The base's device id and channel are the destination of the transfer, and the base's kind_
  // carries the sharing value, not a service kind. Code that reads kind_ in this class has to
  // allow for that.
  str_copy_field(source_id_, source_id);
}

int32_t IPCAppCloudStorageTransferServiceTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->TransferService(device_id_, channel_, source_id_, source_channel_, kind_, ReplyQueue()));
}

void IPCAppCloudStorageTransferServiceTask::OnResponse() {
  if (result_ == 0) {
    // The source channel is marked with state 3 once the cloud has accepted the transfer.
    // source_channel_ is at least 0, which selects the single-channel branch. The storage kind is
    // named outright because kind_ holds the sharing value here.
    KeepChannelState(host_, source_id_, -1, source_channel_, kStateTransferred, CS_SERVICE_KIND_STORAGE);
  }
}

IPCAppCloudStorageGetDevicesForTransferTask::IPCAppCloudStorageGetDevicesForTransferTask(int32_t* id_out,
                                                                                         CloudTaskHost* host,
                                                                                         int32_t sharing,
                                                                                         int32_t append)
    : CsServiceCommandTask(id_out, host, nullptr, 0, sharing), append_(append) {}

int32_t IPCAppCloudStorageGetDevicesForTransferTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  auto store = host_->GetCloudServiceContext();
  if (cs == nullptr || store == nullptr) return HV_RESULT_FAILED;
  store->Lock();
  // The start is kept in a member because OnResponse adds to it. Recomputing it there could differ
  // if another task had changed the count meanwhile.
  start_ = append_ ? store->GetTransferableDeviceCount() : 0;
  store->Unlock();
  return RefusedAsFailure(cs->GetServiceTransferableDeviceListByPage(start_, kServicePage, kind_, ReplyQueue()));
}

void IPCAppCloudStorageGetDevicesForTransferTask::OnResponse() {
  HvWCommHLCloudService* cs = Service();
  auto store = host_->GetCloudServiceContext();
  if (result_ != 0 || cs == nullptr || store == nullptr) return;
  int32_t n = cs->GetValueCountInGroup("deviceId", "deviceList", comm_id_, "getServiceTransferableDeviceListByPage");
  // A negative count is treated as an empty page, which keeps the vector size valid.
  if (n < 0) n = 0;
  std::vector<HvWCloudStorageDeviceForServiceTransfer_s> devices(static_cast<size_t>(n));
  int32_t total = 0;
  // What was read is kept even when a later entry could not be read.
  cs->OnGetServiceTransferableDeviceListByPage(&total, devices.data(), n, comm_id_);
  store->SetTransferableDevices(devices.data(), n, append_);
  store->Lock();
  // The count is the start plus what this page brought: a start of 20 and 7 devices give 27, where
  // the next appending request begins. Without append the start is 0, so the count begins again.
  store->SetTransferableDeviceCount(start_ + n);
  store->Unlock();
}

// ---------------------------------------------------------------- events

IPCAppCloudStorageGetEventCalendarTask::IPCAppCloudStorageGetEventCalendarTask(int32_t* id_out, CloudTaskHost* host,
                                                                               const char* device_id, int32_t channel,
                                                                               const char* start_date,
                                                                               const char* end_date)
    : CsServiceCommandTask(id_out, host, device_id, channel, CS_SERVICE_KIND_STORAGE) {
  str_copy_field(start_date_, start_date);
  str_copy_field(end_date_, end_date);
}

int32_t IPCAppCloudStorageGetEventCalendarTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // Starts as an empty text, which is what the request carries if CsShareIdOf writes nothing.
  char share_id[kCsShareIdLen] = {};
  CsShareIdOf(host_, device_id_, channel_, share_id, sizeof share_id);
  return RefusedAsFailure(cs->GetEventCalendar(device_id_, channel_, start_date_, end_date_, share_id, ReplyQueue()));
}

void IPCAppCloudStorageGetEventCalendarTask::OnResponse() {
  HvWCommHLCloudService* cs = Service();
  auto store = host_->GetCloudServiceContext();
  if (result_ != 0 || cs == nullptr || store == nullptr) return;
  int32_t n = cs->GetValueCount("dateList", comm_id_, "getEventCalendar");
  // The count sizes both vectors below, so a negative one has to become 0 before the casts.
  if (n < 0) n = 0;
  std::vector<IPCCloudDate_s> dates(static_cast<size_t>(n));
  std::vector<char*> texts(static_cast<size_t>(n));
  // Each pointer leads into the date field of its own record, so the reader fills the records
  // through a plain pointer array. The dates vector must not be resized while texts or kept is in
  // use.
  for (int32_t i = 0; i < n; ++i) texts[i] = dates[i].date;
  // The field size is passed as the room behind each pointer, and n as the number of pointers.
  const int r = cs->OnGetEventCalendar(texts.data(), sizeof(IPCCloudDate_s::date), n, comm_id_);
  if (r != 0) {
    error_code_ = r;  // nothing kept; the result stays
    return;
  }
  // A char** does not convert to a const char**, so the pointers are copied into an array of the
  // type the store takes. The texts themselves are not copied here.
  std::vector<const char*> kept(texts.begin(), texts.end());
  store->SetEventDates(device_id_, channel_, kept.data(), n);
}

IPCAppCloudGetEventCountOfDateTask::IPCAppCloudGetEventCountOfDateTask(int32_t* id_out, CloudTaskHost* host,
                                                                       const char* device_id, int32_t channel,
                                                                       const char* date)
    : CsServiceCommandTask(id_out, host, device_id, channel, CS_SERVICE_KIND_STORAGE) {
  str_copy_field(date_, date);
  // The count goes out as a 32-bit value and reads 0 unless a reply has been read.
  report_kind_ = kResultKindValue;
  report_value_ = 0;
}

int32_t IPCAppCloudGetEventCountOfDateTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  char share_id[kCsShareIdLen] = {};
  CsShareIdOf(host_, device_id_, channel_, share_id, sizeof share_id);
  return RefusedAsFailure(cs->GetEventCountOfDate(device_id_, channel_, date_, share_id, ReplyQueue()));
}

void IPCAppCloudGetEventCountOfDateTask::OnResponse() {
  HvWCommHLCloudService* cs = Service();
  if (result_ != 0 || cs == nullptr) return;
  // Read into a local first, so that a failed read leaves the reported value at 0.
  int32_t count = 0;
  const int r = cs->OnGetEventCountOfDate(&count, comm_id_);
  if (r != 0) {
    ReadFailed(r);
    return;
  }
  report_value_ = static_cast<uint32_t>(count);
}

IPCAppCloudStorageGetEventsTask::IPCAppCloudStorageGetEventsTask(int32_t* id_out, CloudTaskHost* host,
                                                                 const char* device_id, int32_t channel,
                                                                 int32_t restart)
    : CsServiceCommandTask(id_out, host, device_id, channel, CS_SERVICE_KIND_STORAGE), restart_(restart) {}

int32_t IPCAppCloudStorageGetEventsTask::SendRequest() {
  HvWCommHLCloudService* cs = Service();
  auto store = host_->GetCloudServiceContext();
  if (cs == nullptr || store == nullptr) return HV_RESULT_FAILED;
  // A restart sends -1 as the start instead of a stored timestamp. Otherwise the store's next
  // timestamp for this device and channel continues the earlier reading. The end is sent as -1 in
  // both cases.
  const int64_t start = restart_ ? -1 : store->GetNextEventTimestamp(device_id_, channel_);
  char share_id[kCsShareIdLen] = {};
  CsShareIdOf(host_, device_id_, channel_, share_id, sizeof share_id);
  return RefusedAsFailure(cs->GetEventListByPage(device_id_, channel_, start, -1, kEventPage, share_id, ReplyQueue()));
}

void IPCAppCloudStorageGetEventsTask::OnResponse() {
  HvWCommHLCloudService* cs = Service();
  auto store = host_->GetCloudServiceContext();
  if (result_ != 0 || cs == nullptr || store == nullptr) return;
  int32_t n = cs->GetValueCountInGroup("timestamp", "eventList", comm_id_, "getEventListByPage");
  // A negative count becomes 0, so the reader still runs and can deliver the next timestamp for a
  // page without events.
  if (n < 0) n = 0;
  std::vector<HvWCloudStorageEvent_s> events(static_cast<size_t>(n));
  int64_t next = 0;
  const int r = cs->OnGetEventListByPage(events.data(), n, &next, comm_id_);
  if (r != 0) {
    // Neither events nor the next timestamp are stored after a failed read, so a later task
    // without restart asks from the same place again.
    ReadFailed(r);
    return;
  }
  // The next timestamp is handed over together with the events, so the stored list and the place
  // to continue from change in one call. restart_ goes along because a restarted reading began
  // without the stored timestamp.
  store->SetEvents(device_id_, channel_, events.data(), n, next, restart_);
}
