// DeviceCredentialVault: the user name and password of each stored device, kept
// at rest only in the settings store appconfig.db, whose values under
// "deviceCredential/" are encrypted with the installation's key pair (made at
// the first start in the data folder, mode 0600). Without that key pair
// nothing is written: a credential is never stored in clear, and none is ever
// logged. Thread-safe (the settings store serialises its own calls, the
// vault's memory of what it wrote has its own lock); the owner keeps the store
// open while the vault is in use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class IPCAppConfig;

// The settings-store path under which the vault keeps its values.
constexpr char kDeviceCredentialPrefix[] = "deviceCredential/";

class DeviceCredentialVault {
 public:
  explicit DeviceCredentialVault(IPCAppConfig* config) : config_(config) {}

  // Keeps both texts of the device (each at most 64 characters); texts the
  // vault already holds for it are not written again. 0, or -1 when the store
  // refuses (no key pair, a text too long, a write failure).
  int Save(int64_t device_id, const char* user, const char* password);
  // Both texts into the buffers (always terminated). 0, or -1 when the vault
  // holds none for the device or they cannot be read; the buffers are then
  // emptied.
  int Load(int64_t device_id, char* user, size_t user_cap, char* password, size_t password_cap);
  // Forgets the device's texts. 0 (also when there were none), or -1.
  int Remove(int64_t device_id);

 private:
  // A digest of the texts (never the texts themselves) to tell a change.
  static std::string Digest(const char* user, const char* password);

  IPCAppConfig* config_;  // not owned
  std::mutex mu_;
  std::map<int64_t, std::string> written_;  // mu_: digest of what the store holds per device
};
