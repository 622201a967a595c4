// The table of devices found on the local network: 256 copies of a device
// record's base information, a slot empty while its State is -1. Guarded by the
// device-list context's discovered lock (taken before the device-list lock).
// Helpers here are plain functions on caller-owned data.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devicemodel/device.h"

enum {
  kDiscoveredSlots = 256,
  kQrWrapLen = 32,
};

inline int discovered_slot_empty(const IPCDeviceBaseInfo& slot) { return slot.State == -1 ? 1 : 0; }
// Marks every slot of the table empty.
void discovered_clear_table(IPCDeviceBaseInfo* table);
// The QR text of a MAC text: "HV1" + text (upper case) + "000" for 17
// characters, else + "0000". 0, or -1 when it does not fit.
int discovered_qr_of_text(const char* text, char* out, size_t cap);
// An IPv4 text as an unsigned host-order number; 0xFFFFFFFF for other text so
// that it sorts last.
uint32_t discovered_ip_order(const char* ip);
