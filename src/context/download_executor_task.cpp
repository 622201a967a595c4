/*
 * Runs a downloader as an executor task. Start must come first, as it creates the downloader and
 * ties it to the context's output queue; each Run then gives it one step. Stop and Resume flip
 * stopped_, which decides whether Run goes on.
 */
#include "context/internal/download_executor_task.h"

#include <cstring>
#include <new>

#include "hvdownloader/downloader.h"
#include "tasks/sdk_utils.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"

HVDOWNLOADTASK* IPCAPPDownloadTaskProvider::CreateTask(const HVDOWNLOADTASKINFO* /*info*/) { return nullptr; }

IPCAPPDownloadExecutorTask::IPCAPPDownloadExecutorTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                       int32_t channel)
    : IPCBaseExecutorTask(id_out, context, device, channel) {}

IPCAPPDownloadExecutorTask::~IPCAPPDownloadExecutorTask() {
  if (downloader_ != nullptr) {
    // Uninit comes before the delete; a downloader whose Init failed never gets here, since Start
    // deletes it and clears the pointer.
    downloader_->Uninit();
    delete downloader_;
  }
}

int IPCAPPDownloadExecutorTask::Start(const char* url, int32_t max_running, int32_t max_tasks) {
  // A URL over kUrlMax is refused, not cut; looking one byte past the limit is enough to tell.
  if (url == nullptr || strnlen(url, kUrlMax + 1) > kUrlMax) return -1;
  str_copy_field(url_, url);
  // A second Start only replaces url_: the downloader and its first limits stay.
  if (downloader_ == nullptr) {
    downloader_ = new (std::nothrow) HVDOWNLOADER();
    if (downloader_ == nullptr) return -1;
    IPCAPPDownloadTaskProvider* provider = new (std::nothrow) IPCAPPDownloadTaskProvider(context_);
    msgq* out = context_ != nullptr ? context_->GetAppOutQueue(0) : nullptr;
    // The downloader owns the provider once Init has it (Init refuses only a null one).
    if (provider == nullptr || downloader_->Init(max_running, max_tasks, provider, out) != 0) {
      delete downloader_;
      downloader_ = nullptr;
      return -1;
    }
  }
  return 0;
}

int IPCAPPDownloadExecutorTask::Run() {
  // Once stopped, Run gives -1 without touching the downloader until Resume clears the flag.
  if (stopped_) return -1;
  if (downloader_ != nullptr) downloader_->RunOnce();
  return 0;
}

int IPCAPPDownloadExecutorTask::Resume() {
  if (downloader_ == nullptr) return -1;
  stopped_ = 0;
  return IPCUtils::MapDownloadResult(downloader_->Start(0));
}

int IPCAPPDownloadExecutorTask::Stop() {
  stopped_ = 1;
  if (downloader_ != nullptr) downloader_->SignalStop();
  return 0;
}
