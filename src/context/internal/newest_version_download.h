// APPNEWESTVERSIONDOWNLOADTASK: downloads the installer of a newer version over
// HTTPS with a verified peer into a private temporary file in the final folder,
// checks its length and (when given) its digest, then renames it over the final
// name. The final folder is never the data folder as the context's start took
// it, and before a start took one every download is refused. Reports 183
// progress, then one 181 (done) or 182 (failed, value = the result) on appout.
// Runs only on the task executor thread; owns its client, ring buffer and file.
#pragma once
#include <cstdint>

#include "tasks/executor_task_bases.h"
#include "tasks/hosted_task.h"
#include "context/update_download_codes.h"

struct RingBuf;
class HV_HTTPCLIENT;
class IPCAppContext;
class SSLCtxManager;

// The download's own machine, kept in the executor base's state field.
enum UpdateDownloadState : int32_t {
  kUpdateStateEnded = -1,
  kUpdateStateStart = 0,
  kUpdateStateReceive = 11,
  kUpdateStateVerify = 12,
  kUpdateStateFinish = 13,  // report, then end
};
const char* StateName(UpdateDownloadState state);

enum {
  kUpdateRingSize = 8192,
  kUpdateStallDefaultMs = 20000,
  kUpdateNameMax = 255,
};

class APPNEWESTVERSIONDOWNLOADTASK : public HostedTask<IPCAppContext, IPCBaseExecutorTask> {
 public:
  // temp_folder is not used: the temporary file lies in the final folder so
  // that the final rename never crosses file systems. digest: MD5 (32 hex
  // digits) or SHA-256 (64), any case, or null/empty for none.
  APPNEWESTVERSIONDOWNLOADTASK(int32_t* id_out, IPCAppContext* context, const char* url, const char* temp_folder,
                               const char* final_folder, const char* digest);
  ~APPNEWESTVERSIONDOWNLOADTASK() override;

  int Run() override;
  // Result 194, then the finishing step (temporary file removed, 182 posted). 0.
  int Cancel() override;
  // The limit without received data (20000 ms unless changed before the first step).
  void SetStallTimeout(int32_t ms) { stall_ms_ = ms; }
  // The TLS contexts that verify the server (the process-wide ones unless
  // changed before the first step): a test trusts its own root through a
  // manager of its own, whatever the process registered before.
  void SetContextManager(SSLCtxManager* manager) { tls_manager_ = manager; }
  const char* GetFileName() const { return file_name_; }

  // The installer's name from the URL: the last path segment without query or
  // fragment, percent-decoded; -1 for an empty, ".", ".." or over-long name or
  // one holding '/', '\\', control or reserved characters ("<>:\"|?*").
  static int NameFromUrl(const char* url, char* out, size_t cap);

 private:
  void StepStart();
  // Opens the connection and the temporary file and sends the request: 0, or
  // the result the download ends with.
  int32_t BeginTransfer();
  void StepReceive();
  void StepVerify();
  void StepFinish();
  void ReadLength();
  void ReportProgress();
  void Post(uint32_t code, uint32_t value, int64_t value64);
  void CloseFile();

  HV_HTTPCLIENT* client_ = nullptr;
  char url_[512] = {};
  char temp_path_[256] = {};
  char final_path_[256] = {};
  char final_folder_[256] = {};
  char file_name_[256] = {};
  char digest_[128] = {};
  int32_t headers_seen_ = 0;
  int64_t received_ = 0;
  int64_t length_ = 0;
  int32_t last_percent_ = 0;
  RingBuf* ring_ = nullptr;
  int fd_ = -1;
  int32_t stall_ms_ = kUpdateStallDefaultMs;
  SSLCtxManager* tls_manager_ = nullptr;  // null: the process-wide one
};
