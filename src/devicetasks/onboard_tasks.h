// The stepped onboarding tasks: the login of the device being onboarded, the
// link of a wireless bridge (CPE) to a network, its Wi-Fi scan, the wait for a
// camera's connection and the change of a device's address. They talk to the
// device embedded in the onboarding context (the address change may name a
// listed device instead), always under the device-list lock, and keep their
// scan results in the onboarding context under its own lock (never both).
// Run on the executor thread; each owns only its copies of the caller's texts.
#pragma once
#include <cstdint>

#include "devicemodel/cloud_side_records.h"
#include "devicemodel/wifi_records.h"
#include "devicetasks/executor_device_task.h"

class IPCONBOARDCONTEXT;

enum {
  kOnboardTextLen = 65,
  kOnboardAddressLen = 48,
  kOnboardSpecFailed = -126,  // the module summary could not be asked for
  kOnboardSysFailed = -127,   // "sys" could not be read
  kOnboardStillSearching = -50243,
  kOnboardProgressScaleS = 120,  // the link's progress runs on a fixed 120 s scale
  kOnboardPollGapS = 3,          // a repeated ask (scan list, search result, connect status) at most every 3 s
  kOnboardReloginDelayS = 15,    // the address change waits this long before its login
};

// What every onboarding executor task shares: the device (the onboarding one
// unless a listed device was given), the onboarding context, progress records
// and a whole-task time-out that covers the waits the device asks for.
class IPCAppOnboardExecutorTask : public IPCAppExecutorDevTask {
 public:
  IPCAppOnboardExecutorTask(int32_t* id_out, TaskHost* context, IPCDevice* device = nullptr, int32_t list_kind = 1)
      : IPCAppExecutorDevTask(id_out, context, device, list_kind) {}

 protected:
  IPCDevice* TaskDeviceLocked() override;
  IPCONBOARDCONTEXT* Onboard();
  // The device itself on its own connection.
  static IpcRequestTarget LocalTarget() { return IpcRequestTarget(0, -1, -1); }
  // A record with the task id, code and percentage (no text); -1 when refused.
  int PostProgress(int32_t code, int64_t percent);
  // Raises the whole-task time-out so that a device wait of wait_s seconds from
  // now, and one reply after it, still fit.
  void CoverDeviceWait(int32_t wait_s);
  // Sends nothing until at_s on the wall clock (looks again at least every second).
  void IdleUntilWall(int64_t at_s);
  // A request the task repeats while it waits on the device goes out at most
  // once every kOnboardPollGapS seconds: true when it may go now (*last_s
  // becomes now), else false and the task idles until it is due.
  bool PollDue(int64_t* last_s);
};

class IPCAPPONBOARDLOGINTASK : public IPCAppOnboardExecutorTask {
 public:
  IPCAPPONBOARDLOGINTASK(int32_t* id_out, TaskHost* context);
  ~IPCAPPONBOARDLOGINTASK() override;
  // password is kept only when flag is 0 (flag 1: the deployment's default
  // onboarding password is used); texts longer than 64 characters are cut.
  void SetAccount(const char* password, const char* second, int32_t flag);
  const HvWSystemSys_s& GetSys() const { return sys_; }

  enum { kStepLogin = 11, kStepModuleSpec = 12, kStepSys = 13 };

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  void ReadModuleSpec();

  char password_[kOnboardTextLen] = {};
  char second_[kOnboardTextLen] = {};  // kept, not used
  int32_t default_flag_ = 0;
  HvWSystemSys_s sys_{};
};

// The link of a wireless bridge: the uplink set, its connect wait, the search
// and its result, with progress records on a fixed 120 s scale.
class IPCAPPONBOARDCONNECTWIFITASK : public IPCAppOnboardExecutorTask {
 public:
  IPCAPPONBOARDCONNECTWIFITASK(int32_t* id_out, TaskHost* context, const HvWOnboardWifiInfo& wifi);
  ~IPCAPPONBOARDCONNECTWIFITASK() override;

  enum { kStepConnect = 11, kStepConnectWait = 12, kStepSearch = 13, kStepSearchResult = 14 };

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // Reads "wait_time" into *wait_s and starts the phase; false ends the task (-1).
  bool StartPhase(int32_t* wait_s);
  void ReadSearchResult();
  void Progress(int64_t now);

  HvWOnboardWifiInfo wifi_{};
  int32_t connect_wait_s_ = 0;
  int32_t search_wait_s_ = 0;
  int64_t phase_start_s_ = 0;
  int64_t last_result_ask_s_ = INT64_MIN;  // the last ask for the search result
};

// The Wi-Fi scan of a wireless bridge: the motor scan, its list, then fresh
// lists every 3 s until the scan's wait time has passed.
class IPCAPPONBOARDCPESCANWIFITASK : public IPCAppOnboardExecutorTask {
 public:
  IPCAPPONBOARDCPESCANWIFITASK(int32_t* id_out, TaskHost* context);

  enum { kStepStartScan = 11, kStepScanList = 12, kStepFreshList = 13 };

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // Takes the reply's list into the onboarding context (when it has entries)
  // and posts the progress at now; the number of entries the reply listed.
  int32_t TakeList(int motor_scan, int64_t now);

  int32_t wait_s_ = 0;
  int64_t start_s_ = 0;
  int64_t last_list_s_ = 0;
  int progress_refused_ = 0;
};

// Asks a camera for its connection status (every 3 s) until it is 0 or below,
// or the onboarding time-out (set from the camera's connect time) has passed.
class IPCAPPONBOARDGETCONNECTSTATUSTASK : public IPCAppOnboardExecutorTask {
 public:
  // onboard_timeout_s: the onboarding time-out; it also raises the whole-task
  // time-out when larger.
  IPCAPPONBOARDGETCONNECTSTATUSTASK(int32_t* id_out, TaskHost* context, int32_t onboard_timeout_s);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t onboard_timeout_s_ = 0;
  int64_t start_s_ = 0;
  int64_t last_ask_s_ = INT64_MIN;
};

// Gives the device a static address, points its request object there (port
// 80) and logs in again through the device login after 15 s. No whole-task
// time-out.
class IPCAPPONBOARDMODIFYIPTASK : public IPCAppOnboardExecutorTask {
 public:
  // device null: the onboarding device (list kind 1); else the listed record of
  // the list kind (the caller holds the device-list lock).
  IPCAPPONBOARDMODIFYIPTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  // Dotted texts; over-long ones are cut (and then refused as addresses).
  void SetAddress(const char* address, const char* netmask);

  enum { kStepChange = 11, kStepLogin = 12 };

 protected:
  IPCDevice* TaskDeviceLocked() override;
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t PostLogin();

  uint8_t given_device_ = 0;
  char address_[kOnboardAddressLen] = {};
  char netmask_[kOnboardAddressLen] = {};
  int32_t ipaddr_ = 0;
  int32_t mask_ = 0;
  int64_t change_s_ = 0;
};
