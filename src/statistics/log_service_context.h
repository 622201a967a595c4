// IPCAppLogServiceContext: the playback-connection log service. Players
// register activities (a playback or live view of some devices) and post their
// events (message id 1, the activity id as the 64-bit value, the event record
// as payload) to the event queue; each step of the log-service task keeps at
// most one event per activity by the server's switches and uploads it to the
// log server, asks the server once a day for the switches and once for the
// codec facts of this client. Nothing runs while the service is disabled.
// Threads: Step and the set-up run on one thread (the task executor's);
// RegisterActivity, SetMobileInfo, SetNetworkType and the event queue may be used from any thread. The
// activity list is guarded by the context lock (taken by the step around every
// look at the list); the other fields belong to the stepping thread.
// IPCAPPLOGSERVICETASK owns a context and steps it on every executor tick.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cloudapi/log_service_records.h"
#include "tasks/executor_task_bases.h"
#include "util/hv_array_list.h"
#include "util/msgq.h"
#include "util/sem.h"

class CommConfig;
class HVWCOMMUNICATION;
class ZEVUZEVIDORADOZ;

// What the service needs of its owner.
struct IPCLogServiceLinks {
  std::function<int(HVWCOMMUNICATION*)> register_comm;  // with the comm executor
  std::function<void(HVWCOMMUNICATION*)> unregister_comm;
  std::function<int(char*, size_t)> cloud_token;  // the default cloud object's token
};

enum {
  kLogEventMessageId = 1,
  kLogEventQueueRecords = 520,
  kLogReplyQueueRecords = 32,
  kLogSwitchPeriodS = 86400,
  kLogSendPauseMs = 3000,
  kLogSendsMax = 3,
  kLogServiceExpired = -80001,
};

using IPCAPPLOGSERVICEACTIVITYLIST = HvArrayList<IPCAPPLOGSERVICEACTIVITY>;

class IPCAppLogServiceContext {
 public:
  explicit IPCAppLogServiceContext(IPCLogServiceLinks links);
  ~IPCAppLogServiceContext();
  IPCAppLogServiceContext(const IPCAppLogServiceContext&) = delete;
  IPCAppLogServiceContext& operator=(const IPCAppLogServiceContext&) = delete;

  // A log request object for the server (a previous one is dropped), registered
  // with the comm executor. 0, or -1 when the schema does not load or the
  // registration failed.
  int SetupLogComm(const char* host, int32_t port);
  // Stores the given texts (null keeps a field); the next step asks for the
  // codec facts (after the pending query's reply, when one is pending).
  void SetMobileInfo(const char* model, const char* version, const char* build, const char* app_id,
                     const char* app_category);
  void SetNetworkType(const char* text);
  // The network type text the activities carry (copied under the lock).
  std::string GetNetworkType();
  // Enabling hands the log object the cloud token of this moment.
  void SetEnabled(int32_t flag);
  int32_t IsEnabled() const { return enabled_.load(); }
  // 1 (nothing registered) while disabled or refused by the server; else 0 with
  // the new id in *id_out. rows: count device rows (at most 32 kept).
  int RegisterActivity(int64_t* id_out, const char* user_type, const char* activity_type, const LogDeviceRow* rows,
                       int32_t count);
  // Where players post their events (full: the post is refused).
  msgq* GetEventQueue() { return &events_; }
  // One step of the service. 0.
  int Step();

  LogServiceSwitches GetSwitches() const { return switches_; }
  int32_t GetServiceFlag() const { return service_flag_; }
  int32_t GetActivityCount();
  // When the reply of a failed send came (ms, the stepping thread's view); 0
  // while none waits out its pause.
  int64_t GetSendResultTick() const { return send_result_ms_; }
  ZEVUZEVIDORADOZ* GetLogComm() { return comm_.get(); }

 private:
  void StepMobileInfo();
  // Sends the codec-facts query when new client facts wait for one.
  void AskMobileInfo();
  void StepSwitches(int64_t now_s);
  void UploadEvent(int64_t activity_id);
  void FinishSend(int64_t activity_id, bool sent);
  // Caller holds lock_: the activity's index, -1 when it is gone.
  int32_t FindActivity(int64_t activity_id);
  void TakeEvent();
  void DropComm();

  IPCLogServiceLinks links_;
  HVSEM lock_ = nullptr;  // guards activities_, client_, mobile_wanted_, network_type_
  std::atomic<int32_t> enabled_{0};
  LogClientInfo client_;
  bool mobile_wanted_ = false;  // under lock_: client facts not yet asked about
  char network_type_[65] = "none";
  bool switch_asked_ = false;
  std::unique_ptr<CommConfig> schema_;
  std::unique_ptr<ZEVUZEVIDORADOZ> comm_;
  int32_t switch_comm_ = 0;
  int64_t switch_time_s_ = 0;
  int32_t service_flag_ = 1;
  LogServiceSwitches switches_;
  int32_t hw_codec_switch_ = 1;
  int32_t mobile_comm_ = 0;
  int32_t send_comm_ = 0;
  int64_t send_activity_ = 0;  // the id of the activity whose event is in flight
  int64_t send_result_ms_ = 0;
  msgq events_{};
  msgq replies_{};
  msgq send_replies_{};
  IPCAPPLOGSERVICEACTIVITYLIST activities_;
};

class IPCAPPLOGSERVICETASK : public IPCBaseExecutorTask {
 public:
  IPCAPPLOGSERVICETASK(int32_t* id_out, TaskHost* context, IPCLogServiceLinks links);
  IPCAppLogServiceContext* GetLogContext() { return log_.get(); }
  // The step's result; -1 without a context.
  int Run() override;
  // A cancel runs no step and posts no result (Run is the service's step, not
  // the base's request states): the executor deletes the task.
  int Cancel() override { return 0; }

 private:
  std::unique_ptr<IPCAppLogServiceContext> log_;
};
