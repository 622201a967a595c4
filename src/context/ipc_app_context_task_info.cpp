// The context's task-info list.
#include <cstring>

#include "context/ipc_app_context.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
}

int IPCAppContext::UpdateTaskInfo(const TASKINFO* entry) {
  if (entry == nullptr) return 0;
  SemGuard guard(&task_info_lock_);
  // State 1 marks an entry as finished. Walking from the end lets removeAt drop entries without
  // shifting those still to be visited.
  for (int32_t i = task_infos_.count() - 1; i >= 0; --i) {
    TASKINFO* t = task_infos_.get(i);
    if (t != nullptr && t->state == 1) {
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: recycle task info in %d\n", i);
      task_infos_.removeAt(i);
    }
  }
  int32_t found = -1;
  for (int32_t i = 0; i < task_infos_.count(); ++i) {
    TASKINFO* t = task_infos_.get(i);
    // Kind and device id together are the key, so an update replaces the matching entry and
    // doesn't add a second one.
    if (t != nullptr && t->kind == entry->kind && t->device_id == entry->device_id) {
      found = i;
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: found task info in %d for %d, %lld\n", i, entry->kind,
                   static_cast<long long>(entry->device_id));
      break;
    }
  }
  if (entry->state != 1) {
    if (found >= 0) {
      std::memcpy(task_infos_.get(found), entry, sizeof(TASKINFO));
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: update task info in %d\n", found);
    } else {
      TASKINFO* copy = new TASKINFO(*entry);
      // The list owns the copy only once add has succeeded; otherwise it is freed here.
      if (task_infos_.add(copy) != 0) delete copy;
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: append task info size %d\n", task_infos_.count());
    }
  } else if (found >= 0) {
    task_infos_.removeAt(found);
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: remove task info in %d\n", found);
  }
  return 0;
}

int IPCAppContext::GetTaskInfo(int32_t kind, TASKINFO* out, int64_t device_id) {
  if (out == nullptr) return 0;
  // Set before the search, so a caller that finds nothing reads state 1. The return value is 0
  // either way.
  out->state = 1;
  SemGuard guard(&task_info_lock_);
  for (int32_t i = task_infos_.count() - 1; i >= 0; --i) {
    TASKINFO* t = task_infos_.get(i);
    if (t == nullptr) continue;
    if (t->state == 1) {
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: recycle task info in %d\n", i);
      task_infos_.removeAt(i);
      continue;
    }
    // A negative device_id matches any device. As the walk starts at the end, the entry appended
    // last wins.
    if (t->kind != kind || (device_id >= 0 && t->device_id != device_id)) continue;
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: get task info in %d for %d, %lld\n", i, kind,
                 static_cast<long long>(t->device_id));
    // The detail carries its own kind, and out is filled only if that agrees too; otherwise it
    // keeps state 1.
    if (t->detail.kind == kind) {
      out->kind = t->kind;
      out->state = t->state;
      std::memcpy(&out->detail, &t->detail, sizeof(out->detail));
    }
    break;
  }
  return 0;
}
