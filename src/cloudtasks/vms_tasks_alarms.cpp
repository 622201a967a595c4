// The VMS alarm members: unread count, alarm types, real-time alarms, batch
// delete and mark-read. Each empties its store and fills it in one hold of the
// store's lock.
#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/vms_stores.h"
#include "cloudtasks/vms_tasks.h"
#include "stores/vms_store_guard.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

}  // namespace

// The four tasks in these members share one shape: SendRequest gives up with kCommIdNotSent when
// there is no cloud object to send with, otherwise passes the request's id through Sent, and
// OnResponse reads the reply belonging to comm_id_.
IPCAppVMSGetUnreadAlarmNumTask::IPCAppVMSGetUnreadAlarmNumTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSGetUnreadAlarmNumTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetUnreadAlarmNum(vms_id_, host_->ReplyQueue()));
}

void IPCAppVMSGetUnreadAlarmNumTask::OnResponse(int32_t) {
  // Locals are destroyed in reverse order, so this object goes last, after the guard declared
  // further down has gone. Keep it as the first local.
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  // The reply is read into a local list before the store is locked, so users of the store do not
  // wait while it is parsed.
  HvArrayList<HvWUnreadAlarmNum_s> read;
  // The reader appends a record even when "result" is missing; only a number
  // that was read goes into the store.
  const int rc = cloud->OnGetUnreadAlarmNum(comm_id_, &read);
  VmsStoreGuard<IPCUnreadAlarmNumListContext> guard(*stores->unread_alarms);
  // Clearing comes before the test of rc: after a failed read the store is empty instead of still
  // showing the previous count.
  stores->unread_alarms->Clear(0);
  if (rc != 0) return;
  for (int32_t i = 0; i < read.count(); ++i) {
    IPCAppUnreadAlarmNum_s n;
    n.count = read.get(i)->count;
    // A refused copy ends the loop; records already added stay in the store.
    if (stores->unread_alarms->GetList()->addCopy(n) != 0) break;
  }
}

IPCAppVMSGetAlarmTypeListTask::IPCAppVMSGetAlarmTypeListTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSGetAlarmTypeListTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetAlarmTypeList(vms_id_, host_->ReplyQueue()));
}

void IPCAppVMSGetAlarmTypeListTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  HvArrayList<HvWAlarmType_s> read;
  const int rc = cloud->OnGetAlarmTypeList(comm_id_, &read);
  VmsStoreGuard<IPCAlarmTypeListContext> guard(*stores->alarm_types);
  stores->alarm_types->Clear(0);
  // The reader's code is handed on here, which the unread count task does not do. The store is
  // already empty by then, so a failed read leaves no alarm types behind.
  KeepReaderCode(rc);
  if (rc != 0) return;
  for (int32_t i = 0; i < read.count(); ++i) {
    IPCAppAlarmType_s t;
    t.code = read.get(i)->code;
    t.categories = read.get(i)->categories;
    str_copy_field(t.name, read.get(i)->name);
    if (stores->alarm_types->GetList()->addCopy(t) != 0) break;
  }
}

IPCAppVMSGetRealtimeAlarmListTask::IPCAppVMSGetRealtimeAlarmListTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSGetRealtimeAlarmListTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetRealtimeAlarmList(vms_id_, start_time_, end_time_, host_->ReplyQueue()));
}

void IPCAppVMSGetRealtimeAlarmListTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  HvArrayList<HvWAlarm_s> read;
  // The reader is given vms_id_ along with the reply id, so the id must still be the one the
  // request was sent for.
  const int rc = cloud->OnGetRealtimeAlarmList(comm_id_, &read, vms_id_);
  IPCAlarmListContext& alarms = *stores->alarms;
  // This store is locked and unlocked by hand instead of by a guard. Any return added between here
  // and UnlockRealtime would leave the lock held.
  alarms.LockRealtime();
  alarms.ClearRealtimeAlarms(0);
  KeepReaderCode(rc);
  // Testing rc in the loop condition, with break on a failed copy, lets both failure paths fall
  // through to the unlock below.
  for (int32_t i = 0; rc == 0 && i < read.count(); ++i) {
    if (alarms.GetRealtimeAlarmList()->addCopy(MakeAppAlarm(*read.get(i))) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "******** Event center failed to request memory, File: %s Line: %d********\n", __FILE__, __LINE__);
      break;
    }
  }
  alarms.UnlockRealtime();
}

// The one class serves both batch actions. mark_read chooses the request, the matching reader and
// the result record, so it has to stay the same from sending to reply.
IPCAppVMSAlarmBatchTask::IPCAppVMSAlarmBatchTask(int32_t* id_out, CloudTaskHost* host, int mark_read)
    : IPCAppVmsTask(id_out, host), mark_read_(mark_read) {}

int32_t IPCAppVMSAlarmBatchTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  msgq* queue = host_->ReplyQueue();
  return Sent(mark_read_ ? cloud->BatchMarkAlarmsRead(vms_id_, ids_, queue)
                         : cloud->BatchDeleteAlarms(vms_id_, ids_, queue));
}

void IPCAppVMSAlarmBatchTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  VmsResultMessage_s reply;
  const int rc = mark_read_ ? cloud->OnBatchMarkAlarmsRead(comm_id_, &reply, vms_id_)
                            : cloud->OnBatchDeleteAlarms(comm_id_, &reply, vms_id_);
  IPCAlarmMessageListContext& results = *stores->alarm_results;
  VmsStoreGuard<IPCAlarmMessageListContext> guard(results);
  // Marking read and deleting have separate records, so the outcome of one does not overwrite that
  // of the other.
  IPCAlarmRequestResult* record = mark_read_ ? results.GetMarkReadResult() : results.GetDeleteResult();
  KeepReaderCode(rc);
  // When the reply could not be read, the record is marked as a failed request and the contents of
  // reply are not used.
  if (rc != 0) {
    IPCAlarmMessageListContext::SetRequestFailed(record);
    return;
  }
  IPCAlarmMessageListContext::SetResult(record, reply.message, reply.errorCode);
}
