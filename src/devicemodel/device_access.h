// The one way any thread reaches the device list and a listed record.
// IPCDeviceListGuard holds the device-list lock for its scope (or until
// Release), for work on the whole list or on several records.
// IPCDeviceAccess is that guard with one record found under the lock the way
// the caller finds it (its key, a record it holds, its own finder): the record
// and its request object are read through the guard only while it holds the
// lock; a caller that needs the record past the lock takes a reference (Hold)
// before it ends. Lock order as device_list_context.cpp gives it: the task
// executor's task lock and the discovered table before the device list, the
// preview, group-tree, store and share-list locks after it; a guard is never
// held while waiting for a reply, nor is a second guard made under one.
// A guard belongs to the thread that made it; it is neither copied nor moved.
#pragma once
#include "devicemodel/device.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/device_ref.h"

class IPCDeviceListGuard {
 public:
  // Nothing is locked without a list (list() then stays null).
  explicit IPCDeviceListGuard(IPCDeviceListContext* list) : list_(list) {
    if (list_ != nullptr) list_->Lock();
  }
  ~IPCDeviceListGuard() { Release(); }
  IPCDeviceListGuard(const IPCDeviceListGuard&) = delete;
  IPCDeviceListGuard& operator=(const IPCDeviceListGuard&) = delete;

  // The lock goes now rather than at the end of the scope.
  void Release() {
    if (list_ != nullptr) list_->Unlock();
    list_ = nullptr;
  }
  // The locked list; null without one or once released.
  IPCDeviceListContext* list() const { return list_; }

 private:
  IPCDeviceListContext* list_;
};

class IPCDeviceAccess : public IPCDeviceListGuard {
 public:
  // find() runs under the lock and gives the record (null: none); it is not
  // called without a list.
  template <class Find>
  IPCDeviceAccess(IPCDeviceListContext* list, Find find) : IPCDeviceListGuard(list) {
    device_ = list != nullptr ? find() : nullptr;
  }
  // The listed device of key (a member of the key's list kind; any_kind: of any).
  static IPCDeviceAccess ByKey(IPCDeviceListContext* list, const IPCDeviceKey& key, int any_kind = 0) {
    return IPCDeviceAccess(list, [&] { return list->FindDeviceById(nullptr, key, any_kind); });
  }
  // The record the caller holds, while it is listed (the handle keeps it from
  // being freed, so comparing its address is sound).
  static IPCDeviceAccess Held(IPCDeviceListContext* list, const IPCDeviceRef& held) {
    return IPCDeviceAccess(list, [&] { return held && list->IsListedRecord(held.get()) != 0 ? held.get() : nullptr; });
  }

  // The record; null when none was found, or once released.
  IPCDevice* device() const { return device_; }
  explicit operator bool() const { return device_ != nullptr; }
  // The record's request object; null without a record or without one.
  HVWCOMMHLIPC* comm() const { return device_ != nullptr ? device_->GetComm() : nullptr; }
  // A reference that keeps the record past the lock (empty without a record).
  IPCDeviceRef Hold() const { return device_ != nullptr ? list()->HoldListedRecord(device_) : IPCDeviceRef(); }
  void Release() {
    device_ = nullptr;
    IPCDeviceListGuard::Release();
  }

 private:
  IPCDevice* device_ = nullptr;
};
