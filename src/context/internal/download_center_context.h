// IPCAppDownloadCenterContext: the context's door to the download tables of the
// device database: each operation forwards to the store's operation of the
// same name and returns its result (-1 while no store is set). Made by the
// context's start right after the store opens, deleted by its stop; the store's
// own mutex serialises the calls. Does not own the store.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "stores/download_records.h"

class IPCSqlContext;

class IPCAppDownloadCenterContext {
 public:
  void SetStore(IPCSqlContext* store) { store_ = store; }
  IPCSqlContext* GetStore() const { return store_; }

  int AddDownloadedFile(IPCDownloadedFileInfo* file);
  int AddEvidenceDownloadTask(IPCEvidenceDownloadTaskInfo* task);
  int AddVideoDownloadTask(IPCVideoDownloadTaskInfo* task);
  int DeleteDownloadedFile(int32_t id);
  int DeleteDownloadedFilesOfAccount(std::string account);
  int DeleteDownloadTask(int32_t id);
  int LoadEvidenceDownloadTask(int32_t id, IPCEvidenceDownloadTaskInfo* task);
  int LoadVideoDownloadTask(int32_t id, IPCVideoDownloadTaskInfo* task);
  int LoadDownloadTasks(IPCDownloadTaskList* list, std::string account);
  int LoadDownloadedFilesPage(IPCDownloadedFileList* list, std::string account, int32_t page, int32_t page_size,
                              int newest_first);
  int CountDownloadedFiles(int32_t* count, std::string account);

 private:
  IPCSqlContext* store_ = nullptr;          // not owned
  std::map<int32_t, int32_t> bookkeeping_;  // reserved for the running downloads; empty
};
