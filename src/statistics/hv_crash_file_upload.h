// HvCrashFileUploadNetService: uploads the crash files named by "exception"
// records, one multipart/form-data POST per record, on a thread of its own
// ("crash File upload"), then deletes the records from the cache. Only files
// inside the program's crash-dump folder (HvDataStatisticsModule's, compared
// after both paths are made canonical) are read, and a record's files are
// deleted only after the service answered "error_code" 0. A record whose files
// and parameters do not fit the 4 MiB body is skipped and its files kept. The
// crash-dump folder is emptied at the end only when every record that named
// files there was uploaded.
// The object belongs to its thread, which deletes it at the end; WaitIdle
// waits for every running upload (tests, teardown).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "statistics/hv_data_event.h"
#include "statistics/hv_data_statistics_net_service.h"
#include "util/ringbuf.h"

enum {
  kCrashBodyMax = 4194304,
  kCrashRingSize = 4096,
  kCrashAttemptsMax = 3,
  kCrashRecordsMax = 50,
  kCrashNoFiles = -5000,
  kCrashTooLarge = -5001,
};

extern const char kCrashBoundary[];

class HvCrashFileUploadNetService : public HvDataStatisticsNetService {
 public:
  enum Step : int32_t { kPrepare = 1, kBuildAndSend = 2, kStream = 3, kDeleteFiles = 5 };

  // Makes the upload for count records (at most 50 are taken) and starts its
  // thread; keys are copied before it starts. 0, or -1 (nothing started).
  static int Start(const char* path, const char* host, const HvDataEventRecord* records, int32_t count, int32_t port,
                   const char* access_key, const char* secret, std::function<void(int32_t)> retry_sleep);
  // Waits until no upload thread runs; false after timeout_ms.
  static bool WaitIdle(int32_t timeout_ms);

  // The crashParams text of a record: ct, uvi, usi, sr, srp, ep (when set).
  std::string BuildParams(const HvDataEventRecord& record);
  // The record's one or two files ("a;b").
  static std::vector<std::string> SplitPaths(const std::string& path);
  // The multipart body of the files and the params into body: 0; kCrashNoFiles
  // for no files or a missing one, kCrashTooLarge when they and the params do
  // not fit the body; -1 for another read failure.
  static int BuildMultipart(const std::vector<std::string>& files, const std::string& params, std::string* body);
  // 1 when the path names an existing file inside folder (both canonical).
  static bool InsideFolder(const std::string& path, const std::string& folder);

  ~HvCrashFileUploadNetService() override;

 private:
  HvCrashFileUploadNetService(const char* path, const char* host, const HvDataEventRecord* records, int32_t count,
                              int32_t port);
  void Run();
  int Prepare();
  int BuildAndSend();
  int Stream();
  int DeleteFiles();
  // A failed step: wait, count, and make the request again; the third failure
  // of a record gives it up (its files kept).
  void Backoff();
  void NextRecord();
  void Finish();

  std::vector<HvDataEventRecord> records_;
  int32_t current_ = 0;
  int32_t step_ = kPrepare;
  int32_t attempts_ = 0;  // failed steps of the current record
  std::string body_;
  int64_t streamed_ = 0;
  std::string params_;
  std::vector<std::string> files_;
  std::string crash_folder_;  // the program's crash-dump folder, canonical; "" when none is set
  bool folder_used_ = false;  // a record named files in the crash folder
  bool all_uploaded_ = true;  // no record that named files was given up
  std::unique_ptr<uint8_t[]> ring_storage_;
  RingBuf ring_;
};
