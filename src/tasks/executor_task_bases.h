// The bases of stepped tasks run by the task executor: IPCBaseExecutorTask
// (state, device key, command time-out, cancel, session loss), the device and
// cloud request base IPCSimpleBaseExecutorTask (optional device login, one
// re-login), the business-cloud base IPCCloudServiceBaseExecutorTask (one token
// fetch) and KeepDeviceAliveTask. Every step runs on the executor thread and
// never blocks. A task keeps its device's key and a reference to the listed
// record it was made for: each look at the device checks under the
// device-list lock that this record is still listed, so a record removed from
// the list meanwhile is never touched (nor one listed in its place), and the
// reference keeps that record from being freed under the task until the task
// is deleted.
#pragma once
#include <cstdint>

#include "tasks/ipc_thread_task.h"
#include "tasks/task_state.h"
#include "devicemodel/device.h"
#include "devicemodel/device_ref.h"

// The states of the request and business-cloud bases; a task that steps by a
// machine of its own keeps that machine's states in the same field.
enum ExecutorState : int32_t {
  kStateDone = -1,  // report once, then end
  kStateStart = 0,
  kStateLogin = 1,      // a device login to send
  kStateLoginSent = 2,  // waiting for the login's result
  kStateToken = 3,      // a business token to fetch
  kStateTokenSent = 4,  // waiting for the token
  kStateSend = 5,       // the step's request to send
  kStateWait = 6,       // waiting for the step's reply
};
const char* StateName(ExecutorState state);

enum { kCommandTimeoutDefaultS = 15 };

class IPCBaseExecutorTask : public IPCThreadTask {
 public:
  // device (may be null) is read for its id and, when it is a listed record,
  // held for the task's life; the caller holds the device-list lock while it
  // hands it in. A record the caller owns outside the list is not held.
  IPCBaseExecutorTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

  // Reports -13 through one more step; the executor then deletes the task. 0.
  int Cancel() override;
  int PostResult(const char* text, int32_t kind, uint32_t value, int64_t value64, const char* extra) override;
  int PostResultMessage(int32_t ok_id, int32_t fail_id, int32_t timeout_id, int32_t kind, uint32_t value,
                        int64_t value64, const char* extra) override;
  // 0 without a device; 1 while the device is in its list; otherwise result -13,
  // state -1 and 0.
  virtual int DeviceCheck();
  // After an error code -2500 (unless session reset is off): the device becomes
  // a member that is not online in its list.
  virtual void OnSessionError();

  void SetNextStep(int32_t step);
  void SetCommandTimeout(int32_t seconds) { command_timeout_s_ = seconds; }
  int32_t GetCommandTimeout() const { return command_timeout_s_; }
  void ResetSendTime();
  int32_t GetState() const { return state_; }
  // Every change of the state goes through here (logged by name). State is
  // the machine that steps the task: the bases' ExecutorState unless the task
  // steps by a machine of its own.
  template <class State = ExecutorState>
  void SetState(State next) {
    ChangeState(&state_, next, StateOwner{HVLOG_MODULE_CONTEXT, "IPCAppExecutor", "task", GetTaskId()});
  }
  int32_t GetStep() const { return step_; }
  int32_t GetSubRequestId() const { return sub_request_id_; }
  int HasDevice() const { return has_device_; }
  IPCDeviceKey GetDeviceKey() const { return IPCDeviceKey{device_id_, list_kind_, -1}; }
  int32_t GetListKind() const { return list_kind_; }

  // The task's device; only under the device-list lock. Null when it left the list.
  IPCDevice* FindDeviceLocked() override;
  // 1 when the device is online in the task's list.
  int IsDeviceOnline();
  // comm id <= 0: result mapped from it, state -1 (logged); else next state, send time now.
  int AfterSend(ExecutorState next_state);
  // 1 (result -2, logged) once the reply is overdue or the clock went back.
  int CheckCommandTimeout();
  // comm_reply 1: the comm id's reply on internal-commout; 0: the sub-request's
  // result on internal-appout. 0 while nothing arrived; 1 once decided.
  int WaitReply(int comm_reply);

 protected:
  // 1 when a device login may be sent: a device present, and the list kind not
  // the cloud list or the device reachable directly.
  int LoginAllowed();
  // Tells the executor the task needs no step before its reply or its first
  // time-out (the command's only when comm_reply).
  void IdleUntilReplyOrTimeout(int comm_reply);
  // The monotonic time at which the wall clock's next whole second begins: a
  // step gated on whole seconds (time_now) has nothing to do before it, unless
  // the clock is set (the executor watches the clock and steps it then).
  static int64_t NextSecondDueMs();

  int32_t sub_request_id_ = 0;
  int32_t list_kind_ = -1;
  int64_t device_id_ = 0;
  int has_device_ = 0;
  int64_t send_time_s_ = 0;
  int32_t command_timeout_s_ = kCommandTimeoutDefaultS;
  int32_t step_ = 0;
  // The listed record the task was made for (empty without one); dropped
  // when the task is deleted.
  IPCDeviceRef record_;

 private:
  // Written only through SetState.
  int32_t state_ = kStateStart;
};

// A device or cloud request task: a subclass states what it sends for a step
// and what it reads from the reply. Report texts default to kMsgSuccess, kMsgFailed and kMsgTimeout.
class IPCSimpleBaseExecutorTask : public IPCBaseExecutorTask {
 public:
  IPCSimpleBaseExecutorTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  int Run() override;

 protected:
  // Nothing by default; may end the task with SetNextStep(-1).
  virtual void OnStart() {}
  // The comm id of the request sent for the step, or 0x80000000 (nothing sent:
  // either a sub-request id was set, or the step is tried again next tick).
  virtual int32_t SendRequest(int32_t step) = 0;
  // Reads the reply (result and error code are set) and picks the next step.
  virtual void OnResponse(int32_t step) = 0;
  // Reports the result with the task's texts.
  virtual void OnStop();
  virtual int NeedLogin() { return 0; }
  virtual int CanRelogin() { return 1; }
  virtual void OnLoginDone() {}
  void SetTexts(int32_t ok_id, int32_t fail_id, int32_t timeout_id);

  // Shared with the business-cloud base.
  void StepSend();
  // 1 once the reply is decided (relogin handled), 0 while waiting.
  int StepWaitReply();

  int32_t ok_text_ = kMsgSuccess;
  int32_t fail_text_ = kMsgFailed;
  int32_t timeout_text_ = kMsgTimeout;

 private:
  void SendDeviceLogin();
  void WaitDeviceLogin();
  int SessionExpired() const;
};

// A business-cloud request task: the token is fetched when a reply says it
// expired (-82419, -82400, -81700), once; then the step is sent again.
class IPCCloudServiceBaseExecutorTask : public IPCSimpleBaseExecutorTask {
 public:
  IPCCloudServiceBaseExecutorTask(int32_t* id_out, TaskHost* context, const char* cloud_device_id, int32_t channel);
  int Run() override;
  const char* GetCloudDeviceId() const { return cloud_device_id_; }
  int32_t GetChannel() const { return channel_; }

 protected:
  int32_t token_refreshes_ = 0;
  char cloud_device_id_[68] = {};
  int32_t channel_ = -1;

 private:
  static int TokenExpired(int32_t code);
};

// Every 1800 s asks each device online in the local and the direct list for
// its video port, so their sessions stay open. Never ends by itself.
class KeepDeviceAliveTask : public IPCBaseExecutorTask {
 public:
  KeepDeviceAliveTask();
  int Run() override;
  int32_t GetTickCount() const { return ticks_; }

 private:
  int32_t ticks_ = 0;
  int64_t last_pass_s_ = 0;
};
