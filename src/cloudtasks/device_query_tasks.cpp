// Lock order: the device-list lock alone; the share list is read without it.
#include "cloudtasks/device_query_tasks.h"

#include <algorithm>
#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/cloud_command_tasks.h"
#include "cloudtasks/share_list_context.h"
#include "devicemodel/cloud_side_records.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/hvwcommhlipc.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kDefaultStorageVersion[] = "1.0";

// An offline member of the cloud list that no local search found either.
bool OfflineCloudMember(const IPCDevice* d) {
  // Only the value 1 counts as reachable on the LAN; any other value leaves the device among the
  // offline ones.
  return d->IsInCloudList() && !d->IsOnlineInList(0) && d->GetLanReachable() != 1;
}

}  // namespace

int StoreDeviceQRCode(TaskHost* host, int32_t* error_code, const char* cloud_id, int32_t comm_id) {
  auto* cloud = host != nullptr ? dynamic_cast<HVWCOMMHLCLOUD*>(host->GetCloudCommByDevice(nullptr)) : nullptr;
  IPCDeviceListContext* list = host != nullptr ? host->GetDeviceListContext() : nullptr;
  if (cloud == nullptr || list == nullptr || cloud_id == nullptr) return -1;
  int result = 0;
  // The lock is held from the search to SetQRCode, because d points into the list and must stay
  // there while the code is read and stored.
  list->Lock();
  IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, cloud_id);
  // The same test chose the device in IPCAppGetQrcodeForAllDeviceTask::SendRequest. It is repeated
  // here because the list was unlocked in between; a device that is gone or no longer passes
  // leaves the reply unread and *error_code untouched.
  if (d != nullptr && IPCUtils::IsMakerDeviceCode(d->GetQRCode()) != 0) {
    char code[kDeviceCodeFieldLen] = {};
    const int rc = cloud->OnGetQRCodeByDeviceId(comm_id, code, sizeof code);
    if (error_code != nullptr) *error_code = rc;
    char made[kDeviceCodeFieldLen] = {};
    if (rc != 0) {
      // Only a failed read gives -1. A code that cannot be composed keeps the device's old one and
      // still returns 0.
      result = -1;
    } else if (IPCUtils::ComposeDeviceCode(made, sizeof made, code) == 0) {
      d->SetQRCode(made);
    }
  }
  list->Unlock();
  return result;
}

// ---------------------------------------------------------------- device codes

IPCAppGetQrcodeForAllDeviceTask::IPCAppGetQrcodeForAllDeviceTask(int32_t* id_out, CloudTaskHost* host)
    : ShareExecutorTask(id_out, host, "IPCAppExecutorCloud:: ##### get qrcode for all device end") {}

// Sends one batch of requests. next_ is a list position kept between batches, so each call goes on
// where the last one stopped: with 150 cameras that all need a code the batches are 64, 64 and 22.
int32_t IPCAppGetQrcodeForAllDeviceTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = Cloud();
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (cloud == nullptr || list == nullptr) return HV_RESULT_FAILED;
  std::fill(std::begin(comms_), std::end(comms_), 0);
  int32_t asked = 0;
  list->Lock();
  IPCDEVICELIST* all = list->GetDeviceList();
  // The count is noted under the lock so that OnResponse can tell whether devices are left without
  // locking the list again.
  noted_count_ = all->count();
  while (next_ < all->count() && asked < kQrCodeBatch) {
    const IPCDevice* d = all->get(next_++);
    if (d == nullptr || d->GetType() != DEVICE_TYPE_CAMERA || IPCUtils::IsMakerDeviceCode(d->GetQRCode()) == 0) {
      continue;
    }
    str_copy_field(ids_[asked], d->GetCloudDeviceId());
    const int32_t id = cloud->GetQRCodeByDeviceId(ids_[asked], ReplyQueue());
    // A request that could not be sent is noted as 0, which OnResponse skips; that camera simply
    // gets no code in this run and the batch goes on.
    comms_[asked++] = id > 0 ? id : 0;
  }
  list->Unlock();
  // Every reply is looked for at each tick; no command time-out, only the task's.
  SetState(kStateWait);
  // No single id stands for the batch; the ids stay in comms_ and OnResponse looks for each reply
  // itself.
  return kCommIdNotSent;
}

// One polling pass over the batch. A slot returns to 0 once its reply is taken, and the step is
// left only on a pass that finds all slots at 0, so the pass that takes the last reply still waits
// once more.
void IPCAppGetQrcodeForAllDeviceTask::OnResponse(int32_t) {
  bool pending = false;
  for (int32_t i = 0; i < kQrCodeBatch; ++i) {
    if (comms_[i] <= 0) continue;
    pending = true;
    HVMESSAGE reply{};
    // The zero wait keeps the pass from blocking; a reply that is not there yet is looked for
    // again on the next pass.
    if (IPCUtils::WaitForResult(static_cast<uint32_t>(comms_[i]), 0, &reply, ReplyQueue()) != 0) continue;
    int32_t engine = IPCUtils::MapCommResult(reply.code);
    if (engine == 0) engine = StoreDeviceQRCode(host_, &error_code_, ids_[i], comms_[i]);
    // Results are OR-ed together, so one failure ends the task below, but only after the other
    // replies of this pass have been stored.
    result_ |= engine;
    comms_[i] = 0;
  }
  if (result_ != 0) return End(result_);
  // A further batch is sent while next_ is below the noted count. If only unsuitable devices
  // remain, that batch asks for nothing and the next pass ends the task.
  if (!pending) return SetNextStep(next_ < noted_count_ ? 5 : -1);
  SetState(kStateWait);
}

// ---------------------------------------------------------------- storage and offline time

DeviceBatchQueryTask::DeviceBatchQueryTask(int32_t* id_out, CloudTaskHost* host, const char* end_line)
    : ShareExecutorTask(id_out, host, end_line) {}

void DeviceBatchQueryTask::OnStart() {
  // With no device chosen the batch is 0 and the task ends with success before any request is
  // sent.
  batch_ = std::min<int32_t>(GetIdCount(), kQueryBatch);
  if (batch_ == 0) End(0);
}

// The pointers lead into the strings of ids_, so they hold only while ids_ is unchanged; it is
// filled by CollectIds in the constructors.
std::vector<const char*> DeviceBatchQueryTask::Batch() const {
  std::vector<const char*> out;
  for (int32_t i = 0; i < batch_; ++i) out.push_back(ids_[offset_ + i].c_str());
  return out;
}

void DeviceBatchQueryTask::NextBatch() {
  // A failed batch does not end the task: the last batch's result is the task's.
  offset_ += batch_;
  // With 45 ids the batches start at 0, 20 and 40 and hold 20, 20 and 5; then offset_ is 45,
  // batch_ is 0 and step -1 ends the task.
  batch_ = std::min<int32_t>(GetIdCount() - offset_, kQueryBatch);
  SetNextStep(batch_ > 0 ? 5 : -1);
}

// The ids are copied as strings, so no device pointer is kept past the lock. keep() runs with the
// lock held. Without a host or a list ids_ stays empty, and OnStart ends the task at once.
void DeviceBatchQueryTask::CollectIds(CloudTaskHost* host, bool (*keep)(const IPCDevice*)) {
  IPCDeviceListContext* list = host != nullptr ? host->GetDeviceListContext() : nullptr;
  if (list == nullptr) return;
  list->Lock();
  IPCDEVICELIST* all = list->GetDeviceList();
  for (int32_t i = 0; i < all->count(); ++i) {
    const IPCDevice* d = all->get(i);
    if (d != nullptr && keep(d)) ids_.emplace_back(d->GetCloudDeviceId());
  }
  list->Unlock();
}

IPCCloudCheckStorageSupportTask::IPCCloudCheckStorageSupportTask(int32_t* id_out, CloudTaskHost* host)
    : DeviceBatchQueryTask(id_out, host, "IPCAppExecutorCloud:: ##### check cloud storage support end") {
  CollectIds(host, [](const IPCDevice* d) { return OfflineCloudMember(d) && !d->IsCloudServiceVersion2(); });
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### check cloud storage support start\n");
}

int32_t IPCCloudCheckStorageSupportTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (cloud == nullptr) return HV_RESULT_FAILED;
  const std::vector<const char*> batch = Batch();
  return Sent(cloud->CheckStorageSupport(batch.data(), batch_, ReplyQueue()));
}

void IPCCloudCheckStorageSupportTask::OnResponse(int32_t) {
  HVWCOMMHLCLOUD* cloud = Cloud();
  FetchCloudIP(cloud, comm_id_);
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  // The reply is read entry by entry, i being the place in the reply and not in the batch; the
  // device is found by the id the entry carries. A failed request skips the loop but still moves
  // on to the next batch.
  for (int32_t i = 0; result_ == 0 && list != nullptr && i < batch_; ++i) {
    char device_id[kQueryIdLen] = {};
    char version[kModuleSpecVersionLen] = {};
    int32_t supported = 0;
    int32_t code = 0;
    int64_t reported = 0;
    const int rc = cloud->OnCheckStorageSupport(device_id, sizeof device_id, &supported, version, sizeof version,
                                                &reported, &code, i, comm_id_);
    error_code_ = rc;
    if (rc != 0) break;  // the reply holds no more entries
    // An entry with an error of its own, or without support, leaves the device's stored version as
    // it was.
    if (code != 0 || !supported) continue;
    // The lock is taken for each entry, so it is not held while the reply is being read.
    list->Lock();
    IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, device_id);
    ModuleSpec* modules = d != nullptr ? d->GetModuleSpec(-1) : nullptr;
    if (modules != nullptr) {
      // A supported device whose entry names no version gets "1.0", so its stored version is not
      // left empty.
      str_copy_field(modules->cloud_storage_version, version[0] != '\0' ? version : kDefaultStorageVersion);
    }
    list->Unlock();
  }
  NextBatch();
}

void IPCCloudCheckStorageSupportTask::OnStop() {
  // The service information of every device follows, its result on internal-appout.
  IPCShareTaskOrder order;
  order.kind = IPCShareTaskKind::kGetServiceInfoForAllDevices;
  order.service_kind = 1;
  order.internal_queue = 1;
  int32_t id = 0;
  // The order goes out whatever result_ holds, and its task id is dropped, since nothing here
  // waits for it.
  host_->LaunchShareTask(&id, std::move(order));
  ShareExecutorTask::OnStop();
}

IPCCloudGetDeviceOfflineTimeTask::IPCCloudGetDeviceOfflineTimeTask(int32_t* id_out, CloudTaskHost* host)
    : DeviceBatchQueryTask(id_out, host, "IPCAppExecutorCloud:: ##### get device offline time end") {
  // Unlike the storage query, this one also takes the devices on cloud service version 2.
  CollectIds(host, [](const IPCDevice* d) { return OfflineCloudMember(d); });
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### get device offline time start\n");
}

int32_t IPCCloudGetDeviceOfflineTimeTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (cloud == nullptr) return HV_RESULT_FAILED;
  const std::vector<const char*> batch = Batch();
  return Sent(cloud->GetLastOfflineTimeByDeviceList(batch.data(), batch_, ReplyQueue()));
}

void IPCCloudGetDeviceOfflineTimeTask::OnResponse(int32_t) {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ == 0 && list != nullptr) {
    int32_t codes[kQueryBatch] = {};
    char times[kQueryBatch][CLOUD_OFFLINE_TIME_LEN] = {};
    char ids[kQueryBatch][CLOUD_OFFLINE_TIME_LEN] = {};
    int32_t count = 0;
    // At most one entry per id of the batch; each goes to the device its own
    // "deviceId" names, whatever its place in the reply.
    error_code_ = Cloud()->OnGetLastOfflineTimeByDeviceList(comm_id_, codes, times, batch_, &count, ids);
    // The arrays hold kQueryBatch entries and batch_ is at most that, so the second bound keeps i
    // inside them whatever count the reply gives.
    for (int32_t i = 0; i < count && i < batch_; ++i) {
      if (codes[i] != 0 || ids[i][0] == '\0') continue;
      list->Lock();
      IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, ids[i]);
      if (d != nullptr) d->SetOfflineTime(times[i]);
      list->Unlock();
    }
  }
  NextBatch();
}

// ---------------------------------------------------------------- share knock

IPCAPPDEVICESHAREKNOCKTASK::IPCAPPDEVICESHAREKNOCKTASK(int32_t* id_out, CloudTaskHost* host, const IPCDeviceKey& key,
                                                       std::vector<IPCShareKnockEntry> entries, int32_t mandatory,
                                                       int32_t share_type, int32_t refresh)
    : ShareExecutorTask(id_out, host, "IPCAppExecutorShare:: ##### device share knock end"),
      entries_(std::move(entries)),
      mandatory_(mandatory),
      share_type_(share_type),
      refresh_(refresh) {
  device_id_ = key.device_id;
  list_kind_ = key.list_kind;
}

// Step 10 runs once for each share and refreshes its details; step 11 sends the knock. An empty
// share list goes straight to 11 and knocks with a count of 0.
void IPCAPPDEVICESHAREKNOCKTASK::OnStart() { SetNextStep(refresh_ && !entries_.empty() ? 10 : 11); }

int32_t IPCAPPDEVICESHAREKNOCKTASK::SendRequest(int32_t step) {
  if (step == 10) {
    IPCShareTaskOrder order;
    order.kind = IPCShareTaskKind::kGetIntimateShareInfo;
    order.text = entries_[index_].share_id;
    return StartSubTask(std::move(order));
  }
  // The extra row keeps rows.data() pointing at real storage when there are no shares; the count
  // passed below leaves it out.
  std::vector<HvWShareEntry_s> rows(entries_.size() + 1);
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The refreshed sequence numbers are read before the device-list lock is taken, so the two
    // lists are not locked together here.
    if (refresh_ && Shares() != nullptr) Shares()->GetShareSeqNum(&entries_[i].seq_num, entries_[i].share_id);
    str_copy_field(rows[i].share_id, entries_[i].share_id);
    rows[i].seq = entries_[i].seq_num;
  }
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return HV_RESULT_FAILED;
  list->Lock();
  IPCDevice* d = list->FindDeviceById(nullptr, GetDeviceKey(), 0);
  HVWCOMMHLIPC* comm = d != nullptr ? d->GetComm() : nullptr;
  // This value stands when the device is gone or has no connection, and Sent() then receives it in
  // place of a request id.
  int32_t id = HV_RESULT_NO_DEVICE;
  if (comm != nullptr) {
    const IpcRequestTarget target(d->IsCloudRoute(list_kind_, 0), -1, -1);
    id = comm->UpdateShareInfo(rows.data(), static_cast<int32_t>(entries_.size()), share_type_, mandatory_,
                               ReplyQueue(), target, &outer_comm_id_);
  }
  list->Unlock();
  return Sent(id);
}

void IPCAPPDEVICESHAREKNOCKTASK::OnResponse(int32_t step) {
  if (step == 10) {
    // A share whose details could not be read keeps its stored sequence number.
    result_ = 0;
    error_code_ = 0;
    // With 3 shares index_ becomes 1 and 2, each asking for the next share, then 3, which leads to
    // the knock.
    return SetNextStep(++index_ < entries_.size() ? 10 : 11);
  }
  // outer_comm_id_ starts at -1 and is filled by UpdateShareInfo; a positive one is used as the id
  // of a cloud request whose own reply has to be read too.
  if (outer_comm_id_ > 0) {
    IPCDeviceListContext* list = host_->GetDeviceListContext();
    list->Lock();
    IPCDevice* d = list->FindDeviceById(nullptr, GetDeviceKey(), 0);
    auto* cloud = d != nullptr ? dynamic_cast<HVWCOMMHLCLOUD*>(host_->GetCloudCommByDevice(d)) : nullptr;
    list->Unlock();
    if (cloud != nullptr) {
      FetchCloudIP(cloud, outer_comm_id_);
      int32_t code = 0;
      // Only the code is wanted, hence the null buffers. A negative error_code_ already present is
      // kept; otherwise the cloud's code replaces it, and only a negative code turns the result
      // into a failure.
      if (error_code_ >= 0 && cloud->OnPassthroughForShare(outer_comm_id_, 0, nullptr, 0, nullptr, 0, &code) == 0) {
        error_code_ = code;
        if (code < 0) result_ = HV_RESULT_SERVER_CODE;
      }
    }
  }
  End(result_);
}
