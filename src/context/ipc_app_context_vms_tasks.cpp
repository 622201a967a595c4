// IPCAppContext: the launch of the VMS tasks from the orders of the VMS
// request methods, and the VMS stores those tasks fill.
#include <memory>
#include <new>
#include <utility>

#include "cloudtasks/vms_device_tasks.h"
#include "cloudtasks/vms_stores.h"
#include "cloudtasks/vms_tasks.h"
#include "context/ipc_app_context.h"
#include "util/hvwlog.h"

namespace {

// Builds the task for a VMS order, posts it, and keeps the shared stores for VMS results.
// LaunchVmsTask asks MakeVmsTask, which tries the device, list and account factories in turn; each
// answers null for kinds it doesn't own, so a kind must appear in one of them only. Tasks are
// created with a null id pointer, and the launch writes the caller's id itself once the task is
// complete. The stores sit in a shared pointer guarded by cloud_data_lock_, so a holder of a
// reference can go on using them after CleanupVmsStores.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// Project, region, alarm and software tasks (the VMS id in the order's text);
// null for another kind or on short memory.
IPCAppVmsTask* MakeVmsListTask(IPCAppContext* ctx, IPCVmsTaskOrder* o) {
  switch (o->kind) {
    case IPCVmsTaskKind::kStartLaunch:
      return new (std::nothrow) IPCAppVmsStartLaunchTask(nullptr, ctx);
    case IPCVmsTaskKind::kRootProjects:
      return new (std::nothrow) IPCAppVMSRootProjectsTask(nullptr, ctx);
    case IPCVmsTaskKind::kChildrenProjects: {
      auto* t = new (std::nothrow) IPCAppVMSChildrenProjectsTask(nullptr, ctx);
      if (t != nullptr) t->SetParentId(o->values64[0]);
      return t;
    }
    case IPCVmsTaskKind::kProjectForest: {
      auto* t = new (std::nothrow) IPCAppVMSProjectForestTask(nullptr, ctx);
      if (t != nullptr) t->SetRole(o->text2);
      return t;
    }
    case IPCVmsTaskKind::kSiteForest: {
      auto* t = new (std::nothrow) IPCAppVMSSiteForestTask(nullptr, ctx);
      if (t != nullptr) t->SetSearchText(o->text2);
      return t;
    }
    case IPCVmsTaskKind::kRootRegions:
    case IPCVmsTaskKind::kChildrenRegions: {
      IPCAppVMSRegionsTask* t = nullptr;
      if (o->kind == IPCVmsTaskKind::kRootRegions) {
        t = new (std::nothrow) IPCAppVMSRootRegionsTask(nullptr, ctx);
      } else {
        t = new (std::nothrow) IPCAppVMSChildrenRegionsTask(nullptr, ctx);
      }
      // Both region kinds share this call. A root request fills only the first value, so the
      // second is the order's initial one.
      if (t != nullptr) t->SetIds(o->values[0], o->values[1]);
      return t;
    }
    case IPCVmsTaskKind::kAlarmTypeList:
      return new (std::nothrow) IPCAppVMSGetAlarmTypeListTask(nullptr, ctx);
    case IPCVmsTaskKind::kRealtimeAlarmList: {
      auto* t = new (std::nothrow) IPCAppVMSGetRealtimeAlarmListTask(nullptr, ctx);
      if (t != nullptr) t->SetTimes(o->values64[0], o->values64[1]);
      return t;
    }
    case IPCVmsTaskKind::kUnreadAlarmNum:
      return new (std::nothrow) IPCAppVMSGetUnreadAlarmNumTask(nullptr, ctx);
    case IPCVmsTaskKind::kBatchDeleteAlarms:
    case IPCVmsTaskKind::kBatchMarkAlarmsRead: {
      IPCAppVMSAlarmBatchTask* t = nullptr;
      if (o->kind == IPCVmsTaskKind::kBatchDeleteAlarms) {
        t = new (std::nothrow) IPCAppVMSReqBatchDeleteAlarmTask(nullptr, ctx);
      } else {
        t = new (std::nothrow) IPCAppVMSReqBatchMarkReadAlarmTask(nullptr, ctx);
      }
      // Moves the ids out of the order, which is left without them; the order can't be used to
      // build a second task.
      if (t != nullptr) t->SetIds(std::move(o->ids));
      return t;
    }
    case IPCVmsTaskKind::kLatestSoftware:
      return new (std::nothrow) IPCAppVMSGetLatestSoftwareTask(nullptr, ctx, o->kind_word);
    // Also reached by account kinds and by device kinds whose allocation failed, since MakeVmsTask
    // tries this factory after the device one.
    default:
      return nullptr;
  }
}

// The VMS device tasks (the VMS id in short_text); null for another kind or on
// short memory.
IPCAppVmsTask* MakeVmsDeviceTask(IPCAppContext* ctx, IPCVmsTaskOrder* o) {
  switch (o->kind) {
    case IPCVmsTaskKind::kDeviceById: {
      auto* t = new (std::nothrow) IPCAppVMSDeviceByDeviceIdTask(nullptr, ctx);
      if (t != nullptr) t->SetTargetId(o->values64[0]);
      return t;
    }
    case IPCVmsTaskKind::kDevicePassthrough: {
      auto* t = new (std::nothrow) IPCAppVMSDevicePassthroughTask(nullptr, ctx);
      if (t != nullptr) {
        t->SetTargetId(o->values64[0]);
        t->SetPageNumber(o->values[0]);
      }
      return t;
    }
    case IPCVmsTaskKind::kDevicesInRegion: {
      auto* t = new (std::nothrow) IPCAppVMSDeviceInRegionTask(nullptr, ctx);
      // The values are already swapped by VmsGetDevicesInRegion, so they must be passed in slot
      // order here and not swapped back.
      if (t != nullptr) t->SetIds(o->values[0], o->values[1]);
      return t;
    }
    case IPCVmsTaskKind::kDevicesInSite: {
      auto* t = new (std::nothrow) IPCAppVMSDeviceInSiteTask(nullptr, ctx);
      if (t != nullptr) t->SetSite(o->values64[0], std::move(o->texts));
      return t;
    }
    default:
      return nullptr;
  }
}

// The account tasks, which set their VMS id themselves or need none; null for
// another kind, a refused input or short memory.
IPCAppVmsTask* MakeVmsAccountTask(IPCAppContext* ctx, IPCVmsTaskOrder* o) {
  switch (o->kind) {
    case IPCVmsTaskKind::kCurrentUserInfo: {
      auto* t = new (std::nothrow) IPCAppVMSGetCurrentUserInfoTask(nullptr, ctx);
      // Set here from whole_text because MakeVmsTask sets no id for account tasks, and the other
      // text fields would hold a cut copy.
      if (t != nullptr) t->SetVmsId(o->whole_text.c_str());
      return t;
    }
    case IPCVmsTaskKind::kEnterpriseInfoList:
      return new (std::nothrow) IPCAppVMSGetEnterpriseInfoListTask(nullptr, ctx);
    case IPCVmsTaskKind::kTempkey:
      return new (std::nothrow) IPCAppVMSGetTempkeyTask(nullptr, ctx);
    case IPCVmsTaskKind::kHalvernInfo:
      return new (std::nothrow) IPCAppVMSGetHalvernInfoTask(nullptr, ctx);
    case IPCVmsTaskKind::kResetDevicePassword: {
      auto* t = new (std::nothrow) IPCAppVMSResetDevicePasswordTask(nullptr, ctx);
      // A refused input ends like short memory: the task was never posted, so it is still owned
      // here and must be deleted before null is returned.
      if (t != nullptr && t->SetInputs(o->values64[0], o->short_text) != 0) {
        delete t;
        t = nullptr;
      }
      return t;
    }
    case IPCVmsTaskKind::kUpdateDevicePassword: {
      auto* t = new (std::nothrow) IPCAppVMSUpdateDevicePasswordTask(nullptr, ctx);
      if (t != nullptr) {
        // This kind carries its VMS id in short_text and its own input in short_text2, so the id
        // has to be set here and before the inputs.
        t->SetVmsId(o->short_text);
        if (t->SetInputs(o->values64[0], o->values64[1], o->short_text2) != 0) {
          delete t;
          t = nullptr;
        }
      }
      return t;
    }
    default:
      return nullptr;
  }
}

// The task of an order, its inputs set; null for a kind this build has no task
// for, or on short memory.
IPCAppVmsTask* MakeVmsTask(IPCAppContext* ctx, IPCVmsTaskOrder* o) {
  // If a device kind runs short of memory, the search goes on, but the other two factories don't
  // know the kind and the result is still null.
  if (IPCAppVmsTask* task = MakeVmsDeviceTask(ctx, o)) {
    task->SetVmsId(o->short_text);
    return task;
  }
  if (IPCAppVmsTask* task = MakeVmsListTask(ctx, o)) {
    // List kinds keep their id in text, device kinds in short_text. Moving a kind between the
    // factories also changes which field its request method must fill.
    task->SetVmsId(o->text);
    return task;
  }
  return MakeVmsAccountTask(ctx, o);
}

}  // namespace

int IPCAppContext::LaunchVmsTask(int32_t* id_out, IPCVmsTaskOrder order) {
  IPCAppVmsTask* task = MakeVmsTask(this, &order);
  if (task == nullptr) {
    // The kind is still readable although the factories may have moved the ids or texts out of the
    // order.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s not started (not built, or refused input)\n",
                 vms_task_class(order.kind));
    return HV_RESULT_FAILED;
  }
  // The queue has to be chosen before posting, as the executor may run the task from then on. For
  // the same reason the task id is read before PostTask and not after it.
  if (order.internal_queue) task->SetResultQueue(GetAppOutQueue(1));
  // The caller's id is written only for a task that is posted.
  if (id_out != nullptr) *id_out = task->GetTaskId();
  return PostTask(task, 1);
}

void IPCAppContext::SetupVmsStores() {
  // A quick way out when the stores exist. The lock is released again on return, so the test is
  // repeated below before the new stores are put in place.
  if (GetVmsStores() != nullptr) return;
  std::shared_ptr<VmsStores> made(new (std::nothrow) VmsStores());
  if (made == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: no memory for the VMS stores\n");
    return;
  }
  made->alarms = GetAlarmListContext();
  made->alarm_types = GetAlarmTypeListContext();
  made->unread_alarms = GetUnreadAlarmNumListContext();
  made->alarm_results = GetAlarmMessageListContext();
  made->enterprises = GetEnterpriseListContext();
  // The sub-contexts are fetched before the cloud-data lock is taken: it is held alone.
  SemGuard guard(&cloud_data_lock_);
  // If two callers got past the first test, the first one here wins and the other's stores are
  // dropped. The guard is declared after made, so the lock is released before those are destroyed.
  if (vms_stores_ == nullptr) vms_stores_ = std::move(made);
}

void IPCAppContext::CleanupVmsStores() {
  // Swapping into a local declared outside the locked block lets the stores be destroyed after the
  // lock is released. If a GetVmsStoreRef holder remains, they live until it lets go.
  std::shared_ptr<VmsStores> dropped;
  {
    SemGuard guard(&cloud_data_lock_);
    dropped.swap(vms_stores_);
  }
}

// The pointer is borrowed and keeps nothing alive. Code that uses the stores while a cleanup may
// run takes GetVmsStoreRef.
VmsStores* IPCAppContext::GetVmsStores() {
  SemGuard guard(&cloud_data_lock_);
  return vms_stores_.get();
}

VmsLatestSoftware_s IPCAppContext::GetLatestSoftwareInfo() {
  // The local reference keeps the stores alive during the copy, even if they are cleaned up
  // meanwhile. With no stores the caller gets a value-initialised record.
  const std::shared_ptr<VmsStores> stores = GetVmsStoreRef();
  return stores != nullptr ? stores->latest_software.Copy() : VmsLatestSoftware_s{};
}

std::shared_ptr<VmsStores> IPCAppContext::GetVmsStoreRef() {
  SemGuard guard(&cloud_data_lock_);
  return vms_stores_;
}
