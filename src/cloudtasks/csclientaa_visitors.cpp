// CSClientAA: visitors, visit history and its dates, cloud voices, voice entries
// and the doorbell's ring history. Lock: the store lock alone.
#include "cloudtasks/csclientaa.h"

#include <cstring>

#include "util/bounded_copy.h"

namespace {

// Null equals nothing, not even another null, so records without a key are never merged with each
// other.
bool SameKey(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// Each record overwrites the first entry of equal visitor id, or is appended.
void MergeVisitors(HvArrayList<HvWVisitor_s>* list, const HvWVisitor_s* visitors, int32_t count) {
  // The null test sits in the loop condition, so a null array merges nothing instead of failing.
  // Entries appended by this loop are searched too, so a repeated id in the input ends as one
  // entry.
  for (int32_t k = 0; visitors != nullptr && k < count; ++k) {
    bool merged = false;
    for (int32_t i = 0; i < list->count() && !merged; ++i) {
      if (SameKey(list->get(i)->visitorId, visitors[k].visitorId)) {
        *list->get(i) = visitors[k];
        merged = true;
      }
    }
    if (!merged) list->addCopy(visitors[k]);
  }
}

// Appends without looking for duplicates. Null items add nothing, which lets the setters be called
// with null and clear set just to empty a list.
template <typename T>
void AppendAll(HvArrayList<T>* list, const T* items, int32_t count) {
  for (int32_t i = 0; items != nullptr && i < count; ++i) list->addCopy(items[i]);
}

}  // namespace

// With clear unset, further pages are merged into the list: v1, v2 stored and v2, v3 incoming
// gives v1, the new v2, v3. The result is 0 for every input.
int CSClientAA::SetVisitorList(const HvWVisitor_s* visitors, int32_t count, int clear) {
  SemGuard guard(&lock_);
  if (clear) visitors_.deleteAllItems();
  MergeVisitors(&visitors_, visitors, count);
  return 0;
}

// The range check must come before the type is used as an index, as only types 0 and 1 have a
// list. Records are appended, not merged, so a page delivered twice without clear appears twice.
int CSClientAA::SetVisitorListForType(int32_t type, const HvWVisitor_s* visitors, int32_t count, int clear) {
  if (type < 0 || type > 1) return -1;
  SemGuard guard(&lock_);
  if (clear) visitors_by_type_[type].deleteAllItems();
  AppendAll(&visitors_by_type_[type], visitors, count);
  return 0;
}

// Merges by visitor id like SetVisitorList, but into a list of its own; neither call changes the
// other's entries.
int CSClientAA::SetHistoryVisitors(const HvWVisitor_s* visitors, int32_t count, int clear) {
  SemGuard guard(&lock_);
  if (clear) history_visitors_.deleteAllItems();
  MergeVisitors(&history_visitors_, visitors, count);
  return 0;
}

HvArrayList<HvWVisitor_s>* CSClientAA::GetVisitorListForType(int32_t type) {
  return type == 0 || type == 1 ? &visitors_by_type_[type] : nullptr;
}

int CSClientAA::FindVisitor(const char* visitor_id, HvWVisitor_s* out) {
  if (visitor_id == nullptr || out == nullptr) return -1;
  for (int32_t i = 0; i < visitors_.count(); ++i) {
    if (SameKey(visitors_.get(i)->visitorId, visitor_id)) {
      *out = *visitors_.get(i);
      return 0;
    }
  }
  return -1;
}

void CSClientAA::SetVisitorsWatched(int32_t watched, const char* const* visitor_ids, int32_t count) {
  for (int32_t k = 0; visitor_ids != nullptr && k < count; ++k) {
    for (int32_t i = 0; i < visitors_.count(); ++i) {
      if (SameKey(visitors_.get(i)->visitorId, visitor_ids[k])) {
        visitors_.get(i)->isWatched = watched;
        break;
      }
    }
  }
}

// Changes the comment in visitors_ alone; copies of the same visitor in the history and per-type
// lists keep theirs. An unknown visitor gives -1.
int CSClientAA::ModifyVisitorComment(const char* visitor_id, const char* comment) {
  if (visitor_id == nullptr || comment == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < visitors_.count(); ++i) {
    if (SameKey(visitors_.get(i)->visitorId, visitor_id)) {
      str_copy_field(visitors_.get(i)->comment, comment);
      return 0;
    }
  }
  return -1;
}

void CSClientAA::SetVisitorInfo(const HvWVisitor_s* visitor) {
  if (visitor != nullptr) visitor_info_ = *visitor;
}

// Events are kept in the order received and are not compared, so overlapping pages leave repeated
// events.
int CSClientAA::SetVisitHistory(const HvWCloudStorageEvent_s* events, int32_t count, int clear) {
  SemGuard guard(&lock_);
  if (clear) visit_history_.deleteAllItems();
  AppendAll(&visit_history_, events, count);
  return 0;
}

// There is no clear flag: each call replaces all dates, and an empty vector leaves none.
int CSClientAA::SetVisitHistoryDates(const std::vector<std::string>& dates) {
  SemGuard guard(&lock_);
  visit_dates_.deleteAllItems();
  for (const std::string& d : dates) {
    IPCVisitHistoryDate_s entry;
    str_copy_field(entry.date, d.c_str());  // cut to 15 characters
    visit_dates_.addCopy(entry);
  }
  return 0;
}

int CSClientAA::HasVisitHistoryDate(const char* date) {
  if (date == nullptr) return 0;
  for (int32_t i = 0; i < visit_dates_.count(); ++i) {
    if (std::strcmp(visit_dates_.get(i)->date, date) == 0) return 1;
  }
  return 0;
}

// With clear set and voices null, the list is just emptied. Otherwise each voice goes through
// MergeCloudVoice while the lock is held here.
int CSClientAA::SetCloudVoiceList(const HvWCloudVoice_s* voices, int32_t count, int clear) {
  SemGuard guard(&lock_);
  if (clear) voices_.deleteAllItems();
  for (int32_t i = 0; voices != nullptr && i < count; ++i) MergeCloudVoice(voices[i]);
  return 0;
}

// Takes no lock itself, so the caller must hold the store lock. A voice with a known fileId is
// overwritten in place and keeps its position; any other is appended.
void CSClientAA::MergeCloudVoice(const HvWCloudVoice_s& voice) {
  for (int32_t i = 0; i < voices_.count(); ++i) {
    if (SameKey(voices_.get(i)->fileId, voice.fileId)) {
      *voices_.get(i) = voice;
      return;
    }
  }
  voices_.addCopy(voice);
}

int CSClientAA::FindCloudVoice(const char* file_id, HvWCloudVoice_s* out) {
  if (file_id == nullptr || out == nullptr) return -1;
  for (int32_t i = 0; i < voices_.count(); ++i) {
    if (SameKey(voices_.get(i)->fileId, file_id)) {
      *out = *voices_.get(i);
      return 0;
    }
  }
  return -1;
}

// clear empties only the list chosen by voice_type; entries of other types stay.
int CSClientAA::SetVoiceEntries(int32_t voice_type, const HvWCloudVoiceEntry_s* entries, int32_t count, int clear) {
  SemGuard guard(&lock_);
  HvArrayList<HvWCloudVoiceEntry_s>* list = GetVoiceEntryList(voice_type);
  if (clear) list->deleteAllItems();
  AppendAll(list, entries, count);
  return 0;
}

// Logs are appended as they come. Their timestamp serves as the key for DeleteRingLogs and
// SetRingLogNote, though equal timestamps are not prevented here.
int CSClientAA::SetRingLogs(const HvWRingLog_s* logs, int32_t count, int clear) {
  SemGuard guard(&lock_);
  if (clear) ring_logs_.deleteAllItems();
  AppendAll(&ring_logs_, logs, count);
  return 0;
}

int CSClientAA::ClearRingLogs() {
  SemGuard guard(&lock_);
  ring_logs_.deleteAllItems();
  return 0;
}

// Removes every log whose timestamp is listed: 10, 20, 20, 30 with 20 listed leaves 10, 30. The
// iterator does the removal, so the walk can go on without index corrections. Timestamps that
// match no log are ignored, and null removes nothing.
int CSClientAA::DeleteRingLogs(const int64_t* timestamps, int32_t count) {
  SemGuard guard(&lock_);
  HvArrayListIterator<HvWRingLog_s> it(&ring_logs_);
  while (it.hasNext()) {
    const HvWRingLog_s* log = it.next();
    for (int32_t k = 0; timestamps != nullptr && k < count; ++k) {
      if (log->timestamp == timestamps[k]) {
        it.remove();
        // Leaves the inner loop at once, because log must not be read again after its entry was
        // removed.
        break;
      }
    }
  }
  return 0;
}

// Only the first log with the timestamp gets the note. Null text clears the note; -1 means no log
// matched.
int CSClientAA::SetRingLogNote(int64_t timestamp, const char* text) {
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < ring_logs_.count(); ++i) {
    if (ring_logs_.get(i)->timestamp == timestamp) {
      str_copy_field(ring_logs_.get(i)->note, text != nullptr ? text : "");
      return 0;
    }
  }
  return -1;
}
