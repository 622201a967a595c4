// Lock order: the device-list lock alone (the merge holds it throughout).
#include "cloudtasks/cloud_device_list_tasks.h"

#include <cstring>
#include <memory>
#include <new>

#include "cloudapi/cloudapi_records.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "cloudtasks/internal/send_refusal.h"
#include "devicemodel/device_copy.h"
#include "devicemodel/device_list_context.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// SendRequest passes this array with a literal count of 2, so a type added here is sent only if
// that count grows with it.
constexpr const char* kDeviceTypeFilter[] = {"VOROZ.IPCAM", "VOROZ.NVR"};

// The entry's cloud data, shared by a new record and an update of a known one.
void ApplyCloudFields(IPCDevice* d, const CloudDeviceInfo_s& e) {
  d->SetAlias(e.alias);
  // Any nonzero cloud status is stored as state 1 and zero as 0. Index 0 is the list the merge
  // reads as the account's, where a record that dropped out gets -1 instead.
  d->SetListState(e.status != 0 ? 1 : 0, 0);
  d->SetFwId(e.fwId);
  d->SetHwId(e.hwId);
  d->SetCloudServerUrl(e.appServerUrl);
  d->SetSameRegion(e.isSameRegion);
}

// Whether the listed record is another device of the account than the found
// entry with its id (its MAC).
bool NamesAnotherAccountDevice(IPCDEVICELIST* found_list, const IPCDevice* known, const IPCDevice* found) {
  const char* listed_id = known->GetCloudDeviceId();
  // A record without a cloud id, or with the same one, is the found device itself and may be
  // updated.
  if (listed_id[0] == '\0' || std::strcmp(listed_id, found->GetCloudDeviceId()) == 0) return false;
  // The listed cloud id still belongs to the account: two devices, not one that
  // was bound again under a new id.
  for (int32_t i = 0; i < found_list->count(); ++i) {
    // For example, the record holds id A and the pages held A and B with one MAC. Checking B finds
    // A still among the entries, so the answer is true and B must not take over the record.
    const IPCDevice* other = found_list->get(i);
    if (other != nullptr && other != found && std::strcmp(other->GetCloudDeviceId(), listed_id) == 0) return true;
  }
  // The old cloud id is no longer in the account, so the record may take the new one.
  return false;
}

}  // namespace

// Ownership of the record passes to the caller.
IPCDevice* MakeCloudDeviceRecord(const CloudDeviceInfo_s& entry, int with_identity) {
  IPCDevice* d = new (std::nothrow) IPCDevice();
  if (d == nullptr) return nullptr;
  // The MAC number doubles as the record id, so a later lookup by a found record's id is a lookup
  // by MAC.
  d->SetDeviceId(entry.deviceMac);
  int32_t type = -1;
  int32_t subtype = -1;
  device_split_type(IPCUtils::ParseDeviceType(entry.deviceType), &type, &subtype);
  d->SetType(type);
  d->SetSubType(subtype);
  d->SetMacFromInt64(entry.deviceMac);
  ApplyCloudFields(d, entry);
  if (with_identity) {
    d->SetCloudDeviceId(entry.deviceId);
    d->SetUsername("admin");
  }
  return d;
}

// ---------------------------------------------------------------- the account's list

IPCAPPGETDEVICELISTFROMCLOUDTASK::IPCAPPGETDEVICELISTFROMCLOUDTASK(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {}

void IPCAPPGETDEVICELISTFROMCLOUDTASK::OnStart() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### get device list from cloud start\n");
}

// Asks for the page that starts at read_index_, which OnResponse moves forward. With full pages of
// 20 the indexes run 0, 20, 40 and so on, and each is checked before it is sent.
int32_t IPCAPPGETDEVICELISTFROMCLOUDTASK::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  // More entries than the list keeps, or than the request's index may reach
  // (the cloud's schema stops at 256): the pages read so far are not merged,
  // since the devices not read would lose their membership. The caller is
  // told the list was not loaded: a silent success would leave it believing
  // the account's list is the one it shows.
  if (read_index_ >= kCloudDeviceListMax ||
      cloud->CheckValueInt(read_index_, "index", "getDeviceListByPage", nullptr, 0) < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: device list too long at %d, not merged\n",
                 read_index_);
    // No reply will come to set the result, so the failure is stored here before the task is
    // ended.
    result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return kCommIdNotSent;
  }
  // The literal 2 is the number of entries in kDeviceTypeFilter, and the page limit must match the
  // buffer that OnResponse allocates for the reply.
  return RefusedAsFailure(cloud->GetDeviceListByPage(nullptr, kDeviceTypeFilter, 2, read_index_, kCloudDevicePageLimit,
                                                     host_->ReplyQueue()));
}

void IPCAPPGETDEVICELISTFROMCLOUDTASK::OnResponse(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  FetchCloudIP(cloud, comm_id_);
  if (result_ != 0 || cloud == nullptr) {
    // Without a request object the reply can't be read, so a good result is turned into a failure
    // rather than reported as a loaded list.
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return;
  }
  // Ending here on a failed allocation skips Merge, so the device list stays as it was.
  std::unique_ptr<CloudDeviceInfo_s[]> page(new (std::nothrow) CloudDeviceInfo_s[kCloudDevicePageLimit]);
  if (page == nullptr) {
    result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return;
  }
  int32_t count = 0;
  int32_t total = 0;
  int32_t current = 0;
  cloud->OnGetDeviceListByPage(comm_id_, page.get(), kCloudDevicePageLimit, &count, &total, &current);
  for (int32_t i = 0; i < count; ++i) {
    const CloudDeviceInfo_s& e = page[i];
    // A zero MAC gives no usable record id.
    if (e.deviceMac == 0) continue;
    IPCDevice* d = MakeCloudDeviceRecord(e, 1);
    if (d == nullptr) continue;
    host_->SelectRegionalCloudComm(e.appServerUrl);
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: Dev: mac: %s , online: %d, type:%d\n", d->GetMac(),
                 e.status != 0 ? 1 : 0, d->GetType());
    // found_ owns the record only when add returns 0; otherwise it has to be freed here.
    if (found_.add(d) != 0) delete d;
  }
  // Skipped entries count: the index is the cloud's position in its list.
  read_index_ += count;
  // With 45 devices the pages bring 20, 20 and 5, and the index goes 20, 40, 45. At 45 the test
  // fails and the merge follows.
  if (count > 0 && read_index_ < total) {
    SetNextStep(5);
    return;
  }
  // An empty page before the total would ask the same page for ever: what was
  // read is merged and the task ends.
  if (count == 0 && read_index_ < total) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: empty device page at %d of %d, list ends here\n",
                 read_index_, total);
  }
  // The merge waits for the last page, because its first pass takes every unshared device missing
  // from found_ out of the account's list.
  Merge();
  SetNextStep(-1);
}

// Works in two passes under one lock: first it withdraws membership from records the account no
// longer names, then it updates known records and adds new ones. found_ keeps its own records
// throughout.
void IPCAPPGETDEVICELISTFROMCLOUDTASK::Merge() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return;
  list->Lock();
  IPCDEVICELIST* devices = list->GetDeviceList();
  for (int32_t i = 0; i < devices->count(); ++i) {
    IPCDevice* d = devices->get(i);
    if (d == nullptr || !d->IsInList(0)) continue;
    const IPCDeviceKey key = {d->GetDeviceId(), 0, -1};
    // This lookup searches found_, not the context's own list. A shared device keeps its
    // membership even when the pages did not name it.
    if (list->FindDeviceInList(nullptr, key, &found_, found_.count()) != nullptr || d->IsSharedDevice(0)) continue;
    // Just the membership changes. The record itself stays in the device list, so pointers to it
    // remain valid.
    d->SetListState(-1, 0);
  }
  // Counted after the withdrawals, so the places they free can be used: 304 members less 3
  // withdrawn leaves room for 3 new devices.
  int32_t members = list->CountDevices(0);
  for (int32_t i = 0; i < found_.count(); ++i) {
    IPCDevice* f = found_.get(i);
    if (f == nullptr || !f->IsInList(0)) continue;
    const IPCDeviceKey key = {f->GetDeviceId(), 0, -1};
    IPCDevice* known = list->FindDeviceById(nullptr, key, 1);
    if (known != nullptr && NamesAnotherAccountDevice(&found_, known, f)) {
      // Two devices of the account report one MAC (the id of a record): the
      // second would overwrite the first one's cloud identity, and the first
      // would be lost. The record stays the first one's.
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "IPCAppExecutorCloud:: device %s reports the mac %s of device %s, not merged\n",
                   f->GetCloudDeviceId(), f->GetMac(), known->GetCloudDeviceId());
      continue;
    }
    // A known record is updated in place and keeps its address. Its type, subtype and user name
    // are not touched, so the "admin" set on the found record does not replace a stored name.
    if (known != nullptr) {
      known->SetCapabilityFromStore(0);
      known->SetLanReachable(0);
      known->SetAlias(f->GetAlias());
      known->SetCloudDeviceId(f->GetCloudDeviceId());
      // This also makes a member of a record that was known but had no place in the account's
      // list.
      known->SetListState(f->GetListState(0), 0);
      known->SetFwId(f->GetFwId());
      known->SetHwId(f->GetHwId());
      known->SetCloudServerUrl(f->GetCloudServerUrl());
      known->SetSameRegion(f->IsSameRegion());
      list->ReconnectDevice(known);
      continue;
    }
    // The cap applies to new devices alone. The loop goes on, so known devices further down are
    // still updated when the list is full.
    if (members >= kCloudDeviceListMax) continue;
    // A copy is needed because found_ frees its own records with the task, while the list must own
    // the one it gets.
    IPCDevice* added = new (std::nothrow) IPCDevice();
    if (added == nullptr) continue;
    DeviceCopyTo(f, added);
    list->ReconnectDevice(added);
    // A nonzero result means the list did not take the record, so it is freed here and not counted
    // as a member.
    if (devices->add(added) != 0) {
      delete added;
      continue;
    }
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "IPCAppExecutorCloud:: ##### LoadDeviceFromCloud add new device devid = %lld\n",
                 static_cast<long long>(added->GetDeviceId()));
    ++members;
  }
  list->Unlock();
}

// The preview list is refreshed whatever the result was, after Merge has released the device-list
// lock.
void IPCAPPGETDEVICELISTFROMCLOUDTASK::OnStop() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list != nullptr) list->RefreshPreviewList();
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### get device list from cloud end\n");
  IPCSimpleBaseExecutorTask::OnStop();
}

// ---------------------------------------------------------------- one device's record

IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK::IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK(int32_t* id_out,
                                                                                         CloudTaskHost* host,
                                                                                         const char* cloud_device_id,
                                                                                         IPCDevice* device)
    : HostedTask(id_out, host, nullptr, -1) {
  // The post helper has already refused ids that would not fit; a null id leaves the field empty.
  if (cloud_device_id != nullptr) str_copy_field(cloud_device_id_, cloud_device_id);
  if (device != nullptr) target_id_ = device->GetDeviceId();
}

void IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK::OnStart() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### get device info from cloud start\n");
}

// Looks the device up by id on each call, since no record pointer is kept between request and
// reply. The record is used only while the lock is held; when it is gone, null is passed on to
// choose the request object.
HVWCOMMHL* IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK::RegionComm() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return host_->GetCloudCommByDevice(nullptr);
  list->Lock();
  const IPCDeviceKey key = {target_id_, 0, -1};
  HVWCOMMHL* comm = host_->GetCloudCommByDevice(list->FindDeviceById(nullptr, key, 1));
  list->Unlock();
  return comm;
}

int32_t IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK::SendRequest(int32_t) {
  // The cast gives null both for a missing object and for one that is not a cloud connection, and
  // either counts as a failed send.
  auto* cloud = dynamic_cast<HVWCOMMHLCLOUD*>(RegionComm());
  if (cloud == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cloud->GetDeviceInfo(cloud_device_id_, host_->ReplyQueue()));
}

void IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK::OnResponse(int32_t) {
  auto* cloud = dynamic_cast<HVWCOMMHLCLOUD*>(RegionComm());
  if (result_ == 0 && cloud != nullptr) {
    std::unique_ptr<CloudDeviceInfo_s> e(new (std::nothrow) CloudDeviceInfo_s());
    if (e != nullptr) cloud->OnGetDeviceInfo(comm_id_, e.get());
    IPCDeviceListContext* list = host_->GetDeviceListContext();
    // A zero MAC would leave the record without a usable id, so such a reply changes nothing.
    if (e != nullptr && e->deviceMac != 0 && list != nullptr) {
      // The record is looked up again: it may have left the list meanwhile.
      list->Lock();
      const IPCDeviceKey key = {target_id_, 0, -1};
      IPCDevice* d = list->FindDeviceById(nullptr, key, 1);
      if (d != nullptr) {
        int32_t type = -1;
        int32_t subtype = -1;
        device_split_type(IPCUtils::ParseDeviceType(e->deviceType), &type, &subtype);
        // The record's id follows the MAC in the reply, while its cloud id and user name stay as
        // they are.
        d->SetDeviceId(e->deviceMac);
        d->SetType(type);
        d->SetSubType(subtype);
        d->SetMacFromInt64(e->deviceMac);
        ApplyCloudFields(d, *e);
        // Keeps later lookups on the same record: if the id was 100 and the reply names 200, both
        // the record and the task now use 200.
        target_id_ = e->deviceMac;
      } else {
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: device %lld left the list, info dropped\n",
                     static_cast<long long>(target_id_));
      }
      list->Unlock();
    }
  }
  // One request is all this task makes, so every path ends it here.
  SetNextStep(-1);
}

void IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### get device info from cloud end\n");
  IPCSimpleBaseExecutorTask::OnStop();
}

// ---------------------------------------------------------------- request helpers

int PostGetDeviceListFromCloud(CloudTaskHost* host, int32_t* id_out, int32_t event_id) {
  if (host == nullptr) return HV_RESULT_FAILED;
  auto* task = new IPCAPPGETDEVICELISTFROMCLOUDTASK(id_out, host);
  task->SetResultQueue(host->GetAppOutQueue(1));
  // An event id of 0 posts the task without a statistics event.
  if (event_id != 0) task->SetStatisticsEvent(event_id, 0, "GetDeviceList", 0);
  return host->PostTask(task, 1);
}

// Refuses an id of 65 or more characters, since the field holds 64 and the terminator.
int PostGetDeviceInfoByServerUrl(CloudTaskHost* host, int32_t* id_out, const char* cloud_device_id, IPCDevice* device) {
  if (host == nullptr || device == nullptr || cloud_device_id == nullptr ||
      std::strlen(cloud_device_id) >= kCloudDeviceIdFieldLen) {
    return HV_RESULT_FAILED;
  }
  IPCDeviceListContext* list = host->GetDeviceListContext();
  if (list == nullptr) return HV_RESULT_FAILED;
  list->Lock();
  // Membership is checked and the constructor reads the device id under one lock, so the record
  // can't leave the list between the two.
  const bool listed = list->GetDeviceList()->indexOf(device) >= 0;
  IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK* task =
      listed ? new IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK(id_out, host, cloud_device_id, device) : nullptr;
  // The lock is released before posting, so PostTask does not run under it.
  list->Unlock();
  if (task == nullptr) return HV_RESULT_NO_DEVICE;
  task->SetResultQueue(host->GetAppOutQueue(1));
  return host->PostTask(task, 1);
}
