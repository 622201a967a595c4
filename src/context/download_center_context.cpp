/*
 * Passes the download center's calls on to the store behind store_, adding no checks of ids, pages
 * or records and taking no lock of its own. Each method tests store_ first and gives -1 without
 * one, otherwise the store's own result comes back unchanged.
 */
#include "context/internal/download_center_context.h"

#include "stores/sql_context.h"

int IPCAppDownloadCenterContext::AddDownloadedFile(IPCDownloadedFileInfo* file) {
  return store_ != nullptr ? store_->AddDownloadedFile(file) : -1;
}
int IPCAppDownloadCenterContext::AddEvidenceDownloadTask(IPCEvidenceDownloadTaskInfo* task) {
  return store_ != nullptr ? store_->AddEvidenceDownloadTask(task) : -1;
}
int IPCAppDownloadCenterContext::AddVideoDownloadTask(IPCVideoDownloadTaskInfo* task) {
  return store_ != nullptr ? store_->AddVideoDownloadTask(task) : -1;
}
int IPCAppDownloadCenterContext::DeleteDownloadedFile(int32_t id) {
  return store_ != nullptr ? store_->DeleteDownloadedFile(id) : -1;
}
int IPCAppDownloadCenterContext::DeleteDownloadedFilesOfAccount(std::string account) {
  // The store gets the account as C text from this call's own copy; the pointer is good only until
  // the method returns, and a NUL inside the account would end it early.
  return store_ != nullptr ? store_->DeleteDownloadedFilesOfAccount(account.c_str()) : -1;
}
int IPCAppDownloadCenterContext::DeleteDownloadTask(int32_t id) {
  return store_ != nullptr ? store_->DeleteDownloadTask(id) : -1;
}
int IPCAppDownloadCenterContext::LoadEvidenceDownloadTask(int32_t id, IPCEvidenceDownloadTaskInfo* task) {
  // The order of the arguments turns round here: id first for callers, the record first for the
  // store.
  return store_ != nullptr ? store_->LoadEvidenceDownloadTask(task, id) : -1;
}
int IPCAppDownloadCenterContext::LoadVideoDownloadTask(int32_t id, IPCVideoDownloadTaskInfo* task) {
  return store_ != nullptr ? store_->LoadVideoDownloadTask(task, id) : -1;
}
int IPCAppDownloadCenterContext::LoadDownloadTasks(IPCDownloadTaskList* list, std::string account) {
  return store_ != nullptr ? store_->LoadDownloadTasks(list, account.c_str()) : -1;
}
int IPCAppDownloadCenterContext::LoadDownloadedFilesPage(IPCDownloadedFileList* list, std::string account, int32_t page,
                                                         int32_t page_size, int newest_first) {
  // newest_first and both page numbers reach the store as given, so their valid range is the
  // store's matter.
  return store_ != nullptr ? store_->LoadDownloadedFilesPage(list, account.c_str(), page, page_size, newest_first) : -1;
}
int IPCAppDownloadCenterContext::CountDownloadedFiles(int32_t* count, std::string account) {
  return store_ != nullptr ? store_->CountDownloadedFiles(count, account.c_str()) : -1;
}
