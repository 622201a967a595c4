// The settings store's legacy imports (upgrade steps 1 and 2).
#include "devicemodel/kvstore_legacy.h"

#include "devicemodel/hv_kvstore.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

// Offers each stored device folder to the sink, then lets it save once. Errors are collected in rc
// and the walk goes on; a -1 makes Upgrade keep the old version, so the sink may be offered the
// same rows again on the next start.
int IPCNVRAM::ImportDevices(NvramLegacySink* legacy) {
  // The legacy credentials are encrypted by step 0; the sink reads them plain.
  SetEncryptedKeyTable(nvram_app_key_table());
  if (!legacy) return 0;
  static const struct {
    const char* prefix;
    int32_t list_kind;
  } kFolders[] = {{"Offline/Dev", 1}, {"Online/Dev", 0}};
  int rc = 0;
  for (const auto& folder : kFolders) {
    for (int32_t row = 0; row < kNvramLegacyDeviceRows; ++row) {
      char dir[kNvramKeySize];
      int32_t n = 0;
      if (str_format_bounded(dir, sizeof dir, "%s%d", folder.prefix, static_cast<int>(row)) != 0 ||
          db_.CountTree(&n, dir) != 0) {
        rc = -1;
        continue;
      }
      if (n == 0) continue;
      // Cannot fail, as dir has the size of the directory field. The sink can then read "Password"
      // and get "Offline/Dev3/Password", which the table installed above decrypts.
      SetDirectory(dir);
      if (legacy->AddLegacyDevice(*this, folder.list_kind, row) != 0) rc = -1;
      ResetDirectory();
    }
  }
  if (legacy->SaveLegacyDevices(*this) != 0) rc = -1;
  if (rc != 0) hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "IPCNVRAM:: Legacy device import failed\n");
  return rc;
}

// Removes the saved preview windows that the sink declares stale and leaves the rest untouched.
int IPCNVRAM::ImportPreviewWindows(int step, NvramLegacySink* legacy) {
  (void)step;  // the upgrade step that asks for it; kept for the callers' sake
  if (!legacy) return 0;
  static const char* const kFolders[] = {"/online", "/offline", "/direct"};
  int rc = 0;
  // kind is both the index into kFolders and the value given to the sink, so the order of the
  // folders must not change.
  for (int32_t kind = 0; kind < 3; ++kind) {
    const char* folder = kFolders[kind];
    for (int w = 0; w < kNvramLegacyPreviewWindows; ++w) {
      char window[kNvramKeySize];
      char device_key[kNvramKeySize];
      char channel_key[kNvramKeySize];
      if (str_format_bounded(window, sizeof window, "%s/previewwindow%d", folder, w) != 0 ||
          str_format_bounded(device_key, sizeof device_key, "%s/deviceId", window) != 0 ||
          str_format_bounded(channel_key, sizeof channel_key, "%s/channelId", window) != 0) {
        rc = -1;
        continue;
      }
      int64_t device_id = 0;
      int32_t channel_id = 0;
      // A window with no readable device id, or with -1, is skipped and is not an error.
      if (GetInt64(&device_id, device_key) != 0 || device_id == -1) continue;
      // A window without a readable channel is judged with channel -1.
      if (GetInt(&channel_id, channel_key) != 0) channel_id = -1;
      if (legacy->IsStalePreviewWindowOf(kind, device_id, channel_id) && DeleteKey(window) != 0) rc = -1;
    }
  }
  return rc;
}
