// CSClientAA: cloud-storage events, calendars, devices with events, transfer
// targets, company sharing and its valid devices. Lock: the store lock alone.
#include "cloudtasks/csclientaa.h"

#include <cinttypes>
#include <cstring>
#include <vector>

#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/time_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Comparing this many characters of "20240105" and "20240120" gives "202401" for both, so they
// count as the same month.
constexpr size_t kMonthChars = 6;

// Adds to whatever the list already holds and merges nothing, so storing the same page twice
// leaves its records in the list twice. A null array or a count below 1 adds nothing, which lets
// the setters clear a list without storing anything.
template <typename T>
void AppendCopies(HvArrayList<T>* list, const T* items, int32_t count) {
  for (int32_t i = 0; items != nullptr && i < count; ++i) list->addCopy(items[i]);
}

// Appends to out without emptying it first, so a caller that reuses a list keeps its old entries
// in front.
template <typename T>
void CopyAll(HvArrayList<T>* out, const HvArrayList<T>& from) {
  for (int32_t i = 0; i < from.count(); ++i) out->addCopy(*from.get(i));
}

}  // namespace

// ---------------------------------------------------------------- events

int CSClientAA::ClearAllTimeRangeEvents(int take_lock) {
  // The lock is a binary semaphore and does not nest: a setter that already holds it passes 0
  // here, because a second wait on the same thread would never end.
  if (take_lock) Lock();
  for (int32_t d = 0; d < storage_devices_.count(); ++d) {
    IPCDeviceCloudInfo_s* dev = storage_devices_.get(d);
    for (int32_t c = 0; c < dev->channels.count(); ++c) dev->channels.get(c)->timeRangeEvents.deleteAllItems();
  }
  if (take_lock) Unlock();
  return 0;
}

int CSClientAA::ClearAllPagedEvents(int take_lock) {
  if (take_lock) Lock();
  for (int32_t d = 0; d < storage_devices_.count(); ++d) {
    IPCDeviceCloudInfo_s* dev = storage_devices_.get(d);
    for (int32_t c = 0; c < dev->channels.count(); ++c) dev->channels.get(c)->pagedEvents.deleteAllItems();
  }
  if (take_lock) Unlock();
  return 0;
}

// Stores one page of a channel's timeline and the timestamp at which the next query goes on. With
// clear_all 0, successive pages pile up in the order they arrive.
int CSClientAA::SetTimeRangeEvents(const char* device_id, int32_t channel, const HvWCloudStorageEvent_s* events,
                                   int32_t count, int64_t next, int clear_all) {
  SemGuard guard(&lock_);
  // The clearing reaches every channel of every storage device, not just the one being filled. It
  // has to come before the append, or it would wipe the new page too.
  if (clear_all) ClearAllTimeRangeEvents(0);
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr) return -1;
  c->timeRangeNext = next;
  AppendCopies(&c->timeRangeEvents, events, count);
  return 0;
}

// Works like SetTimeRangeEvents but on the paged list and its own next timestamp, so the two lists
// can be cleared and continued independently.
int CSClientAA::SetPagedEvents(const char* device_id, int32_t channel, const HvWCloudStorageEvent_s* events,
                               int32_t count, int64_t next, int clear_all) {
  SemGuard guard(&lock_);
  if (clear_all) ClearAllPagedEvents(0);
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr) return -1;
  c->pagedNext = next;
  AppendCopies(&c->pagedEvents, events, count);
  return 0;
}

// Takes no lock, so methods that already hold it can call it. Asking for an unknown channel
// creates its record, so the usual answer for one is an empty list rather than null.
HvArrayList<HvWCloudStorageEvent_s>* CSClientAA::GetTimeRangeEventList(const char* device_id, int32_t channel) {
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  return c != nullptr ? &c->timeRangeEvents : nullptr;
}

int CSClientAA::CopyTimeRangeEvents(HvArrayList<HvWCloudStorageEvent_s>* out, const char* device_id, int32_t channel) {
  SemGuard guard(&lock_);
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr || out == nullptr) return -1;
  CopyAll(out, c->timeRangeEvents);
  return 0;
}

int CSClientAA::CopyPagedEvents(HvArrayList<HvWCloudStorageEvent_s>* out, const char* device_id, int32_t channel) {
  SemGuard guard(&lock_);
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr || out == nullptr) return -1;
  CopyAll(out, c->pagedEvents);
  return 0;
}

// An event is chosen by its start alone, with both bounds included. One that starts at 100 and
// lasts 50 is left out of the range 120 to 200 although it is still running at 120.
int CSClientAA::CopyEventsInRange(HvArrayList<HvWCloudStorageEvent_s>* out, const char* device_id, int32_t channel,
                                  int64_t from, int64_t to) {
  SemGuard guard(&lock_);
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr || out == nullptr) return -1;
  for (int32_t i = 0; i < c->timeRangeEvents.count(); ++i) {
    const HvWCloudStorageEvent_s* e = c->timeRangeEvents.get(i);
    if (e->timestamp >= from && e->timestamp <= to) out->addCopy(*e);
  }
  return 0;
}

// For the visit history, device and channel play no part. Both callers hold the lock while they
// use the returned pointer.
HvArrayList<HvWCloudStorageEvent_s>* CSClientAA::EventSource(const char* device_id, int32_t channel, int32_t source) {
  if (source == 1) return &visit_history_;
  if (source != 0) return nullptr;
  return GetTimeRangeEventList(device_id, channel);
}

// Finds the event covering t, or the next one when t falls in a gap, and returns its index. The
// list must be in ascending order. With events [100, 110) and [200, 210), t = 105 gives index 0, t
// = 110 or 150 moves to 200 and gives index 1, and t = 210 gives -1.
int CSClientAA::FindEventAt(const char* device_id, int32_t channel, int64_t t, HvWCloudStorageEvent_s* out,
                            int32_t source) {
  SemGuard guard(&lock_);
  // Marks the output as not found before anything can fail, so a caller may test the timestamp
  // instead of the return value.
  if (out != nullptr) out->timestamp = -1;
  HvArrayList<HvWCloudStorageEvent_s>* list = EventSource(device_id, channel, source);
  if (list == nullptr) return -1;
  // The lowest possible value makes the time before the first event count as a gap, so an early t
  // lands on event 0.
  int64_t previous_end = INT64_MIN;
  for (int32_t i = 0; i < list->count(); ++i) {
    const HvWCloudStorageEvent_s* e = list->get(i);
    // A time in the gap before this event lands on its start; the previous
    // event's end instant belongs to the gap (an event covers [start, end)).
    if (t < e->timestamp && t >= previous_end) t = e->timestamp;
    const int64_t end = e->timestamp + e->duration;
    if (e->timestamp <= t && t < end) {
      if (out != nullptr) *out = *e;
      return i;
    }
    // An event of duration 0 covers nothing. A t moved onto its start is not below its end, so it
    // fails the test above, and the next pass moves it on to the following event.
    previous_end = end;
  }
  return -1;
}

// Needs the exact start timestamp and returns the index within the chosen list. Unlike
// FindEventAt, it leaves out untouched when nothing matches.
int CSClientAA::FindEventByTimestamp(HvWCloudStorageEvent_s* out, const char* device_id, int32_t channel,
                                     int64_t timestamp, int paged) {
  SemGuard guard(&lock_);
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr) return -1;
  const HvArrayList<HvWCloudStorageEvent_s>& list = paged ? c->pagedEvents : c->timeRangeEvents;
  for (int32_t i = 0; i < list.count(); ++i) {
    if (list.get(i)->timestamp != timestamp) continue;
    if (out != nullptr) *out = *list.get(i);
    return i;
  }
  return -1;
}

// Steps through a list one event per call. The event argument is both input, the event last
// returned, and output, its successor; it keeps its value when the result is -1. A negative index
// starts from the beginning without reading it.
int CSClientAA::GetNextEvent(const char* device_id, int32_t channel, int32_t index, HvWCloudStorageEvent_s* event,
                             int32_t source, const void* tag) {
  if (event == nullptr) return -1;
  SemGuard guard(&lock_);
  HvArrayList<HvWCloudStorageEvent_s>* list = EventSource(device_id, channel, source);
  if (list == nullptr) return -1;
  int32_t next;
  if (index < 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "CSClientAA(0x%p): return the first index", tag);
    // The index is trusted only while it still holds the same timestamp, since the list may have
    // changed between calls. If 100, 200, 300 lost its first entry, index 1 now holds 300 instead
    // of 200, and the search below finds 300 as the successor, again at index 1.
    next = 0;
  } else if (index < list->count() && list->get(index)->timestamp == event->timestamp) {
    next = index + 1;
  } else {
    next = -1;
    for (int32_t i = 0; i < list->count(); ++i) {
      if (list->get(i)->timestamp > event->timestamp) {
        next = i;
        break;
      }
    }
    if (next < 0) return -1;
  }
  // Catches both the step past the last event and a first call on an empty list.
  if (next >= list->count()) return -1;
  *event = *list->get(next);
  char when[64] = {};
  // Event timestamps are in milliseconds, while the formatter is given whole seconds.
  time_format(event->timestamp / 1000, "%c", when, sizeof when);
  hvwlog_print(kLogModule, HVLOG_INFO, "CSClientAA(0x%p): EVENT(%d) the next event is %" PRId64 "(%s)\n", tag, next,
               event->timestamp, when);
  return next;
}

// Removes the events from both lists, since the same event may have been loaded into each.
// Timestamps that match nothing are ignored, and the result is still 0.
int CSClientAA::DeleteEvents(const char* device_id, int32_t channel, const int64_t* timestamps, int32_t count) {
  SemGuard guard(&lock_);
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr) return -1;
  for (HvArrayList<HvWCloudStorageEvent_s>* list : {&c->timeRangeEvents, &c->pagedEvents}) {
    // Indices are collected first and removed in one call, because removing during the scan would
    // shift the entries behind. The break keeps an index from being listed twice when a timestamp
    // is repeated.
    std::vector<int32_t> doomed;
    for (int32_t i = 0; i < list->count(); ++i) {
      for (int32_t k = 0; timestamps != nullptr && k < count; ++k) {
        if (list->get(i)->timestamp == timestamps[k]) {
          doomed.push_back(i);
          break;
        }
      }
    }
    list->removeAll(doomed.data(), static_cast<int32_t>(doomed.size()));
  }
  return 0;
}

// The bounds are inclusive, so a whole list is 0 to count - 1. For an empty list that is 0 to -1,
// which passes the check and is then dropped as a range with nothing to sort.
void CSClientAA::SortEvents(HvArrayList<HvWCloudStorageEvent_s>* list, int32_t low, int32_t high) {
  if (list == nullptr || low < 0 || high >= list->count()) return;
  // Quicksort with an explicit stack of ranges, the last element as the pivot.
  std::vector<std::pair<int32_t, int32_t>> ranges{{low, high}};
  while (!ranges.empty()) {
    // This must be a copy: the pair is popped on the next line, and a reference to it would
    // dangle.
    const auto [lo, hi] = ranges.back();
    ranges.pop_back();
    if (lo >= hi) continue;
    const int64_t pivot = list->get(hi)->timestamp;
    int32_t store = lo;
    for (int32_t i = lo; i < hi; ++i) {
      // Everything before store is smaller than the pivot. With 30, 10, 20 the pivot is 20; 10 is
      // swapped to the front and store becomes 1.
      if (list->get(i)->timestamp < pivot) list->swap(i, store++);
    }
    // Puts the pivot in its final place, giving 10, 20, 30 in that example. Neither range pushed
    // below contains it, so the ranges keep shrinking and the loop ends.
    list->swap(store, hi);
    ranges.push_back({lo, store - 1});
    ranges.push_back({store + 1, hi});
  }
}

// Takes no lock; the caller must hold it, as FindOrAddChannel requires. A channel created by this
// call reads 0, while -1 means there is no record.
int64_t CSClientAA::GetTimeRangeNextTimestamp(const char* device_id, int32_t channel) {
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  return c != nullptr ? c->timeRangeNext : -1;
}

int64_t CSClientAA::GetPagedNextTimestamp(const char* device_id, int32_t channel) {
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  return c != nullptr ? c->pagedNext : -1;
}

// ---------------------------------------------------------------- calendar

int CSClientAA::SetEventCalendar(const char* device_id, int32_t channel, const char* const* dates, int32_t count) {
  SemGuard guard(&lock_);
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr) return -1;
  // A month the answer names is replaced whole; other months stay.
  for (int32_t k = 0; dates != nullptr && k < count; ++k) {
    if (dates[k] == nullptr) continue;
    std::vector<int32_t> doomed;
    for (int32_t i = 0; i < c->calendar.count(); ++i) {
      if (std::strncmp(c->calendar.get(i)->date, dates[k], kMonthChars) == 0) doomed.push_back(i);
    }
    c->calendar.removeAll(doomed.data(), static_cast<int32_t>(doomed.size()));
  }
  for (int32_t k = 0; dates != nullptr && k < count; ++k) {
    if (dates[k] == nullptr) continue;
    IPCCloudDate_s d;
    str_copy_field(d.date, dates[k]);
    c->calendar.addCopy(d);
  }
  return 0;
}

int CSClientAA::CopyEventCalendar(HvArrayList<IPCCloudDate_s>* out, const char* device_id, int32_t channel) {
  SemGuard guard(&lock_);
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr || out == nullptr) return -1;
  CopyAll(out, c->calendar);
  return 0;
}

// Compares the whole text, so a month such as "202401" does not match a day in it. Takes no lock
// itself; the caller must hold it.
int CSClientAA::HasEventDate(const char* device_id, int32_t channel, const char* date) {
  IPCChannelCloudInfo_s* c = FindOrAddChannel(device_id, channel, CS_SERVICE_KIND_STORAGE);
  if (c == nullptr || date == nullptr) return 0;
  for (int32_t i = 0; i < c->calendar.count(); ++i) {
    if (std::strcmp(c->calendar.get(i)->date, date) == 0) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- devices with events, transfer targets

int CSClientAA::SetEventDevices(const HvWCloudStorageDevsWithEventRecord_s* devices, int32_t count, int keep) {
  SemGuard guard(&lock_);
  if (!keep) event_devices_.deleteAllItems();
  AppendCopies(&event_devices_, devices, count);
  return 0;
}

void CSClientAA::SetEventDevicesLoaded(int32_t flag) {
  SemGuard guard(&lock_);
  event_devices_loaded_ = flag;
}

int CSClientAA::SetEventDeviceRecordNum(const char* device_id, int32_t channel, int32_t count) {
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < event_devices_.count(); ++i) {
    HvWCloudStorageDevsWithEventRecord_s* e = event_devices_.get(i);
    // Both device and channel must match, and only the first such entry is updated. A null id is
    // compared as empty text because strcmp must not be given null.
    if (e->channel == channel && std::strcmp(e->deviceId, device_id != nullptr ? device_id : "") == 0) {
      e->eventCount = count;
      return 0;
    }
  }
  return -1;
}

int CSClientAA::SetTransferDevices(const HvWCloudStorageDeviceForServiceTransfer_s* devices, int32_t count, int keep) {
  SemGuard guard(&lock_);
  if (!keep) transfer_devices_.deleteAllItems();
  for (int32_t i = 0; devices != nullptr && i < count; ++i) {
    const HvWCloudStorageDeviceForServiceTransfer_s& d = devices[i];
    // A device bound, online and running already holds the service: no target.
    if (d.isOnline != 0 && d.boundStatus == 1 && d.isPause != 1) continue;
    transfer_devices_.addCopy(d);
  }
  return 0;
}

// ---------------------------------------------------------------- company sharing

int CSClientAA::SetCompanyServices(const HvWCompanyShareServiceInfo_s* services, int32_t count, int clear) {
  SemGuard guard(&lock_);
  if (clear) company_services_.deleteAllItems();
  AppendCopies(&company_services_, services, count);
  return 0;
}

int CSClientAA::CopyCompanyServices(HvArrayList<HvWCompanyShareServiceInfo_s>* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  CopyAll(out, company_services_);
  return 0;
}

int32_t CSClientAA::GetCompanyServiceCount() {
  SemGuard guard(&lock_);
  return company_services_.count();
}

void CSClientAA::SetCurrentCompanyService(const HvWCompanyShareServiceInfo_s* service) {
  if (service == nullptr) return;
  SemGuard guard(&lock_);
  current_company_ = *service;
}

// A record whose state and device number are both 0 counts as none. The pointer leads to the
// store's own record, which the next SetCurrentCompanyService overwrites in place.
const HvWCompanyShareServiceInfo_s* CSClientAA::GetCurrentCompanyService() const {
  return current_company_.state != 0 || current_company_.deviceNum != 0 ? &current_company_ : nullptr;
}

// The blank keeps id and number apart: "AB" with channel 12 and "AB1" with channel 2 would
// otherwise both read "AB12". The id must not be null, since std::string cannot be built from it.
std::string CSClientAA::ValidDeviceKey(const char* device_id, int32_t channel) {
  // The channel as decimal text: one character per channel number would make
  // channels 256 apart collide.
  return std::string(device_id) + " " + std::to_string(channel);
}

int CSClientAA::SetValidDevices(const IPCCompanyShareDevice_s* devices, int32_t count, int clear) {
  SemGuard guard(&lock_);
  if (clear) valid_devices_.clear();
  // Taken before the loop because the map grows during it. With 3 devices kept, two new ones get 3
  // and 4. A pair that is already present takes the newer number.
  const int32_t base = static_cast<int32_t>(valid_devices_.size());
  for (int32_t i = 0; devices != nullptr && i < count; ++i) {
    valid_devices_[ValidDeviceKey(devices[i].deviceId, devices[i].channelId)] = base + i;
  }
  return 0;
}

// Returns the number SetValidDevices gave the pair, which may be 0, so callers must test for -1
// and not for zero.
int32_t CSClientAA::FindValidDevice(const char* device_id, int32_t channel) {
  if (device_id == nullptr) return -1;
  SemGuard guard(&lock_);
  auto it = valid_devices_.find(ValidDeviceKey(device_id, channel));
  return it != valid_devices_.end() ? it->second : -1;
}
