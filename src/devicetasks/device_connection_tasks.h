// The executor tasks of the device-connection road: the password-status probe,
// the login (also the re-login every other device task asks for), the first
// password (activation), bringing the device clock up to date, the root
// user's password, the device's video port and the reconnection of a list.
// Each is created by its request method of the context, posted to the task
// executor and stepped there once per tick; the record is reached only under
// the device-list lock (IPCAppExecutorDevTask). No password, scrambled
// password, key or ciphertext is ever logged; the tasks wipe their copies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devicetasks/executor_device_task.h"

enum {
  kDeviceUserLen = 65,
  kDevicePasswordLen = 65,
  kDeviceLoginKeyLen = 513,
  kDeviceLoginNonceLen = 65,
  kDeviceLoginValueLen = 173,  // one RSA block as base64, or a scrambled password
  kDeviceRootPasswordLen = 65,
  // The device's answer to the password-status probe while it has no password.
  kDeviceNoPasswordYet = -40405,
  // A type 2 login whose nonce the device no longer knows.
  kDeviceNonceStale = -40410,
  kDeviceSessionExpired = -2500,
};

// Whether the device has a password yet (the factory-default probe). The
// record's password status is written whatever the request's result: 0 only
// when the probe's code says the device has none yet.
class IPCAPPDEVICEGETPWDSTATUSTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICEGETPWDSTATUSTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// Logs in to the device: the login probe (encrypt types, key, nonce), then the
// login with type 2 (RSA of the scrambled password and the nonce) whenever the
// device offers it, else type 1 (the scrambled password). An empty password
// sends the protocol's no-password login at once, whatever the device's
// password status: the device's own answer is what is reported. Reports text 0 with the has-password flag
// in the 64-bit field; -12 for a user group other than "root"; -2500 for an
// expired session or a stale nonce (the device then goes offline in the list).
class IPCAPPDEVICELOGINTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICELOGINTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  ~IPCAPPDEVICELOGINTASK() override;

  // Copies the account (the caller checked that both fit). ready 1: the
  // password is already the scrambled form the device keeps.
  void SetCredentials(const char* user, const char* password, int32_t ready);
  // The login goes to the device being onboarded (the host's, under the
  // device-list lock); its account is kept in that record only, never saved.
  void UseOnboardDevice() { onboard_ = 1; }
  // A login of a listed record ends (-13) once a removal took the record out
  // of the list, instead of waiting out its reply; the onboarding device and
  // a record lent to an add's connect are in no list and are not checked.
  int DeviceCheck() override;
  // A lost session marks no listed device: the onboarding device is in no list.
  void OnSessionError() override {
    if (!onboard_) IPCAppExecutorDevTask::OnSessionError();
  }
  int32_t GetEncryptType() const { return encrypt_type_; }

  enum { kStepProbe = 11, kStepLogin = 12 };

 protected:
  IPCDevice* TaskDeviceLocked() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;
  // The login task is the re-login itself: it never starts another one.
  int CanRelogin() override { return 0; }

 private:
  void ReadProbe();
  void ReadLogin();
  void Wipe();

  char user_[kDeviceUserLen] = {};
  char password_[kDevicePasswordLen] = {};
  int32_t password_ready_ = 0;
  int32_t encrypt_type_ = 1;
  int32_t without_password_ = 0;  // the password is empty: the no-password login goes out
  int32_t onboard_ = 0;
  char key_[kDeviceLoginKeyLen] = {};
  char nonce_[kDeviceLoginNonceLen] = {};
  char value_[kDeviceLoginValueLen] = {};
};

// Sets the first password of a device in factory state (RSA ciphertext under
// the deployment's first device-password key beside it). The record takes the
// new password only when the device accepted it.
class IPCAPPDEVICEACTIVATETASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICEACTIVATETASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  ~IPCAPPDEVICEACTIVATETASK() override;
  // Copies the texts (the caller checked that they fit).
  void SetAccount(const char* user, const char* password, const char* reset_email);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char user_[kDeviceUserLen] = {};
  char password_[kDevicePasswordLen] = {};
  char reset_email_[kDeviceUserLen] = {};
};

// Reads the device clock and, when it is more than 300 s off the local clock,
// sets it (first the stored timing mode when the device has no local storage).
class IPCAppDeviceUpdateTimeTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDeviceUpdateTimeTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t check_clock_ = 0;
  int32_t set_timing_mode_ = 0;
  int32_t clock_differs_ = 0;
};

// Reads the root user's password into the caller's buffer (at most size - 1
// characters, always terminated), only when the device answered with success.
// The task's own copy is wiped when the task ends.
class IPCAppDeviceGetUserManagementRootTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDeviceGetUserManagementRootTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                        char* out, size_t out_size);
  ~IPCAppDeviceGetUserManagementRootTask() override;

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char* out_;  // the caller's, not owned; it outlives the task
  size_t out_size_;
  char root_[kDeviceRootPasswordLen] = {};
};

// Reads the port the device streams video from into the record (texts 201,
// 202, 203). The keep-alive pass sends it to keep device sessions open.
class IPCAPPDEVICEGETVIDEOPORTTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICEGETVIDEOPORTTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  // Copies count share records (0 or null: none).
  void SetShareRecords(const IpcShareRecord* records, int32_t count);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  std::vector<IpcShareRecord> shares_;
  int32_t selector_ = 0;
  int32_t rtsp_ = 0;
};

// Walks the members of a list kind that are online (or were added in add mode
// 1) and reports how many it handled as decimal payload text. The per-device
// connect hook of this build starts no request, so nothing is waited for and
// the task ends on its next step.
class IPCAPPUPDATEDEVICELISTTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPUPDATEDEVICELISTTASK(int32_t* id_out, TaskHost* context, int32_t list_kind);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t handled_ = 0;
};
