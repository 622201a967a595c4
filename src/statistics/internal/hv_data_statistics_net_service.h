// HvDataStatisticsNetService: sends the cached event records to the statistics
// service in signed batches of up to 50 over HTTPS, on its worker thread
// "datastatistics": fetch a batch, send it, read the reply, retry a failed one
// (up to the module's retries setting, 5-30 s apart), delete it from the cache,
// and hand its "exception" records to a crash-file upload once a complete reply
// other than 401 came. Nothing is sent while the AccessKey or the secret is
// empty (one log line per run).
// Thread-safety: RequestUpload, Pause, Resume, IsIdle, SetKeys and Stop may be
// called from any thread (state lock); the worker alone uses the client. Stop
// (and the destructor) ends the worker's waits, the wait between attempts
// included, and waits for it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "util/idgen.h"

class HV_HTTPSCLIENT;
class HvDataEventRecord;

enum {
  kStatisticsBatchMax = 50,
  kStatisticsKeyLen = 128,
  kStatisticsTextLen = 128,
  kStatisticsPort = 443,
  kStatisticsClientTimeoutMs = 30000,
  kStatisticsPassMs = 500,
  kStatisticsPauseAfterPasses = 5,
};

// Slots of the HTTP client's header table the uploads set.
enum HvStatisticsHeader : int {
  kStatHeaderAccept = 0,
  kStatHeaderAcceptEncoding = 2,
  kStatHeaderConnection = 6,
  kStatHeaderContentLength = 13,
  kStatHeaderContentType = 15,
  kStatHeaderXAuthorization = 35,
};

// Where the uploads go; an empty host sends nothing.
struct HvDataServiceEndpoints {
  std::string host;  // the statistics service
  int32_t port = kStatisticsPort;
  std::string crash_host;  // the crash-log service
  int32_t crash_port = kStatisticsPort;
};

extern const char kStatisticsPathBase[];
extern const char kCrashLogPath[];

class HvDataStatisticsNetService {
 public:
  enum State : int32_t { kFetch = 0, kSend = 1, kWait = 2, kIdle = 3 };

  // Starts the worker thread (idle until RequestUpload).
  HvDataStatisticsNetService(const char* path_base, const char* host, int32_t port);
  virtual ~HvDataStatisticsNetService();
  HvDataStatisticsNetService(const HvDataStatisticsNetService&) = delete;
  HvDataStatisticsNetService& operator=(const HvDataStatisticsNetService&) = delete;

  // Texts of at most 127 bytes each (longer ones are cut).
  void SetKeys(const char* access_key, const char* secret);
  // Only while idle: pending batches = ceil(cached records / 50), and the
  // worker wakes. Otherwise nothing.
  void RequestUpload();
  void Pause();
  void Resume();
  // Ends the worker, from any wait, and waits for it; a service without one
  // (a crash-file upload) is told to stop (Stopping). Idempotent.
  void Stop();
  bool Stopping() const;
  bool IsIdle() const { return state_.load() == kIdle; }
  int32_t GetState() const { return state_.load(); }
  void SetState(int32_t state) { state_.store(state); }
  int32_t GetPendingBatches();

  // The upload body of n records: uvi, sr, srp, ex (when any), tz (when set),
  // lg (when not empty), el. The caller owns the text.
  virtual std::string BuildBody(const HvDataEventRecord* records, int32_t n);
  // "Id=<id>, AccessKey=<key>, Signature=<hex HMAC-SHA1(secret,
  // base64(md5(body)) "\n" id "\n" path)>".
  static std::string Authorization(const char* access_key, const char* secret, const std::string& body, uint32_t id,
                                   const char* path);
  // The reply's "error_code" (-1 when the text is not JSON or has none, or
  // when the code is no integer in the 32-bit range) and,
  // when it is not 0, "msg" (at most 127 bytes). Code 0 is the service's
  // acknowledgement (a crash dump is deleted on it): a reply that is not one
  // JSON text from its first byte to its last (white space aside), or that
  // names a key twice in some object, reads as -1.
  static void ParseUploadReply(const std::string& reply, int32_t* code, std::string* message);

  // Test seams: the wait between failed attempts (seconds, 5 to 30; by
  // default a wait that Stop ends) and the pause after every pass of the
  // worker; neither changes the state machine.
  void SetRetrySleep(std::function<void(int32_t)> sleep) { retry_sleep_ = std::move(sleep); }
  void SetPassPauseMs(int32_t ms) { pass_pause_ms_.store(ms); }
  // Copies of the keys (for a replacement service).
  void CopyKeysOut(char (&key)[kStatisticsKeyLen], char (&secret)[kStatisticsKeyLen]) { CopyKeys(key, secret); }
  // Where the crash-file uploads of "exception" records go.
  void SetCrashEndpoint(const std::string& host, int32_t port);

 protected:
  // For the crash-file upload: the client, ids and keys; no worker.
  HvDataStatisticsNetService();
  uint32_t NextRequestId();
  void CopyKeys(char (&key)[kStatisticsKeyLen], char (&secret)[kStatisticsKeyLen]);
  void WaitBeforeRetry();

  std::unique_ptr<HV_HTTPSCLIENT> client_;
  std::string host_;
  std::string path_base_;
  int32_t port_ = kStatisticsPort;
  std::function<void(int32_t)> retry_sleep_;

 private:
  void Run();
  void StepFetch();
  void StepSend();
  void StepWait();
  void FailAttempt(int32_t code, const char* message);
  void FinishBatch(bool complete_reply);
  void AfterPass();

  mutable std::mutex lock_;  // guards pending_, paused_, running_, keys, crash endpoint; with wake_
  std::condition_variable wake_;
  int32_t pending_ = 0;
  bool paused_ = false;
  bool running_ = true;
  char access_key_[kStatisticsKeyLen] = {};
  char secret_[kStatisticsKeyLen] = {};
  std::string crash_host_;
  int32_t crash_port_ = kStatisticsPort;
  std::atomic<int32_t> state_{kIdle};
  std::atomic<int32_t> pass_pause_ms_{kStatisticsPassMs};
  idgen ids_{};

  // Worker-only state.
  std::unique_ptr<HvDataEventRecord[]> batch_;
  int32_t batch_count_ = 0;
  int32_t attempts_ = 0;
  int32_t pause_passes_ = 0;
  bool keys_missing_logged_ = false;
  std::thread worker_;
};
