// IPCAppContext: the VMS request methods and the VMS stores they fill.
#include <cstring>
#include <memory>
#include <new>

#include "cloudtasks/vms_stores.h"
#include "cloudtasks/vms_tasks.h"
#include "context/ipc_app_context.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

bool Fits(const char* text, size_t field) { return text != nullptr && std::strlen(text) < field; }

// A text that does not fit its field is refused whole: a cut id or password
// would name something else.
int Refused(const char* what) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: VMS request refused: %s does not fit its field\n", what);
  return HV_RESULT_FAILED;
}

}  // namespace

void IPCAppContext::SetupVmsStores() {
  SemGuard guard(&cloud_data_lock_);
  if (vms_stores_ != nullptr) return;
  vms_stores_.reset(new (std::nothrow) VmsStores());
  if (vms_stores_ == nullptr) hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: no memory for the VMS stores\n");
}

void IPCAppContext::CleanupVmsStores() {
  std::shared_ptr<VmsStores> dropped;
  {
    SemGuard guard(&cloud_data_lock_);
    dropped.swap(vms_stores_);
  }
}

VmsStores* IPCAppContext::GetVmsStores() {
  SemGuard guard(&cloud_data_lock_);
  return vms_stores_.get();
}

std::shared_ptr<VmsStores> IPCAppContext::GetVmsStoreRef() {
  SemGuard guard(&cloud_data_lock_);
  return vms_stores_;
}

namespace {

// Lets fill set the task's inputs (false: refused, the task deleted) and posts
// it to the executor.
template <class Task, class Fill>
int PostVmsTask(IPCAppContext* ctx, int32_t* id_out, Task* task, Fill fill) {
  if (task == nullptr) return HV_RESULT_FAILED;
  if (!fill(task)) {
    delete task;
    return HV_RESULT_FAILED;
  }
  // The caller's id is written only for a task that is posted.
  if (id_out != nullptr) *id_out = task->GetTaskId();
  return ctx->PostTask(task, 1);
}

template <class Task>
int PostVmsIdTask(IPCAppContext* ctx, int32_t* id_out, const char* vms_id) {
  if (!Fits(vms_id, kVmsTaskIdLen)) return Refused("the VMS id");
  return PostVmsTask(ctx, id_out, new (std::nothrow) Task(nullptr, ctx), [&](Task* t) {
    t->SetVmsId(vms_id);
    return true;
  });
}

}  // namespace

int IPCAppContext::VmsStartLaunch(int32_t* id_out, const char* vms_id) {
  return PostVmsIdTask<IPCAppVmsStartLaunchTask>(this, id_out, vms_id);
}

int IPCAppContext::VmsGetRootProjects(int32_t* id_out, const char* vms_id) {
  return PostVmsIdTask<IPCAppVMSRootProjectsTask>(this, id_out, vms_id);
}

int IPCAppContext::VmsGetChildrenProjects(int32_t* id_out, const char* vms_id, int64_t parent_id) {
  if (!Fits(vms_id, kVmsTaskIdLen)) return Refused("the VMS id");
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSChildrenProjectsTask(nullptr, this), [&](auto* t) {
    t->SetVmsId(vms_id);
    t->SetParentId(parent_id);
    return true;
  });
}

int IPCAppContext::VmsGetProjectForest(int32_t* id_out, const char* vms_id, const char* role) {
  if (!Fits(vms_id, kVmsTaskIdLen) || !Fits(role, kVmsTaskIdLen)) return Refused("the VMS id or role");
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSProjectForestTask(nullptr, this), [&](auto* t) {
    t->SetVmsId(vms_id);
    t->SetRole(role);
    return true;
  });
}

int IPCAppContext::VmsGetSiteForest(int32_t* id_out, const char* vms_id, const char* search) {
  if (!Fits(vms_id, kVmsTaskIdLen) || !Fits(search != nullptr ? search : "", kVmsTaskIdLen)) {
    return Refused("the VMS id or search text");
  }
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSSiteForestTask(nullptr, this), [&](auto* t) {
    t->SetVmsId(vms_id);
    t->SetSearchText(search);
    return true;
  });
}

int IPCAppContext::VmsGetRootRegions(int32_t* id_out, const char* vms_id, int32_t project_id) {
  if (!Fits(vms_id, kVmsTaskIdLen)) return Refused("the VMS id");
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSRootRegionsTask(nullptr, this), [&](auto* t) {
    t->SetVmsId(vms_id);
    t->SetIds(project_id, 0);
    return true;
  });
}

int IPCAppContext::VmsGetChildrenRegions(int32_t* id_out, const char* vms_id, int32_t project_id, int32_t region_id) {
  if (!Fits(vms_id, kVmsTaskIdLen)) return Refused("the VMS id");
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSChildrenRegionsTask(nullptr, this), [&](auto* t) {
    t->SetVmsId(vms_id);
    t->SetIds(project_id, region_id);
    return true;
  });
}

int IPCAppContext::VmsGetAlarmTypeList(int32_t* id_out, const char* vms_id) {
  return PostVmsIdTask<IPCAppVMSGetAlarmTypeListTask>(this, id_out, vms_id);
}

int IPCAppContext::VmsGetRealtimeAlarmList(int32_t* id_out, const char* vms_id, int64_t start_time, int64_t end_time) {
  if (!Fits(vms_id, kVmsTaskIdLen)) return Refused("the VMS id");
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSGetRealtimeAlarmListTask(nullptr, this), [&](auto* t) {
    t->SetVmsId(vms_id);
    t->SetTimes(start_time, end_time);
    return true;
  });
}

int IPCAppContext::VmsGetUnreadAlarmNum(int32_t* id_out, const char* vms_id) {
  return PostVmsIdTask<IPCAppVMSGetUnreadAlarmNumTask>(this, id_out, vms_id);
}

int IPCAppContext::VmsBatchDeleteAlarms(int32_t* id_out, const char* vms_id, std::vector<int64_t> ids) {
  if (!Fits(vms_id, kVmsTaskIdLen)) return Refused("the VMS id");
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSReqBatchDeleteAlarmTask(nullptr, this), [&](auto* t) {
    t->SetVmsId(vms_id);
    t->SetIds(std::move(ids));
    return true;
  });
}

int IPCAppContext::VmsBatchMarkAlarmsRead(int32_t* id_out, const char* vms_id, std::vector<int64_t> ids) {
  if (!Fits(vms_id, kVmsTaskIdLen)) return Refused("the VMS id");
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSReqBatchMarkReadAlarmTask(nullptr, this), [&](auto* t) {
    t->SetVmsId(vms_id);
    t->SetIds(std::move(ids));
    return true;
  });
}

int IPCAppContext::VmsGetCurrentUserInfo(int32_t* id_out, const std::string& vms_id) {
  return PostVmsIdTask<IPCAppVMSGetCurrentUserInfoTask>(this, id_out, vms_id.c_str());
}

int IPCAppContext::VmsGetEnterpriseInfoList(int32_t* id_out) {
  return PostVmsIdTask<IPCAppVMSGetEnterpriseInfoListTask>(this, id_out, "");
}

int IPCAppContext::VmsGetTempkey(int32_t* id_out) { return PostVmsIdTask<IPCAppVMSGetTempkeyTask>(this, id_out, ""); }

int IPCAppContext::VmsGetHalvernInfo(int32_t* id_out) {
  return PostVmsIdTask<IPCAppVMSGetHalvernInfoTask>(this, id_out, "");
}

int IPCAppContext::VmsGetLatestSoftware(int32_t* id_out, int32_t kind, const char* vms_id) {
  if (!Fits(vms_id, kVmsTaskIdLen)) return Refused("the VMS id");
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSGetLatestSoftwareTask(nullptr, this, kind),
                     [&](auto* t) {
                       t->SetVmsId(vms_id);
                       return true;
                     });
}

int IPCAppContext::VmsResetDevicePassword(int32_t* id_out, int64_t device_id, const char* password) {
  if (!Fits(password, kVmsDeviceTextLen)) return Refused("the password");
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSResetDevicePasswordTask(nullptr, this),
                     [&](auto* t) { return t->SetInputs(device_id, password) == 0; });
}

int IPCAppContext::VmsUpdateDevicePassword(int32_t* id_out, const char* vms_id, const char* password, int64_t device_id,
                                           int64_t site_id) {
  if (!Fits(vms_id, kVmsDeviceTextLen) || !Fits(password, kVmsDeviceTextLen)) {
    return Refused("the VMS id or password");
  }
  return PostVmsTask(this, id_out, new (std::nothrow) IPCAppVMSUpdateDevicePasswordTask(nullptr, this), [&](auto* t) {
    t->SetVmsId(vms_id);
    return t->SetInputs(device_id, site_id, password) == 0;
  });
}
