// The download centre's executor task: it drives the file downloader one step
// per executor tick (the downloader has no thread of its own) until it is
// stopped; and the task factory the downloader asks, which makes no task (no
// download kind is offered by this build). The task runs on the task executor
// only and owns its downloader; the downloader owns its provider.
#pragma once
#include <cstdint>

#include "hvdownloader/download_task.h"
#include "tasks/executor_task_bases.h"

class HVDOWNLOADER;
class TaskHost;

class IPCAPPDownloadTaskProvider : public HVDOWNLOADTASKPROVIDER {
 public:
  explicit IPCAPPDownloadTaskProvider(TaskHost* context) : context_(context) {}
  // Null for every request: nothing of the build asks for a download kind.
  HVDOWNLOADTASK* CreateTask(const HVDOWNLOADTASKINFO* info) override;

 private:
  TaskHost* context_;  // not owned
};

class IPCAPPDownloadExecutorTask : public IPCBaseExecutorTask {
 public:
  enum { kUrlLen = 260, kUrlMax = 256 };
  IPCAPPDownloadExecutorTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t channel);
  ~IPCAPPDownloadExecutorTask() override;

  // -1 for a URL over 256 characters (or none); the first call makes the
  // downloader with the two settings, its provider and appout as its queue. 0.
  int Start(const char* url, int32_t max_running, int32_t max_tasks);
  // -1 once stopped (the executor then deletes the task); else one downloader step, 0.
  int Run() override;
  // Clears the stop; the downloader runs without a thread. -1 without a
  // downloader, else its mapped result.
  int Resume();
  // The next step ends the task. 0.
  int Stop();
  const char* GetUrl() const { return url_; }

 private:
  char url_[kUrlLen] = {};
  HVDOWNLOADER* downloader_ = nullptr;
  int32_t stopped_ = 0;
};
