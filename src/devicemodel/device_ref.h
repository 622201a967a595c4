// IPCDeviceRef: one reference to a shared device record, dropped when the
// handle goes; the last reference deletes the record. Take one only while the
// record is known to live: under the device-list lock for a listed record
// (IPCDeviceListContext::HoldListedRecord), or by copying another handle; a
// record just made takes its creator's reference into a handle (Adopt).
// A handle belongs to one thread at a time; the count itself is atomic.
#pragma once
#include <utility>

#include "devicemodel/device.h"

class IPCDeviceRef {
 public:
  IPCDeviceRef() = default;
  // A new reference to device (an empty handle for null).
  static IPCDeviceRef Share(IPCDevice* device) {
    if (device != nullptr) device->AddRef();
    return IPCDeviceRef(device);
  }
  // Takes over the one reference a new record holds (its creator's): the
  // handle is then the record's owner (an empty handle for null).
  static IPCDeviceRef Adopt(IPCDevice* device) { return IPCDeviceRef(device); }
  IPCDeviceRef(const IPCDeviceRef& other) : device_(other.device_) {
    if (device_ != nullptr) device_->AddRef();
  }
  IPCDeviceRef(IPCDeviceRef&& other) noexcept : device_(std::exchange(other.device_, nullptr)) {}
  IPCDeviceRef& operator=(IPCDeviceRef other) noexcept {
    std::swap(device_, other.device_);
    return *this;
  }
  ~IPCDeviceRef() { reset(); }

  void reset() {
    IPCDevice* d = std::exchange(device_, nullptr);
    if (d != nullptr) d->Release();
  }
  IPCDevice* get() const { return device_; }
  IPCDevice* operator->() const { return device_; }
  explicit operator bool() const { return device_ != nullptr; }

 private:
  explicit IPCDeviceRef(IPCDevice* device) : device_(device) {}
  IPCDevice* device_ = nullptr;
};
