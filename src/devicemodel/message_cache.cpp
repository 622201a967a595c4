/*
 * Turns text rows of column names and values into cached messages grouped by device. Each row
 * builds one message, finds or appends its device entry, and hands the message to that entry last.
 * Resource names travel from one "#"-joined string through fixed-size slots on the stack into heap
 * copies held by the message. Rows of one device must arrive together, since only the newest entry
 * is compared.
 */
#include "devicemodel/message_cache.h"

#include <cstring>
#include <new>

#include "util/bounded_copy.h"
#include "util/str_util.h"

int IPCCacheMessage::SetResources(const char* block, int32_t n) {
  Clear();
  if (n <= 0 || block == nullptr) return 0;
  char** names = new (std::nothrow) char*[n]();
  if (names == nullptr) return -1;
  for (int32_t i = 0; i < n; ++i) {
    names[i] = new (std::nothrow) char[kCacheResourceLen];
    if (names[i] == nullptr) {
      for (int32_t k = 0; k < i; ++k) delete[] names[k];
      delete[] names;
      return -1;
    }
    str_copy_bounded_n(names[i], kCacheResourceLen, block + static_cast<size_t>(i) * kCacheResourceLen,
                       kCacheResourceLen);
  }
  // Published only once every copy exists, so a failed allocation leaves the message empty, as
  // Clear left it, and count_ always matches names_.
  names_ = names;
  count_ = n;
  return 0;
}

int IPCCacheMessage::Clear() {
  for (int32_t i = 0; i < count_; ++i) delete[] names_[i];
  delete[] names_;
  // Resetting both fields makes a repeated Clear harmless, and SetResources relies on that.
  names_ = nullptr;
  count_ = 0;
  return 0;
}

namespace {

// Cuts the "#"-joined names into slots: each piece up to its first blank, a final
// empty piece dropped, at most kCacheResourceMax names.
int32_t split_resources(const char* text, char (*slots)[kCacheResourceLen]) {
  int32_t n = 0;
  const char* p = text;
  // "a b#c#" gives "a" and "c", while "a##c" gives three slots with an empty middle one.
  while (*p != '\0' && n < kCacheResourceMax) {
    const char* end = strchr(p, '#');
    const size_t len = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
    size_t word = 0;
    while (word < len && p[word] != ' ' && p[word] != '\t' && p[word] != '\r' && p[word] != '\n') ++word;
    str_copy_bounded_n(slots[n], kCacheResourceLen, p, word);
    ++n;
    if (end == nullptr) break;
    p = end + 1;
  }
  return n;
}

}  // namespace

int message_cache_add_row(IPCMessageCacheList* list, int count, char** values, char** names) {
  if (list == nullptr || values == nullptr || names == nullptr) return -1;
  IPCCacheMessage* msg = new (std::nothrow) IPCCacheMessage();
  if (msg == nullptr) return -1;
  IPCCacheDeviceForMessage* device = nullptr;
  for (int i = 0; i < count; ++i) {
    if (names[i] == nullptr || values[i] == nullptr) continue;
    if (strcmp(names[i], "DeviceID") == 0) {
      device = list->last();
      // Ids A, A, B, A in successive rows produce three entries: A with two messages, then B, then
      // a second A.
      if (device == nullptr || strcmp(device->DeviceID, values[i]) != 0) {
        device = new (std::nothrow) IPCCacheDeviceForMessage();
        if (device == nullptr || list->add(device) != 0) {
          delete device;
          delete msg;
          return -1;
        }
        str_copy_field(device->DeviceID, values[i]);
      }
    } else if (strcmp(names[i], "ChannelNum") == 0 && device != nullptr) {
      // The channel applies only if DeviceID came earlier in the same row; later rows of the
      // device overwrite it.
      int64_t v = 0;
      if (str_parse_int64(values[i], &v) == 0) device->channel = static_cast<int32_t>(v);
    } else if (strcmp(names[i], "DevTime") == 0) {
      int64_t v = 0;
      if (str_parse_int64(values[i], &v) == 0) msg->time = v;
    } else if (strcmp(names[i], "Resources") == 0) {
      char slots[kCacheResourceMax][kCacheResourceLen];
      const int32_t n = split_resources(values[i], slots);
      msg->SetResources(&slots[0][0], n);
    }
  }
  // A row without a DeviceID fails here. Until add succeeds the message still belongs to this
  // function, so it is deleted; a device appended above stays in the list.
  if (device == nullptr || device->messages.add(msg) != 0) {
    delete msg;
    return -1;
  }
  return 0;
}
