// The context's further accessors and the small operations it keeps beside
// its set-up: the file cache over the cache path, the codec record's client
// texts, the string list, the account-recovery and alarm-message schemas, and
// fixed answers of slots nothing calls. Caller's thread; the file cache and the
// string list are used from the thread that runs the set-up (no lock).
#include <cinttypes>
#include <new>

#include "context/ipc_app_context.h"
#include "cloudtasks/vms_stores.h"
#include "media/media_codec_caps.h"
#include "platform/fs.h"
#include "stores/file_cache_context.h"
#include "tasks/message_texts.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr size_t kMessageTextLen = 512;

}  // namespace

const CommConfig* IPCAppContext::GetFindPwdCommConfig() {
  if (comm_factory_ == nullptr || comm_factory_->LoadSchema(kCommFindPwd) != 0) return nullptr;
  return comm_factory_->GetSchema(kCommFindPwd);
}

const CommConfig* IPCAppContext::GetMsgAlarmCommConfig() {
  if (comm_factory_ == nullptr || comm_factory_->LoadSchema(kCommMsgAlarm) != 0) return nullptr;
  return comm_factory_->GetSchema(kCommMsgAlarm);
}

IPCProjectListContext* IPCAppContext::GetProjectListContext() {
  VmsStores* stores = GetVmsStores();
  return stores != nullptr ? &stores->projects : nullptr;
}

IPCRegionListContext* IPCAppContext::GetRegionListContext() {
  VmsStores* stores = GetVmsStores();
  return stores != nullptr ? &stores->regions : nullptr;
}

int IPCAppContext::SetupFileCacheContext() {
  if (file_cache_ != nullptr) return 0;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupFileCacheContext %s ********\n", cache_path_);
  IPCFileCacheContext* cache = new (std::nothrow) IPCFileCacheContext();
  // An empty cache path names no folder: the cache would land in the working one.
  if (cache == nullptr || cache_path_[0] == '\0' || cache->SetupForContext(cache_path_, this) != 0) {
    if (cache_path_[0] == '\0') hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to init HvFileCache!\n");
    delete cache;
    return -1;
  }
  file_cache_ = cache;
  return 0;
}

void IPCAppContext::CleanupFileCacheContext() {
  if (file_cache_ == nullptr) return;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupFileCacheContext ########\n");
  file_cache_->Destroy();
  delete file_cache_;
  file_cache_ = nullptr;
}

int IPCAppContext::ClearFileCache() {
  if (file_cache_ == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: no file cache to clear\n");
    return -1;
  }
  return file_cache_->Clear();
}

int64_t IPCAppContext::GetFolderSize(const char* folder) {
  if (folder == nullptr || folder[0] == '\0') return -1;
  // The listing is opened here rather than through the downloader's total,
  // which cannot tell an empty folder from one it could not list.
  plat::DirListing* listing = nullptr;
  if (plat::fs_dir_open(folder, "*", &listing) != HV_PLAT_OK) return -1;
  int64_t total = 0;
  plat::DirEntry entry;
  while (plat::fs_dir_next(listing, &entry) == HV_PLAT_OK) {
    if (entry.is_dir == 0) total += entry.size;
  }
  plat::fs_dir_close(listing);
  return total;
}

void IPCAppContext::OnConnectivityChanged() { comm_executor_.ResetConnections(); }

MediaCodecCaps* IPCAppContext::GetMediaCodecCaps() const { return media_codec_caps_get(); }

void IPCAppContext::UpdateCodecClientInfo() { media_codec_caps_set_texts(client_.model, client_.os_version); }

int IPCAppContext::GetServiceHotline(char* out) { return IPCUtils::GetMessageText(out, kMessageTextLen, kMsgZerosB); }

int IPCAppContext::AddStringIfAbsent(const char* text) {
  if (text == nullptr) return -1;
  for (const std::string& s : strings_) {
    if (s == text) return 1;
  }
  strings_.emplace_back(text);
  return 0;
}

int IPCAppContext::SetMessageSynced(int32_t type, int32_t update_badge) {
  hvwlog_print(kLogModule, HVLOG_ERROR,
               "IPCAppContext:: SetMessageSynced:: iMessageGenType = %d, bUpdateCloudBadge = %d\n", type, update_badge);
  if (type >= 0 && type < 32) synced_types_ |= 1u << type;
  return -1;
}

int IPCAppContext::CloudReqSetBadge(int32_t badge) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: CloudReqSetBadge:: pcDeviceToken = %s, iBadge = %d\n", "-1",
               badge);
  return -1;
}

int32_t IPCAppContext::MapServiceType(int32_t type) {
  if (type >= 1 && type <= 3) return type;
  return type == 4 ? 6 : 7;
}

int32_t IPCAppContext::MapServiceType2(int32_t type) {
  if (type == 1) return 4;
  return type == 2 ? 5 : 8;
}
