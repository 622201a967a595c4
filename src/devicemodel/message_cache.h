// The message cache: alarm messages grouped by device and channel, each with its
// time and resource file names. Plain owning records; the holder guards them.
#pragma once
#include <cstdint>

#include "util/hv_array_list.h"

enum { kCacheResourceLen = 64, kCacheDeviceIdLen = 68, kCacheResourceMax = 8 };

class IPCCacheMessage {
 public:
  IPCCacheMessage() = default;
  ~IPCCacheMessage() { Clear(); }
  IPCCacheMessage(const IPCCacheMessage&) = delete;
  IPCCacheMessage& operator=(const IPCCacheMessage&) = delete;

  // Replaces the names by the n consecutive kCacheResourceLen-byte slots of block. 0; -1 when short of memory.
  int SetResources(const char* block, int32_t n);
  int Clear();

  int64_t time = 0;  // "DevTime"
  int32_t GetResourceCount() const { return count_; }
  const char* GetResource(int32_t i) const { return i >= 0 && i < count_ ? names_[i] : nullptr; }

 private:
  int32_t count_ = 0;
  char** names_ = nullptr;  // owned
};

class IPCCacheDeviceForMessage {
 public:
  IPCCacheDeviceForMessage() = default;
  IPCCacheDeviceForMessage(const IPCCacheDeviceForMessage&) = delete;
  IPCCacheDeviceForMessage& operator=(const IPCCacheDeviceForMessage&) = delete;

  char DeviceID[kCacheDeviceIdLen] = {};
  int32_t channel = -1;                   // "ChannelNum"
  HvArrayList<IPCCacheMessage> messages;  // owned
};

typedef HvArrayList<IPCCacheDeviceForMessage> IPCMessageCacheList;

// Adds one IPCMESSAGE row (column names and texts, null for NULL) to the list: a
// row of the same device as the last entry continues it, any other starts a new
// entry. Resources: names joined by "#", each up to its first blank, at most 8.
int message_cache_add_row(IPCMessageCacheList* list, int count, char** values, char** names);
