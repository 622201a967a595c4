// Lock order: the device-list lock alone.
#include "cloudtasks/authority_data_tasks.h"

#include <cstring>
#include <new>

#include "cloudapi/device_group_records.h"
#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudtasks/device_group_tasks.h"
#include "devicemodel/device_list_context.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// A device the cloud must be asked about: a cloud-list member that is reached
// neither online in the cloud list, nor on the local network, nor in the local
// or direct list.
bool NeedsAuthority(const IPCDevice* d) {
  return d->IsInList(0) && d->GetListState(0) != 1 && d->GetLanReachable() == 0 && !d->IsOnlineInList(1) &&
         !d->IsOnlineInList(2);
}

// Takes the reply of a slot without waiting: 1 (record filled) when it came.
int TakeReply(TaskHost* host, int32_t comm_id, HVMESSAGE* rec) {
  // WaitForResult gives 0 when the reply is there, so its sense is turned round; the timeout of 0
  // keeps the executor thread from blocking on one slot.
  return IPCUtils::WaitForResult(static_cast<uint32_t>(comm_id), 0, rec, host->ReplyQueue()) == 0 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- read

IPCAppGetAuthorityDataTask::IPCAppGetAuthorityDataTask(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1), data_(new (std::nothrow) HvWAuthorityData_s()) {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### get authority data start\n");
  // Raised at construction, so the list already counts as loading while the task is still waiting
  // to run. OnStop or the destructor takes the flag down again.
  if (host_ != nullptr && host_->GetDeviceListContext() != nullptr)
    host_->GetDeviceListContext()->SetAuthorityLoading(1);
}

// A task deleted unrun (its post failed) leaves no loading flag behind.
IPCAppGetAuthorityDataTask::~IPCAppGetAuthorityDataTask() {
  // Once OnStop has run the flag is no longer this task's; clearing it again here could wipe out
  // the mark of a later task that has begun loading.
  if (!stopped_ && host_ != nullptr && host_->GetDeviceListContext() != nullptr) {
    host_->GetDeviceListContext()->SetAuthorityLoading(0);
  }
}

int32_t IPCAppGetAuthorityDataTask::SendRequest(int32_t) {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  if (list == nullptr || dm == nullptr || data_ == nullptr) return HV_RESULT_FAILED;
  list->Lock();
  IPCDEVICELIST* devices = list->GetDeviceList();
  // Taken afresh for each batch, so the end test in OnResponse uses the size the list had at the
  // latest send.
  device_count_ = devices->count();
  std::memset(comm_ids_, 0, sizeof comm_ids_);
  int32_t taken = 0;
  // next_index_ carries over between batches while taken starts again at 0. With 300 devices that
  // all need asking, the rounds send 128, 128 and 44 requests; devices that are filtered out use
  // up an index but no slot.
  while (next_index_ < device_count_ && taken < kAuthorityBatch) {
    IPCDevice* d = devices->get(next_index_++);
    if (d == nullptr || !NeedsAuthority(d)) continue;
    // The id is copied into the slot because no device pointer may be kept once the lock is
    // released. Slot i of ids_ and slot i of comm_ids_ describe the same request.
    str_copy_field(ids_[taken], d->GetCloudDeviceId());
    const int32_t id = dm->GetAuthorityData(ids_[taken], host_->ReplyQueue());
    // A refused send is stored as 0, which OnResponse passes over, so one refusal neither stalls
    // the batch nor stops the others.
    comm_ids_[taken++] = id > 0 ? id : 0;
  }
  list->Unlock();
  // Polled every tick in the response step, without one comm id to wait for.
  SetState(kStateWait);
  return kCommIdNotSent;
}

void IPCAppGetAuthorityDataTask::OnResponse(int32_t) {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  bool pending = false;
  for (int32_t i = 0; i < kAuthorityBatch; ++i) {
    if (comm_ids_[i] <= 0) continue;
    // Set before the reply is looked for, so the tick that takes the last reply still returns
    // below; the following tick finds no open slot and moves on.
    pending = true;
    HVMESSAGE rec{};
    if (!TakeReply(host_, comm_ids_[i], &rec)) continue;
    // Both the code and the value must be 0 for the data to be read. Any other reply is dropped,
    // and that device keeps the authority data it had.
    if (rec.code == 0 && rec.value == 0 && dm != nullptr) {
      *data_ = HvWAuthorityData_s();
      // The shared record was reset just before, so channels or texts from the previous device's
      // reply cannot carry over into this one.
      error_code_ = dm->OnGetAuthorityData(data_.get(), comm_ids_[i]);
      if (error_code_ == 0) Apply(ids_[i]);
    }
    // The slot is freed whether or not the reply was usable; otherwise a failed one would keep the
    // task pending for good.
    comm_ids_[i] = 0;
  }
  if (pending) return;
  // With 200 of 300 list entries scanned the task goes on to another batch; at 300 of 300 it ends.
  SetNextStep(next_index_ < device_count_ ? 5 : -1);
}

void IPCAppGetAuthorityDataTask::Apply(const char* cloud_id) {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return;
  const HvWAuthorityData_s& a = *data_;
  std::unique_ptr<ChannelAuthorityEntry[]> entries(new (std::nothrow) ChannelAuthorityEntry[AUTHORITY_CHANNELS_MAX]);
  if (entries == nullptr) return;
  // The count comes from the reply and bounds the loop over fixed arrays, so it is clamped first:
  // -1 becomes 0, and anything above AUTHORITY_CHANNELS_MAX becomes that maximum.
  int32_t n = a.added_chn < 0 ? 0 : (a.added_chn > AUTHORITY_CHANNELS_MAX ? AUTHORITY_CHANNELS_MAX : a.added_chn);
  for (int32_t i = 0; i < n; ++i) {
    entries[i].number = a.chn_id[i];
    str_copy_field(entries[i].name, a.chn_name[i]);
  }
  ChannelAuthority applied{};
  str_copy_field(applied.version, a.version);
  applied.channel_count = a.max_channels;
  applied.reonboarding = a.reonboarding;
  applied.entry_count = n;
  // Borrowed from the local array, which is freed when this method returns, so the pointer holds
  // for the call below and no longer.
  applied.entries = entries.get();
  // The entries are built before locking, which keeps the lock to the lookup, the change and the
  // saves.
  list->Lock();
  IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, cloud_id);
  // The device may have left the list since its request was sent; its reply is then dropped.
  if (d != nullptr) {
    d->ApplyChannelAuthority(&applied);
    list->SaveDevice(d);
    list->SaveCapabilities();
  }
  list->Unlock();
}

void IPCAppGetAuthorityDataTask::OnStop() {
  stopped_ = true;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### get authority data end\n");
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list != nullptr) {
    // The id table takes 304 times 65, or 19,760 bytes, and so goes on the heap. If the allocation
    // fails, the loop does not run and no update is posted, but the flag is still cleared and the
    // broadcast still sent.
    std::unique_ptr<char[][kAuthorityDeviceIdLen]> ids(
        new (std::nothrow) char[kAuthorityUpdateMax][kAuthorityDeviceIdLen]);
    const char* ptrs[kAuthorityUpdateMax];
    int32_t n = 0;
    list->Lock();
    IPCDEVICELIST* devices = list->GetDeviceList();
    // At most one id is added per index, so limiting i to 304 also keeps n within both arrays.
    for (int32_t i = 0; ids != nullptr && i < devices->count() && i < kAuthorityUpdateMax; ++i) {
      IPCDevice* d = devices->get(i);
      // Picks the cloud-list devices that can be reached, roughly the opposite of NeedsAuthority:
      // list state 0 with LAN reachable 1 is taken, while list state 0 with LAN reachable 0 is
      // skipped.
      if (d == nullptr || !d->IsInList(0) || (d->GetListState(0) != 1 && d->GetLanReachable() == 0)) continue;
      str_copy_field(ids[n], d->GetCloudDeviceId());
      ptrs[n] = ids[n];
      ++n;
    }
    list->Unlock();
    // Posted after the unlock, so the device-list lock is not held while the host takes the task.
    // The new task copies the ids, so the local table may go away afterwards.
    if (ids != nullptr) PostUpdateAuthorityData(host_, nullptr, ptrs, n);
    list->SetAuthorityLoading(0);
  }
  host_->BroadcastMessage(kBroadcastAuthorityRead, 0, 1, 0);
  IPCSimpleBaseExecutorTask::OnStop();
}

// ---------------------------------------------------------------- update

IPCAppUpdateAuthorityDataTask::IPCAppUpdateAuthorityDataTask(int32_t* id_out, CloudTaskHost* host,
                                                             const char* const* ids, int32_t count)
    : HostedTask(id_out, host, nullptr, -1) {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### update authority data start\n");
  for (int32_t i = 0; ids != nullptr && i < count && count_ < kAuthorityUpdateMax; ++i) {
    // Null entries are skipped without using a slot, which keeps ids_ dense from 0 to count_ - 1,
    // as the chunking in SendRequest needs.
    if (ids[i] != nullptr) str_copy_field(ids_[count_++], ids[i]);
  }
}

int32_t IPCAppUpdateAuthorityDataTask::SendRequest(int32_t) {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  if (dm == nullptr) return HV_RESULT_FAILED;
  std::memset(comm_ids_, 0, sizeof comm_ids_);
  // 70 ids go out as chunks of 32, 32 and 6 in slots 0 to 2; the full 304 make nine chunks of 32
  // and one of 16, filling all ten slots.
  for (int32_t first = 0, slot = 0; first < count_ && slot < kAuthorityUpdateSlots; first += kAuthorityChunk, ++slot) {
    const char* chunk[kAuthorityChunk];
    int32_t n = 0;
    for (; n < kAuthorityChunk && first + n < count_; ++n) chunk[n] = ids_[first + n];
    const int32_t id = dm->UpdateAuthorityData(chunk, n, host_->ReplyQueue());
    // A refused chunk is stored as 0 and not waited for; the remaining chunks are still sent.
    comm_ids_[slot] = id > 0 ? id : 0;
  }
  SetState(kStateWait);
  return kCommIdNotSent;
}

void IPCAppUpdateAuthorityDataTask::OnResponse(int32_t) {
  bool pending = false;
  for (int32_t& id : comm_ids_) {
    if (id <= 0) continue;
    pending = true;
    HVMESSAGE rec{};
    // Any reply closes the slot, whatever its code: nothing is read from it. The reference writes
    // the 0 back into comm_ids_.
    if (TakeReply(host_, id, &rec)) id = 0;
  }
  // With no ids, or with every chunk refused, no slot is open and the task ends on its first tick
  // here.
  if (!pending) SetNextStep(-1);
}

void IPCAppUpdateAuthorityDataTask::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### update authority data end\n");
  IPCSimpleBaseExecutorTask::OnStop();
}

// ---------------------------------------------------------------- request helpers

int PostGetAuthorityData(CloudTaskHost* host, int32_t* id_out) {
  if (host == nullptr) return HV_RESULT_FAILED;
  auto* task = new IPCAppGetAuthorityDataTask(id_out, host);
  task->SetResultQueue(host->GetAppOutQueue(1));
  return host->PostTask(task, 1);
}

int PostUpdateAuthorityData(CloudTaskHost* host, int32_t* id_out, const char* const* ids, int32_t count) {
  // An empty list is valid, even with a null pointer, and gives a task that sends nothing.
  if (host == nullptr || count < 0 || (count > 0 && ids == nullptr)) return HV_RESULT_FAILED;
  for (int32_t i = 0; i < count; ++i) {
    // Checked up front because the constructor copies into fields of 65: 64 characters fit with
    // the terminator, and a cut id would name another device.
    if (ids[i] == nullptr || std::strlen(ids[i]) >= kAuthorityDeviceIdLen) return HV_RESULT_FAILED;
  }
  auto* task = new IPCAppUpdateAuthorityDataTask(id_out, host, ids, count);
  task->SetResultQueue(host->GetAppOutQueue(1));
  return host->PostTask(task, 1);
}
