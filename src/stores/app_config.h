// IPCAppConfig: the application's settings on appconfig.db — the typed accessors
// of the configuration keys and the window-layout state of the video views. The
// context owns one and forwards its accessors here. Thread-safety: the store
// serialises its own statements; the layout state and the account source are
// used from the context's set-up thread and the accessors' callers, unlocked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "devicemodel/hv_kvstore.h"
#include "devicemodel/kvstore_legacy.h"
#include "stores/window_layout.h"

enum {
  kAppConfigKeyLen = 128,
  kAppConfigTextLen = 128,
  // The downloaded installer's digest: up to 64 hex digits (SHA-256), so a
  // stored digest is never read back cut.
  kAppConfigDigestLen = 65,
  kAppConfigGroupIdLen = 65,
  kAppConfigWifiPasswordLen = 65,
  kAppConfigLayouts = 5,
};

// The seconds between two firmware-upgrade reminders of one channel.
constexpr int64_t kFirmwareRemindInterval_s = 604800;

class IPCAppConfig {
 public:
  // Gives the logged-in cloud account's user name ("" without a login).
  using UserNameSource = std::function<void(char* out, size_t cap)>;

  IPCAppConfig();
  IPCAppConfig(const IPCAppConfig&) = delete;
  IPCAppConfig& operator=(const IPCAppConfig&) = delete;

  void SetUserNameSource(UserNameSource source) { user_name_ = std::move(source); }
  IPCNVRAM& Store() { return store_; }

  // ---- set-up (layout state reset, then the store's Setup with this object's
  // key table: the store's credentials and the business token) and close.
  // Null keys: the store opens without a key pair and refuses its secrets.
  int Open(const char* path, const char* public_pem, const char* private_pem, NvramLegacySink* legacy);
  int Load();
  int Close();

  // ---- store wrappers: 0 found/written, -1 absent or failed; outputs written only when found
  int GetInt(const char* key, int32_t* out);
  int GetInt64(const char* key, int64_t* out);
  int GetString(const char* key, char* out, size_t size);
  int SetInt(const char* key, int32_t value);
  int SetInt64(const char* key, int64_t value);
  int SetString(const char* key, const char* text);
  int DeleteKey(const char* key);
  // "/halvernID<account><leaf>" with the account (the cloud user name when null).
  // -1 when the key does not fit (never cut: a cut key could name another
  // account's key), or the account holds '/' (it would change the key's path).
  int FormatAccountKey(char (&out)[kAppConfigKeyLen], const char* leaf, const char* account);

  // ---- configuration keys
  int GetDownloadedVersion(int32_t* code, char* name, char* file_name, char* md5);
  int SetDownloadedVersion(int32_t code, const char* name, const char* file_name, const char* md5);
  int ClearDownloadedVersion();
  int GetVersionRemind(int32_t* code, char* name, int32_t* remind);
  int SetVersionRemind(int32_t code, const char* name, int32_t remind);
  int GetVersionRemindDate(int32_t* code, char* name, int32_t* date);
  int SetVersionRemindDate(int32_t code, const char* name, int32_t date);
  int GetBiometricLogin(int32_t* out, const char* account);
  int SetBiometricLogin(int32_t value, const char* account);
  int GetSavedBizToken(char* out, size_t size);
  int SetSavedBizToken(const char* token);
  int GetFindPasswordPhone(char* out);
  int SetFindPasswordPhone(const char* phone);
  int GetWifiPassword(char* out, const char* bssid);
  int SetWifiPassword(const char* password, const char* bssid);
  int GetCellularRemind(int32_t* enable, int32_t* threshold);
  int SetCellularRemind(int32_t enable, int32_t threshold);
  int32_t GetDecodeMode();
  int SetDecodeMode(int32_t value);
  int GetDiskCheckRemind(int32_t* out, int64_t device_id);
  int SetDiskCheckRemind(int32_t value, int64_t device_id);
  int64_t GetFirmwareRemindTime(int64_t device_id, int32_t channel);
  int SetFirmwareRemindTime(int64_t device_id, int32_t channel, int64_t time);
  int GetUpgradeRemind(int32_t* out, int64_t device_id, int32_t channel, const char* version);
  int SetUpgradeRemind(int32_t value, int64_t device_id, int32_t channel, const char* version);
  int GetDownloadSuccessRemind(int32_t* out);
  int SetDownloadSuccessRemind(int32_t value);
  int LoadExternalDataPath(char* out, size_t size);
  int SaveExternalDataPath(const char* path);
  int GetFishEyeInstallStyle(int32_t* out, int64_t device_id);
  int SetFishEyeInstallStyle(int32_t value, int64_t device_id);
  int32_t IsCruising(int64_t device_id, int32_t channel);
  int GetViewPreferences(int32_t* big_picture, char* group_id);
  int SetViewPreferences(int32_t big_picture, const char* group_id);
  int GetAuthenticationCompleted(int32_t* out, int64_t device_id);
  int SetAuthenticationCompleted(int32_t value, int64_t device_id);
  int32_t IsCoverRenamed();
  int SetCoverRenamed(int32_t value);
  int GetManualAlarmEndTime(int64_t* out, int64_t device_id, int32_t channel);
  int SetManualAlarmEndTime(int64_t time, int64_t device_id, int32_t channel);
  int GetAddPresetRemind(int32_t* out, int64_t device_id);
  int SetAddPresetRemind(int32_t value, int64_t device_id);
  int GetServiceFlag(int32_t* out, const char* service_id);
  int SetServiceFlag(int32_t value, const char* service_id);
  int GetTrayOnClose(int32_t* out);
  int SetTrayOnClose(int32_t value);
  // The reminder decision once the caller has copied the device: 0 for a
  // recorder, without an available upgrade, or already on the offered version,
  // or within the interval of the last reminder; else stores now and gives 1.
  int ShouldRemindFirmwareUpgrade(int64_t device_id, int32_t channel, int is_recorder, int upgrade_available,
                                  const char* current_version, const char* offered_version, int64_t now);

  // ---- window layouts
  int SetLayoutMode(int32_t mode);
  int32_t GetLayoutMode() const { return layout_mode_; }
  const char* GetLayoutFolder() const { return layout_folder_; }
  void SetLayoutAccount(const char* account);
  void SetPlaybackLayoutSaving(int32_t flag) { playback_keys_ = flag; }
  int GetVipWindow(int32_t* out, int32_t kind);
  int SetVipWindow(int32_t value, int32_t kind);
  int32_t GetDownloadMode() const { return download_mode_; }
  int SetDownloadMode(int32_t value);
  int LoadDownloadMode();
  int32_t GetFirstTrackTipShown() const { return first_track_tip_; }
  int LoadFirstTrackTip();
  int PruneStaleWindowKeys();
  int DeletePlaybackWindowKeys(int force);
  IPCWindowLayout* PlaybackLayout() { return &playback_; }
  IPCWindowLayout* PreviewLayout() { return &preview_; }
  IPCWindowLayout* VipPreviewLayout() { return &vip_preview_; }
  IPCWindowLayout* FurtherLayout(int i) { return &further_[i == 0 ? 0 : 1]; }

 private:
  // "/dev<id>/<leaf>", "/dev<id>/channel<n>/<leaf>", "<head><text><tail>" (text
  // without '/'); -1 when the key does not fit.
  int DeviceKey(char (&out)[kAppConfigKeyLen], int64_t device_id, const char* leaf);
  int ChannelKey(char (&out)[kAppConfigKeyLen], int64_t device_id, int32_t channel, const char* leaf);
  int TextKey(char (&out)[kAppConfigKeyLen], const char* head, const char* text, const char* tail);

  IPCNVRAM store_;
  UserNameSource user_name_;
  int32_t playback_keys_ = 0;
  IPCWindowLayout playback_;
  int32_t preview_keys_ = 1;
  int32_t unnamed_word1_ = 0;
  int32_t vip_preview_keys_ = 1;
  IPCWindowLayout preview_;
  IPCWindowLayout vip_preview_;
  IPCWindowLayout further_[2];
  int32_t unnamed_word2_ = 0;
  char account_[kAppConfigTextLen] = {};
  // Not 1 before the first Load, so that Load's offline mode builds its folder.
  int32_t layout_mode_ = 0;
  char layout_folder_[kAppConfigTextLen] = {};
  int32_t unnamed_word3_ = 0;
  int32_t download_mode_ = 0;
  int32_t first_track_tip_ = 0;
};
