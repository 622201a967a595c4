// The handler tasks of device passwords and set-up that run to completion on
// the handler thread: the password of a device not yet listed, the batch
// password change of listed devices, media encryption on listed devices, and
// the three set-up operations this build does not offer (batch network set-up and
// the two ONVIF operations), which report "not supported" without sending.
// Passwords and their wire forms are wiped when a task ends and never logged.
// Records are reached under the device-list lock, never held across a wait.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devicemodel/device.h"
#include "tasks/handler_task_bases.h"

enum {
  kBatchKeysMax = 304,
  kBatchTextLen = 65,
  kDeviceKeyTextLen = 513,
  kDeviceNonceTextLen = 65,
  kWireFormLen = 173,  // one base64 RSA block, or a scrambled password
  // Some of a batch succeeded.
  kBatchPartly = -11,
  // The media-encryption switch after a password change failed.
  kMediaEncryptFailed = -22,
  kDeviceIpTextLen = 128,
  kSessionTokenLen = 64,
  kResetShortLen = 7,
};

// Sets the first password of a device that is not in a list (no session
// token: set_password) or changes it (with the token: change_user_info), through
// a record of its own that is dropped at the end; nothing is written to the
// list or the store. The new password also goes as RSA ciphertext under the
// deployment's first key, or its second for a non-zero key selector. A change
// first asks the device for its encrypt information and uses encrypt type 2
// (the device's key and nonce) whenever the device offers it; only a device
// that does not know the question gets type 1.
class IPCAPPDEVICESETPASSWORDTASK : public IPCBaseHandlerTask {
 public:
  IPCAPPDEVICESETPASSWORDTASK(int32_t* id_out, TaskHost* context);
  ~IPCAPPDEVICESETPASSWORDTASK() override;
  // Texts are cut to their fields (the request method checked they fit).
  void Fill(int32_t key_selector, const char* ip, int32_t http_port, int32_t https_support, const char* user,
            const char* old_password, const char* new_password, const char* reset_short, const char* reset_email,
            const char* token);
  int Run() override;

 private:
  int32_t Send(IPCDevice* device);
  // The encrypt type to change with (device key and nonce kept), or a failure.
  int32_t ReadEncryptType(HVWCOMMHLIPC* comm);

  int32_t key_selector_ = 0;
  int32_t http_port_ = 0;
  int32_t https_support_ = 0;
  char ip_[kDeviceIpTextLen] = {};
  char reset_email_[kBatchTextLen] = {};
  char user_[kBatchTextLen] = {};
  char old_password_[kBatchTextLen] = {};
  char new_password_[kBatchTextLen] = {};
  char old_scrambled_[kBatchTextLen] = {};
  char new_scrambled_[kBatchTextLen] = {};
  char token_[kSessionTokenLen] = {};
  char reset_short_[kResetShortLen] = {};
  char device_key_[kDeviceKeyTextLen] = {};
  char nonce_[kDeviceNonceTextLen] = {};
};

// Switches media encryption on listed devices one after the other; a device
// that answers -66802 (its password changed) loses its stored password.
class IPCAPPDevSetMediaEncryptSwitchTask : public IPCBaseHandlerTask {
 public:
  IPCAPPDevSetMediaEncryptSwitchTask(int32_t* id_out, TaskHost* context);
  // Copies at most kBatchKeysMax keys.
  void Fill(const IPCDeviceKey* keys, int32_t count, int32_t value, int32_t batch_report);
  int Run() override;

 private:
  std::vector<IPCDeviceKey> keys_;
  int32_t value_ = 0;
  int32_t batch_report_ = 0;
};

// Changes the password of listed devices one after the other. A device that
// offers encrypted authentication gets type 2 (its key and nonce) and never a
// weaker form; a camera also gets the ciphertext of the new password under
// the deployment's first device-password key, a recorder never. A change the
// device took is stored in the record, which then logs in again.
class IPCAPPDEVBATCHSETPWDTASK : public IPCBaseHandlerTask {
 public:
  IPCAPPDEVBATCHSETPWDTASK(int32_t* id_out, TaskHost* context);
  ~IPCAPPDEVBATCHSETPWDTASK() override;
  // Copies at most kBatchKeysMax keys and the texts (the caller checked they fit).
  void Fill(const IPCDeviceKey* keys, int32_t count, const char* user, const char* old_password,
            const char* new_password, const char* reset_email, int32_t batch_report);
  int Run() override;

 private:
  // The result of one device's change.
  int ChangeOne(const IPCDeviceKey& key);
  // Reads the device's encrypt type, key and nonce; 0, or the failure.
  int ReadEncryptInfo(const IPCDeviceKey& key, int32_t* type);
  // After a change the device took: the record takes the password and logs in again.
  void AfterChange(const IPCDeviceKey& key);
  void MarkExpired(const IPCDeviceKey& key);
  void Wipe();

  std::vector<IPCDeviceKey> keys_;
  char user_[kBatchTextLen] = {};
  char old_password_[kBatchTextLen] = {};
  char new_password_[kBatchTextLen] = {};
  char old_scrambled_[kBatchTextLen] = {};
  char new_scrambled_[kBatchTextLen] = {};
  char reset_email_[kBatchTextLen] = {};
  int32_t batch_report_ = 0;
  char device_key_[kDeviceKeyTextLen] = {};
  char nonce_[kDeviceNonceTextLen] = {};
};

// What the placeholders have in common: nothing is sent, the result is -1 and
// the failure text says the operation is not offered.
class IPCAppNotOfferedTask : public IPCBaseHandlerTask {
 public:
  IPCAppNotOfferedTask(int32_t* id_out, TaskHost* context, const char* what);
  int Run() override;

 private:
  const char* what_;  // a literal
};

class IPCAPPDEVBATCHSETNETCONFIGTASK : public IPCAppNotOfferedTask {
 public:
  // mac_count chooses the texts (more than one: the batch texts).
  IPCAPPDEVBATCHSETNETCONFIGTASK(int32_t* id_out, TaskHost* context, int32_t mac_count);
};

class IPCAPPDEVICESETPASSWORDBYONVIFTASK : public IPCAppNotOfferedTask {
 public:
  IPCAPPDEVICESETPASSWORDBYONVIFTASK(int32_t* id_out, TaskHost* context);
};

class IPCAPPDEVVERIFYDEVICEBYONVIFTASK : public IPCAppNotOfferedTask {
 public:
  IPCAPPDEVVERIFYDEVICEBYONVIFTASK(int32_t* id_out, TaskHost* context);
};
