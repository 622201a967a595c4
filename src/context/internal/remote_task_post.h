// Posting device tasks from request methods. A remote or local handler task is
// created with the caller's key and finds the device itself when it runs; an
// executor task is created for the device found under the device-list lock
// (-6 and no task for an unknown one) and posted after the lock is released.
// Caller's thread; the device-list lock only.
#pragma once
#include <cstdint>
#include <new>
#include <utility>

#include "context/ipc_app_context.h"
#include "tasks/ipc_thread_task.h"
#include "util/hvwlog.h"

// Task(id_out, context, *key, args...) posted to the handler thread: the post
// result, or -1 (logged, nothing created) for a null key.
template <class Task, class... Args>
int PostRemoteDeviceTask(IPCAppContext* context, int32_t* id_out, const IPCDeviceKey* key, Args&&... args) {
  if (key == nullptr) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: request refused: no device key\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) Task(id_out, context, *key, std::forward<Args>(args)...);
  if (task == nullptr) return HV_RESULT_FAILED;
  return context->PostTask(task, 0);
}

// The task make(device, key) builds for the listed device of key under the
// device-list lock, its results sent to queue (null: the task's default),
// posted to the executor after the lock: the post result, -6 for an unknown
// device or a null key (nothing created), -1 when make gives no task.
template <class Make>
int PostExecutorTaskFor(IPCAppContext* context, const IPCDeviceKey* key, msgq* queue, Make make) {
  IPCDeviceListContext* list = context->GetDeviceListContext();
  if (key == nullptr || list == nullptr) return HV_RESULT_NO_DEVICE;
  const IPCDeviceKey copy = *key;
  IPCDeviceAccess access = IPCDeviceAccess::ByKey(list, copy);
  IPCDevice* device = access.device();
  IPCThreadTask* task = device != nullptr ? make(device, copy) : nullptr;
  access.Release();
  if (device == nullptr) return HV_RESULT_NO_DEVICE;
  if (task == nullptr) return HV_RESULT_FAILED;
  if (queue != nullptr) task->SetResultQueue(queue);
  return context->PostTask(task, 1);
}

// Task(id_out, context, device, key->list_kind, args...) for the listed device
// of key, posted to the executor: the post result, -6 for an unknown device or
// a null key (nothing created), -1 when the task cannot be allocated.
template <class Task, class... Args>
int PostExecutorDeviceTask(IPCAppContext* context, int32_t* id_out, const IPCDeviceKey* key, Args&&... args) {
  return PostExecutorTaskFor(context, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& found) {
    return new (std::nothrow) Task(id_out, context, device, found.list_kind, std::forward<Args>(args)...);
  });
}
