/*
 * Carries device rows from the old key-value store into one merged list and saves it.
 * AddLegacyDevice takes one row at a time and puts it in online_ or local_ by its list kind;
 * SaveLegacyDevices comes after the last row, merges online_ into local_, saves the result and
 * empties both. IsStalePreviewWindowOf works apart from them, on a separately loaded table_.
 */
#include "stores/legacy_import.h"

#include <cinttypes>
#include <new>

#include "devicemodel/device.h"
#include "devicemodel/device_copy.h"
#include "devicemodel/hv_kvstore.h"
#include "stores/sql_context.h"
#include "stores/internal/stores_log.h"
#include "util/bounded_copy.h"

namespace {}  // namespace

IPCLegacyDeviceImport::IPCLegacyDeviceImport(IPCSqlContext* sql, SaveList save) : sql_(sql), save_(std::move(save)) {}

// Failures are collected in rc instead of ending the read, so one missing key still lets the
// others reach the device. The remaining keys are read only if the "Active" value put the device
// in the list.
int IPCLegacyDeviceImport::ReadDeviceRow(IPCNVRAM& store, IPCDevice* device, int32_t list_kind, int32_t row) {
  int32_t active = 0;
  int rc = store.GetInt(&active, "Active") == 0 ? 0 : 1;
  device->SetListState(active != 0 ? 0 : -1, list_kind);
  if (device->IsInList(list_kind)) {
    int64_t id = 0;
    int32_t v = 0;
    char text[kNvramMaxString + 1];
    if (store.GetInt64(&id, "ID") == 0)
      device->SetDeviceId(id);
    else
      rc = 1;
    if (store.GetInt(&v, "Type") == 0)
      device->SetType(v);
    else
      rc = 1;
    if (store.GetInt(&v, "HttpPort") == 0)
      device->SetHttpPort(v);
    else
      rc = 1;
    if (store.GetInt(&v, "VideoPort") == 0)
      device->SetVideoPort(v);
    else
      rc = 1;
    struct TextKey {
      const char* key;
      void (IPCDevice::*set)(const char*);
    } texts[] = {{"IP", &IPCDevice::SetIP},
                 {"Alias", &IPCDevice::SetAlias},
                 {"Username", &IPCDevice::SetUsername},
                 {"Password", &IPCDevice::SetPassword},
                 {"Mac", &IPCDevice::SetMac}};
    for (const TextKey& t : texts) {
      const int r = store.GetString(text, sizeof text, t.key);
      // A text cut to the buffer's size is taken as it is and does not count as a failure.
      if (r == 0 || r == kNvramCut) {
        (device->*t.set)(text);
      } else {
        rc = 1;
      }
    }
    if (store.GetInt(&v, "VoiceCallMode") == 0) device->SetVoiceCallMode(v);  // not counted
  }
  if (device->GetState() != 0) {
    hvwlog_print(kStoresLogModule, HVLOG_INFO, "IPCNVRAM::  DevInfo<%" PRId64 ", %s, %d, %s, %s>\n",
                 device->GetDeviceId(), device->GetAlias(), static_cast<int>(device->GetState()), device->GetIP(),
                 device->GetMac());
  }
  if (rc != 0) stores_log_error("IPCNVRAM::  Failed to read device row: %d\n", static_cast<int>(row));
  return rc;
}

int IPCLegacyDeviceImport::AddLegacyDevice(IPCNVRAM& store, int32_t list_kind, int32_t row) {
  IPCDevice* d = new (std::nothrow) IPCDevice();
  if (d == nullptr) return -1;
  const int rc = ReadDeviceRow(store, d, list_kind, row);
  // A row with an unread key keeps its keys in the store, though its device may still join the
  // list below.
  if (rc == 0) {
    // Exactly this row's keys: "Dev1" never takes "Dev10" along.
    char dir[kNvramKeySize];
    if (str_format_bounded(dir, sizeof dir, "/%s", store.Directory()) == 0) store.DeleteKey(dir);
  }
  IPCDEVICELIST* list = list_kind == 0 ? &online_ : &local_;
  // The list owns the device once add succeeds; a device with state 0 or a failed add is deleted
  // here.
  if (d->GetState() == 0 || list->add(d) != 0) delete d;
  // An unreadable row is logged and kept; it does not hold the upgrade back.
  return 0;
}

// With online ids 5 and 7 and local ids 7 and 9, device 7 is marked as being in both lists and a
// copy of 5 joins local_, so 5, 7 and 9 are saved.
int IPCLegacyDeviceImport::SaveLegacyDevices(IPCNVRAM& store) {
  (void)store;
  for (int32_t i = 0; i < online_.count(); ++i) {
    IPCDevice* o = online_.get(i);
    IPCDevice* match = nullptr;
    for (int32_t k = 0; k < local_.count() && match == nullptr; ++k) {
      IPCDevice* l = local_.get(k);
      if (l->IsInList(1) && l->GetDeviceId() == o->GetDeviceId()) match = l;
    }
    if (match != nullptr) {
      match->SetListState(0, 0);
      continue;
    }
    // A copy is needed because online_ deletes its own devices at the end.
    IPCDevice* copy = new (std::nothrow) IPCDevice();
    if (copy == nullptr) continue;
    DeviceCopyTo(o, copy);
    if (local_.add(copy) != 0) delete copy;
  }
  int rc = 0;
  if (local_.count() > 0) {
    if (save_) {
      save_(&local_);  // a failed save is not reported
    } else if (sql_ != nullptr) {
      sql_->WriteDeviceList(&local_);
    }
  }
  local_.deleteAllItems();
  online_.deleteAllItems();
  return rc;
}

// The first table device with this id in this list decides; a device not found gives false.
bool IPCLegacyDeviceImport::IsStalePreviewWindowOf(int32_t list_kind, int64_t device_id, int32_t channel_id) {
  if (!table_loaded_) {
    // Set before the load, so the table is read once even if that load fails, and later changes to
    // it are not seen.
    table_loaded_ = true;
    if (sql_ != nullptr) sql_->LoadDeviceList(&table_);
  }
  for (int32_t i = 0; i < table_.count(); ++i) {
    IPCDevice* d = table_.get(i);
    if (!d->IsInList(list_kind) || d->GetDeviceId() != device_id) continue;
    return d->GetType() == DEVICE_TYPE_RECORDER && channel_id < 0;
  }
  return false;
}
