// IPCLegacyDeviceImport: what the settings store's upgrade hands over of older
// versions' data: the "Online/Dev<n>" and "Offline/Dev<n>" device rows (read,
// merged by device id, saved to the device database, their keys then deleted)
// and the check of stored preview windows against the device table. Used on the
// thread that sets the stores up; owns its temporary lists.
#pragma once
#include <cstdint>
#include <functional>

#include "devicemodel/device_list.h"
#include "devicemodel/kvstore_legacy.h"

class IPCSqlContext;

class IPCLegacyDeviceImport : public NvramLegacySink {
 public:
  // save writes the merged list (the device-list context's SaveDeviceList);
  // without one the list goes to the device table directly.
  using SaveList = std::function<int(IPCDEVICELIST*)>;
  IPCLegacyDeviceImport(IPCSqlContext* sql, SaveList save);

  int AddLegacyDevice(IPCNVRAM& store, int32_t list_kind, int32_t row) override;
  int SaveLegacyDevices(IPCNVRAM& store) override;
  bool IsStalePreviewWindowOf(int32_t list_kind, int64_t device_id, int32_t channel_id) override;

  // Reads the row in the store's current directory into device. 0 when every
  // key was read, else nonzero.
  static int ReadDeviceRow(IPCNVRAM& store, IPCDevice* device, int32_t list_kind, int32_t row);

 private:
  IPCSqlContext* sql_;
  SaveList save_;
  IPCDEVICELIST local_;   // "Offline/Dev" rows
  IPCDEVICELIST online_;  // "Online/Dev" rows
  IPCDEVICELIST table_;   // the device table, loaded for the preview check
  bool table_loaded_ = false;
};
