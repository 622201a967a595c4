/*
 * Carries out changes to device shares as tasks that move from step to step: sharing with
 * accounts, social shares, cancelling and switching shares on or off, besides reading the details
 * of one share. Where a task has an OnStart, it sorts the given records into request arrays;
 * SendRequest issues the request of the current step, and OnResponse reads the answer and chooses
 * the next, with -1 or End finishing the task. Long lists go out in batches tracked by offset_,
 * left_ and batch_. Results reach the share-list context, and some tasks finally inform the
 * devices by a knock.
 */
#include "cloudtasks/internal/share_change_tasks.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/internal/send_refusal.h"
#include "cloudtasks/share_list_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The request form of a device share the share list built.
HvWShareDeviceInfo_s DeviceEntryOf(const CloudShareInfo_s& share) {
  HvWShareDeviceInfo_s d;
  str_copy_field(d.deviceId, share.deviceId);
  str_copy_field(d.subDevice, share.subDevice);
  str_copy_field(d.category, share.category);
  str_copy_field(d.version, share.version);
  str_copy_field(d.name, share.name);
  d.type = share.type;
  // A negative count becomes 0 and a count above CS_SHARE_ITEMS_MAX is cut to it, which bounds the
  // copy loop below; the permissions are treated alike.
  d.periodCount = std::min<int32_t>(std::max<int32_t>(share.periodCount, 0), CS_SHARE_ITEMS_MAX);
  for (int32_t i = 0; i < d.periodCount; ++i) str_copy_field(d.periods[i], share.periods[i]);
  d.permissionCount = std::min<int32_t>(std::max<int32_t>(share.permissionCount, 0), CS_SHARE_ITEMS_MAX);
  for (int32_t i = 0; i < d.permissionCount; ++i) str_copy_field(d.permissions[i], share.permissions[i]);
  str_copy_field(d.groupId, share.groupId);
  return d;
}

// The caller must keep from + count within ids and count at 0 or more, since neither is checked
// here. SendIds ensures this by taking the count from left_.
std::vector<CloudShareRef_s> RefsOf(const std::vector<std::string>& ids, int32_t from, int32_t count) {
  std::vector<CloudShareRef_s> refs(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) str_copy_field(refs[i].shareId, ids[from + i].c_str());
  return refs;
}

}  // namespace

// ---------------------------------------------------------------- device shares

ShareDeviceListTask::ShareDeviceListTask(int32_t* id_out, CloudTaskHost* host, const char* end_line,
                                         std::vector<IPCShareInfo> records)
    : ShareExecutorTask(id_out, host, end_line), records_(std::move(records)) {}

// Draws one sequence number that all batches of the task share, as text for the request and as a
// number for the device entries. It must succeed before MakeDeviceEntry is called, which uses
// group_ and relies on the share list being there.
int ShareDeviceListTask::TakeGroupId() {
  IPCShareListContext* shares = Shares();
  if (shares == nullptr) return -1;
  group_ = shares->NewShareSeqNum();
  str_format_bounded(group_id_, sizeof group_id_, "%lld", static_cast<long long>(group_));
  return 0;
}

// A record the share list cannot turn into a share yields an empty entry instead of being dropped,
// so the entries keep the order and number of the records they were built from.
HvWShareDeviceInfo_s ShareDeviceListTask::MakeDeviceEntry(const IPCShareInfo& record) {
  std::unique_ptr<CloudShareInfo_s> share(new CloudShareInfo_s());
  if (Shares()->BuildDeviceShare(share.get(), &record, group_) != 0) return HvWShareDeviceInfo_s();
  return DeviceEntryOf(*share);
}

void ShareDeviceListTask::CopySharerTexts() {
  sharer_texts_.reset(new ShareNameText[sharers_.size() + 1]());
  for (size_t i = 0; i < sharers_.size(); ++i) str_copy_field(sharer_texts_[i], sharers_[i].c_str());
}

int32_t ShareDeviceListTask::SendBatch() {
  HvWCommHLCloudService* service = Service();
  if (service == nullptr) return HV_RESULT_FAILED;
  // The texts are copied for the first batch only; later batches reuse them because sharers_ stays
  // unchanged once OnStart is done.
  if (sharer_texts_ == nullptr) CopySharerTexts();
  // The last batch may be shorter: 25 devices with a batch size of 10 go out as 10, 10 and 5.
  batch_ = std::min(left_, batch_size_);
  return Sent(service->ShareDeviceListByGroup(group_id_, sharer_texts_.get(), static_cast<int32_t>(sharers_.size()),
                                              devices_.data() + offset_, batch_, ReplyQueue()));
}

// Reads one batch's answer. On -1 the task has already been ended, so the caller must return
// without choosing another step. A single refused entry ends the task with its code, even if other
// entries of the batch were accepted.
int ShareDeviceListTask::ReadBatch(int32_t capacity) {
  std::vector<HvWShareResult_s> results(static_cast<size_t>(std::max(capacity, 1)));
  int32_t count = 0;
  // The reader keeps at most capacity entries: a longer reply is cut.
  const int rc = Service()->OnShareDeviceListByGroup(comm_id_, results.data(), capacity, &count);
  if (rc != 0) {
    error_code_ = rc;
    End(HV_RESULT_FAILED);
    return -1;
  }
  for (int32_t i = 0; i < count && i < capacity; ++i) {
    if (results[i].errorCode != 0) {
      error_code_ = results[i].errorCode;
      End(HV_RESULT_SERVER_CODE);
      return -1;
    }
  }
  return 0;
}

IPCAppAddDeviceShareTask::IPCAppAddDeviceShareTask(int32_t* id_out, CloudTaskHost* host,
                                                   std::vector<IPCShareInfo> records)
    : ShareDeviceListTask(id_out, host, "IPCAppExecutorShare:: ##### add device share end", std::move(records)) {
  SetTexts(kMsgAddShareOk, kMsgAddShareFailed, kMsgAddShareTimeout);
}

// Splits the records into distinct sharers and distinct devices. Records for user A on devices 1
// and 2 and for user B on device 1 give two sharers and two devices, and each request names all
// sharers together with a slice of the devices.
void IPCAppAddDeviceShareTask::OnStart() {
  // No records: nothing to share (and no sharer to divide the batch by).
  if (records_.empty()) return End(0);
  std::set<std::pair<int64_t, int32_t>> seen_devices;
  std::vector<const IPCShareInfo*> devices;
  for (const IPCShareInfo& r : records_) {
    // The linear search keeps the sharers in order of first appearance.
    if (std::find(sharers_.begin(), sharers_.end(), r.sharer_user_name) == sharers_.end()) {
      sharers_.emplace_back(r.sharer_user_name);
    }
    // A device counts once per channel, so two channels of one recorder stay separate entries. The
    // pointers stay valid because records_ is not changed while they are used.
    if (seen_devices.insert({r.DeviceID, r.channel}).second) devices.push_back(&r);
  }
  if (sharers_.size() > kShareSharerMax) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorShare:: %zu sharers refused (at most %d)\n", sharers_.size(),
                 kShareSharerMax);
    return End(HV_RESULT_FAILED);
  }
  if (TakeGroupId() != 0) return End(HV_RESULT_FAILED);
  for (const IPCShareInfo* r : devices) devices_.push_back(MakeDeviceEntry(*r));
  left_ = static_cast<int32_t>(devices_.size());
  // The answer holds a result per device and sharer, so the pair limit is divided by the number of
  // sharers. With a limit of 100 pairs, 30 sharers would leave 3 devices per batch, or fewer if
  // kShareDeviceBatch is lower.
  batch_size_ = std::min<int32_t>(kSharePairsMax / static_cast<int32_t>(sharers_.size()), kShareDeviceBatch);
}

int32_t IPCAppAddDeviceShareTask::SendRequest(int32_t) {
  // The owned list no longer matches the cloud until it is read again.
  if (Shares() != nullptr) Shares()->SetOwnedListStale(1);
  return SendBatch();
}

void IPCAppAddDeviceShareTask::OnResponse(int32_t) {
  if (result_ != 0) return End(result_);
  // Moves past the batch just answered; batch_ itself keeps its value and still gives the room
  // needed for the results, for example 3 devices times 2 sharers for 6 entries.
  offset_ += batch_;
  left_ -= batch_;
  if (ReadBatch(batch_ * static_cast<int32_t>(sharers_.size())) != 0) return;
  SetNextStep(left_ > 0 ? 0 : -1);
}

IPCAppModifyDeviceShareTask::IPCAppModifyDeviceShareTask(int32_t* id_out, CloudTaskHost* host,
                                                         std::vector<IPCShareInfo> records, int32_t mode)
    : ShareDeviceListTask(id_out, host, "IPCAppExecutorShare:: ##### modify share end", std::move(records)),
      mode_(mode) {
  SetTexts(kMsgEditShareOk, kMsgEditShareFailed, kMsgEditShareTimeout);
}

// Mode 1 changes many devices for one sharer, taken from the first record; other modes change one
// device for many sharers. Step 10 sends the change and step 11 the knocks.
void IPCAppModifyDeviceShareTask::OnStart() {
  if (records_.empty()) return End(0);
  if (mode_ == 1) {
    sharers_.emplace_back(records_[0].sharer_user_name);
    left_ = static_cast<int32_t>(records_.size());
  } else {
    // One device, every record's sharer in record order (duplicates kept).
    for (const IPCShareInfo& r : records_) sharers_.emplace_back(r.sharer_user_name);
    // An entry is built for every record below, but with left_ at 1 only the first is sent.
    left_ = 1;
  }
  if (sharers_.size() > kShareSharerMax) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorShare:: %zu sharers refused (at most %d)\n", sharers_.size(),
                 kShareSharerMax);
    return End(HV_RESULT_FAILED);
  }
  if (TakeGroupId() != 0) return End(HV_RESULT_FAILED);
  for (const IPCShareInfo& r : records_) {
    devices_.push_back(MakeDeviceEntry(r));
    // Kept parallel to records_, so that one index finds both the knock and the device it goes to.
    knocks_.push_back(MakeKnockEntry(r.share_id, ShareSubDeviceText(r).c_str(), 0));
  }
  SetNextStep(10);
}

int32_t IPCAppModifyDeviceShareTask::SendRequest(int32_t step) {
  if (step == 10) return SendBatch();
  if (mode_ == 1) {
    // The knocks go from the last record to the first, because the number still to do also serves
    // as the index. With 3 records the indices are 2, 1 and 0.
    const IPCShareInfo& r = records_[knocks_left_ - 1];
    return StartKnock(r.DeviceID, &knocks_[knocks_left_ - 1], 1, 0);
  }
  // All sharers concern the same device here, so a single knock carries every entry.
  return StartKnock(records_[0].DeviceID, knocks_.data(), static_cast<int32_t>(knocks_.size()), 0);
}

void IPCAppModifyDeviceShareTask::OnResponse(int32_t step) {
  if (step == 11) {
    // A knock that failed leaves the devices not yet told untold; the change stands.
    if (result_ != 0) return End(0);
    --knocks_left_;
    return SetNextStep(knocks_left_ > 0 ? 11 : -1);
  }
  if (result_ != 0) return End(result_);
  offset_ += batch_;
  left_ -= batch_;
  // The record count is enough room in both modes: mode 1 has one sharer and at most that many
  // devices, the others one device and that many sharers.
  if (ReadBatch(static_cast<int32_t>(records_.size())) != 0) return;
  if (left_ > 0) return SetNextStep(10);
  // Mode 1 needs a knock for each record, the other modes one in total.
  knocks_left_ = mode_ == 1 ? static_cast<int32_t>(records_.size()) : 1;
  SetNextStep(11);
}

// ---------------------------------------------------------------- social shares

IPCAppSocialShareTask::IPCAppSocialShareTask(int32_t* id_out, CloudTaskHost* host, const IPCShareInfo& record, int add)
    : ShareExecutorTask(
          id_out, host,
          add ? "IPCAppExecutorShare:: ##### add social share end" : "IPCAppExecutorShare:: ##### modify share end"),
      add_(add),
      record_(record),
      social_(new CloudShareInfo_s()) {
  if (add) {
    SetTexts(kMsgAddSocialShareOk, kMsgAddSocialShareFailed, kMsgAddSocialShareTimeout);
    // Adding returns the new share's id as text; OnStop puts it into the payload.
    kind_ = kResultKindText;
  } else {
    SetTexts(kMsgEditShareOk, kMsgEditShareFailed, kMsgEditShareTimeout);
  }
}

// The four phases: shared, shared again with the id, read back, knocked.
int32_t IPCAppSocialShareTask::PhaseOf(int32_t step) const {
  // The same step number means different things for the two uses: 13 is the second share request
  // when adding but the knock when modifying. Compare phases, not steps, when changing this task.
  static const int32_t kAddSteps[4] = {10, 13, 11, 12};
  static const int32_t kModifySteps[4] = {10, 11, 12, 13};
  const int32_t* steps = add_ ? kAddSteps : kModifySteps;
  for (int32_t p = 0; p < 4; ++p) {
    if (steps[p] == step) return p;
  }
  return -1;
}

void IPCAppSocialShareTask::OnStart() {
  // A device that is no cloud-list member leaves the record empty: the cloud decides.
  if (Shares() == nullptr) return End(HV_RESULT_FAILED);
  Shares()->BuildSocialShare(social_.get(), &record_);
  SetNextStep(10);
}

int32_t IPCAppSocialShareTask::SendRequest(int32_t step) {
  HVWCOMMHLCLOUD* cloud = Cloud();
  const int32_t phase = PhaseOf(step);
  if (phase == 3) {
    // By this phase social_ holds the record read back from the cloud, so the knock carries the
    // sequence number found there and not the one of the request.
    const IPCShareKnockEntry knock = MakeKnockEntry(share_id_, social_->subDevice, social_->seqNum);
    return StartKnock(record_.DeviceID, &knock, 1, 1);
  }
  if (cloud == nullptr) return HV_RESULT_FAILED;
  if (phase == 2) return Sent(cloud->GetShareInfoSocialForApp(share_id_, ReplyQueue()));
  // Phases 0 and 1 send the same record. The second time it also contains the share id that the
  // first answer delivered.
  return Sent(cloud->ShareDeviceSocial(social_.get(), ReplyQueue()));
}

void IPCAppSocialShareTask::OnResponse(int32_t step) {
  const int32_t phase = PhaseOf(step);
  static const int32_t kAddNext[4] = {13, 11, 12, -1};
  static const int32_t kModifyNext[4] = {11, 12, 13, -1};
  if (phase == 3) return End(0);  // a failed knock leaves the share as made
  // An unknown step has phase -1 and must be stopped here, before phase is used as an index into
  // the next-step tables.
  if (result_ != 0 || phase < 0) return End(result_ != 0 ? result_ : HV_RESULT_FAILED);
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (phase == 0 || phase == 1) {
    cloud->OnShareDeviceSocial(comm_id_, share_id_, sizeof share_id_);
    // The id goes back into the record so that the next request refers to this share.
    str_copy_field(social_->shareId, share_id_);
  } else {
    *social_ = CloudShareInfo_s();
    cloud->OnGetShareInfoSocialForApp(comm_id_, social_.get());
    // Replaces the owned entry with this share id in place, or appends it when the list has none.
    Shares()->SetShareList(social_.get(), 1, kShareListOwned);
  }
  SetNextStep((add_ ? kAddNext : kModifyNext)[phase]);
}

void IPCAppSocialShareTask::OnStop() {
  if (add_) {
    if (Shares() != nullptr) Shares()->SetOwnedListStale(0);
    payload_ = share_id_;
  }
  ShareExecutorTask::OnStop();
}

// ---------------------------------------------------------------- cancel

IPCAppCancelShareTask::IPCAppCancelShareTask(int32_t* id_out, CloudTaskHost* host, std::vector<IPCShareInfo> records,
                                             int32_t owner)
    : ShareExecutorTask(id_out, host, "IPCAppExecutorShare:: ##### cancel share end"),
      records_(std::move(records)),
      owner_(owner) {
  SetTexts(kMsgCancelShareOk, kMsgCancelShareFailed, kMsgCancelShareTimeout);
}

// Groups the records by device and channel, social and account shares apart. Social shares are
// cancelled first (step 11) and knocked (step 12), then the account shares are cancelled (step
// 10). Without any record the task ends at once with result 0.
void IPCAppCancelShareTask::OnStart() {
  std::map<IPCShareDeviceKey, std::vector<std::string>> social_subs;
  for (const IPCShareInfo& r : records_) {
    const IPCShareDeviceKey key(r.DeviceID, r.channel);
    if (r.share_type != 0) {
      social_map_[key].emplace_back(r.share_id);
      social_subs[key].push_back(ShareSubDeviceText(r));
    } else {
      account_map_[key].emplace_back(r.share_id);
    }
  }
  // Flattens the groups in key order. The ids and sub-device texts stay parallel, and social_keys_
  // records how many belong to each key, which lets the knock step find each group again as one
  // slice of the flat arrays.
  for (const auto& kv : social_map_) {
    social_ids_.insert(social_ids_.end(), kv.second.begin(), kv.second.end());
    const auto& subs = social_subs[kv.first];
    social_subs_.insert(social_subs_.end(), subs.begin(), subs.end());
    social_keys_.emplace_back(kv.first, static_cast<int32_t>(kv.second.size()));
  }
  for (const auto& kv : account_map_) account_ids_.insert(account_ids_.end(), kv.second.begin(), kv.second.end());
  if (!social_ids_.empty()) {
    left_ = static_cast<int32_t>(social_ids_.size());
    return SetNextStep(11);
  }
  if (!account_ids_.empty()) {
    left_ = static_cast<int32_t>(account_ids_.size());
    return SetNextStep(10);
  }
  End(0);
}

// Sends the next slice of at most kShareCancelBatch ids. Social shares have one request for either
// role; for account shares owner_ decides between the owner's deletion and the sharer's
// withdrawal.
int32_t IPCAppCancelShareTask::SendIds(const Ids& ids, int social) {
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (cloud == nullptr) return HV_RESULT_FAILED;
  batch_ = std::min<int32_t>(left_, kShareCancelBatch);
  const std::vector<CloudShareRef_s> refs = RefsOf(ids, offset_, batch_);
  if (social) return Sent(cloud->CancelSocialShareInfo(refs.data(), batch_, ReplyQueue()));
  if (owner_ == 1) return Sent(cloud->DeleteIntimateShareListForOwner(refs.data(), batch_, ReplyQueue()));
  return Sent(cloud->CancelIntimateShareListForSharer(refs.data(), batch_, ReplyQueue()));
}

// Drops the batch the cloud has just accepted from the local list, then moves on. The slice is
// taken with the old offset_, so the removal has to come before the counters change.
void IPCAppCancelShareTask::RemoveSent(const Ids& ids) {
  const Ids sent(ids.begin() + offset_, ids.begin() + offset_ + batch_);
  if (Shares() != nullptr) Shares()->RemoveSharesByIds(sent, owner_ == 1 ? kShareListOwned : kShareListReceived);
  offset_ += batch_;
  left_ -= batch_;
}

int32_t IPCAppCancelShareTask::SendRequest(int32_t step) {
  if (step == 11) return SendIds(social_ids_, 1);
  if (step == 10) return SendIds(account_ids_, 0);
  // One knock per device and channel, with the share ids it held.
  const auto& key = social_keys_[key_index_];
  std::vector<IPCShareKnockEntry> knocks;
  // offset_ is where this key's slice begins. If the first key holds 2 ids and the second 3, the
  // first knock uses entries 0 and 1 and the second entries 2 to 4.
  for (int32_t i = 0; i < key.second; ++i) {
    knocks.push_back(MakeKnockEntry(social_ids_[offset_ + i].c_str(), social_subs_[offset_ + i].c_str(), 0));
  }
  return StartKnock(key.first.first, knocks.data(), key.second, 1);
}

void IPCAppCancelShareTask::OnResponse(int32_t step) {
  if (step == 12) {
    // A failed knock ends the task as done; account shares not yet cancelled stay.
    if (result_ != 0) return End(0);
    offset_ += social_keys_[key_index_].second;
    if (++key_index_ < social_keys_.size()) return SetNextStep(12);
    if (account_ids_.empty()) return SetNextStep(-1);
    // The social ids and the account ids are separate arrays, so the offset starts again from 0.
    offset_ = 0;
    left_ = static_cast<int32_t>(account_ids_.size());
    return SetNextStep(10);
  }
  if (result_ != 0) return End(result_);
  if (step == 11) {
    RemoveSent(social_ids_);
    if (left_ > 0) return SetNextStep(11);
    // The offset has reached the end of the social ids; the knocks walk the same array again from
    // its start.
    offset_ = 0;
    key_index_ = 0;
    return SetNextStep(12);
  }
  RemoveSent(account_ids_);
  SetNextStep(left_ > 0 ? 10 : -1);
}

// Brings the devices in line with the shortened list. The owner's side reapplies the owned shares;
// the receiving side first removes devices that no longer have a share and then refreshes the
// rest.
void IPCAppCancelShareTask::OnStop() {
  IPCShareListContext* shares = Shares();
  if (shares != nullptr) {
    if (owner_ == 1) {
      shares->ApplyShareListToDevices(kShareListOwned);
    } else {
      shares->RemoveStaleSharedDevices();
      shares->RefreshSharedDevices();
    }
    shares->SetOwnedListStale(0);
  }
  ShareExecutorTask::OnStop();
}

// ---------------------------------------------------------------- enable status

IPCAppChangeIntimateShareEnableStatusTask::IPCAppChangeIntimateShareEnableStatusTask(
    int32_t* id_out, CloudTaskHost* host, const char* cloud_device_id, const std::string& channel_text,
    std::vector<std::string> disable_ids, std::vector<std::string> enable_ids)
    : HostedTask(id_out, host, cloud_device_id, -1),
      sub_device_(channel_text),
      disable_ids_(std::move(disable_ids)),
      enable_ids_(std::move(enable_ids)) {}

// Both id lists travel in one request, so one answer covers the shares to disable and those to
// enable.
int32_t IPCAppChangeIntimateShareEnableStatusTask::SendRequest(int32_t) {
  auto* service = host_->GetCloudServiceComm();
  if (service == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(service->ChangeIntimateShareEnableStatus(cloud_device_id_, sub_device_.c_str(), disable_ids_,
                                                                   enable_ids_, host_->ReplyQueue()));
}

void IPCAppChangeIntimateShareEnableStatusTask::OnResponse(int32_t) {
  if (result_ == 0) {
    auto* service = host_->GetCloudServiceComm();
    const int32_t off_cap = static_cast<int32_t>(disable_ids_.size());
    const int32_t on_cap = static_cast<int32_t>(enable_ids_.size());
    // The extra element gives data() a real buffer even when the list is empty; the capacity
    // passed on remains the true number of ids.
    std::vector<HvWShareResult_s> off(static_cast<size_t>(off_cap) + 1);
    std::vector<HvWShareResult_s> on(static_cast<size_t>(on_cap) + 1);
    int32_t off_count = 0;
    int32_t on_count = 0;
    // Each list is read into as many entries as the request named.
    service->OnChangeIntimateShareEnableStatus(comm_id_, off.data(), off_cap, &off_count, on.data(), on_cap, &on_count);
    IPCShareListContext* shares = host_->GetShareListContext();
    for (int32_t i = 0; shares != nullptr && i < off_count && i < off_cap; ++i) {
      // Only shares the cloud accepted change locally. A refused one keeps its old enable value
      // and does not alter the task's result.
      if (off[i].errorCode == 0) shares->SetShareEnable(off[i].shareId, 0);
    }
    for (int32_t i = 0; shares != nullptr && i < on_count && i < on_cap; ++i) {
      if (on[i].errorCode == 0) shares->SetShareEnable(on[i].shareId, 1);
    }
  }
  SetNextStep(-1);
}

void IPCAppChangeIntimateShareEnableStatusTask::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorShare:: ##### change share enable end\n");
  IPCSimpleBaseExecutorTask::OnStop();
}

// ---------------------------------------------------------------- one share's details

IPCAppGetIntimateShareInfoTask::IPCAppGetIntimateShareInfoTask(int32_t* id_out, CloudTaskHost* host,
                                                               const char* share_id)
    : ShareExecutorTask(id_out, host, "IPCAppExecutorShare:: ##### get intimate shareInfo end") {
  if (share_id != nullptr) str_copy_field(share_id_, share_id);
}

int32_t IPCAppGetIntimateShareInfoTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = Cloud();
  return cloud != nullptr ? Sent(cloud->GetIntimateShareInfo(share_id_, ReplyQueue())) : HV_RESULT_FAILED;
}

void IPCAppGetIntimateShareInfoTask::OnResponse(int32_t) {
  if (result_ == 0) {
    std::unique_ptr<CloudShareInfo_s> share(new CloudShareInfo_s());
    Cloud()->OnGetIntimateShareInfo(comm_id_, share.get());
    // Of the whole record only the sequence number is kept. An id that is not in the received list
    // changes nothing.
    if (Shares() != nullptr) Shares()->SetReceivedSeqNum(share_id_, share->seqNum);
  }
  SetNextStep(-1);
}
