/*
 * Measures a connection by pinging a test server and streaming zero bytes to it over TLS, while
 * the server answers with lines that carry speeds. Run is the task side: it starts the worker
 * thread, posts interim results and ends the measurement. The worker does all the pinging, sending
 * and receiving, and shares its delay, average speed and failure with Run through atomics. On the
 * connection the order is fixed: the request line goes out, the first line received is a status,
 * and only then does the upload begin.
 */
#include "cloudtasks/wifi_strength_task.h"

#include <cstring>
#include <new>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "net/icmp_client.h"
#include "net/tls_client.h"
#include "platform/sleep.h"
#include "tasks/service_urls.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"
#include "util/time_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int64_t kReportEveryMs = 1000;
constexpr int64_t kBudgetEveryMs = 1000;
constexpr size_t kPendingMax = 1024;  // the receive ring of the measurement
// One shared block of zeros serves as the payload of each upload piece.
const char kZeros[kWifiUploadPiece] = {};

}  // namespace

IPCCHECKWIFISTRENGTHTASK::IPCCHECKWIFISTRENGTHTASK(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {
  SetTaskTimeout(kWifiCheckDefaultS);
}

// The order matters: the worker uses both clients without a lock, so it has to be stopped and
// joined before they are closed. The join is skipped when no thread was started.
IPCCHECKWIFISTRENGTHTASK::~IPCCHECKWIFISTRENGTHTASK() {
  run_.store(0);
  if (worker_started_) plat::thread_join(worker_, nullptr);
  if (tls_ != nullptr) tls_->Close();
  if (ping_ != nullptr) ping_->Close();
}

// Has to be called before the start phase, as Begin creates a client of its own only when none is
// set.
void IPCCHECKWIFISTRENGTHTASK::SetPingClient(std::unique_ptr<ICMPClient> client) { ping_ = std::move(client); }

int IPCCHECKWIFISTRENGTHTASK::Cancel() {
  run_.store(0);
  result_ = HV_RESULT_CANCELLED;
  return 0;
}

int IPCCHECKWIFISTRENGTHTASK::Begin() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  char token[512] = {};
  if (cloud == nullptr || cloud->GetToken(token, sizeof token) != 0 || std::strlen(token) > kWifiTokenMax) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: no usable cloud token for the wifi check\n");
    return -1;
  }
  // The token and ":2:<seconds + 5>\n" in a buffer sized for both.
  if (str_format_bounded(request_line_, sizeof request_line_, "%s:%d:%d\n", token, 2, timeout_s_ + 5) != 0) return -1;
  std::memset(token, 0, sizeof token);
  request_len_ = static_cast<int32_t>(std::strlen(request_line_));
  const IPCServiceEndpoint wifi = host_->CopyServerInfo(kServerInfoDefault).wifi;
  // A missing or zero port falls back to kWifiCheckPort; a missing host has no fallback and fails
  // the start.
  const int32_t port = wifi.port > 0 ? wifi.port : kWifiCheckPort;
  if (wifi.host[0] == '\0') {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: no wifi test server known\n");
    return -1;
  }
  if (ping_ == nullptr) ping_.reset(new (std::nothrow) ICMPClient());
  tls_.reset(new (std::nothrow) HV_SSLCLIENT());
  // The null tests come first, so neither Init is called on a client that could not be allocated.
  if (ping_ == nullptr || tls_ == nullptr || ping_->Init(wifi.host) != 0 || tls_->Init(wifi.host, port) != 0) return -1;
  tls_->SetRecvTimeout(-1, kWifiRecvIdleMs);
  // Set before the thread exists, because Worker tests run_ at once and would end immediately if
  // it were still 0.
  run_.store(1);
  if (plat::thread_create(&worker_, &IPCCHECKWIFISTRENGTHTASK::WorkerEntry, this, 0) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: Create wifi check strength thread error\n");
    run_.store(0);
    return -1;
  }
  worker_started_ = true;
  return 0;
}

// Interim delays are sent negated and final ones as they are, so a receiver can tell them apart. A
// delay of 35 goes out as 4294967261 while measuring and as 35 at the end. When no delay is known,
// each case has its own marker value.
uint32_t IPCCHECKWIFISTRENGTHTASK::DelayValue(bool final) const {
  const int32_t delay = ping_delay_.load();
  if (delay <= 0) return final ? kWifiNoDelayFinal : kWifiNoDelayInterim;
  return final ? static_cast<uint32_t>(delay) : static_cast<uint32_t>(-static_cast<int64_t>(delay));
}

int IPCCHECKWIFISTRENGTHTASK::Run() {
  switch (phase_.load()) {
    case kPhaseStart:
      if (Begin() != 0) {
        result_ = HV_RESULT_FAILED;
        phase_.store(kPhaseFinish);
      } else {
        result_ = 0;
        phase_.store(kPhaseMeasure);
      }
      return 0;
    case kPhaseMeasure: {
      const int64_t now = time_tick_ms();
      // The first pass only notes the time, so the first interim result follows more than 1000 ms
      // later.
      if (report_tick_ms_ == 0) {
        report_tick_ms_ = now;
      } else if (now - report_tick_ms_ > kReportEveryMs) {
        PostResultMessage(kMsgWifiStrengthOk, kMsgWifiStrengthFailed, kMsgWifiStrengthTimeout, kResultKindBoth,
                          DelayValue(false), speed_average_.load(), nullptr);
        report_tick_ms_ = now;
      }
      // Only the worker is told to stop here; the move to the finish phase is made by Fail on the
      // worker's thread.
      if (failed_.load() != 0) {
        run_.store(0);
        return 0;
      }
      if (timeout_enabled_ && CheckTaskTimeout()) {
        run_.store(0);
        phase_.store(kPhaseFinish);
      }
      return 0;
    }
    case kPhaseFinish:
      // A failure reported by the worker overrides the result before the time-out is turned into
      // success, so a failed measurement is not reported as a normal end.
      run_.store(0);
      if (failed_.load() != 0) result_ = HV_RESULT_FAILED;
      // The measuring time running out is the normal end.
      if (result_ == HV_RESULT_TIMEOUT) result_ = 0;
      PostResultMessage(kMsgWifiStrengthOk, kMsgWifiStrengthFailed, kMsgWifiStrengthTimeout, kResultKindBoth,
                        DelayValue(true), speed_average_.load(), nullptr);
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: #### get wifi strength finished\n");
      return -1;
    default:
      result_ = HV_RESULT_FAILED;
      phase_.store(kPhaseFinish);
      return 0;
  }
}

// ---- the worker thread

void* IPCCHECKWIFISTRENGTHTASK::WorkerEntry(void* arg) {
  plat::thread_set_current_name("wifistrength");
  static_cast<IPCCHECKWIFISTRENGTHTASK*>(arg)->Worker();
  return nullptr;
}

// failed_ is stored before the phase, so that Run, on seeing the finish phase, also finds the
// failure.
void IPCCHECKWIFISTRENGTHTASK::Fail() {
  failed_.store(1);
  phase_.store(kPhaseFinish);
}

void IPCCHECKWIFISTRENGTHTASK::Worker() {
  while (run_.load() != 0) {
    if (pinging_) {
      const int r = ping_->Ping(kWifiPingMax, kWifiPingTimeoutMs, kWifiPingIntervalMs);
      if (r == -1) {
        // Echo sockets may be closed to this user: the speeds are still
        // measured, the delay is reported as unknown.
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: wifi check ping failed, delay unknown\n");
        pinging_ = 0;
      } else {
        // The delay is stored only once an echo has come back; until then ping_delay_ keeps its
        // value and DelayValue treats 0 or less as unknown.
        if (ping_->EchoCount() > 0) ping_delay_.store(ping_->GetAverageDelay());
        if (r == 0) pinging_ = 0;
      }
    }
    // After a failure the thread stays alive but idle until run_ is cleared; the short sleep keeps
    // it from spinning.
    if (failed_.load() != 0) {
      sleep_ms(1);
      continue;
    }
    // Nothing is received until the whole request line has been sent.
    if (SendStep() != 0 || (request_sent_ >= request_len_ && ReceiveStep() != 0)) {
      Fail();
      continue;
    }
    // The budget is reset and not added to, so upload volume left over from one second is not
    // carried into the next.
    if (streaming_ && time_tick_ms() - budget_tick_ms_ >= kBudgetEveryMs) {
      budget_ = kWifiUploadBudget;
      budget_tick_ms_ = time_tick_ms();
    }
  }
}

int IPCCHECKWIFISTRENGTHTASK::SendStep() {
  if (request_sent_ < request_len_) {
    const int n = tls_->Send(request_line_ + request_sent_, request_len_ - request_sent_);
    if (n > 0) {
      // A send may take only part of the line; request_sent_ marks where the next turn goes on.
      request_sent_ += n;
      return 0;
    }
    if (n == HV_NET_IN_PROGRESS) return 0;
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: wifi check request not sent (%d)\n", n);
    return -1;
  }
  if (!streaming_) return 0;
  const int32_t piece = budget_ < kWifiUploadPiece ? budget_ : kWifiUploadPiece;
  // With the budget used up, the worker waits in steps of 1 ms until the refill in Worker.
  if (piece <= 0) {
    sleep_ms(1);
    return 0;
  }
  const int n = tls_->Send(kZeros, piece);
  if (n > 0) {
    // Reduced by the bytes really accepted, which may be fewer than the piece offered.
    budget_ -= n;
    return 0;
  }
  if (n == HV_NET_IN_PROGRESS) {
    sleep_ms(1);
    return 0;
  }
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: wifi check upload failed (%d)\n", n);
  return -1;
}

int IPCCHECKWIFISTRENGTHTASK::ReceiveStep() {
  char buf[kPendingMax];
  const int n = tls_->Recv(buf, sizeof buf);
  if (n > 0) {
    pending_.append(buf, static_cast<size_t>(n));
  } else if (n != HV_NET_IN_PROGRESS) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: wifi check receive failed (%d)\n", n);
    return -1;
  }
  // Received bytes need not end at a line break. From "12\n34" the line "12" is handled and "34"
  // stays pending until its line break arrives.
  for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
    const std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (TakeLine(line) != 0) return -1;
  }
  // A line longer than the receive ring is unreadable: it counts as one.
  if (pending_.size() >= kPendingMax) {
    pending_.clear();
    // Hands over a dummy line one character too long, so that TakeLine follows its path for
    // unreadable lines.
    if (TakeLine(std::string(kWifiLineMax + 1, 'x')) != 0) return -1;
  }
  return 0;
}

int IPCCHECKWIFISTRENGTHTASK::TakeLine(const std::string& line) {
  lines_read_.fetch_add(1);
  // Lines hold at most 19 characters; a longer one is unreadable.
  const bool readable = line.size() <= kWifiLineMax;
  if (!streaming_) {
    int32_t status = 0;
    // An unreadable status counts as 0 and so does not stop the measurement; only a negative
    // status does.
    if (!readable || num_parse_i32_text(line.c_str(), INT32_MIN, INT32_MAX, &status) != 0) status = 0;
    streaming_ = 1;
    // The one-second budget period starts with the status line, at the moment the upload is
    // allowed.
    budget_tick_ms_ = time_tick_ms();
    if (status < 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: parse wifi speed error! iErrorCode: %d\n", status);
      return -1;
    }
    return 0;
  }
  int64_t speed = -1;
  if (!readable || num_parse_i64_text(line.c_str(), INT64_MIN, INT64_MAX, &speed) != 0) speed = -1;
  // An unreadable speed enters the average as -1 and is counted: a speed of 100 followed by an
  // unreadable line gives 99 / 2, stored as 49.
  speed_sum_ += speed;
  ++speed_count_;
  const int64_t average = speed_sum_ / speed_count_;
  speed_average_.store(average);
  hvwlog_print(kLogModule, HVLOG_INFO,
               "IPCAppExecutorCloud:: ullSpeed: %lld, ullSpeedSum: %lld, iSpeedCount: %d, iSpeedAverage: %lld\n",
               static_cast<long long>(speed), static_cast<long long>(speed_sum_), speed_count_,
               static_cast<long long>(average));
  return 0;
}
