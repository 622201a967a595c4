// The share lists: filling from cloud records, removal, queries and the weekly
// schedule. Lock order: device-list lock, then the share-list lock, then the
// friend-list lock.
#include "cloudtasks/share_list_context.h"

#include <cstring>
#include <new>

#include "cloudtasks/cloud_task_host.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/friend_list.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/num_parse.h"

// Each bit stands for one permission name, and an entry holds their combination: "preview" with
// "voice" gives 1 + 8 = 9. FillShareInfo ignores names that are not in this table.
const IPCSharePermissionName kSharePermissionNames[5] = {
    {1, "preview"}, {2, "playback"}, {4, "msg"}, {8, "voice"}, {16, "motor"}};

namespace {

struct PlatformName {
  uint32_t bit;
  const char* name;
};
constexpr PlatformName kPlatformNames[] = {{1, "wechat"}, {2, "moments"}, {4, "qq"}, {8, "weibo"}};

constexpr int32_t kMinutesPerDay = 1440;

// Counts from cloud records are limited before they drive a loop: -3 becomes 0, and a count above
// max becomes max.
int32_t ClampCount(int32_t n, int32_t max) { return n < 0 ? 0 : (n > max ? max : n); }

// Digits [at, at + len) of text as a number; -1 when they are not digits.
int32_t DigitsAt(const char* text, size_t at, size_t len) {
  // The text must reach the end of the wanted field, so a short text gives -1 and nothing behind
  // its terminator is read.
  if (strnlen(text, at + len) < at + len) return -1;
  int64_t v = 0;
  if (num_parse_i64(text + at, len, 0, 9999, &v) != NUM_PARSE_OK) return -1;
  return static_cast<int32_t>(v);
}

bool SameText(const char* a, const char* b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

// "%04d%02d%02d%02d%02d" of a social share's expiry into the entry.
void ParseExpiry(IPCShareInfo* e, const char* text) {
  // The text is cut at fixed places: "203006151830" gives year 2030, month 6, day 15, hour 18 and
  // minute 30. The fields are set together or, if one part is not numeric, not at all.
  const int32_t year = DigitsAt(text, 0, 4);
  const int32_t month = DigitsAt(text, 4, 2);
  const int32_t day = DigitsAt(text, 6, 2);
  const int32_t hour = DigitsAt(text, 8, 2);
  const int32_t minute = DigitsAt(text, 10, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0) return;
  // A social share has no periods, so period_count holds its expiry year. Check share_type before
  // using it as a count.
  e->period_count = year;
  e->social.expiry_month = month;
  e->social.expiry_day = day;
  e->social.expiry_hour = hour;
  e->social.expiry_minute = minute;
}

}  // namespace

// Writes start, end and weekday mask as one text: 08:30 to 17:45 on Monday to Friday (bits 0 to 4,
// mask 31) becomes "08301745-31". share_period_parse reads this form back.
int share_period_text(char* out, size_t cap, const IPCSharePeriod& p) {
  return str_format_bounded(out, cap, "%02d%02d%02d%02d-%d", p.start_hour, p.start_minute, p.end_hour, p.end_minute,
                            p.weekdays);
}

// Parses into a local value first, so out stays untouched when the text is refused. The dash must
// stand at index 8, after the eight time digits, and the mask behind it must lie within 0 to 127,
// one bit per weekday.
int share_period_parse(const char* text, IPCSharePeriod* out) {
  if (text == nullptr || out == nullptr || strnlen(text, 9) < 9 || text[8] != '-') return -1;
  IPCSharePeriod p{};
  p.start_hour = DigitsAt(text, 0, 2);
  p.start_minute = DigitsAt(text, 2, 2);
  p.end_hour = DigitsAt(text, 4, 2);
  p.end_minute = DigitsAt(text, 6, 2);
  if (p.start_hour < 0 || p.start_minute < 0 || p.end_hour < 0 || p.end_minute < 0) return -1;
  if (num_parse_i32_text(text + 9, 0, 0x7F, &p.weekdays) != NUM_PARSE_OK) return -1;
  *out = p;
  return 0;
}

IPCShareListContext::IPCShareListContext() { sem_create_mutex(&lock_); }

IPCShareListContext::~IPCShareListContext() {
  received_.free(1);
  owned_.free(1);
  sem_close(&lock_);
}

HvArrayList<IPCShareInfo>* IPCShareListContext::GetList(int32_t which) {
  if (which == kShareListReceived) return &received_;
  if (which == kShareListOwned) return &owned_;
  return nullptr;
}

void IPCShareListContext::DeleteEntries(HvArrayList<IPCShareInfo>* list) { list->deleteAllItems(); }

// ---------------------------------------------------------------- filling

int IPCShareListContext::FillShareInfo(IPCShareInfo* e, const CloudShareInfo_s& r, int owned) {
  if (e == nullptr) return -1;
  int32_t channel = 0;
  // A sub-device text that is no number leaves the channel at the value the new entry came with.
  if (num_parse_i32_text(r.subDevice, INT32_MIN, INT32_MAX, &channel) == NUM_PARSE_OK) e->channel = channel;
  e->share_type = r.type;
  e->seq_num = r.seqNum;
  if (r.type == 0) {
    for (int32_t i = 0; i < ClampCount(r.permissionCount, SHARE_BAR_ITEMS_MAX); ++i) {
      for (const auto& p : kSharePermissionNames) {
        if (strcmp(r.permissions[i], p.name) == 0) e->permission |= p.bit;
      }
    }
    int32_t n = 0;
    // n advances only for periods that parse, so a malformed one leaves no gap: of three texts
    // with a bad second one, the first and third land in periods 0 and 1 and the count is 2.
    for (int32_t i = 0; i < ClampCount(r.periodCount, SHARE_BAR_ITEMS_MAX) && n < kSharePeriodMax; ++i) {
      if (share_period_parse(r.periods[i], &e->periods[n]) == 0) ++n;
    }
    e->period_count = n;
    str_copy_field_utf8(e->sharer_user_name, r.sharerUserName);
    e->enable = r.enable;
  } else {
    str_copy_field_utf8(e->social.password, r.password);
    for (int32_t i = 0; i < ClampCount(r.platformCount, SHARE_BAR_ITEMS_MAX); ++i) {
      for (const auto& p : kPlatformNames) {
        if (strcmp(r.platforms[i], p.name) == 0) e->social.platforms |= p.bit;
      }
    }
    ParseExpiry(e, r.datetime);
  }
  // An owned share takes alias, type and id from the account's own device list. If the device is
  // not there, these fields keep their initial values. A received share takes them from the cloud
  // record.
  if (owned) {
    IPCDeviceListContext* devices = host_ != nullptr ? host_->GetDeviceListContext() : nullptr;
    if (devices != nullptr) {
      // FillShareInfo takes the device-list lock itself, so it must not be called with the
      // share-list lock held; that would reverse the lock order.
      devices->Lock();
      IPCDevice* d = devices->FindDeviceByIdText(nullptr, r.deviceId, 0);
      if (d != nullptr) {
        str_copy_field_utf8(e->alias, d->GetAlias());
        e->DeviceID = d->GetDeviceId();
        e->device_type = d->GetType();
        e->multi_channel = d->IsMultiChannel();
      }
      devices->Unlock();
    }
  } else {
    str_copy_field_utf8(e->alias, r.alias);
    e->DeviceID = r.deviceMac;
    e->device_type = IPCUtils::ParseDeviceType(r.deviceType);
    e->online = r.isOnline;
  }
  str_copy_field_utf8(e->share_id, r.shareId);
  str_copy_field_utf8(e->other_party, r.ownerUserName);
  str_copy_field_utf8(e->share_name, r.name);
  int64_t created = 0;
  if (num_parse_i64_text(r.shareCreatedTime, INT64_MIN, INT64_MAX, &created) == NUM_PARSE_OK) e->created_time = created;
  str_copy_field_utf8(e->device_id, r.deviceId);
  return 0;
}

// Merges the records into the list by share id: a known id is replaced at its position, a new one
// goes to the end, and entries not named stay. On a failure the records handled before it remain
// in the list.
int IPCShareListContext::SetShareList(const CloudShareInfo_s* records, int32_t count, int32_t which) {
  HvArrayList<IPCShareInfo>* list = GetList(which);
  if (records == nullptr || list == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) {
    IPCShareInfo* e = new (std::nothrow) IPCShareInfo(IPCShareInfo::Make());
    if (e == nullptr) return -1;
    FillShareInfo(e, records[i], which == kShareListOwned);
    // Taken only after the entry is complete, and for one record at a time, so other threads may
    // see the list between two records.
    SemGuard guard(&lock_);
    int32_t at = -1;
    for (int32_t k = 0; k < list->count(); ++k) {
      if (strcmp(list->get(k)->share_id, e->share_id) == 0) {
        at = k;
        break;
      }
    }
    if (at >= 0) list->removeAt(at);
    // The old entry's index is used again to keep the list order. Once added, the entry belongs to
    // the list; if adding fails it is deleted here.
    if (list->add(at >= 0 ? at : list->count(), e) != 0) {
      delete e;
      return -1;
    }
  }
  return 0;
}

// Adds the records at the end without looking for an id that is already present, unlike
// SetShareList. Records with an empty share id are skipped.
int IPCShareListContext::AppendShares(const CloudShareInfo_s* records, int32_t count, int32_t which) {
  HvArrayList<IPCShareInfo>* list = GetList(which);
  if (records == nullptr || list == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (records[i].shareId[0] == '\0') continue;
    IPCShareInfo* e = new (std::nothrow) IPCShareInfo(IPCShareInfo::Make());
    if (e == nullptr) return -1;
    FillShareInfo(e, records[i], which == kShareListOwned);
    SemGuard guard(&lock_);
    if (list->add(e) != 0) {
      delete e;
      return -1;
    }
  }
  return 0;
}

// Resets the share mode of every device, and for recorders that of each channel too. ClearShares
// calls it with the device-list lock held, which the walk over the list needs.
void IPCShareListContext::ClearSharedByMeFlags() {
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  IPCDEVICELIST* all = devices->GetDeviceList();
  for (int32_t i = 0; i < all->count(); ++i) {
    IPCDevice* d = all->get(i);
    if (d == nullptr) continue;
    d->SetShareMode(0, -1);
    if (d->GetType() == DEVICE_TYPE_RECORDER) {
      for (int32_t c = 0; c < d->GetChannelList()->count(); ++c) d->SetShareMode(0, c);
    }
  }
}

// Empties one list and withdraws its effect on the device list: received shares lose their
// devices, owned shares the share mode of the devices. Without a device list only the entries go.
int IPCShareListContext::ClearShares(int32_t which) {
  HvArrayList<IPCShareInfo>* list = GetList(which);
  if (list == nullptr) return -1;
  IPCDeviceListContext* devices = host_ != nullptr ? host_->GetDeviceListContext() : nullptr;
  // This runs before the locks below are taken, so it is called with neither of them held.
  if (devices != nullptr && which == kShareListReceived) devices->DropSharedDevices();
  if (devices != nullptr) devices->Lock();
  {
    SemGuard guard(&lock_);
    if (devices != nullptr && which == kShareListOwned) ClearSharedByMeFlags();
    DeleteEntries(list);
  }
  if (devices != nullptr) devices->Unlock();
  return 0;
}

int IPCShareListContext::RemoveIndices(const int32_t* indices, int32_t count, int32_t which) {
  HvArrayList<IPCShareInfo>* list = GetList(which);
  if (count < 0 || list == nullptr) return -1;
  SemGuard guard(&lock_);
  return list->removeAll(indices, count);
}

// Ids that are not found are passed over, and for each given id at most one entry is removed.
int IPCShareListContext::RemoveSharesByIds(const std::vector<std::string>& share_ids, int32_t which) {
  HvArrayList<IPCShareInfo>* list = GetList(which);
  if (list == nullptr) return -1;
  SemGuard guard(&lock_);
  for (const std::string& id : share_ids) {
    for (int32_t k = 0; k < list->count(); ++k) {
      if (id == list->get(k)->share_id) {
        list->removeAt(k);
        break;
      }
    }
  }
  return 0;
}

int IPCShareListContext::RemoveSharesBySharer(const char* user) {
  if (user == nullptr) return -1;
  SemGuard guard(&lock_);
  // Walks from the end because a removal moves the later entries down by one; going forward would
  // skip the entry after each removed one.
  for (int32_t k = owned_.count() - 1; k >= 0; --k) {
    const IPCShareInfo* e = owned_.get(k);
    if (e->share_type == 0 && strcmp(e->sharer_user_name, user) == 0) owned_.removeAt(k);
  }
  return 0;
}

// Removes only account shares (type 0); social shares of the same device and channel stay in the
// owned list.
int IPCShareListContext::RemoveSharesOfDevice(int64_t device_id, int32_t channel) {
  SemGuard guard(&lock_);
  for (int32_t k = owned_.count() - 1; k >= 0; --k) {
    const IPCShareInfo* e = owned_.get(k);
    if (e->share_type == 0 && e->DeviceID == device_id && e->channel == channel) owned_.removeAt(k);
  }
  return 0;
}

// Searches account shares of the owned list only. The result is 0 even if no entry has the id.
int IPCShareListContext::SetShareEnable(const char* share_id, int32_t value) {
  if (share_id == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t k = 0; k < owned_.count(); ++k) {
    IPCShareInfo* e = owned_.get(k);
    if (e->share_type == 0 && strcmp(e->share_id, share_id) == 0) {
      e->enable = value;
      break;
    }
  }
  return 0;
}

int IPCShareListContext::SetReceivedSeqNum(const char* share_id, int32_t value) {
  if (share_id == nullptr) return -1;
  SemGuard guard(&lock_);
  // FindShareById takes no lock of its own, so the guard above must cover both the search and the
  // write.
  IPCShareInfo* e = FindShareById(share_id, kShareListReceived);
  if (e != nullptr) e->seq_num = value;
  return 0;
}

int IPCShareListContext::FillSharerAliases() {
  IPCFriendListContext* friends = host_ != nullptr ? host_->GetFriendListContext() : nullptr;
  if (friends == nullptr) return -1;
  // The share-list lock is held while the friend list is asked, which follows the lock order given
  // at the top of the file.
  SemGuard guard(&lock_);
  for (int32_t k = 0; k < owned_.count(); ++k) {
    IPCShareInfo* e = owned_.get(k);
    if (e->share_type == 0) friends->GetAlias(e->sharer_alias, e->sharer_user_name);
  }
  return 0;
}

// ---------------------------------------------------------------- queries

int IPCShareListContext::FindShare(IPCShareInfo* out, const char* device_id_text, int32_t channel) {
  // Hands out a copy of the entry, so the caller may keep using it after the lock is released.
  if (out == nullptr || device_id_text == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t k = 0; k < received_.count(); ++k) {
    const IPCShareInfo* e = received_.get(k);
    if (e->channel == channel && strcmp(e->device_id, device_id_text) == 0) {
      *out = *e;
      return 0;
    }
  }
  return -1;
}

int IPCShareListContext::GetShareSeqNum(int32_t* out, const char* share_id) {
  if (out == nullptr || share_id == nullptr) return -1;
  SemGuard guard(&lock_);
  const IPCShareInfo* e = FindShareById(share_id, kShareListReceived);
  if (e == nullptr) return -1;
  *out = e->seq_num;
  return 0;
}

// share_id must have room for kShareTextLen characters, since that is the limit the copy works
// with. Neither output is written when no received share matches.
int IPCShareListContext::GetShareOfDevice(char* share_id, int32_t* seq_num, int64_t device_id, int32_t channel) {
  if (share_id == nullptr || seq_num == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t k = 0; k < received_.count(); ++k) {
    const IPCShareInfo* e = received_.get(k);
    if (e->DeviceID == device_id && e->channel == channel) {
      str_copy_bounded(share_id, kShareTextLen, e->share_id);
      *seq_num = e->seq_num;
      return 0;
    }
  }
  return -1;
}

// Builds the page address followed by "?shareId=" and the id. This works only for an owned share
// of type 1 whose device is still in the device list. On failure out holds an empty text, provided
// it has room at all.
int IPCShareListContext::GetShareUrl(char* out, size_t cap, const char* share_id) {
  if (out == nullptr || cap == 0) return -1;
  out[0] = '\0';
  if (share_id == nullptr || host_ == nullptr || host_->GetDeviceListContext() == nullptr) return -1;
  const std::string page = host_->GetDeploymentValue(kShareSettingSharePage);
  if (page.empty()) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  int result = -1;
  // The device list is searched while the share list is held, so its lock has to be taken first.
  devices->Lock();
  {
    SemGuard guard(&lock_);
    const IPCShareInfo* e = FindShareById(share_id, kShareListOwned);
    if (e != nullptr && e->share_type == 1 && devices->FindDeviceByIdText(nullptr, e->device_id, 0) != nullptr) {
      result = str_format_bounded(out, cap, "%s?shareId=%s", page.c_str(), e->share_id) == 0 ? 0 : -1;
    }
  }
  devices->Unlock();
  if (result != 0) out[0] = '\0';
  return result;
}

IPCShareInfo* IPCShareListContext::FindShareOfDevice(int64_t device_id, int32_t channel) {
  for (int32_t k = 0; k < received_.count(); ++k) {
    IPCShareInfo* e = received_.get(k);
    // The second search goes by share id, so if several received entries have the same id the
    // first of them is returned.
    if (e->DeviceID == device_id && e->channel == channel) return FindShareById(e->share_id, kShareListReceived);
  }
  return nullptr;
}

// Takes no lock and returns a pointer into the list. The caller must hold the share-list lock for
// as long as it uses the entry, because a removal or replacement would end it.
IPCShareInfo* IPCShareListContext::FindShareById(const char* share_id, int32_t which) {
  HvArrayList<IPCShareInfo>* list = GetList(which);
  if (share_id == nullptr || list == nullptr) return nullptr;
  for (int32_t k = 0; k < list->count(); ++k) {
    if (strcmp(list->get(k)->share_id, share_id) == 0) return list->get(k);
  }
  return nullptr;
}

// Collects pointers, not copies, and takes no lock, so the caller must keep the list from changing
// while it uses them. No match gives an empty vector and still 0.
int IPCShareListContext::GetSharesOfDevice(std::vector<IPCShareInfo*>* out, int64_t device_id, int32_t channel,
                                           int32_t which) {
  HvArrayList<IPCShareInfo>* list = GetList(which);
  if (out == nullptr || list == nullptr) return -1;
  out->clear();
  for (int32_t k = 0; k < list->count(); ++k) {
    IPCShareInfo* e = list->get(k);
    if (e->DeviceID == device_id && e->channel == channel) out->push_back(e);
  }
  return 0;
}

int IPCShareListContext::GetSharesByIds(std::vector<IPCShareInfo*>* out, const std::vector<std::string>& share_ids,
                                        int32_t which) {
  HvArrayList<IPCShareInfo>* list = GetList(which);
  if (out == nullptr || list == nullptr) return -1;
  out->clear();
  // The list is the outer loop, so the result follows the list order and not that of share_ids,
  // and an id given twice adds its entry only once.
  for (int32_t k = 0; k < list->count(); ++k) {
    IPCShareInfo* e = list->get(k);
    for (const std::string& id : share_ids) {
      if (id == e->share_id) {
        out->push_back(e);
        break;
      }
    }
  }
  return 0;
}

int IPCShareListContext::GetSharesBySharer(std::vector<IPCShareInfo*>* out, const char* user) {
  if (out == nullptr) return -1;
  out->clear();
  for (int32_t k = 0; k < owned_.count(); ++k) {
    IPCShareInfo* e = owned_.get(k);
    if (SameText(e->sharer_user_name, user)) out->push_back(e);
  }
  return 0;
}

// Groups owned shares of either kind, since both belong to a device and channel. The vectors point
// into the owned list and hold only as long as it does not change.
int IPCShareListContext::GroupByDevice(std::map<IPCShareDeviceKey, std::vector<IPCShareInfo*>>* out) {
  if (out == nullptr) return -1;
  out->clear();
  for (int32_t k = 0; k < owned_.count(); ++k) {
    IPCShareInfo* e = owned_.get(k);
    (*out)[IPCShareDeviceKey(e->DeviceID, e->channel)].push_back(e);
  }
  return 0;
}

int IPCShareListContext::GroupBySharer(std::map<std::string, std::vector<IPCShareInfo*>>* out) {
  if (out == nullptr) return -1;
  out->clear();
  for (int32_t k = 0; k < owned_.count(); ++k) {
    IPCShareInfo* e = owned_.get(k);
    // Social shares are left out; only account shares are grouped by a sharer's name.
    if (e->share_type == 0) (*out)[e->sharer_user_name].push_back(e);
  }
  return 0;
}

// ---------------------------------------------------------------- schedule

int IPCShareListContext::IsPeriodActiveAt(const IPCSharePeriod& p, const plat::CalendarTime& now) {
  const int32_t start = p.start_hour * 60 + p.start_minute;
  int32_t end = p.end_hour * 60 + p.end_minute;
  const int32_t minute = now.hour * 60 + now.minute;
  // An end at or before the start belongs to the next day. Equal times therefore mean a full day:
  // 08:00 to 08:00 runs from minute 480 to 1920.
  const bool over_midnight = start >= end;
  // Weekday bits run Monday (bit 0) to Sunday (bit 6); CalendarTime counts from Sunday.
  const int today = (now.weekday + 6) % 7;
  // Worked through: Wednesday is 3 in CalendarTime and becomes bit 2, with yesterday at bit 1.
  // Sunday is 0 and becomes bit 6, with yesterday at bit 5.
  const int yesterday = (today + 6) % 7;
  if (over_midnight) end += kMinutesPerDay;
  // Covers the part before midnight. For 22:00 to 06:00 the start is 1320 and the extended end
  // 1800, so 23:00 (1380) is active if today's bit is set. The end minute itself is outside.
  if ((p.weekdays & (1 << today)) != 0 && start <= minute && minute < end) return 1;
  // Covers the part after midnight, which belongs to the weekday the period began on. For 22:00 to
  // 06:00 the time 05:00 (300) lies before 360 and is active if yesterday's bit is set.
  if ((p.weekdays & (1 << yesterday)) != 0 && over_midnight && minute < end - kMinutesPerDay) return 1;
  return 0;
}

int IPCShareListContext::IsShareActiveAt(const IPCShareInfo& e, const plat::CalendarTime& now) {
  // One active period is enough. A share without periods is never active.
  for (int32_t i = 0; i < ClampCount(e.period_count, kSharePeriodMax); ++i) {
    if (IsPeriodActiveAt(e.periods[i], now)) return 1;
  }
  return 0;
}

int IPCShareListContext::IsShareActiveNow(const IPCShareInfo* entry) {
  if (entry == nullptr) return 0;
  plat::CalendarTime now{};
  plat::local_time_now(&now);
  return IsShareActiveAt(*entry, now);
}

int IPCShareListContext::IsInSchedule(int32_t start_hour, int32_t start_minute, int32_t end_hour, int32_t end_minute,
                                      int32_t weekdays) {
  plat::CalendarTime now{};
  plat::local_time_now(&now);
  // The initializer follows the field order of IPCSharePeriod, where the weekday mask comes first,
  // unlike the parameter list.
  return IsPeriodActiveAt(IPCSharePeriod{weekdays, start_hour, start_minute, end_hour, end_minute}, now);
}

// ---------------------------------------------------------------- the two words

void IPCShareListContext::SetOwnedListStale(int32_t value) {
  SemGuard guard(&lock_);
  owned_stale_ = value;
}

int32_t IPCShareListContext::IsOwnedListStale() {
  SemGuard guard(&lock_);
  return owned_stale_;
}

// Lets one bundle at a time hold the claim; 0 means free. Checking and setting under one lock
// keeps two callers from both succeeding. When the claim is taken the result is 1 and running
// receives the holder's id.
int IPCShareListContext::ClaimBundleRequest(int32_t id, int32_t* running) {
  SemGuard guard(&lock_);
  if (bundle_request_ != 0) {
    if (running != nullptr) *running = bundle_request_;
    return 1;
  }
  bundle_request_ = id;
  return 0;
}

void IPCShareListContext::ReleaseBundleRequest(int32_t id) {
  SemGuard guard(&lock_);
  // Only the holder's id clears the claim, so a bundle that did not get it can call this without
  // ending another's.
  if (bundle_request_ == id) bundle_request_ = 0;
}

int32_t IPCShareListContext::GetBundleRequest() {
  SemGuard guard(&lock_);
  return bundle_request_;
}
