// IPCCHECKWIFISTRENGTHTASK: measures the connection to the cloud's Wi-Fi test
// server for a number of seconds (the whole-task time-out): a worker thread
// pings the server for the delay and, over TLS, sends the token line, reads
// the status line, streams zeros upward (at most 524288 bytes a second, 1024 a
// piece) and reads the speeds the server measured. The executor thread posts
// an interim result every second (delay negative, 0x80000000 before any
// answer) and a final one (delay positive, 0x7FFFFFFF without an answer);
// both carry the average speed. Worker and executor share only atomics; the
// destructor joins the worker before the clients close. Owns its clients.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cloudtasks/cloud_task_host.h"
#include "platform/thread.h"
#include "tasks/executor_task_bases.h"

class ICMPClient;
class HV_SSLCLIENT;

enum {
  kWifiCheckDefaultS = 30,
  kWifiCheckPort = 8085,
  kWifiUploadBudget = 524288,
  kWifiUploadPiece = 1024,
  kWifiLineMax = 19,
  kWifiRecvIdleMs = 10000,
  kWifiPingMax = 100,
  kWifiPingTimeoutMs = 2000,
  kWifiPingIntervalMs = 1000,
  kWifiTokenMax = 63,
  kWifiRequestLineLen = kWifiTokenMax + 32,  // the token and ":2:<seconds>\n"
};

// The delay values of the results without an answered ping.
constexpr uint32_t kWifiNoDelayInterim = 0x80000000u;
constexpr uint32_t kWifiNoDelayFinal = 0x7FFFFFFFu;

class IPCCHECKWIFISTRENGTHTASK : public CloudTask<IPCBaseExecutorTask> {
 public:
  enum Phase { kPhaseStart = 0, kPhaseMeasure = 1, kPhaseFinish = 2 };

  IPCCHECKWIFISTRENGTHTASK(int32_t* id_out, CloudTaskHost* host);
  ~IPCCHECKWIFISTRENGTHTASK() override;

  int Run() override;
  // Stops the worker and ends the task with -13; posts nothing.
  int Cancel() override;
  // The ping client to use instead of the system's (before posting).
  void SetPingClient(std::unique_ptr<ICMPClient> client);

  // Any thread may read these.
  int32_t GetPhase() const { return phase_.load(); }
  int64_t GetSpeedAverage() const { return speed_average_.load(); }
  // Lines read from the server so far (the status line included).
  int32_t GetLinesRead() const { return lines_read_.load(); }
  const char* GetRequestLine() const { return request_line_; }

 private:
  static void* WorkerEntry(void* arg);
  void Worker();
  int Begin();
  // One send and one receive step of the worker; -1 on a failure.
  int SendStep();
  int ReceiveStep();
  int TakeLine(const std::string& line);
  void Fail();
  // The delay value of a result: interim negative, final positive.
  uint32_t DelayValue(bool final) const;

  std::unique_ptr<ICMPClient> ping_;
  std::unique_ptr<HV_SSLCLIENT> tls_;
  plat::ThreadHandle worker_{};
  bool worker_started_ = false;

  // Shared between the worker and the executor thread.
  std::atomic<int32_t> run_{0};
  std::atomic<int32_t> phase_{kPhaseStart};
  std::atomic<int32_t> failed_{0};
  std::atomic<int32_t> ping_delay_{0};  // average of answered pings, 0 before one
  std::atomic<int64_t> speed_average_{0};
  std::atomic<int32_t> lines_read_{0};

  // The worker's own.
  char request_line_[kWifiRequestLineLen] = {};
  int32_t request_len_ = 0;
  int32_t request_sent_ = 0;
  int32_t streaming_ = 0;
  int32_t budget_ = kWifiUploadBudget;
  int64_t budget_tick_ms_ = 0;
  int64_t speed_sum_ = 0;  // signed: an unreadable speed counts as -1
  int32_t speed_count_ = 0;
  int pinging_ = 1;
  std::string pending_;  // received bytes not yet a whole line

  // The executor thread's own.
  int64_t report_tick_ms_ = 0;
};
