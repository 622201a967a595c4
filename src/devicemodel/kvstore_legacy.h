// Hooks through which the settings store's upgrade hands legacy rows (the
// "Offline/Dev%d" and "Online/Dev%d" device rows, the preview-window keys) to
// the device-list side. The defaults do nothing; the application context
// passes its own sink to IPCNVRAM::Setup. Called on the thread running Setup;
// the sink stays owned by the caller.
#pragma once
#include <cstdint>

class IPCNVRAM;

// Highest legacy device row index + 1 the import looks at.
constexpr int kNvramLegacyDeviceRows = 1280;
// Preview windows per folder ("/online", "/offline", "/direct").
constexpr int kNvramLegacyPreviewWindows = 64;

class NvramLegacySink {
 public:
  virtual ~NvramLegacySink() = default;
  // One legacy device row. list_kind 1 for "Offline/Dev<row>" (local list), 0
  // for "Online/Dev<row>" (cloud list). The store's directory is the row's own
  // during the call, so relative reads address its keys; credentials decrypt.
  // 0, or -1.
  virtual int AddLegacyDevice(IPCNVRAM& store, int32_t list_kind, int32_t row) {
    (void)store;
    (void)list_kind;
    (void)row;
    return 0;
  }
  // After every row: merge cloud rows into matching local ones and save the
  // list. 0, or -1.
  virtual int SaveLegacyDevices(IPCNVRAM& store) {
    (void)store;
    return 0;
  }
  // True when the preview window names a recorder and a channel id that is not
  // valid for it; the window's keys are then deleted.
  virtual bool IsStalePreviewWindow(int64_t device_id, int32_t channel_id) {
    (void)device_id;
    (void)channel_id;
    return false;
  }
  // The same with the window's list kind (0 "/online", 1 "/offline", 2
  // "/direct"); channel_id is -1 when the window has no readable channel.
  virtual bool IsStalePreviewWindowOf(int32_t list_kind, int64_t device_id, int32_t channel_id) {
    (void)list_kind;
    return IsStalePreviewWindow(device_id, channel_id);
  }
};
