// The bases of one-shot tasks run by the handler thread: each Run sends, waits
// up to 15000 ms for its reply on internal-commout, reads it and reports once.
// The wait blocks only the handler thread. Device tasks hold the record their
// key found when they started and use it only under the device-list lock
// while it is still listed; the reference keeps it from being freed (or
// blanked by a purge) under the task until the task is deleted.
#pragma once
#include <cstdint>

#include "tasks/ipc_thread_task.h"
#include "tasks/sdk_utils.h"
#include "devicemodel/device.h"
#include "devicemodel/device_ref.h"

class IPCBaseHandlerTask : public IPCThreadTask {
 public:
  using IPCThreadTask::IPCThreadTask;

 protected:
  // 0 to go on; anything else is the result that is reported.
  virtual int PreCheck() { return 0; }
  // Reports with the task's texts (kMsgSuccess, kMsgFailed, kMsgTimeout unless changed).
  virtual void Report();
  void SetTexts(int32_t ok_id, int32_t fail_id, int32_t timeout_id);
  // Waits for the comm id's reply on internal-commout (15000 looks): result and
  // error code as the engine and the server gave them. A task whose device
  // leaves the list meanwhile (no reply comes from a removed device) stops
  // waiting at once with result -13 (logged).
  void WaitCommReply(int32_t comm_id);
  // The same for a task that keeps no record of its own: left() says when the
  // device it waits on has left its list (DeviceKeyLeft for a key's device).
  void WaitCommReply(int32_t comm_id, const IPCWaitEnd& left);
  // With comm_id_ > 0 waits for its reply and answers 1; else result -1 and 0,
  // and 0 too when the wait ended because the device left the list.
  int WaitIfSent();
  // True once the device the task found has left its list (never for a task
  // without a device); takes the device-list lock.
  virtual bool DeviceLeft() { return false; }

  int32_t ok_text_ = kMsgSuccess;
  int32_t fail_text_ = kMsgFailed;
  int32_t timeout_text_ = kMsgTimeout;
};

// Send, wait, read, report.
class IPCBaseCloudCommandTask : public IPCBaseHandlerTask {
 public:
  using IPCBaseHandlerTask::IPCBaseHandlerTask;
  int Run() override;

 protected:
  // The comm id of the request sent (<= 0: nothing was sent).
  virtual int32_t SendRequest() = 0;
  // Reads the reply; runs whatever the result.
  virtual void OnResponse() = 0;
};

// As the cloud command, but an expired business token (-81700, -82400) is
// refreshed once and the request sent again.
class IPCBaseCloudServiceCommandTask : public IPCBaseCloudCommandTask {
 public:
  using IPCBaseCloudCommandTask::IPCBaseCloudCommandTask;
  int Run() override;
};

// Server codes of a failed order request are explained by the order table.
class IPCBaseCloudOrderCommandTask : public IPCBaseCloudCommandTask {
 public:
  using IPCBaseCloudCommandTask::IPCBaseCloudCommandTask;
  int PostResultMessage(int32_t ok_id, int32_t fail_id, int32_t timeout_id, int32_t kind, uint32_t value,
                        int64_t value64, const char* extra) override;
};

// A phone-based password recovery request stamped with the time; when the
// server refuses the stamp (-5) it is sent once more with the server's own.
class IPCBASEFINDPASSWORDTASK : public IPCBaseHandlerTask {
 public:
  using IPCBaseHandlerTask::IPCBaseHandlerTask;
  int Run() override;
  const char* GetTimeStamp() const { return time_stamp_; }

 protected:
  // Sends with time_stamp_; the comm id (<= 0: nothing sent).
  virtual int32_t SendRequest() = 0;
  // Copies the "timespan" value of the reply into out; >= 0 when found.
  virtual int ReadServerTimeStamp(int32_t comm_id, char* out, size_t cap);

  char time_stamp_[16] = {};
  int32_t word_ = 0;
};

// A task on one device of a list, found by its key.
class IPCBaseDeviceTask : public IPCBaseHandlerTask {
 public:
  IPCBaseDeviceTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  int PostResult(const char* text, int32_t kind, uint32_t value, int64_t value64, const char* extra) override;
  int PostResultMessage(int32_t ok_id, int32_t fail_id, int32_t timeout_id, int32_t kind, uint32_t value,
                        int64_t value64, const char* extra) override;
  // 0 when the key finds a device (remembered as found and held), else -6.
  virtual int FindDevice();
  const IPCDeviceKey& GetDeviceKey() const { return key_; }
  int IsDeviceFound() const { return found_; }

  // The device, only under the device-list lock; null when gone (once found:
  // when the held record left the list).
  IPCDevice* FindDeviceLocked() override;
  bool DeviceLeft() override;

 protected:
  // After -2500 the found device becomes a member that is not online.
  void MarkSessionLost();
  // The account of the device FindDeviceLocked gives, copied under the
  // device-list lock; -1 when it is gone.
  int CopyFoundAccount(char (&user)[65], char (&password)[65]);

  int found_ = 0;
  IPCDeviceKey key_;
  // The record FindDevice found (empty before, and for the onboarding device).
  IPCDeviceRef record_;
  int32_t auto_relogin_ = 1;
  int32_t word_ = -1;
};

// Send to the device, wait; an expired session logs in once and sends again.
class IPCBaseRemoteDeviceTask : public IPCBaseDeviceTask {
 public:
  using IPCBaseDeviceTask::IPCBaseDeviceTask;
  int Run() override;
  void SetAutoRelogin(int32_t on) { auto_relogin_ = on; }

 protected:
  virtual int32_t SendRequest() = 0;
  virtual void OnResponse() = 0;
  // Posts the one re-login of an expired session with the device's stored
  // account, its result to internal-appout: 0 with the login's id in *login_id.
  virtual int PostRelogin(int32_t* login_id);
};

// The device being onboarded instead of a listed one (its key is all -1).
class IPCBASEREMOTEONBOARDDEVICETASK : public IPCBaseRemoteDeviceTask {
 public:
  IPCBASEREMOTEONBOARDDEVICETASK(int32_t* id_out, TaskHost* context)
      : IPCBaseRemoteDeviceTask(id_out, context, IPCDeviceKey{-1, -1, -1}) {}
  // 0 when an onboarding device exists, else -1.
  int FindDevice() override;
  IPCDevice* FindDeviceLocked() override;

 protected:
  // The onboarding device's own login, with the account its record keeps.
  int PostRelogin(int32_t* login_id) override;
};

// Work on the local record only: nothing is sent.
class IPCBASELOCALDEVICETASK : public IPCBaseDeviceTask {
 public:
  using IPCBaseDeviceTask::IPCBaseDeviceTask;
  int Run() override;

 protected:
  virtual void DoLocal() = 0;
};

// Deletes device records that left every list and that no request holds. As
// the handler's tick hook: 1 while records were left for a later tick, else 0.
class IPCDEVICECLEANUPTASK : public IPCBaseHandlerTask {
 public:
  using IPCBaseHandlerTask::IPCBaseHandlerTask;
  int Run() override;
};
