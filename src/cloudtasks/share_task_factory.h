// The sharing and friend tasks made from a task order: one task per kind, its
// inputs copied from the order. The caller posts it.
#pragma once
#include "cloudtasks/cloud_task_host.h"
#include "cloudtasks/share_task_order.h"
#include "tasks/ipc_thread_task.h"

// The order's task, made for the host (no id written anywhere), or null for a
// kind whose task is not built or an order that lacks what its task needs.
IPCThreadTask* MakeShareTask(CloudTaskHost* host, IPCShareTaskOrder* order);
