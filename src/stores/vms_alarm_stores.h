// The VMS alarm stores the context keeps: the stored and real-time alarm lists,
// the alarm types, the unread count and the last mark-read and batch-delete
// results. The VMS alarm tasks write them on the task executor thread; callers
// copy them out on theirs. Each object's lock guards its lists (the stored and
// the real-time alarm list have one lock each); no two are held together.
#pragma once
#include <cstdint>

#include "util/hv_array_list.h"
#include "util/sem.h"

enum {
  kVmsAlarmTextLen = 128,
  kVmsAlarmPathLen = 400,
  kVmsAlarmResultTextLen = 400,
};

// The text a failed VMS request leaves in its result record.
extern const char kVmsRequestErrorText[];

struct IPCAppAlarm_s {
  int64_t id = -1;
  int64_t siteId = -1;
  int64_t time = -1;
  int64_t sourceId = -1;
  int64_t typeCode = -1;
  int32_t sourceType = -1;
  int32_t channelNum = -1;
  char sourceName[kVmsAlarmTextLen] = "";
  char type[kVmsAlarmTextLen] = "";
  char resource[kVmsAlarmTextLen] = "";
  int32_t readMark = 0;
  char sitePath[kVmsAlarmPathLen] = "";
  int32_t storageKind = 0;  // 1 when fileKey came from "storageUuid"
  char fileKey[kVmsAlarmTextLen] = "";
  int64_t startTime = -1;
  int64_t duration = 20000;
};

struct IPCAppAlarmType_s {
  int32_t code = -1;
  int32_t categories = -1;
  char name[kVmsAlarmTextLen] = "";
};

struct IPCAppUnreadAlarmNum_s {
  int64_t count = 0;
};

struct IPCAlarmRequestResult {
  char text[kVmsAlarmResultTextLen] = "";
  int32_t code = -1;
};

class IPCALARMLIST : public HvArrayList<IPCAppAlarm_s> {
 public:
  ~IPCALARMLIST() override = default;
};
class IPCALARMTYPELIST : public HvArrayList<IPCAppAlarmType_s> {
 public:
  ~IPCALARMTYPELIST() override = default;
};
class IPCUNREADALARMNUMLIST : public HvArrayList<IPCAppUnreadAlarmNum_s> {
 public:
  ~IPCUNREADALARMNUMLIST() override = default;
};

// A store of one lock and one list of T; Copy appends heap copies to the
// caller's list and returns its count afterwards.
template <class List>
class VmsLockedList {
 public:
  VmsLockedList() { sem_create_mutex(&lock_); }
  ~VmsLockedList() { sem_close(&lock_); }
  VmsLockedList(const VmsLockedList&) = delete;
  VmsLockedList& operator=(const VmsLockedList&) = delete;

  int Lock() { return sem_wait(&lock_) == 0 ? 0 : -1; }
  int Unlock() { return sem_release(&lock_) == 0 ? 0 : -1; }
  // Only while the lock is held.
  List* GetList() { return &list_; }
  // lock 0: the caller holds the lock.
  void Clear(int lock) {
    if (lock) Lock();
    list_.deleteAllItems();
    if (lock) Unlock();
  }
  int32_t Copy(List* target) {
    if (target == nullptr) return 0;
    SemGuard guard(&lock_);
    for (int32_t i = 0; i < list_.count(); ++i) {
      if (list_.get(i) != nullptr && target->addCopy(*list_.get(i)) != 0) break;
    }
    return target->count();
  }

 private:
  HVSEM lock_ = nullptr;
  List list_;  // lock_
};

typedef VmsLockedList<IPCALARMTYPELIST> IPCAlarmTypeListContext;
typedef VmsLockedList<IPCUNREADALARMNUMLIST> IPCUnreadAlarmNumListContext;

// The stored alarms (first lock) and the real-time alarms (second lock).
class IPCAlarmListContext {
 public:
  int Lock() { return stored_.Lock(); }
  int Unlock() { return stored_.Unlock(); }
  int LockRealtime() { return realtime_.Lock(); }
  int UnlockRealtime() { return realtime_.Unlock(); }
  IPCALARMLIST* GetAlarmList() { return stored_.GetList(); }
  IPCALARMLIST* GetRealtimeAlarmList() { return realtime_.GetList(); }
  void ClearAlarms(int lock) { stored_.Clear(lock); }
  void ClearRealtimeAlarms(int lock) { realtime_.Clear(lock); }
  int32_t CopyAlarms(IPCALARMLIST* target) { return stored_.Copy(target); }
  int32_t CopyRealtimeAlarms(IPCALARMLIST* target) { return realtime_.Copy(target); }

 private:
  VmsLockedList<IPCALARMLIST> stored_;
  VmsLockedList<IPCALARMLIST> realtime_;
};

// The last results of the mark-read and batch-delete requests.
class IPCAlarmMessageListContext {
 public:
  IPCAlarmMessageListContext() { sem_create_mutex(&lock_); }
  ~IPCAlarmMessageListContext() { sem_close(&lock_); }
  IPCAlarmMessageListContext(const IPCAlarmMessageListContext&) = delete;
  IPCAlarmMessageListContext& operator=(const IPCAlarmMessageListContext&) = delete;

  bool Lock() { return sem_wait(&lock_) == 0; }
  bool Unlock() { return sem_release(&lock_) == 0; }
  // Only while the lock is held.
  IPCAlarmRequestResult* GetMarkReadResult() { return &mark_read_; }
  IPCAlarmRequestResult* GetDeleteResult() { return &delete_; }
  // The request-error text and -1.
  static void SetRequestFailed(IPCAlarmRequestResult* record);
  // Empty text and -1.
  static void ClearResult(IPCAlarmRequestResult* record);
  // Copies of both records under the lock.
  IPCAlarmRequestResult CopyMarkReadResult();
  IPCAlarmRequestResult CopyDeleteResult();

 private:
  HVSEM lock_ = nullptr;
  IPCAlarmRequestResult mark_read_;  // lock_
  IPCAlarmRequestResult delete_;     // lock_
};
