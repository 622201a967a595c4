// The layout half of IPCAppConfig and its store wrappers (the configuration
// keys are in app_config_keys.cpp).
#include "stores/app_config.h"

#include <cstring>
#include <vector>

#include "util/bounded_copy.h"

namespace {

// The store's table plus the business token, kept encrypted like the other
// credentials (built once from the store's own rows).
NvramKeyTable app_config_key_table() {
  // The static vector is filled on the first call and lives until the program ends, so the row
  // pointer returned below stays valid after this function returns.
  static const std::vector<NvramKeyPattern> rows = [] {
    const NvramKeyTable base = nvram_app_key_table();
    std::vector<NvramKeyPattern> r(base.rows, base.rows + base.count);
    // Two rows for the same key, one per direction: without the read row, callers would get back
    // the encrypted text.
    for (int32_t op : {kNvramEncryptOnWrite, kNvramDecryptOnRead}) {
      NvramKeyPattern p{};
      str_copy_field(p.prefix, "halvernID");
      str_copy_field(p.substring, "bizToken");
      p.mode = kNvramSingleKey;
      p.operation = op;
      r.push_back(p);
    }
    return r;
  }();
  return {static_cast<int32_t>(rows.size()), rows.data()};
}

// The store's 0 (found) and 1 (cut but found) are success; all else fails.
int map_store(int rc) { return rc == 0 || rc == 1 ? 0 : -1; }

}  // namespace

IPCAppConfig::IPCAppConfig() = default;

int IPCAppConfig::Open(const char* path, const char* public_pem, const char* private_pem, NvramLegacySink* legacy) {
  IPCWindowLayout* all[] = {&playback_, &preview_, &vip_preview_, &further_[0], &further_[1]};
  // The first header word serves as the window count that PruneStaleWindowKeys walks.
  for (IPCWindowLayout* l : all) l->header[0] = kLayoutWindows;
  playback_keys_ = 0;
  preview_keys_ = 1;
  vip_preview_keys_ = 1;
  unnamed_word1_ = unnamed_word2_ = unnamed_word3_ = 0;
  download_mode_ = 0;
  const NvramKeyTable table = app_config_key_table();
  return map_store(store_.Setup(path, public_pem, private_pem, legacy, &table));
}

// Results of the two loads are ignored on purpose of the return value: a key that cannot be read
// leaves its field 0 and Load still succeeds.
int IPCAppConfig::Load() {
  LoadDownloadMode();
  LoadFirstTrackTip();
  account_[0] = '\0';
  SetLayoutMode(1);
  return 0;
}

int IPCAppConfig::Close() { return store_.Close() == 0 ? 0 : -1; }

int IPCAppConfig::GetInt(const char* key, int32_t* out) {
  if (key == nullptr || out == nullptr) return -1;
  int32_t v = 0;
  // The caller's value is written only on success, so a default set beforehand survives a missing
  // key; LoadDownloadMode and LoadFirstTrackTip rely on this.
  if (map_store(store_.GetInt(&v, key)) != 0) return -1;
  *out = v;
  return 0;
}

int IPCAppConfig::GetInt64(const char* key, int64_t* out) {
  if (key == nullptr || out == nullptr) return -1;
  int64_t v = 0;
  if (map_store(store_.GetInt64(&v, key)) != 0) return -1;
  *out = v;
  return 0;
}

int IPCAppConfig::GetString(const char* key, char* out, size_t size) {
  if (key == nullptr || out == nullptr || size == 0) return -1;
  // A text cut to fit the buffer also returns 0, so success does not prove that the whole text was
  // copied.
  return map_store(store_.GetString(out, size, key));
}

int IPCAppConfig::SetInt(const char* key, int32_t value) {
  return key != nullptr ? map_store(store_.SetInt(value, key)) : -1;
}

int IPCAppConfig::SetInt64(const char* key, int64_t value) {
  return key != nullptr ? map_store(store_.SetInt64(value, key)) : -1;
}

int IPCAppConfig::SetString(const char* key, const char* text) {
  return key != nullptr && text != nullptr ? map_store(store_.SetString(text, key)) : -1;
}

int IPCAppConfig::DeleteKey(const char* key) { return key != nullptr ? map_store(store_.DeleteKey(key)) : -1; }

// ------------------------------------------------------------------ layouts

int IPCAppConfig::SetLayoutMode(int32_t mode) {
  // Modes 1 and 2 have fixed folders, so repeating them changes nothing. Mode 0 goes on, because
  // its folder depends on the account, which may have changed since.
  if (mode == layout_mode_ && (mode == 1 || mode == 2)) return 0;
  layout_mode_ = mode;
  char folder[kAppConfigTextLen] = {};
  switch (mode) {
    case 0:
      str_format_bounded(folder, sizeof folder, "/online/%s", account_);
      break;
    case 1:
      str_copy_field(folder, "/offline");
      break;
    case 2:
      str_copy_field(folder, "/direct");
      break;
    default:
      break;
  }
  // Layouts are reset only when the folder really changes: going from account "a" to "b" in mode 0
  // turns "/online/a" into "/online/b" and resets all five, while the same account keeps them.
  if (strcmp(folder, layout_folder_) == 0) return 0;
  str_copy_field(layout_folder_, folder);
  preview_.Reset(1);
  vip_preview_.Reset(1);
  playback_.Reset(1);
  further_[0].Reset(1);
  further_[1].Reset(1);
  return 0;
}

// Only stores the name; the folder follows at the next SetLayoutMode(0).
void IPCAppConfig::SetLayoutAccount(const char* account) {
  str_copy_field(account_, account != nullptr ? account : "");
}

int IPCAppConfig::GetVipWindow(int32_t* out, int32_t kind) {
  if (kind != 4) return -1;
  char key[kAppConfigKeyLen];
  // The key contains the current layout folder, so each mode, and each account in mode 0, has its
  // own value.
  if (TextKey(key, layout_folder_, "", "/vipWindow") != 0) return -1;
  return GetInt(key, out);
}

int IPCAppConfig::SetVipWindow(int32_t value, int32_t kind) {
  if (kind != 4) return -1;
  char key[kAppConfigKeyLen];
  if (TextKey(key, layout_folder_, "", "/vipWindow") != 0) return -1;
  return SetInt(key, value);
}

int IPCAppConfig::SetDownloadMode(int32_t value) {
  // The store is written first, so a failed write leaves the value in memory unchanged.
  if (SetInt("/downloadMode", value) != 0) return -1;
  download_mode_ = value;
  return 0;
}

int IPCAppConfig::LoadDownloadMode() {
  download_mode_ = 0;
  return GetInt("/downloadMode", &download_mode_);
}

int IPCAppConfig::LoadFirstTrackTip() {
  first_track_tip_ = 0;
  return GetInt("/firstTrackTipShown", &first_track_tip_);
}

// Deletes the stored keys of windows that no longer hold anything, in the current layout folder
// only. Failed deletes are ignored and the result is 0 regardless.
int IPCAppConfig::PruneStaleWindowKeys() {
  struct Pass {
    int32_t flag;
    IPCWindowLayout* layout;
    const char* name;
    bool vip;
  } passes[] = {{playback_keys_, &playback_, "playbackwindow", false},
                {preview_keys_, &preview_, "previewwindow", false},
                {vip_preview_keys_, &vip_preview_, "vippreviewwindow", true}};
  for (const Pass& p : passes) {
    if (!p.flag) continue;
    // Limits the count to the array size; zero or a negative count visits no window.
    const int32_t n = p.layout->header[0] > kLayoutWindows ? kLayoutWindows : p.layout->header[0];
    for (int32_t i = 0; i < n; ++i) {
      const IPCLayoutWindow& w = p.layout->windows[i];
      // Decides which windows keep their key: a vip window by its own mark, the others by having a
      // device id other than -1.
      if (p.vip ? w.further[3] == 1 : w.deviceId != -1) continue;
      char key[kAppConfigKeyLen];
      // A key that does not fit is skipped, since a cut one could name another window. A full one
      // looks like "/offline/previewwindow3".
      if (str_format_bounded(key, sizeof key, "%s/%s%d", layout_folder_, p.name, static_cast<int>(i)) != 0) continue;
      DeleteKey(key);
    }
  }
  return 0;
}

// Works by key prefix, not by the layouts in memory, so it does not depend on the current mode. A
// nonzero force overrides a cleared playback flag.
int IPCAppConfig::DeletePlaybackWindowKeys(int force) {
  if (!playback_keys_ && !force) return 0;
  for (const char* prefix : {"/online/playbackwindow", "/offline/playbackwindow", "/direct/playbackwindow"}) {
    store_.Backend().DeleteBeginningWith(prefix + 1);  // stored keys drop the leading slash
  }
  return 0;
}
