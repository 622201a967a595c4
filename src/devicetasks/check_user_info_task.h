// The user check of a cloud-list device: the cloud asks the device whether the
// user name and password are right. An accepted password becomes the record's
// (and is saved); a refusal may carry the time until the account may try
// again, kept on the record. The request names a VMS project (32 hex digits):
// the device's VMS id, else its cloud id; a device with neither ends the task
// with -1 and nothing sent. Handler thread; the record is reached only under
// the device-list lock, never across the wait. The password is wiped when the
// task ends and never logged.
#pragma once
#include <cstdint>

#include "tasks/handler_task_bases.h"

class IPCAPPDevCheckUserInfoTask : public IPCBaseDeviceTask {
 public:
  IPCAPPDevCheckUserInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  ~IPCAPPDevCheckUserInfoTask() override;
  // Both must fit 64 characters (the request method checks).
  void SetAccount(const char* user, const char* password);
  int Run() override;

  // Refusals whose extra value the record keeps while the region state is 1.
  enum { kAccountLocked = -4223, kTooManyTries = -80393 };

 private:
  // Sends the check; its comm id, 0 or less when nothing went out.
  int32_t Send();
  // Reads the reply (nothing when nothing was sent) into the task and the record.
  void Read(int32_t comm_id, char* message, size_t cap);

  char user_[65] = {};
  char password_[65] = {};
};
