// Single-request executor tasks on the default cloud request object: the
// service addresses of the default region, a fresh session token for the
// service objects, the account's sign-in history and binding a device by its
// QR code. Inputs are set before posting; every step runs on the task executor
// thread. Passwords are wiped from the task once sent; tokens are never logged.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

enum {
  kAccountNameFieldLen = 256,
  kBindFieldLen = 288,
};

class IPCCloudGetServiceURLsTask : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCCloudGetServiceURLsTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  // Into the default region's record and the device database's service table.
  void OnResponse(int32_t step) override;
};

class IPCAppCloudRefreshUserTokenTask : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAppCloudRefreshUserTokenTask(int32_t* id_out, CloudTaskHost* host);
  ~IPCAppCloudRefreshUserTokenTask() override;
  // 0, or -1 (nothing kept) for a null text or one of 256 characters or more.
  int SetCredentials(const char* user, const char* password);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char user_[kAccountNameFieldLen] = {};
  char password_[kAccountNameFieldLen] = {};
};

class IPCAPPGETTERMINALLOGINLOGSTASK : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAPPGETTERMINALLOGINLOGSTASK(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;
};

class IPCAPPDEVBINDTASK : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAPPDEVBINDTASK(int32_t* id_out, CloudTaskHost* host);
  ~IPCAPPDEVBINDTASK() override;
  // 0, or -1 (nothing kept) for a null text or one of 288 characters or more.
  int SetBinding(const char* qr_code, const char* local_user, const char* local_password);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char qr_code_[kBindFieldLen] = {};
  char local_user_[kBindFieldLen] = {};
  char local_password_[kBindFieldLen] = {};
};
