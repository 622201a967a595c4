/*
 * Fills and guards the stores of VMS alarms and of the last batch request results. Alarm records
 * are converted into the application's own form, and readers get copies made under the list's
 * lock. The result setters and the overview search take no lock themselves, so their callers must
 * hold it.
 */
#include "cloudtasks/alarm_lists.h"

#include "util/bounded_copy.h"

const char kVmsRequestErrorText[] = "VMS service request error. Please try again later.";

IPCAppAlarm_s MakeAppAlarm(const HvWAlarm_s& a) {
  IPCAppAlarm_s r;
  r.id = a.id;
  r.site_id = a.siteId;
  r.time = a.time;
  r.source_id = a.sourceId;
  r.type_code = a.typeCode;
  r.source_type = a.sourceType;
  r.channel_num = a.channelNum;
  str_copy_field_utf8(r.source_name, a.sourceName);
  str_copy_field_utf8(r.type, a.type);
  str_copy_field_utf8(r.resource, a.resource);
  r.read_mark = a.readMark;
  str_copy_field_utf8(r.site_path, a.sitePath);
  // Tells readers which kind of key file_key holds; the key text comes from mediaKey in both
  // cases.
  r.storage_kind = a.fromStorageUuid != 0 ? 1 : 0;
  str_copy_field_utf8(r.file_key, a.mediaKey);
  r.start_time = a.startTime;
  r.duration = a.duration;
  return r;
}

IPCAlarmListContext::IPCAlarmListContext() {
  sem_create_mutex(&lock_);
  sem_create_mutex(&realtime_lock_);
}

IPCAlarmListContext::~IPCAlarmListContext() {
  realtime_.free(1);
  alarms_.free(1);
  sem_close(&realtime_lock_);
  sem_close(&lock_);
}

int IPCAlarmListContext::ClearAlarms(int lock) {
  // A caller that already holds the lock passes 0, since waiting again on a binary semaphore would
  // block it for good.
  if (lock) Lock();
  alarms_.deleteAllItems();
  if (lock) Unlock();
  return 0;
}

int IPCAlarmListContext::ClearRealtimeAlarms(int lock) {
  if (lock) LockRealtime();
  realtime_.deleteAllItems();
  if (lock) UnlockRealtime();
  return 0;
}

namespace {

// Appends without emptying out first: 3 alarms copied into a list that holds 2 give 5.
int32_t CopyInto(IPCALARMLIST* out, IPCALARMLIST* from, HVSEM* lock) {
  if (out == nullptr) return -1;
  SemGuard guard(lock);
  for (int32_t i = 0; i < from->count(); ++i) out->addCopy(*from->get(i));
  return out->count();
}

}  // namespace

int32_t IPCAlarmListContext::CopyAlarms(IPCALARMLIST* out) { return CopyInto(out, &alarms_, &lock_); }

int32_t IPCAlarmListContext::CopyRealtimeAlarms(IPCALARMLIST* out) {
  return CopyInto(out, &realtime_, &realtime_lock_);
}

IPCAlarmMessageListContext::IPCAlarmMessageListContext() {
  sem_create_mutex(&lock_);
  ClearResult(&mark_read_);
  ClearResult(&delete_);
}

IPCAlarmMessageListContext::~IPCAlarmMessageListContext() { sem_close(&lock_); }

int IPCAlarmMessageListContext::SetRequestFailed(IPCAlarmRequestResult* r) {
  if (r == nullptr) return -1;
  str_copy_field(r->text, kVmsRequestErrorText);
  // A cleared result also has code -1, so only the text tells a failed request from one with no
  // result yet.
  r->code = -1;
  return 0;
}

int IPCAlarmMessageListContext::ClearResult(IPCAlarmRequestResult* r) {
  if (r == nullptr) return -1;
  r->text[0] = '\0';
  r->code = -1;
  return 0;
}

int IPCAlarmMessageListContext::SetResult(IPCAlarmRequestResult* r, const char* text, int32_t code) {
  // Refuses a null result before anything is written through it.
  if (ClearResult(r) != 0) return -1;
  str_copy_field_utf8(r->text, text != nullptr ? text : "");
  r->code = code;
  return 0;
}

// The pointer leads into the list itself, so it is good only while the lock is held and the record
// stays. When nothing matches, index is left unchanged.
IPCAppAlarmOverview_s* IPCAlarmOverviewListContext::FindByKey(int32_t* index, int32_t key) {
  HvArrayList<IPCAppAlarmOverview_s>* list = GetList();
  for (int32_t i = 0; i < list->count(); ++i) {
    if (list->get(i)->words[3] != key) continue;
    if (index != nullptr) *index = i;
    return list->get(i);
  }
  return nullptr;
}
