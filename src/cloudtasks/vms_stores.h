// VmsStores: the stores the VMS tasks fill. The site and region stores and the
// latest-software record are made by the context's start and dropped by its
// stop; the alarm and enterprise objects are the context's own (made on first
// use, kept until the context is deleted), reached here by pointer. Each store
// locks itself; the bundle has no lock of its own and is not copied.
#pragma once
#include "cloudapi/vms_records.h"
#include "cloudtasks/alarm_lists.h"
#include "cloudtasks/enterprise_list_context.h"
#include "stores/vms_site_stores.h"
#include "util/sem.h"

// One record behind a lock of its own, so a reader never sees half of it.
template <class T>
class VmsLockedRecord {
 public:
  VmsLockedRecord() { sem_create_mutex(&lock_); }
  ~VmsLockedRecord() { sem_close(&lock_); }
  VmsLockedRecord(const VmsLockedRecord&) = delete;
  VmsLockedRecord& operator=(const VmsLockedRecord&) = delete;
  T Copy() {
    SemGuard guard(&lock_);
    return record_;
  }
  void Store(const T& record) {
    SemGuard guard(&lock_);
    record_ = record;
  }

 private:
  HVSEM lock_ = nullptr;
  T record_{};  // lock_
};

struct VmsStores {
  IPCProjectListContext projects;
  IPCRegionListContext regions;
  VmsLockedRecord<VmsLatestSoftware_s> latest_software;
  // Not owned; each outlives every task.
  IPCAlarmListContext* alarms = nullptr;
  IPCAlarmTypeListContext* alarm_types = nullptr;
  IPCUnreadAlarmNumListContext* unread_alarms = nullptr;
  IPCAlarmMessageListContext* alarm_results = nullptr;
  IPCEnterpriseListContext* enterprises = nullptr;
};
