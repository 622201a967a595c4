// The VMS alarm results the context keeps for the windows: stored and real-time
// alarms, the alarm overview, the alarm types, the unread counts, and the last
// results of the mark-as-read and batch-delete requests. Each context object
// pairs its list(s) with a binary semaphore made at construction; every read or
// write of a list or result happens under it (the stored and the real-time
// alarm lists have one each), and no operation holds two of them. Lists own
// their records; Copy hands the caller new heap copies its list then owns.
// Writers are the VMS alarm tasks on the task executor; readers copy.
#pragma once
#include <cstdint>

#include "cloudapi/vms_media_records.h"
#include "util/hv_array_list.h"
#include "util/sem.h"

enum {
  kAlarmTextLen = 128,
  kAlarmPathLen = 400,
  kAlarmResultTextLen = 400,
};

// The text a failed mark-as-read, batch-delete or enterprise request leaves.
extern const char kVmsRequestErrorText[];

struct IPCAppAlarm_s {
  int64_t id = -1;
  int64_t site_id = -1;
  int64_t time = -1;
  int64_t source_id = -1;
  int64_t type_code = -1;
  int32_t source_type = -1;
  int32_t channel_num = -1;
  char source_name[kAlarmTextLen] = "";
  char type[kAlarmTextLen] = "";
  char resource[kAlarmTextLen] = "";
  int32_t read_mark = 0;
  char site_path[kAlarmPathLen] = "";
  int32_t storage_kind = 0;  // 0: file_key holds a "fileKey", 1: a "storageUuid"
  char file_key[kAlarmTextLen] = "";
  int64_t start_time = -1;
  int64_t duration = 20000;
};

// The record of an alarm as the VMS alarm reader gave it.
IPCAppAlarm_s MakeAppAlarm(const HvWAlarm_s& alarm);

struct IPCAppAlarmOverview_s {
  int32_t words[4];  // words[3] is the record's key
  int64_t values[2];
};

struct IPCAppAlarmType_s {
  int32_t code = -1;
  int32_t categories = -1;
  char name[kAlarmTextLen] = "";
};

struct IPCAppUnreadAlarmNum_s {
  int64_t count = 0;
};

struct IPCAlarmRequestResult {
  char text[kAlarmResultTextLen];
  int32_t code;
};

using IPCALARMLIST = HvArrayList<IPCAppAlarm_s>;
using IPCALARMOVERVIEWLIST = HvArrayList<IPCAppAlarmOverview_s>;
using IPCALARMTYPELIST = HvArrayList<IPCAppAlarmType_s>;
using IPCUNREADALARMNUMLIST = HvArrayList<IPCAppUnreadAlarmNum_s>;

// One list under one lock: Clear (lock 1 takes the lock around it), Copy
// (heap copies appended to out under the lock; out's count afterwards).
template <class T>
class IPCLockedList {
 public:
  IPCLockedList() { sem_create_mutex(&lock_); }
  ~IPCLockedList() {
    list_.free(1);
    sem_close(&lock_);
  }
  IPCLockedList(const IPCLockedList&) = delete;
  IPCLockedList& operator=(const IPCLockedList&) = delete;

  void SetContext(void* context) { context_ = context; }
  void* GetContext() const { return context_; }
  int Lock() { return sem_wait(&lock_) == 0 ? 0 : -1; }
  int Unlock() { return sem_release(&lock_) == 0 ? 0 : -1; }
  // The caller holds the lock while it uses the list.
  HvArrayList<T>* GetList() { return &list_; }
  int Clear(int lock) {
    if (lock) Lock();
    list_.deleteAllItems();
    if (lock) Unlock();
    return 0;
  }
  int32_t Copy(HvArrayList<T>* out) {
    if (out == nullptr) return -1;
    SemGuard guard(&lock_);
    for (int32_t i = 0; i < list_.count(); ++i) out->addCopy(*list_.get(i));
    return out->count();
  }

 private:
  HVSEM lock_ = nullptr;
  void* context_ = nullptr;  // not owned
  HvArrayList<T> list_;
};

class IPCAlarmListContext {
 public:
  IPCAlarmListContext();
  ~IPCAlarmListContext();
  IPCAlarmListContext(const IPCAlarmListContext&) = delete;
  IPCAlarmListContext& operator=(const IPCAlarmListContext&) = delete;

  void SetContext(void* context) { context_ = context; }
  void* GetContext() const { return context_; }
  int Lock() { return sem_wait(&lock_) == 0 ? 0 : -1; }
  int Unlock() { return sem_release(&lock_) == 0 ? 0 : -1; }
  int LockRealtime() { return sem_wait(&realtime_lock_) == 0 ? 0 : -1; }
  int UnlockRealtime() { return sem_release(&realtime_lock_) == 0 ? 0 : -1; }
  IPCALARMLIST* GetAlarmList() { return &alarms_; }
  IPCALARMLIST* GetRealtimeAlarmList() { return &realtime_; }
  int ClearAlarms(int lock);
  int ClearRealtimeAlarms(int lock);
  int32_t CopyAlarms(IPCALARMLIST* out);
  int32_t CopyRealtimeAlarms(IPCALARMLIST* out);

 private:
  HVSEM lock_ = nullptr;
  HVSEM realtime_lock_ = nullptr;
  void* context_ = nullptr;  // not owned
  IPCALARMLIST alarms_;      // lock_
  IPCALARMLIST realtime_;    // realtime_lock_
};

class IPCAlarmMessageListContext {
 public:
  IPCAlarmMessageListContext();
  ~IPCAlarmMessageListContext();
  IPCAlarmMessageListContext(const IPCAlarmMessageListContext&) = delete;
  IPCAlarmMessageListContext& operator=(const IPCAlarmMessageListContext&) = delete;

  void SetContext(void* context) { context_ = context; }
  void* GetContext() const { return context_; }
  bool Lock() { return sem_wait(&lock_) == 0; }
  bool Unlock() { return sem_release(&lock_) == 0; }
  IPCAlarmRequestResult* GetMarkReadResult() { return &mark_read_; }
  IPCAlarmRequestResult* GetDeleteResult() { return &delete_; }
  // The failure text and code -1; an empty text and code -1. -1 for null.
  static int SetRequestFailed(IPCAlarmRequestResult* result);
  static int ClearResult(IPCAlarmRequestResult* result);
  // ClearResult, then the reply's text (cut) and code.
  static int SetResult(IPCAlarmRequestResult* result, const char* text, int32_t code);

 private:
  HVSEM lock_ = nullptr;
  void* context_ = nullptr;
  IPCAlarmRequestResult mark_read_{};  // lock_
  IPCAlarmRequestResult delete_{};     // lock_
};

// The VMS alarm tasks' name of the store of their batch results.
using IPCAlarmMessageContext = IPCAlarmMessageListContext;

class IPCAlarmOverviewListContext : public IPCLockedList<IPCAppAlarmOverview_s> {
 public:
  // The first record whose key word equals key (its index to *index); null when none.
  // The caller holds the lock.
  IPCAppAlarmOverview_s* FindByKey(int32_t* index, int32_t key);
};
class IPCAlarmTypeListContext : public IPCLockedList<IPCAppAlarmType_s> {};
class IPCUnreadAlarmNumListContext : public IPCLockedList<IPCAppUnreadAlarmNum_s> {};
