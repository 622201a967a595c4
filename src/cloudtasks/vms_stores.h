// VmsStores: every store the VMS tasks fill, made together by the context's
// start and deleted by its stop. Each store locks itself; the bundle has no
// lock of its own and is not copied.
#pragma once
#include "cloudapi/vms_records.h"
#include "stores/vms_alarm_stores.h"
#include "stores/vms_enterprise_store.h"
#include "stores/vms_site_stores.h"

struct VmsStores {
  IPCProjectListContext projects;
  IPCRegionListContext regions;
  IPCAlarmListContext alarms;
  IPCAlarmTypeListContext alarm_types;
  IPCUnreadAlarmNumListContext unread_alarms;
  IPCAlarmMessageListContext alarm_results;
  IPCEnterpriseListContext enterprises;
  VmsLockedRecord<VmsLatestSoftware_s> latest_software;
};
