// The configuration keys of appconfig.db: one typed accessor per key family.
// Keys built from outside texts (accounts, BSSIDs, service ids) are refused when
// they would not fit or the text holds '/', never cut or re-pathed.
#include <cinttypes>
#include <cstring>

#include "stores/app_config.h"
#include "util/bounded_copy.h"

namespace {

// Larger than a whole key (128 bytes), so an account name that fills this buffer is too long for
// TextKey and gets refused, instead of passing as a shortened name.
constexpr size_t kUserNameLen = 288;

// A caller's text that would change the key's path is refused.
bool key_text_ok(const char* text) { return text != nullptr && strchr(text, '/') == nullptr; }

}  // namespace

// A null account means the logged-in user; an empty one is used as it stands and does not fall
// back. Account "anna" with leaf "/biometricLogin" gives "/halvernIDanna/biometricLogin". The leaf
// must bring its own leading slash. Without a login the name is empty and not refused, so the key
// is "/halvernID/biometricLogin".
int IPCAppConfig::FormatAccountKey(char (&out)[kAppConfigKeyLen], const char* leaf, const char* account) {
  char name[kUserNameLen] = {};
  if (account != nullptr) {
    str_copy_field(name, account);
  } else if (user_name_) {
    user_name_(name, sizeof name);
    // The source is a callback from outside this class and may fill the buffer to its last byte;
    // TextKey needs a terminated text.
    name[sizeof name - 1] = '\0';
  }
  return TextKey(out, "/halvernID", name, leaf);
}

// Checks the middle part alone: head and tail go into the key as given, so callers must pass fixed
// texts there. A null text is refused like one with a slash.
int IPCAppConfig::TextKey(char (&out)[kAppConfigKeyLen], const char* head, const char* text, const char* tail) {
  if (!key_text_ok(text)) return -1;
  return str_format_bounded(out, sizeof out, "%s%s%s", head, text, tail) == 0 ? 0 : -1;
}

// Device 42 with leaf "addPresetRemind" gives "/dev42/addPresetRemind". The leaf comes without a
// slash, unlike the leaves of FormatAccountKey. With the leaves used below the longest key is 50
// characters, so the length check cannot fail for them.
int IPCAppConfig::DeviceKey(char (&out)[kAppConfigKeyLen], int64_t device_id, const char* leaf) {
  return str_format_bounded(out, sizeof out, "/dev%" PRId64 "/%s", device_id, leaf) == 0 ? 0 : -1;
}

// Device 42, channel 3 and "isCruising" give "/dev42/channel3/isCruising". The channel is not
// range-checked; a negative number simply becomes part of the key.
int IPCAppConfig::ChannelKey(char (&out)[kAppConfigKeyLen], int64_t device_id, int32_t channel, const char* leaf) {
  return str_format_bounded(out, sizeof out, "/dev%" PRId64 "/channel%d/%s", device_id, static_cast<int>(channel),
                            leaf) == 0
             ? 0
             : -1;
}

// ------------------------------------------------------------------ self-update

int IPCAppConfig::GetDownloadedVersion(int32_t* code, char* name, char* file_name, char* md5) {
  // A null output skips its key. Results are OR-ed, so a missing field does not stop the reads
  // after it: -1 can come with some outputs filled. The caller's buffers must hold
  // kAppConfigTextLen bytes for both names and kAppConfigDigestLen for the digest, since no size
  // is passed.
  int rc = 0;
  if (code != nullptr) rc |= GetInt("/appVersionDownload/versionCode", code);
  if (name != nullptr) rc |= GetString("/appVersionDownload/versionName", name, kAppConfigTextLen);
  if (file_name != nullptr) rc |= GetString("/appVersionDownload/versionFilename", file_name, kAppConfigTextLen);
  if (md5 != nullptr) rc |= GetString("/appVersionDownload/versionFileMD5", md5, kAppConfigDigestLen);
  return rc != 0 ? -1 : 0;
}

// A null text leaves the stored one as it was, so a caller replacing a version passes all three or
// the old file name or digest stays beside the new code. The fields are separate writes; -1 may
// mean that some were stored.
int IPCAppConfig::SetDownloadedVersion(int32_t code, const char* name, const char* file_name, const char* md5) {
  int rc = SetInt("/appVersionDownload/versionCode", code);
  if (name != nullptr) rc |= SetString("/appVersionDownload/versionName", name);
  if (file_name != nullptr) rc |= SetString("/appVersionDownload/versionFilename", file_name);
  if (md5 != nullptr) rc |= SetString("/appVersionDownload/versionFileMD5", md5);
  return rc != 0 ? -1 : 0;
}

// Overwrites instead of deleting the keys, so a cleared record reads back with code 0 rather than
// as absent. The result of the writes is dropped and 0 returned in any case.
int IPCAppConfig::ClearDownloadedVersion() {
  SetDownloadedVersion(0, "", "", "");
  return 0;
}

// The flag is the one required output; code and name may be null.
int IPCAppConfig::GetVersionRemind(int32_t* code, char* name, int32_t* remind) {
  if (remind == nullptr) return -1;
  int rc = 0;
  if (code != nullptr) rc |= GetInt("/appVersionRemind/versionCode", code);
  if (name != nullptr) rc |= GetString("/appVersionRemind/versionName", name, kAppConfigTextLen);
  rc |= GetInt("/appVersionRemind/bRemind", remind);
  return rc != 0 ? -1 : 0;
}

// Shares versionCode and versionName with SetVersionRemindDate. A write through either changes the
// version that both getters report, while the other's flag or date stays from before.
int IPCAppConfig::SetVersionRemind(int32_t code, const char* name, int32_t remind) {
  int rc = SetInt("/appVersionRemind/versionCode", code);
  if (name != nullptr) rc |= SetString("/appVersionRemind/versionName", name);
  rc |= SetInt("/appVersionRemind/bRemind", remind);
  return rc != 0 ? -1 : 0;
}

int IPCAppConfig::GetVersionRemindDate(int32_t* code, char* name, int32_t* date) {
  int rc = 0;
  if (code != nullptr) rc |= GetInt("/appVersionRemind/versionCode", code);
  if (name != nullptr) rc |= GetString("/appVersionRemind/versionName", name, kAppConfigTextLen);
  if (date != nullptr) rc |= GetInt("/appVersionRemind/remindDate", date);
  return rc != 0 ? -1 : 0;
}

int IPCAppConfig::SetVersionRemindDate(int32_t code, const char* name, int32_t date) {
  int rc = SetInt("/appVersionRemind/versionCode", code);
  if (name != nullptr) rc |= SetString("/appVersionRemind/versionName", name);
  rc |= SetInt("/appVersionRemind/remindDate", date);
  return rc != 0 ? -1 : 0;
}

// ------------------------------------------------------------------ per account

int IPCAppConfig::GetBiometricLogin(int32_t* out, const char* account) {
  char key[kAppConfigKeyLen];
  if (FormatAccountKey(key, "/biometricLogin", account) != 0) return -1;
  return GetInt(key, out);
}

int IPCAppConfig::SetBiometricLogin(int32_t value, const char* account) {
  char key[kAppConfigKeyLen];
  if (FormatAccountKey(key, "/biometricLogin", account) != 0) return -1;
  return SetInt(key, value);
}

// Bound to the account logged in at the moment of the call: after a change of user the same call
// reads another key. SetSavedBizToken builds its key the same way, so the user name source must
// give the right name before either is used.
int IPCAppConfig::GetSavedBizToken(char* out, size_t size) {
  char key[kAppConfigKeyLen];
  if (FormatAccountKey(key, "/bizToken", nullptr) != 0) return -1;
  return GetString(key, out, size);
}

int IPCAppConfig::SetSavedBizToken(const char* token) {
  char key[kAppConfigKeyLen];
  if (FormatAccountKey(key, "/bizToken", nullptr) != 0) return -1;
  return SetString(key, token);
}

// The buffer must hold kAppConfigTextLen bytes.
int IPCAppConfig::GetFindPasswordPhone(char* out) {
  char key[kAppConfigKeyLen];
  if (FormatAccountKey(key, "/findPwdPhoneNum", nullptr) != 0) return -1;
  return GetString(key, out, kAppConfigTextLen);
}

int IPCAppConfig::SetFindPasswordPhone(const char* phone) {
  char key[kAppConfigKeyLen];
  if (FormatAccountKey(key, "/findPwdPhoneNum", nullptr) != 0) return -1;
  return SetString(key, phone);
}

int IPCAppConfig::GetViewPreferences(int32_t* big_picture, char* group_id) {
  char key[kAppConfigKeyLen];
  int rc = 0;
  if (big_picture != nullptr) {
    // Without a stored mode, or without a usable key, the output becomes 1 while the result still
    // reports the failure.
    rc = FormatAccountKey(key, "/isBigPictureMode", nullptr) == 0 ? GetInt(key, big_picture) : -1;
    if (rc != 0) *big_picture = 1;
  }
  if (group_id != nullptr) {
    rc |= FormatAccountKey(key, "/lastGroupID", nullptr) == 0 ? GetString(key, group_id, kAppConfigGroupIdLen) : -1;
    if (rc != 0) str_copy_bounded(group_id, kAppConfigGroupIdLen, "-1");
  }
  return rc != 0 ? -1 : 0;
}

int IPCAppConfig::SetViewPreferences(int32_t big_picture, const char* group_id) {
  char key[kAppConfigKeyLen];
  // The two writes are independent: a failed mode does not keep the group from being stored, and
  // either failure gives -1.
  int rc = FormatAccountKey(key, "/isBigPictureMode", nullptr) == 0 ? SetInt(key, big_picture) : -1;
  rc |= FormatAccountKey(key, "/lastGroupID", nullptr) == 0 ? SetString(key, group_id) : -1;
  return rc != 0 ? -1 : 0;
}

// ------------------------------------------------------------------ Wi-Fi, service, plain keys

int IPCAppConfig::GetWifiPassword(char* out, const char* bssid) {
  char key[kAppConfigKeyLen];
  if (TextKey(key, "/bssid", bssid, "/password") != 0) return -1;
  return GetString(key, out, kAppConfigWifiPasswordLen);
}

int IPCAppConfig::SetWifiPassword(const char* password, const char* bssid) {
  char key[kAppConfigKeyLen];
  if (TextKey(key, "/bssid", bssid, "/password") != 0) return -1;
  return SetString(key, password);
}

// The id ends the key, as the tail is empty: "abc" gives "/serviceIDabc". A null id is refused by
// TextKey.
int IPCAppConfig::GetServiceFlag(int32_t* out, const char* service_id) {
  char key[kAppConfigKeyLen];
  if (TextKey(key, "/serviceID", service_id, "") != 0) return -1;
  return GetInt(key, out);
}

int IPCAppConfig::SetServiceFlag(int32_t value, const char* service_id) {
  char key[kAppConfigKeyLen];
  if (TextKey(key, "/serviceID", service_id, "") != 0) return -1;
  return SetInt(key, value);
}

int IPCAppConfig::GetCellularRemind(int32_t* enable, int32_t* threshold) {
  int rc = 0;
  // The defaults, 0 for the switch and 5 for the threshold, replace whatever the caller had in the
  // outputs when a key cannot be read.
  if (enable != nullptr && (rc = GetInt("/CellularRemindEnable", enable)) != 0) *enable = 0;
  if (threshold != nullptr && (rc = GetInt("/CellularRemindThreshold", threshold)) != 0) *threshold = 5;
  return rc;
}

int IPCAppConfig::SetCellularRemind(int32_t enable, int32_t threshold) {
  // The bitwise OR evaluates both sides; a logical one would skip the second write in one of the
  // outcomes.
  const int rc = SetInt("/CellularRemindEnable", enable) | SetInt("/CellularRemindThreshold", threshold);
  return rc != 0 ? -1 : 0;
}

// Returns the value itself, so a missing key, a failed read and a stored 0 look the same to the
// caller.
int32_t IPCAppConfig::GetDecodeMode() {
  int32_t v = 0;
  return GetInt("/DecodeMode", &v) == 0 ? v : 0;
}

int IPCAppConfig::SetDecodeMode(int32_t value) { return SetInt("/DecodeMode", value); }
int IPCAppConfig::GetDownloadSuccessRemind(int32_t* out) { return GetInt("/downloadSuccessRemind", out); }
int IPCAppConfig::SetDownloadSuccessRemind(int32_t value) { return SetInt("/downloadSuccessRemind", value); }
int IPCAppConfig::LoadExternalDataPath(char* out, size_t size) { return GetString("/externalDataPath", out, size); }
int IPCAppConfig::SaveExternalDataPath(const char* path) { return SetString("/externalDataPath", path); }
int IPCAppConfig::GetTrayOnClose(int32_t* out) { return GetInt("/win/tray_on_close", out); }
int IPCAppConfig::SetTrayOnClose(int32_t value) { return SetInt("/win/tray_on_close", value); }

int32_t IPCAppConfig::IsCoverRenamed() {
  int32_t v = 0;
  return GetInt("/IsCoverRenamed", &v) == 0 ? v : 0;
}

int IPCAppConfig::SetCoverRenamed(int32_t value) { return SetInt("/IsCoverRenamed", value); }

// ------------------------------------------------------------------ per device

int IPCAppConfig::GetDiskCheckRemind(int32_t* out, int64_t device_id) {
  char key[kAppConfigKeyLen];
  return DeviceKey(key, device_id, "detectDiskResultRemind") == 0 ? GetInt(key, out) : -1;
}

int IPCAppConfig::SetDiskCheckRemind(int32_t value, int64_t device_id) {
  char key[kAppConfigKeyLen];
  return DeviceKey(key, device_id, "detectDiskResultRemind") == 0 ? SetInt(key, value) : -1;
}

// The default 2 is put in before the lookup, and GetInt writes only when it finds the key, so 2
// survives a missing setting even though -1 is returned. The null check must come first because of
// that store.
int IPCAppConfig::GetFishEyeInstallStyle(int32_t* out, int64_t device_id) {
  if (out == nullptr) return -1;
  *out = 2;
  char key[kAppConfigKeyLen];
  return DeviceKey(key, device_id, "fishEyeIPCInstallStyle") == 0 ? GetInt(key, out) : -1;
}

int IPCAppConfig::SetFishEyeInstallStyle(int32_t value, int64_t device_id) {
  char key[kAppConfigKeyLen];
  return DeviceKey(key, device_id, "fishEyeIPCInstallStyle") == 0 ? SetInt(key, value) : -1;
}

// Presets 0 in the same way, so a caller that ignores the result sees "not completed".
int IPCAppConfig::GetAuthenticationCompleted(int32_t* out, int64_t device_id) {
  if (out == nullptr) return -1;
  *out = 0;
  char key[kAppConfigKeyLen];
  return DeviceKey(key, device_id, "IsAuthenticationCompleted") == 0 ? GetInt(key, out) : -1;
}

int IPCAppConfig::SetAuthenticationCompleted(int32_t value, int64_t device_id) {
  char key[kAppConfigKeyLen];
  return DeviceKey(key, device_id, "IsAuthenticationCompleted") == 0 ? SetInt(key, value) : -1;
}

int IPCAppConfig::GetAddPresetRemind(int32_t* out, int64_t device_id) {
  char key[kAppConfigKeyLen];
  return DeviceKey(key, device_id, "addPresetRemind") == 0 ? GetInt(key, out) : -1;
}

int IPCAppConfig::SetAddPresetRemind(int32_t value, int64_t device_id) {
  char key[kAppConfigKeyLen];
  return DeviceKey(key, device_id, "addPresetRemind") == 0 ? SetInt(key, value) : -1;
}

// A missing time reads as 0, which ShouldRemindFirmwareUpgrade takes as a reminder long ago, so a
// channel's first check is not held back.
int64_t IPCAppConfig::GetFirmwareRemindTime(int64_t device_id, int32_t channel) {
  char key[kAppConfigKeyLen];
  int64_t v = 0;
  if (ChannelKey(key, device_id, channel, "firmwareUpgradeRemindTime") != 0) return 0;
  return GetInt64(key, &v) == 0 ? v : 0;
}

int IPCAppConfig::SetFirmwareRemindTime(int64_t device_id, int32_t channel, int64_t time) {
  char key[kAppConfigKeyLen];
  if (ChannelKey(key, device_id, channel, "firmwareUpgradeRemindTime") != 0) return -1;
  return SetInt64(key, time);
}

int32_t IPCAppConfig::IsCruising(int64_t device_id, int32_t channel) {
  char key[kAppConfigKeyLen];
  int32_t v = 0;
  if (ChannelKey(key, device_id, channel, "isCruising") != 0) return 0;
  return GetInt(key, &v) == 0 ? v : 0;
}

// Here absence is reported as -1 and not turned into 0, unlike GetFirmwareRemindTime.
int IPCAppConfig::GetManualAlarmEndTime(int64_t* out, int64_t device_id, int32_t channel) {
  char key[kAppConfigKeyLen];
  if (ChannelKey(key, device_id, channel, "ManualAlarmEndTime") != 0) return -1;
  return GetInt64(key, out);
}

int IPCAppConfig::SetManualAlarmEndTime(int64_t time, int64_t device_id, int32_t channel) {
  char key[kAppConfigKeyLen];
  if (ChannelKey(key, device_id, channel, "ManualAlarmEndTime") != 0) return -1;
  return SetInt64(key, time);
}

// One key carries two values: its text is the version last answered for, its integer the answer.
// With "1.0.3" stored, asking for "1.0.3" gives the stored answer, and asking for "1.0.4" gives 1.
// With nothing stored the result is -1 and the output is untouched.
int IPCAppConfig::GetUpgradeRemind(int32_t* out, int64_t device_id, int32_t channel, const char* version) {
  if (out == nullptr || version == nullptr) return -1;
  char key[kAppConfigKeyLen];
  if (ChannelKey(key, device_id, channel, "upgradeRemind") != 0) return -1;
  char stored[kAppConfigTextLen];
  if (GetString(key, stored, sizeof stored) != 0) return -1;
  if (strcmp(stored, version) == 0) return GetInt(key, out);
  *out = 1;  // a version the user has not been asked about
  return 0;
}

int IPCAppConfig::SetUpgradeRemind(int32_t value, int64_t device_id, int32_t channel, const char* version) {
  char key[kAppConfigKeyLen];
  if (version == nullptr || ChannelKey(key, device_id, channel, "upgradeRemind") != 0) {
    return -1;
  }
  // Both writes go to the same key, so this needs a store that keeps a key's text and integer side
  // by side. GetUpgradeRemind reads them back as a pair.
  const int rc = SetString(key, version) | SetInt(key, value);
  return rc != 0 ? -1 : 0;
}

int IPCAppConfig::ShouldRemindFirmwareUpgrade(int64_t device_id, int32_t channel, int is_recorder,
                                              int upgrade_available, const char* current_version,
                                              const char* offered_version, int64_t now) {
  if (is_recorder || !upgrade_available) return 0;
  // Versions are compared for equality, not order, so a lower offered version also counts as an
  // upgrade. If either text is null the test is skipped.
  if (current_version != nullptr && offered_version != nullptr && strcmp(current_version, offered_version) == 0) {
    return 0;
  }
  // With the last reminder at 1000000, a call at 1604799 is 604799 seconds later and gives 0; at
  // 1604800 the interval is complete. A clock set back gives a negative difference and also 0.
  if (now - GetFirmwareRemindTime(device_id, channel) < kFirmwareRemindInterval_s) return 0;
  // Stored only after the checks passed, so refused calls do not push the next reminder further
  // away.
  SetFirmwareRemindTime(device_id, channel, now);  // a failed write still reminds
  return 1;
}
