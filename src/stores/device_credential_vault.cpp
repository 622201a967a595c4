/*
 * Keeps a device's login pair as two texts in the settings store and remembers a digest of the
 * pair last known to be there. Save skips a pair whose digest is unchanged; Load refreshes the
 * digest from what it read; Remove and a failed Save drop it, so that the next Save really writes.
 * The lock guards the digest map, and Save and Remove also hold it across their store calls.
 */
#include "stores/device_credential_vault.h"

#include <cinttypes>
#include <cstring>

#include "stores/app_config.h"
#include "util/bounded_copy.h"
#include "util/secret_wipe.h"
#include "util/sha1_hmac.h"

namespace {

enum { kCredentialTextMax = 64 };

// The prefix ends in a slash, so device 42 gives "/deviceCredential/42/user". Nonzero when the key
// does not fit.
int VaultKey(char (&out)[kAppConfigKeyLen], int64_t device_id, const char* leaf) {
  return str_format_bounded(out, sizeof out, "/%s%" PRId64 "/%s", kDeviceCredentialPrefix, device_id, leaf);
}

}  // namespace

std::string DeviceCredentialVault::Digest(const char* user, const char* password) {
  // The separator keeps "ab" with "c" apart from "a" with "bc".
  std::string both = std::string(user) + '\n' + password;
  char hex[41] = {};
  sha1_hex(hex, both.data(), both.size());
  // The joined text holds the password in clear, so it is wiped before its memory is released.
  secret_wipe(&both[0], both.size());
  return hex;
}

int DeviceCredentialVault::Save(int64_t device_id, const char* user, const char* password) {
  if (config_ == nullptr || user == nullptr || password == nullptr) return -1;
  // Counting stops at 65, enough to tell a text that is too long.
  if (strnlen(user, kCredentialTextMax + 1) > kCredentialTextMax ||
      strnlen(password, kCredentialTextMax + 1) > kCredentialTextMax) {
    return -1;
  }
  const std::string digest = Digest(user, password);
  std::lock_guard<std::mutex> lock(mu_);
  auto known = written_.find(device_id);
  if (known != written_.end() && known->second == digest) return 0;
  char user_key[kAppConfigKeyLen];
  char password_key[kAppConfigKeyLen];
  if (VaultKey(user_key, device_id, "user") != 0 || VaultKey(password_key, device_id, "password") != 0) return -1;
  // The store encrypts every value under the prefix and refuses to write one
  // it cannot encrypt.
  if (config_->SetString(user_key, user) != 0 || config_->SetString(password_key, password) != 0) {
    // Load needs both texts, so dropping the password keeps a new user name from being paired with
    // an old password.
    config_->DeleteKey(password_key);
    written_.erase(device_id);
    return -1;
  }
  written_[device_id] = digest;
  return 0;
}

int DeviceCredentialVault::Load(int64_t device_id, char* user, size_t user_cap, char* password, size_t password_cap) {
  if (user == nullptr || user_cap == 0 || password == nullptr || password_cap == 0) return -1;
  user[0] = '\0';
  password[0] = '\0';
  if (config_ == nullptr) return -1;
  char user_key[kAppConfigKeyLen];
  char password_key[kAppConfigKeyLen];
  if (VaultKey(user_key, device_id, "user") != 0 || VaultKey(password_key, device_id, "password") != 0) return -1;
  // Larger than the 64 characters Save accepts, so a saved text is not cut here.
  char user_text[kAppConfigTextLen] = {};
  char password_text[kAppConfigTextLen] = {};
  int rc = config_->GetString(user_key, user_text, sizeof user_text) == 0 &&
                   config_->GetString(password_key, password_text, sizeof password_text) == 0
               ? 0
               : -1;
  // A text that does not fit its buffer would log in with the wrong password.
  if (rc == 0 && (str_copy_bounded(user, user_cap, user_text) != 0 ||
                  str_copy_bounded(password, password_cap, password_text) != 0)) {
    rc = -1;
  }
  if (rc != 0) {
    user[0] = '\0';
    secret_wipe(password, password_cap);
  } else {
    std::lock_guard<std::mutex> lock(mu_);
    written_[device_id] = Digest(user_text, password_text);
  }
  secret_wipe(password_text, sizeof password_text);
  return rc;
}

int DeviceCredentialVault::Remove(int64_t device_id) {
  if (config_ == nullptr) return -1;
  char user_key[kAppConfigKeyLen];
  char password_key[kAppConfigKeyLen];
  if (VaultKey(user_key, device_id, "user") != 0 || VaultKey(password_key, device_id, "password") != 0) return -1;
  std::lock_guard<std::mutex> lock(mu_);
  // If the digest stayed, saving the same pair again would return 0 without writing.
  written_.erase(device_id);
  config_->DeleteKey(user_key);
  config_->DeleteKey(password_key);
  return 0;
}
