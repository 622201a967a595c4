// The context's request methods of the network-search range, the window-mode
// notice and the self-update road, with the version-configuration paths and the
// privacy-page address. They run on the caller's thread and take no lock of
// their own; tasks they post belong to the task executor.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "cloudtasks/app_version_tasks.h"
#include "cloudtasks/cloud_storage_task.h"
#include "cloudtasks/network_config_tasks.h"
#include "context/ipc_app_context.h"
#include "platform/fs.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Checks the caller's arguments, fills a cloud task with them and hands it to PostTask, whose
// result goes back to the caller. VMS ids and package names that are too long are refused and not
// cut, so a request never goes out under a shortened one. The two version checks share one
// template, and the two configuration paths share one builder, which RemoveVersionConfigFiles
// reuses to find the files it deletes. The path and privacy-page methods answer at once through
// the caller's buffer and post nothing.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The country segment of the privacy page by language index; English for the
// rest.
const char* PrivacySegment(int32_t language) {
  static const char* const kSegments[] = {"en", "br", "fr", "de", "it", "jp", "kr", "mx",
                                          "pt", "ru", "es", "th", "hk", "tr", "vn"};
  // The bounds must follow the table's 15 entries: 3 gives "de" and 14 gives "vn", while 0, 15 and
  // negative values fall back to "en". A new segment needs the upper bound raised with it.
  return language >= 1 && language <= 14 ? kSegments[language] : "en";
}

int DataFilePath(const char* data_path, const char* name, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  if (data_path == nullptr) {
    out[0] = '\0';
    return -1;
  }
  const int n = std::snprintf(out, cap, "%s/%s", data_path, name);
  // snprintf returns the full length without the terminator, so n equal to cap already means a cut
  // path. Folder "/data" with "routerConfig.json" gives 23 and needs a cap of 24. A cut path is
  // emptied, so no caller opens a wrong file.
  if (n < 0 || static_cast<size_t>(n) >= cap) {
    out[0] = '\0';
    return -1;
  }
  return 0;
}

template <class Task>
int PostVersionCheck(IPCAppContext* context, int32_t* id_out, const char* package_name, int32_t version_code) {
  // The >= keeps one place for the terminator. The test runs before the task exists, so this
  // return has nothing to free.
  if (package_name == nullptr || std::strlen(package_name) >= kPackageFieldLen) return HV_RESULT_FAILED;
  auto* task = new Task(id_out, context);
  task->SetVersionCode(version_code);
  task->SetPackageName(package_name);
  return context->PostTask(task, 1);
}

}  // namespace

int IPCAppContext::RequestNetworkConfig(int32_t* id_out, const char* vms_id) {
  if (vms_id == nullptr || std::strlen(vms_id) >= kVmsIdFieldLen) return HV_RESULT_FAILED;
  auto* task = new IPCAppGetNetworkConfig(id_out, this);
  task->SetVmsId(vms_id);
  return PostTask(task, 1);
}

int IPCAppContext::RequestSetNetworkConfig(int32_t* id_out, const char* vms_id, uint8_t is_default,
                                           std::vector<int64_t> starts, std::vector<int64_t> ends) {
  if (vms_id == nullptr || std::strlen(vms_id) >= kVmsIdFieldLen) return HV_RESULT_FAILED;
  auto* task = new IPCAppSetNetworkConfig(id_out, this);
  task->SetVmsId(vms_id);
  task->SetRanges(is_default, starts, ends);
  return PostTask(task, 1);
}

int IPCAppContext::ForwardMessage(int32_t* id_out, const char* vms_id, uint8_t open_modal, std::string target,
                                  std::string type) {
  if (vms_id == nullptr || std::strlen(vms_id) >= kVmsIdFieldLen) return HV_RESULT_FAILED;
  auto* task = new IPCMessageForward(id_out, this);
  task->SetVmsId(vms_id);
  task->SetMessage(open_modal, std::move(target), std::move(type));
  return PostTask(task, 1);
}

int IPCAppContext::CheckAppVersion(int32_t* id_out, const char* package_name, int32_t version_code) {
  return PostVersionCheck<IPCAppCheckAppVersionTask>(this, id_out, package_name, version_code);
}

int IPCAppContext::CheckNewestAppVersion(int32_t* id_out, const char* package_name, int32_t version_code) {
  return PostVersionCheck<IPCAppCheckNewestAppVersionTask>(this, id_out, package_name, version_code);
}

int IPCAppContext::AppNewestVersionDownload(int32_t* id_out, const char* url, const char* final_folder,
                                            const char* temp_folder, const char* digest) {
  return NewestVersionDownload(id_out, url, final_folder, temp_folder, digest);
}

int IPCAppContext::CheckFutureSupportCloudStorage(int32_t* id_out, const IPCDeviceKey* key) {
  IPCDeviceListContext* list = GetDeviceListContext();
  if (key == nullptr || list == nullptr) return HV_RESULT_NO_DEVICE;
  const IPCDeviceKey copy = *key;
  IPCAppCloudCheckFutureSupportCloudStorageTask* task = nullptr;
  // The found device belongs to the list, so it is read into the task while the lock is held.
  // Posting waits until after Unlock, and an unknown key leaves the task null and ends in
  // HV_RESULT_NO_DEVICE.
  list->Lock();
  const IPCDevice* device = list->FindDeviceById(nullptr, copy, 0);
  if (device != nullptr) {
    task = new IPCAppCloudCheckFutureSupportCloudStorageTask(id_out, this);
    task->SetDevice(*device);
  }
  list->Unlock();
  if (task == nullptr) return HV_RESULT_NO_DEVICE;
  return PostTask(task, 1);
}

int IPCAppContext::CancelExecutorTask(int32_t task_id) {
  // Every nonzero result of CancelTask becomes HV_RESULT_FAILED, so callers can't tell the reasons
  // apart.
  if (CancelTask(task_id) == 0) return 0;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutor:: task not found.\n");
  return HV_RESULT_FAILED;
}

int IPCAppContext::GetRouterConfigPath(char* out, size_t cap) {
  return DataFilePath(TakenDataFolder("the router configuration"), "routerConfig.json", out, cap);
}

int IPCAppContext::GetMultiVersionConfigPath(char* out, size_t cap) {
  return DataFilePath(TakenDataFolder("the version index"), "multiVersionConfig.json", out, cap);
}

int IPCAppContext::RemoveVersionConfigFiles() {
  char path[256];
  // Both paths use the same buffer, so the first file is removed before the second path is built.
  // A path that can't be built skips its removal, and the method returns 0 either way.
  if (GetRouterConfigPath(path, sizeof path) == 0) plat::fs_remove_file(path);
  if (GetMultiVersionConfigPath(path, sizeof path) == 0) plat::fs_remove_file(path);
  return 0;
}

int IPCAppContext::GetPrivacyPolicyUrl(char* out, size_t cap) {
  if (out == nullptr || cap == 0) return HV_RESULT_FAILED;
  const std::string& host = GetDeploymentSettings().Get("web.host");
  // An empty host is turned into -1 to share the failure branch below, which empties the buffer as
  // it does for an address that doesn't fit.
  const int n = host.empty() ? -1
                             : std::snprintf(out, cap, "https://%s/%s/about-us/privacy/", host.c_str(),
                                             PrivacySegment(GetLanguage()));
  if (n < 0 || static_cast<size_t>(n) >= cap) {
    out[0] = '\0';
    return HV_RESULT_FAILED;
  }
  return 0;
}
