// HvCrashFileUploadNetService: uploads the crash files named by "exception"
// records, one multipart/form-data POST per record, on a thread of its own
// ("crash File upload"), then deletes the records from the cache. Only files
// that lie directly in the program's crash-dump folder (HvDataStatisticsModule's)
// are read or deleted: the folder is opened once when the upload is made and
// every file is reached by its name relative to that descriptor without
// following links, so a folder swapped for a link meanwhile changes nothing
// outside it. A record's files are deleted only after the service answered
// "error_code" 0 for them; nothing else in the folder is touched (a dump
// written while the upload runs stays for the next one). A record whose files
// and parameters do not fit the 4 MiB body is skipped and its files kept.
// The object belongs to its thread, which deletes it at the end; the thread
// stays joinable until a later Start, WaitIdle (tests) or StopAll (teardown)
// joins it. StopAll stops every upload, from any wait, and joins every thread
// ever started, so none is still ending when it returns: a stopped upload
// leaves its records cached and its files in place.
// While its request goes out and its reply is awaited, an upload sleeps on its
// connection between steps (at most kStatisticsPassMs at a time, so that the
// client's time-outs are looked at); StopAll wakes it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/poller.h"
#include "statistics/internal/hv_data_event.h"
#include "statistics/internal/hv_data_statistics_net_service.h"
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
  // Waits until every upload has ended and joins their threads; false after
  // timeout_ms (the ended ones are joined all the same).
  static bool WaitIdle(int32_t timeout_ms);
  // Stops every running upload and joins every upload thread (also those
  // another caller is joining): none is left, not even one still ending. From
  // then on Start starts none (-1).
  static void StopAll();
  // Test seam: runs on every upload thread after the thread has deleted its
  // upload and said so (what WaitIdle waits for), before the thread ends.
  static void SetThreadEndHook(std::function<void()> hook);
  // Test seams: a hook run on the upload thread at every pass of its loop; the
  // most one sleep on the connection takes (kStatisticsPassMs by default); and
  // starts allowed again after StopAll.
  static void SetPassHook(std::function<void()> hook);
  // Test seam: runs on the upload thread as a sleep on the connection begins
  // (begins true, with the plat::SocketReady bits it watches; 0 when it ends
  // at once on bytes the connection holds or looks again within 1 ms, no
  // socket telling yet) and as it ends (begins false, 0).
  static void SetWaitHook(std::function<void(bool begins, int watched)> hook);
  static void SetWaitStepMs(int32_t ms);
  static void ReopenForTests();

  // The crashParams text of a record: ct, uvi, usi, sr, srp, ep (when set).
  std::string BuildParams(const HvDataEventRecord& record);
  // The record's one or two files ("a;b").
  static std::vector<std::string> SplitPaths(const std::string& path);
  // The multipart body of the files (names in the open folder dir_fd) and the
  // params into body: 0; kCrashNoFiles for no files or a missing one,
  // kCrashTooLarge when they and the params do not fit the body; -1 for another
  // read failure (a link or a folder at a name among them).
  static int BuildMultipart(int dir_fd, const std::vector<std::string>& names, const std::string& params,
                            std::string* body);
  // The name of path within folder (canonical) when path names something
  // directly in it: true and the name, else false.
  static bool NameInFolder(const std::string& path, const std::string& folder, std::string* name);

  ~HvCrashFileUploadNetService() override;

 private:
  HvCrashFileUploadNetService(const char* path, const char* host, const HvDataEventRecord* records, int32_t count,
                              int32_t port);
  // The upload's thread: Run, delete the upload, report the end.
  static void* ThreadBody(void* argument);
  void Run();
  int Prepare();
  int BuildAndSend();
  int Stream();
  // Sleeps until the connection can take the next step (bytes to read, room
  // for the rest of the body), the wait step has passed or StopAll wakes it.
  void WaitForConnection();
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
  std::vector<std::string> names_;  // files_ by their names in the crash folder, once checked
  std::string crash_folder_;        // the program's crash-dump folder, canonical; "" when none is set
  int crash_dir_fd_ = -1;           // that folder, opened once; -1 when none is set or it cannot be opened
  std::unique_ptr<uint8_t[]> ring_storage_;
  RingBuf ring_;
  plat::Poller poller_;  // the thread sleeps on it; StopAll wakes it
};
