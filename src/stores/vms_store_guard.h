// VmsStoreGuard: holds a VMS store's lock (any object with Lock and Unlock) for
// a scope.
#pragma once

template <class Store>
class VmsStoreGuard {
 public:
  explicit VmsStoreGuard(Store& store) : store_(store) { store_.Lock(); }
  ~VmsStoreGuard() { store_.Unlock(); }
  VmsStoreGuard(const VmsStoreGuard&) = delete;
  VmsStoreGuard& operator=(const VmsStoreGuard&) = delete;

 private:
  Store& store_;
};
