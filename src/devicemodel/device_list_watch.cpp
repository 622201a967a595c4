/*
 * Keeps the callback and user-pointer pairs in one process-wide vector behind a mutex that
 * watching, unwatching and notifying each hold while they use it.
 */
#include "devicemodel/device_list_watch.h"

#include <mutex>
#include <vector>

namespace {

struct Watcher {
  DeviceLeftListsFn fn;
  void* user;
};

struct Watchers {
  std::mutex lock;
  std::vector<Watcher> list;
};

Watchers& TheWatchers() {
  static Watchers* w = new Watchers;  // never destroyed: records may change during exit
  return *w;
}

}  // namespace

int device_left_lists_watch(DeviceLeftListsFn fn, void* user) {
  if (fn == nullptr) return -1;
  Watchers& w = TheWatchers();
  std::lock_guard<std::mutex> guard(w.lock);
  w.list.push_back(Watcher{fn, user});
  return 0;
}

void device_left_lists_unwatch(DeviceLeftListsFn fn, void* user) {
  Watchers& w = TheWatchers();
  std::lock_guard<std::mutex> guard(w.lock);
  // Only the first matching pair goes, so a pair watched twice needs two calls; an unknown pair
  // changes nothing.
  for (size_t i = 0; i < w.list.size(); ++i) {
    if (w.list[i].fn == fn && w.list[i].user == user) {
      w.list.erase(w.list.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void device_left_lists_notify() {
  Watchers& w = TheWatchers();
  // Held across the callbacks, so an unwatch on another thread waits until the running round ends.
  std::lock_guard<std::mutex> guard(w.lock);
  for (const Watcher& watcher : w.list) watcher.fn(watcher.user);
}
