// Lock order: discovered table, then device list.
#include "devicemodel/discovered_devices.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "devicemodel/device_list_context.h"
#include "util/bounded_copy.h"
#include "util/net_addr.h"

// Keeps the fixed table of discovered devices under its own lock, looks records up by id, hardware
// address or QR text, and hands out those not yet in the device list. SetDiscoveredDevices
// replaces the table slot by slot and the finders copy one record out while the lock is held.
// CopyDiscoveredSorted also reorders the table in place, so a slot index means nothing once the
// lock is released.
void discovered_clear_table(IPCDeviceBaseInfo* table) {
  if (table == nullptr) return;
  for (int i = 0; i < kDiscoveredSlots; ++i) {
    memset(&table[i], 0, sizeof(table[i]));
    table[i].State = -1;
  }
}

int discovered_qr_of_text(const char* text, char* out, size_t cap) {
  if (text == nullptr || out == nullptr || cap == 0) return -1;
  char upper[kQrWrapLen] = {};
  const size_t n = strlen(text);
  if (n >= sizeof(upper)) return -1;
  for (size_t i = 0; i < n; ++i) upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
  // The padding keeps both text lengths at one total: 17 characters give 3 + 17 + 3 = 23, and 16
  // give 3 + 16 + 4 = 23.
  return str_format_bounded(out, cap, "HV1%s%s", upper, n == 17 ? "000" : "0000") == 0 ? 0 : -1;
}

uint32_t discovered_ip_order(const char* ip) {
  // Four dotted numbers 0..255 and nothing else; anything else sorts last.
  return net_ipv4_text_to_host(ip);
}

void IPCDeviceListContext::SetDiscoveredDevices(const IPCDeviceBaseInfo* table) {
  if (table == nullptr) return;
  LockDiscovered();
  for (int i = 0; i < kDiscoveredSlots; ++i) {
    if (discovered_slot_empty(table[i])) {
      // Only State is reset here; the other fields keep their previous values, so test a slot for
      // empty before reading it.
      discovered_[i].State = -1;
    } else {
      discovered_[i] = table[i];
    }
  }
  UnlockDiscovered();
}

int IPCDeviceListContext::FindDiscoveredById(IPCDeviceBaseInfo* out, int64_t id) {
  int found = 0;
  LockDiscovered();
  for (int i = 0; i < kDiscoveredSlots && !discovered_slot_empty(discovered_[i]); ++i) {
    if (discovered_[i].DeviceID == id) {
      if (out != nullptr) *out = discovered_[i];
      found = 1;
      break;
    }
  }
  UnlockDiscovered();
  return found;
}

int IPCDeviceListContext::FindDiscoveredByMac(IPCDeviceBaseInfo* out, const char* text) {
  if (text == nullptr) return 0;
  return FindDiscoveredById(out, static_cast<int64_t>(net_parse_mac(text)));
}

int IPCDeviceListContext::FindDiscoveredByQRCode(IPCDeviceBaseInfo* out, const char* text) {
  // The longest accepted text has kQrWrapLen - 1 characters; with prefix, four zeros and
  // terminator that is kQrWrapLen + 7 bytes, which fits.
  char qr[kQrWrapLen + 8];
  if (discovered_qr_of_text(text, qr, sizeof(qr)) != 0) return 0;
  int found = 0;
  LockDiscovered();
  for (int i = 0; i < kDiscoveredSlots && !discovered_slot_empty(discovered_[i]); ++i) {
    if (strcmp(discovered_[i].QRCode, qr) == 0) {
      if (out != nullptr) *out = discovered_[i];
      found = 1;
      break;
    }
  }
  UnlockDiscovered();
  return found;
}

int32_t IPCDeviceListContext::CopyDiscoveredSorted(IPCDeviceBaseInfo* out, int32_t capacity, int32_t kind) {
  int32_t copied = 0;
  LockDiscovered();
  // FindDeviceById below searches the device list, so its lock is held for the whole pass.
  Lock();
  for (int i = 0; i < kDiscoveredSlots; ++i) {
    if (discovered_slot_empty(discovered_[i])) continue;
    // Recorders (greater type) first; within a type the lower address first.
    int best = i;
    for (int j = i + 1; j < kDiscoveredSlots; ++j) {
      if (discovered_slot_empty(discovered_[j])) continue;
      const IPCDeviceBaseInfo& a = discovered_[j];
      const IPCDeviceBaseInfo& b = discovered_[best];
      if (a.Type > b.Type || (a.Type == b.Type && discovered_ip_order(a.IP) < discovered_ip_order(b.IP))) best = j;
    }
    if (best != i) {
      const IPCDeviceBaseInfo t = discovered_[i];
      discovered_[i] = discovered_[best];
      discovered_[best] = t;
    }
    IPCDeviceBaseInfo& slot = discovered_[i];
    if (slot.DeviceID < 1) continue;
    IPCDeviceKey key = {slot.DeviceID, kind, -1};
    if (FindDeviceById(nullptr, key, 0) != nullptr) continue;
    // slot refers into the table, so the split type is stored there as well as in the copy.
    if (slot.SubType == -1) device_split_type(slot.Type, &slot.Type, &slot.SubType);
    // Without an output the call only counts and ignores capacity: with five new devices and
    // capacity 2 it returns 5, but 2 when an output is given.
    if (out != nullptr) {
      // A full output stops the copy, not the sort: the table stays sorted.
      if (copied >= capacity) continue;
      out[copied] = slot;
    }
    ++copied;
  }
  Unlock();
  UnlockDiscovered();
  return copied;
}
