// Download task records: HVDOWNLOADTASKINFO (the public record of one download),
// HVDOWNLOADTASK (the state machine around a transfer; derived classes do the
// transfer) and HVDOWNLOADTASKPROVIDER (the owner's task factory).
// Thread-safety: a task is stepped by the downloader's one thread; its lock
// guards the info while another thread copies it out (CopyInfoTo), so derived
// tasks change info fields under lock_. A task owns its info; the listener, the
// queue and the cache are not owned. Status and progress leave the task only as
// HVMESSAGE records posted to its notification queue.
#pragma once
#include <cstdint>

#include "util/msgq.h"
#include "util/sem.h"

class HvFileCache;
class HvKernelDataCollectListener;

enum {
  kDownloadUrlMax = 512,
  kDownloadPathMax = 512,
};

// Task status, also the code of every status message.
enum {
  kDownloadStatusWaiting = 1,
  kDownloadStatusTransferring = 2,
  kDownloadStatusStopping = 3,
  kDownloadStatusStopped = 4,
  kDownloadStatusFinished = 5,
  kDownloadStatusFailed = 6,
  kDownloadStatusRemoved = 7,
};

// Error code of a task that found too little disk space.
enum { kDownloadErrorDiskFull = -4 };

class HVDOWNLOADTASKINFO {
 public:
  HVDOWNLOADTASKINFO();
  virtual ~HVDOWNLOADTASKINFO() = default;
  virtual void CopyFrom(const HVDOWNLOADTASKINFO& other);

  int32_t id;
  char url[kDownloadUrlMax];
  char targetPath[kDownloadPathMax];
  char finalPath[kDownloadPathMax];
  int64_t downloadedBytes;
  int64_t totalSize;
  int32_t percent;
  int64_t counterA;
  int64_t counterB;
  int32_t status;
  int32_t kind;
  int32_t errorCode;
  int32_t subCode;
  int32_t reserved1;
  int32_t resultValue;
  int32_t keepPartialOnStop;
  int32_t useTempName;
  int32_t reserved2;
  int32_t noFinalize;
  int32_t reserved3;
};

class HVDOWNLOADTASK {
 public:
  // Phases and commands of the state machine.
  enum { kPhasePrepare = 0, kPhaseDispatch = 1, kPhaseTransfer = 2, kPhaseFinish = 3 };
  enum { kCmdNone = 0, kCmdWait = 1, kCmdTransfer = 2, kCmdStop = 3, kCmdRemove = 4 };

  // Neither is owned; both may be null.
  HVDOWNLOADTASK(msgq* notifyQueue, HvFileCache* fileCache);
  virtual ~HVDOWNLOADTASK();
  HVDOWNLOADTASK(const HVDOWNLOADTASK&) = delete;
  HVDOWNLOADTASK& operator=(const HVDOWNLOADTASK&) = delete;

  // Releases the transfer and deals with the temporary file.
  virtual void Close();
  virtual void SetError(int32_t code);
  // One step into tempPath: 0 finished, 1 still running, 2 one file complete
  // and more to come, anything else an error code. Base: -1.
  virtual int Transfer(const char* tempPath);
  // Aborts the transfer; 1 while the abort is still under way. Base: 0.
  virtual int StopTransfer();
  virtual int CanRemoveWhileTransferring();
  // The file cache key (out holds kDownloadUrlMax bytes). Base: the url.
  virtual void GetCacheKey(char* out);

  // One step; -1 tells the pass to delete the task.
  int Execute();
  // command 1 and status 1: command 2 and 0; else -1.
  int Start();
  void Restart();
  void Stop();
  void Remove();
  bool IsStartable() const;
  bool IsTransferring() const { return phase_ == kPhaseTransfer; }

  void CopyInfoTo(HVDOWNLOADTASKINFO* out);
  void SetInfo(const HVDOWNLOADTASKINFO* info);
  void SetId(int32_t id);
  int32_t GetId() const;
  int32_t GetKind() const;
  const char* GetUrl() const;
  HVDOWNLOADTASKINFO* GetInfo() { return info_; }
  void SetPriority(uint32_t priority) { priority_ = priority; }
  uint32_t GetPriority() const { return priority_; }
  void SetStatus(int32_t status);
  int32_t GetStatus() const;
  void ReportProgress(int32_t percent, int64_t bytes);

  void SetListener(HvKernelDataCollectListener* listener) { listener_ = listener; }
  void SetUseCache(int32_t on) { useCache_ = on; }
  void SetCheckDiskSpace(int32_t on) { checkDiskSpace_ = on; }
  int32_t GetPhase() const { return phase_; }
  int32_t GetCommand() const { return command_; }
  const char* GetTempPath() const { return tempPath_; }

 protected:
  void NotifyStatus();
  // Moves the finished tempPath to its place; 0 or the failure's code.
  int PutFileInPlace();

  HvKernelDataCollectListener* listener_;
  int32_t phase_;
  int32_t command_;
  int32_t restartPending_;
  int32_t removeWhenDone_;
  int32_t keepTempOnClose_;
  int64_t lastTick_;
  int64_t lastBytes_;
  int32_t lastPercent_;
  int32_t useCache_;
  int32_t checkDiskSpace_;
  int32_t stopped_;
  int32_t placedAtFinalPath_;  // the finished file went to finalPath, not targetPath
  uint32_t priority_;
  char tempPath_[kDownloadPathMax];
  HVSEM lock_;
  msgq* notifyQueue_;
  HvFileCache* fileCache_;
  HVDOWNLOADTASKINFO* info_;

 private:
  int ExecutePrepare();
  int ExecuteDispatch();
  int ExecuteTransfer();
  int ExecuteFinish();
};

class HVDOWNLOADTASKPROVIDER {
 public:
  HVDOWNLOADTASKPROVIDER() = default;
  virtual ~HVDOWNLOADTASKPROVIDER() = default;
  HVDOWNLOADTASKPROVIDER(const HVDOWNLOADTASKPROVIDER&) = delete;
  HVDOWNLOADTASKPROVIDER& operator=(const HVDOWNLOADTASKPROVIDER&) = delete;
  // A new task holding a copy of info, or null to skip it. Base: null.
  virtual HVDOWNLOADTASK* CreateTask(const HVDOWNLOADTASKINFO* info);
};
