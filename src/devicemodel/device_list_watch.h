// Watchers told when a device record leaves its last list (its list state word
// drops to 0) or is unlinked from the list while someone still holds it, so
// whoever releases such records (the context's clean-up on the handler thread)
// needs no periodic look, and a task waiting on such a record can stop. Process-wide: every watcher hears of
// every record. The callback runs on the thread that changed the record, often
// under the device-list lock and under the watcher list's lock: it only signals
// (it may take the waker's own lock) and never watches, unwatches or touches a
// device list.
#pragma once

using DeviceLeftListsFn = void (*)(void* user);

// 0; -1 for a null callback.
int device_left_lists_watch(DeviceLeftListsFn fn, void* user);
// After it returns the callback is not running and is not called again.
void device_left_lists_unwatch(DeviceLeftListsFn fn, void* user);
// Calls every watcher.
void device_left_lists_notify();
