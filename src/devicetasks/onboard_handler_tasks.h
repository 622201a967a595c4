// The one-request onboarding tasks of the handler thread: a camera's Wi-Fi scan
// and the network handed to it, and the bridge's WAN status, scan stop, device
// name and link distance. Each talks to the device embedded in the onboarding
// context, under the device-list lock; scan results go to the onboarding
// context under its own lock (never while holding the other). Run once on the
// handler thread; each owns only its copies of the caller's values.
#pragma once
#include <cstdint>

#include "devicemodel/hvwcommhlipc.h"
#include "devicemodel/wifi_records.h"
#include "tasks/handler_task_bases.h"

class IPCONBOARDCONTEXT;

enum { kOnboardNameLen = 65 };

class IPCAppOnboardHandlerTask : public IPCBASEREMOTEONBOARDDEVICETASK {
 public:
  using IPCBASEREMOTEONBOARDDEVICETASK::IPCBASEREMOTEONBOARDDEVICETASK;

 protected:
  // send(device, comm) under the device-list lock; -1 without a request object.
  template <class Send>
  int32_t WithOnboardComm(Send send) {
    const IPCDeviceAccess access = AccessDevice();
    return access.comm() != nullptr ? static_cast<int32_t>(send(access.device(), access.comm())) : -1;
  }
  IPCONBOARDCONTEXT* Onboard();
  static IpcRequestTarget LocalTarget() { return IpcRequestTarget(0, -1, -1); }
  void OnResponse() override {}
};

class IPCAPPONBOARDSCANWIFITASK : public IPCAppOnboardHandlerTask {
 public:
  IPCAPPONBOARDSCANWIFITASK(int32_t* id_out, TaskHost* context);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;
};

// The password is kept as given; each send encrypts it afresh, so a resend
// after a re-login carries the password, not a ciphertext of a ciphertext.
class IPCAPPONBOARDSENDWIFIINFOTASK : public IPCAppOnboardHandlerTask {
 public:
  IPCAPPONBOARDSENDWIFIINFOTASK(int32_t* id_out, TaskHost* context, const HvWOnboardWifiInfo& wifi);
  ~IPCAPPONBOARDSENDWIFIINFOTASK() override;

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  HvWOnboardWifiInfo wifi_{};
};

class IPCAPPONBOARDGETWANSTATUSTASK : public IPCAppOnboardHandlerTask {
 public:
  using IPCAppOnboardHandlerTask::IPCAppOnboardHandlerTask;

 protected:
  int32_t SendRequest() override;
};

class IPCAPPONBOARDSTOPSCANTASK : public IPCAppOnboardHandlerTask {
 public:
  using IPCAppOnboardHandlerTask::IPCAppOnboardHandlerTask;

 protected:
  int32_t SendRequest() override;
};

class IPCAPPONBOARDMODIFYDEVNAMETASK : public IPCAppOnboardHandlerTask {
 public:
  // A name over 64 characters is cut.
  IPCAPPONBOARDMODIFYDEVNAMETASK(int32_t* id_out, TaskHost* context, const char* name);

 protected:
  int32_t SendRequest() override;

 private:
  char name_[kOnboardNameLen] = {};
};

class IPCAPPONBOARDMODIFYDISTANCETASK : public IPCAppOnboardHandlerTask {
 public:
  IPCAPPONBOARDMODIFYDISTANCETASK(int32_t* id_out, TaskHost* context, int32_t auto_distance, int32_t ack_number)
      : IPCAppOnboardHandlerTask(id_out, context), auto_distance_(auto_distance), ack_number_(ack_number) {}

 protected:
  int32_t SendRequest() override;

 private:
  int32_t auto_distance_ = 0;
  int32_t ack_number_ = 0;
};
