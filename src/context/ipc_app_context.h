// IPCAppContext: the SDK's one context object. It owns the ten out-queues and
// their registry, the result-text stash, the task executor (368 slots), the
// handler thread (64 queued tasks), the event flinger and the comm executor,
// and starts and stops the stores and request objects. It is the host of every
// task (TaskHost and the task families' hosts); tasks see it only through those. The shell creates it on the GUI thread; start and stop run on
// the handler thread inside the start and stop tasks. Posted tasks belong to
// the thread they were posted to; a task whose post fails is deleted at once.
// Lock order: token lock alone; task-info lock alone; the threads' own locks.
#pragma once
#include <atomic>
#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cloudapi/cloudapi_records.h"
#include "cloudtasks/cloud_task_host.h"
#include "context/context_services.h"
#include "context/deployment_settings.h"
#include "context/ipc_stash_flinger.h"
#include "context/ipc_threads.h"
#include "context/result_texts.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/devicemodel_services.h"
#include "stores/sql_context.h"
#include "tasks/service_urls.h"
#include "platform/result.h"
#include "tasks/task_statistics.h"
#include "comm/comm_executor.h"
#include "util/hv_array_list.h"
#include "util/msgq.h"
#include "util/sem.h"

class HVTHREADTASK;
class IPCThreadTask;
class IPCAppConfig;
namespace devicerequests {
struct DeviceMessageTable;
}

enum {
  kPathLen = 512,
  kLocalIpLen = 16,
  kExtraTextLen = 128,
  kClientQueryMax = 2047,
  kClientTextLen = 128,
  kNetNameLen = 64,
};

// One entry of the task-info list: what a long-running device job (firmware
// check, disk format) reports about itself. Copied whole in and out.
struct TASKINFO {
  int32_t kind;
  int64_t device_id;
  int32_t state;  // 1: finished
  struct {
    int32_t kind;
    uint8_t data[508];
  } detail;
};

// The client facts the shell hands in (SetAppInfo, SetNetType).
struct IPCClientInfo_s {
  char model[kClientTextLen];
  char os_name[kClientTextLen];
  char os_version[kClientTextLen];
  char device_text[kClientTextLen];
  char app_name[kClientTextLen];
  char app_version[kClientTextLen];
  char global_config[kClientTextLen];
  char terminal_id[kClientTextLen];
  char second_id[kClientTextLen];
  char app_id[kClientTextLen];
  char platform[kClientTextLen];
  char locale[kClientTextLen];
  int32_t net_type;
  char net_name[kNetNameLen];
};

// The out-queues by index.
enum {
  kQueueAppOut = 0,
  kQueueCommOut = 1,
  kQueueAlbumOut = 2,
  kQueueInternalAppOut = 3,
  kQueueInternalCommOut = 4,
  kQueueInternalAlbumOut = 5,
  kQueueInternalPushOut = 6,
  kQueueAlertOut = 7,
  kQueueInternalAlertOut = 8,
  kQueueDownloaderOut = 9,
  kOutQueueCount = 10,
  kOutQueueRecords = 256,
  kStashRecords = 32,
  kStashTextMax = 512,
  kSyncWaitLooks = 15000,
  kTokenBroadcastGapS = 60,
  kBroadcastTokenExpired = 1,
};

class IPCAppContext : public CloudTaskHost, public IPCDeviceModelServices, public IPCSqlOwner {
 public:
  IPCAppContext();
  ~IPCAppContext() override;
  IPCAppContext(const IPCAppContext&) = delete;
  IPCAppContext& operator=(const IPCAppContext&) = delete;

  // ---- start, stop, mode (run on the handler thread by the application tasks)
  // 0, or the first failing set-up's code (the context stays not started).
  virtual int Start(int32_t mode);
  // 0, or -1 when a store could not be closed.
  virtual int Stop();
  virtual int ChangeAppContextMode(int32_t mode);
  int IsStarted() const { return not_started_.load(std::memory_order_acquire) == 0 ? 1 : 0; }
  int32_t GetMode() const { return mode_.load(std::memory_order_acquire); }
  // Times the task executor thread was restarted by a mode switch.
  int32_t GetExecutorRestarts() const { return executor_restarts_.load(); }

  // ---- posting
  // to_executor 1: the task executor (owned); 0: the handler thread (deleted
  // after run). 0, -3 no free slot or full handler queue, -1 other failure; on
  // failure the task has been deleted.
  int PostTask(HVTHREADTASK* task, int to_executor) override;
  // Launchers of the application tasks. Synchronous: waits on internal-appout
  // for up to 15000 looks and returns the task's result (-2 when nothing came,
  // -1 on a queue error); asynchronous: the result goes to appout, 0 after posting.
  int StartApp(int32_t* id_out, int sync, int32_t mode);
  int StopApp(int32_t* id_out, int sync);
  int ChangeMode(int32_t* id_out, int32_t mode, int sync);
  // Sync: runs the broadcast at once on the calling thread.
  int BroadcastMessage(int32_t type, int32_t value, int sync, int64_t value64) override;
  // 1 for -20651/-20652 (a type-1 broadcast at most once per 60 s), else 0.
  int CheckTokenExpired(int32_t error_code) override;
  int CancelTask(int32_t task_id);
  int CancelHandlerTasks(const int32_t* ids, int32_t count);

  // ---- texts
  // The localized text for a task result (512 bytes); order_table 1 explains a
  // server code by the order table. Null out does nothing. 0.
  int GetResultMessage(char* out, int32_t result, int32_t error_code, int32_t ok_id, int32_t fail_id,
                       int32_t timeout_id, int32_t order_table) override;
  // A server's or device's own code: 0 when a source knew it, else -1.
  virtual int GetErrorText(int32_t code, char* text, size_t cap, int32_t* level);
  IPCErrorTextSources* GetErrorTextSources() { return &error_texts_; }

  // ---- requests of neighbouring subsystems the task bases start; each joins
  // with its own subsystem (until then -1: nothing was sent).
  // Posts a device login for the key; its result goes to internal-appout when
  // to_internal is set. 0 with the login's task id in *id_out, or a failure code.
  int DeviceLogin(int32_t* id_out, const IpcDeviceKey& key, const char* user, const char* password,
                          int to_internal, int keep_session_reset) override;
  // Asks for the device's video port (result to internal-appout); 0, -6 or a post failure.
  int GetDeviceVideoPort(int32_t* id_out, const IpcDeviceKey& key, const void* extra, int32_t count) override;
  // Business token of "ipc.appService", reply to reply_queue: the comm id, or 0x80000000.
  int32_t SendBizTokenRequest(msgq* reply_queue) override;
  // Reads the token reply of comm_id and hands it to the business-cloud object. 0 or -1.
  int ApplyBizTokenReply(int32_t comm_id) override;
  // Fetches and installs a fresh business token synchronously; 0 or a result code.
  int RefreshBizToken() override;
  // The device being onboarded, or null (caller holds the device-list lock).
  IPCDevice* GetOnboardDevice() override;

  // ---- what the device-list context asks of its owner
  IPCDevice* GetTaskDevice(HVTHREADTASK* task) override;
  IPCDeviceStore* GetIPCSqlContext() override;
  IPCSqlContext* GetDeviceDatabase() override { return device_db_; }
  // "<data path>/preset/" for the device database's picture migration.
  int GetPresetFolder(char* out, size_t cap) override;
  // The device protocol's schema with the message block of the interface
  // language (ipc_app_context_devschema.cpp): loaded by the first start, kept
  // until the context is deleted (device objects point at it); null before.
  const CommConfig* GetDevCommConfig() override;
  int ConnectAddedDevice(int32_t* error, IPCDevice* device, int32_t list_kind, char* text, int32_t connect_arg1,
                         int32_t connect_arg2) override;

  // ---- accessors
  IPCDeviceListContext* GetDeviceListContext() override { return device_list_; }
  IPCEXECUTORTHREAD* GetTaskExecutor() override { return &executor_; }
  IPCHANDLERTHREAD* GetHandlerThread() { return &handler_; }
  HVWCOMMEXECUTOR* GetCommExecutor() override { return &comm_executor_; }
  IPCEVENTFLINGER* GetEventFlinger() { return &flinger_; }
  msgq_registry* GetQueueRegistry() { return &registry_; }
  msgq* GetQueue(int index) { return msgq_registry_get(index, &registry_); }
  msgq* GetAppOutQueue(int internal) override { return GetQueue(internal ? kQueueInternalAppOut : kQueueAppOut); }
  msgq* GetCommOutQueue(int internal) override { return GetQueue(internal ? kQueueInternalCommOut : kQueueCommOut); }
  msgq* GetPushOutQueue() { return GetQueue(kQueueInternalPushOut); }
  msgq* GetDownloaderOutQueue() { return GetQueue(kQueueDownloaderOut); }
  IPCERRORMESSAGESTASH* GetErrorMessageStash() override { return &stash_; }
  int GetStashedMessage(char* text, size_t text_size, int32_t* code, uint32_t* value, int32_t stash_id);
  int32_t GetLanguage() const { return language_; }
  int32_t GetGlobalConfigValue() const override { return global_config_; }
  void SetEventCallback(HvFlingerRunFn run, void* user_data) { flinger_.SetRunCallback(run, nullptr, user_data); }
  void SetEventCallbacks(HvFlingerRunFn run, IPCFlingerIdleFn idle, void* user_data) {
    flinger_.SetRunCallback(run, idle, user_data);
  }
  void SetFlingerThreadCallbacks(HvFlingerEnterFn enter, HvFlingerExitFn exit, void* user_data) {
    flinger_.SetThreadCallbacks(enter, exit, user_data);
  }

  // ---- paths and client facts (set by the shell before the start)
  // 0, or -1 (logged, old value kept) for a text of 512 characters or more.
  int SetDataPath(const char* path);
  int SetCachePath(const char* path);
  int SetExternalDataPath(const char* path);
  const char* GetDataPath() const override { return data_path_; }
  const char* GetExternalDataPath() const { return external_path_; }
  // Null while empty.
  const char* GetCachePath() const { return cache_path_[0] != '\0' ? cache_path_ : nullptr; }
  // "<data path>/preset/" into out (512 bytes). 0, or -1 when it does not fit.
  int GetPresetPath(char* out);
  int SetLocalIP(const char* ip);
  void SetExtraText(const char* text);
  const char* GetExtraText() const { return extra_text_; }
  // Null device text: the OS version; null second id: the terminal id; null
  // identifier: the current one. 0.
  int SetAppInfo(const char* model, const char* os_version, const char* device_text, const char* app_name,
                 const char* app_version, const char* global_config, const char* terminal_id,
                 const char* second_id, const char* app_id);
  void SetLocale(const char* locale);
  int SetNetType(int32_t type, const char* name);
  static const char* GetNetTypeName(int32_t type);
  int32_t GetNetType() const { return client_.net_type; }
  const IPCClientInfo_s* GetClientInfo() const { return &client_; }
  const char* GetAppId() const { return client_.app_id; }
  const char* GetPlatform() const override { return client_.platform; }
  // Rebuilds the query appended to cloud requests and hands it to them.
  void UpdateClientQuery();
  const char* GetClientQuery() const { return client_query_; }
  // 0..22; switches the message texts. 0.
  int SetLanguage(int32_t index);
  void SetLanguageIndex(int32_t index) { language_ = index; }

  // ---- deployment settings, request objects and regions
  // The settings read at the start (program folder, then data folder).
  const DeploymentSettings& GetDeploymentSettings() const { return settings_; }
  std::string GetDeploymentValue(const char* key) const override { return settings_.Get(key); }
  // Run by the start: reads deployment.ini from the program folder and the data
  // folder and registers its pinned roots, unless the owner handed the settings in
  // already; then takes the settings' client texts. 0 when one was read or given.
  int LoadDeploymentSettings();
  void ApplyClientSettings();
  // The settings the owner read (the shell reads the files once for everyone);
  // their client texts and device-password keys take effect at once.
  void SetDeploymentSettings(const DeploymentSettings& settings);
  void SetCommFactory(IPCCommFactory* factory) { comm_factory_ = factory; }
  HVWCOMMHL* GetComm(IPCCommKind kind) const override { return kind >= 0 && kind < kCommKindCount ? comms_[kind] : nullptr; }
  HVWCOMMHL* GetCloudComm() const { return comms_[kCommCloud]; }
  // The request object of the local back end's utility requests (null before the start).
  HVWCOMMHL* GetVMSComm() const { return comms_[kCommVms]; }
  // The host of the default cloud server ("" when the deployment names none).
  const char* GetDefaultCloudUrl() override;
  // The regional object the device's server URL names ("aps1", "euw1", "use1"
  // searched in that order); the default object otherwise or for null.
  HVWCOMMHL* GetCloudCommByDevice(IPCDevice* device) override;
  IPCServiceUrls_s* GetServerInfoByDevice(IPCDevice* device);
  IPCServiceUrls_s* GetServerInfo(int index) { return &server_info_[index]; }
  // The record is written on the executor thread and read on the handler
  // thread: tasks copy it in and out under the records lock.
  IPCServiceUrls_s CopyServerInfo(int index) const override;
  void StoreServerInfo(int index, const IPCServiceUrls_s& urls) override;
  // Points the regional object the URL names at it; -1 when it names none.
  int SetRegionCloudUrl(const char* url);
  int SetCloudPathMode(int32_t flag, const char* access_id, int32_t mode);
  int GetCloudLoginState();
  // The business token for the device-management, message-alarm, order and
  // business-cloud objects that exist. 0.
  int SetServiceToken(const char* token) override;
  // Creates the folder and sends the log to "<folder>/native_<local time>.log". 0 or -1.
  int SetNativeLogPath(const char* folder);
  // Installs (or removes) the device clean-up task as the handler thread's tick
  // hook; call on the handler thread or before it runs. 0.
  int SetupAppHandlerScheduleTask();
  int CleanupAppHandlerScheduleTask();
  int GetCloudToken(char* out, size_t cap);

  // ---- application requests on the handler thread (0 or the post result)
  int EnterLocalMode(int32_t* id_out);
  int TestServers(int32_t* id_out);
  int CheckServerConnected(int32_t* id_out, const char* host, int32_t port);
  int DeleteFilesInDirs(int32_t* id_out, const char* const* folders, int32_t count);
  // 1 while some network interface is up (a platform probe; tests replace it).
  virtual int IsNetworkAlive();
  // The local-mode switch's logout (Logout) and local device list (its own
  // subsystem replaces it); text receives up to 512 bytes.
  virtual int LogoutForLocalMode(char* text);
  virtual int LoadLocalDeviceList(char* text);

  // ---- cloud session (ipc_app_context_session.cpp, ipc_app_context_logout.cpp),
  // on the handler thread. Texts are 512-byte buffers and may be null.
  // Logs in (see HandleLogin), sets up the endpoints of the new session in
  // foreground mode and posts the result under task_id: with load_devices a
  // first message with code 100, then the final one after the device reload;
  // internal_queue sends them to internal-appout. 0, or -1 when a post failed.
  int CloudLogin(int32_t task_id, const char* user, const char* password, int32_t unused1, int32_t unused2,
                 int32_t load_devices, int32_t internal_queue) override;
  // The login request on the login object, then its session on the default and
  // regional objects and its token on the service objects. 0, -1, -2, -10 (the
  // server's code in *error_code), -15, -16; texts 12, 13, 14.
  int HandleLogin(const char* user, const char* password, int32_t unused1, int32_t unused2, int32_t* error_code,
                  char* text, int32_t* comm_id);
  // A login on a throw-away object: the current session stays. With token, the
  // new session token (token_cap bytes) on success.
  int VerifyCloudPassword(int32_t* error_code, const char* user, const char* password, char* token,
                          size_t token_cap);
  // -21 (text 554) for the account signed in now, with nothing sent; else the
  // check's result when it fails, else logout and login and the login's result.
  int SwitchLoginAccount(const char* user, const char* password, int32_t* error_code, char* text);
  // SwitchLoginAccount with its result posted to appout under task_id. 0 or -1.
  int SwitchLoginAccountAndReport(int32_t task_id, const char* user, const char* password);
  // The default group's update (texts 143, 144, 145); fails (-1, logged) until
  // the device-group tasks exist.
  virtual int UpdateDefaultGroup(int32_t* error_code, char* text, int32_t event_id, int32_t* request_id,
                                 const char* group_id, int wait);
  // The logout request (its answer awaited up to 5000 ms and ignored), then every
  // cloud and service object forgets the session. 0, or -1 when the request could
  // not be sent; texts 22, 23, 24.
  int Logout(int32_t error_code, char* text, int32_t unused, int notify);
  int CloudLogout(int32_t error_code, char* text) override { return Logout(error_code, text, 1, 1); }
  // Usage tracking of the session operations; 0 / -1 for event id 0.
  int32_t BeginTrack(const char* event, const char* user);
  int AddTrackPhase(int32_t event_id, int32_t replace, const char* phase, int64_t duration_ms, int32_t error,
                    const char* peer);
  int DataStatisticsEndTrack(int32_t event_id, int32_t error, const IPCStatisticsParams* params);
  // Request methods: post the login (options A to D: B loads the device list,
  // C sends the results to internal-appout) or the logout task to the handler
  // thread. 0, -1 (also for a text that does not fit) or -3.
  int RequestCloudLogin(int32_t* id_out, const char* user, const char* password, int32_t a, int32_t b, int32_t c,
                        int32_t d);
  int RequestCloudLogout(int32_t* id_out);
  // Looks (1 ms apart) the login waits for its reply; tests shorten it.
  void SetLoginWaitLooks(int looks) { login_wait_looks_ = looks; }

  // ---- task-info list (under its own lock)
  // Recycles finished entries, then updates, appends or (finished entry)
  // removes the entry of the same kind and device. 0.
  int UpdateTaskInfo(const TASKINFO* entry);
  // The newest unfinished entry of the kind (and device when device_id >= 0)
  // into out; out->state stays 1 when there is none. 0.
  int GetTaskInfo(int32_t kind, TASKINFO* out, int64_t device_id);

  // ---- the configuration store appconfig.db in the data folder
  // Open from the start's set-up until the stop; null otherwise. Callers use it
  // between the start's and the stop's result (the store locks its own calls).
  IPCAppConfig* GetAppConfig() { return app_config_; }
  // The self-update's records in it. The reminder: version code, name (128
  // bytes) and date (seconds since 1970, cut to 32 bits); each output optional,
  // a missing key leaves it untouched and still counts as read. 0, or -1 when a
  // read or write failed or the store is not open; the setter writes the name
  // only when given.
  int GetAppVersionRemind(int32_t* code, char* name, int32_t* date);
  int SetAppVersionRemind(int32_t code, const char* name, int32_t date);
  // The downloaded installer: version code, name and file name (128 bytes each)
  // and the digest it was checked against (kAppConfigDigestLen bytes); each
  // output optional. 0, or -1 when a key is absent, a read failed or the store is
  // not open; the setter writes each text only when given.
  int GetAppVersionDownloadInfo(int32_t* code, char* name, char* file_name, char* digest);
  int SetAppVersionDownloadInfo(int32_t code, const char* name, const char* file_name, const char* digest);
  // "/externalDataPath" and "/win/tray_on_close" of appconfig.db; -1 before start.
  int SaveExternalDataPath(const char* path);
  int GetTrayOnClose(int32_t* out);
  int SetTrayOnClose(int32_t value);

  // ---- self-update
  // Posts the installer download (see APPNEWESTVERSIONDOWNLOADTASK) to the task
  // executor; 0, or -1/-3 when it could not be queued (the task is deleted).
  int NewestVersionDownload(int32_t* id_out, const char* url, const char* final_folder, const char* temp_folder,
                            const char* digest);
  void SetDownloadedFileName(const char* name);
  void GetDownloadedFileName(char* out, size_t cap);

  // ---- records the cloud tasks write on the executor thread; every accessor
  // copies under the records lock, so a reader never sees a half-written record.
  IPCAppNetworkConfig_s GetNetworkConfig() const override;
  void StoreNetworkConfig(const IPCAppNetworkConfig_s& config) override;
  // The "errorCode" of the last range-save reply (-80423: too many addresses).
  int32_t GetNetworkConfigState() const override;
  void StoreNetworkConfigState(int32_t state) override;
  AppVersionInfo_s GetNewestAppVersionInfo() const override;
  void StoreNewestAppVersionInfo(const AppVersionInfo_s& info) override;
  // The cloud account's sign-in history: up to cap (at most 10) entries into
  // table and their number into *count. 0, or -1 for a null out.
  int GetTerminalLoginLogs(TerminalLoginLog_s* table, int32_t cap, int32_t* count) const;
  int32_t GetTerminalLoginLogCount() const;
  // Replaces the history with count (clipped to 0..10) entries of table.
  void StoreTerminalLoginLogs(const TerminalLoginLog_s* table, int32_t count) override;
  // The name of the installer the last finished download put in place. 0.
  int GetNewestVersionFileName(char* out, size_t cap);
  int SetNewestVersionFileName(const char* name);

  // ---- request methods of the context API, defined in ipc_app_context_<family>.cpp
  // beside the other members. Each writes the new task id
  // to *id_out (may be null), posts an executor task whose result message (id =
  // that task id) goes to appout, and returns the post result: 0, -1 or -3. A
  // text that does not fit its task field is refused with -1 before any task is
  // created.
  // The back end's device-search range into the network-config record.
  int RequestNetworkConfig(int32_t* id_out, const char* vms_id);
  int FetchNetworkConfig(int32_t* id_out, const char* vms_id) { return RequestNetworkConfig(id_out, vms_id); }
  // Saves the range (pairs up to the shorter list); the reply's code becomes the
  // network-config state.
  int RequestSetNetworkConfig(int32_t* id_out, const char* vms_id, uint8_t is_default, std::vector<int64_t> starts,
                              std::vector<int64_t> ends);
  int SetNetworkConfig(int32_t* id_out, const char* vms_id, uint8_t is_default, std::vector<int64_t> starts,
                       std::vector<int64_t> ends) {
    return RequestSetNetworkConfig(id_out, vms_id, is_default, std::move(starts), std::move(ends));
  }
  // The window-mode notice to the web front end.
  int ForwardMessage(int32_t* id_out, const char* vms_id, uint8_t open_modal, std::string target, std::string type);
  int MessageForward(int32_t* id_out, const char* vms_id, uint8_t open_modal, std::string target,
                     std::string type) {
    return ForwardMessage(id_out, vms_id, open_modal, std::move(target), std::move(type));
  }
  // Version checks into the newest-app-version record (texts 47, 48, 49, 50).
  int CheckAppVersion(int32_t* id_out, const char* package_name, int32_t version_code);
  int CheckNewestAppVersion(int32_t* id_out, const char* package_name, int32_t version_code = 0);
  // The installer download (see NewestVersionDownload): 183 progress, then 181
  // with the file in place and its name stored, or 182.
  int AppNewestVersionDownload(int32_t* id_out, const char* url, const char* final_folder,
                               const char* temp_folder, const char* digest);
  // Whether the listed device's firmware will support cloud storage (the result
  // message's 64-bit value, 1 or 0); -6 and no task for a device not in the
  // key's list.
  int CheckFutureSupportCloudStorage(int32_t* id_out, const IpcDeviceKey* key);
  // The default region's service addresses from the cloud, kept in the context
  // and in the device database.
  int GetServiceURLs(int32_t* id_out);
  int CloudGetServiceURLs(int32_t* id_out) { return GetServiceURLs(id_out); }
  // Logs the account in again and hands the fresh session token to the service
  // request objects. Texts of 256 characters or more are refused.
  int RefreshUserToken(int32_t* id_out, const char* user, const char* password);
  int CloudRefreshUserToken(int32_t* id_out, const char* user, const char* password) {
    return RefreshUserToken(id_out, user, password);
  }
  // The account's sign-in history into the context (GetTerminalLoginLogs with
  // a table reads it; texts 51, 52, 53).
  int GetTerminalLoginLogs(int32_t* id_out);
  // Binds a device to the cloud account by its QR code with the device's local
  // account. Texts of 288 characters or more are refused.
  int BindDevice(int32_t* id_out, const char* qr_code, const char* local_user, const char* local_password);
  int DevBind(int32_t* id_out, const char* qr_code, const char* local_user, const char* local_password) {
    return BindDevice(id_out, qr_code, local_user, local_password);
  }
  // Fetches the program's configuration files the cloud has newer versions of
  // into the data folder and records them in multiVersionConfig.json
  // (broadcast 17 when written).
  int GetMultiVersionConfig(int32_t* id_out);
  int CloudGetMultiVersionConfig(int32_t* id_out) { return GetMultiVersionConfig(id_out); }
  // Marks an executor task for cancel: 0, or -1 when no executor task has the id.
  int CancelExecutorTask(int32_t task_id);
  // "<data path>/routerConfig.json" and "<data path>/multiVersionConfig.json"
  // into out (cap bytes): 0, or -1 when the path does not fit.
  int GetRouterConfigPath(char* out, size_t cap);
  int GetMultiVersionConfigPath(char* out, size_t cap);
  // Deletes both files where they exist. 0.
  int RemoveVersionConfigFiles();
  // "https://<web.host>/<cc>/about-us/privacy/" for the interface language: 0,
  // or -1 (out emptied) when no host is configured or the address does not fit.
  int GetPrivacyPolicyUrl(char* out, size_t cap);

  // ---- form field checks: 0 valid, else -1 and the text of the failure (512 bytes)
  static int CheckIPAddress(const char* text, char* message);
  static int CheckSubnetMask(const char* text, char* message);
  static int CheckPort(const char* text, char* message);
  static int CheckPhoneNumber(const char* text, char* message);
  static int CheckRegisteredPhone(const char* text, char* message);
  static int CheckTaxpayerId(const char* text, char* message);
  static int CheckBankAccount(const char* text, char* message);

  // ---- neighbours
  void SetStatisticsService(IPCStatisticsService* service) { statistics_ = service; }
  IPCStatisticsService* GetStatisticsService() const override { return statistics_; }
  // The default cloud comm object's user name ("" while there is none).
  int GetCloudUserName(char* out, size_t cap) override;
  virtual void ClearCloudUserName();

  // ---- construction steps that callers may repeat
  // Registers the pinned patterns of the settings in their listed order, then
  // the catch-all "*" without roots (verified against the system trust store).
  // Returns the number of patterns registered.
  static int RegisterPinnedRoots(IPCRootRegistry* registry, const DeploymentSettings& settings);
  // Twice the last decimal number of globalConfig/globalConfig.txt under dir;
  // -1 (value 0) when the file is missing or holds none.
  int ReadGlobalConfig(const char* dir);

 protected:
  // Store and request-object set-up of the start and their clean-up.
  virtual int SetupIPCSqlContext();
  // Loads the device schema and its message tables once. 0, or -1 (logged):
  // the start fails, since no device request could be checked or explained.
  virtual int SetupDevCommConfig();
  virtual int SetupComm();
  virtual int SetupAppConfig();
  virtual int SetupDownloadCenter() { return 0; }
  virtual void CleanupComm();
  virtual void CleanupDownloadCenter() {}
  virtual int CleanupAppConfig();
  virtual int CleanupIPCSqlContext();
  int SetupCommExecutor();
  // Sleep periods of the four threads.
  void SetThreadPeriods(int32_t ms, int32_t comm_ms);

 private:
  int SetupQueueContext();
  // Switches the loaded device schema's messages to the language; nothing
  // before the load (the start reads the language then).
  void SelectDevCommMessages(int32_t language);
  void CleanupQueueContext();
  // sync: waits wait_ms for the result (negative: until it comes).
  int LaunchAppTask(IPCThreadTask* task, int sync, int wait_ms = kSyncWaitLooks);
  void InstallSession(HVWCOMMHL* login);
  void ForgetSession();
  void ResetServiceEndpoints();
  int PostLoginMessage(int32_t task_id, msgq* queue, int32_t result, int32_t error, const char* text);
  int ReloadDevicesAfterLogin(int32_t event, int32_t* error, char* text);

  IPCEXECUTORTHREAD executor_;
  std::atomic<int32_t> mode_{0};
  IPCDeviceListContext* device_list_ = nullptr;
  IPCHANDLERTHREAD handler_;
  IPCEVENTFLINGER flinger_;
  msgq_registry registry_{};
  msgq* queues_ = nullptr;  // the block of the ten queue records
  int32_t language_ = 0;
  int32_t global_config_ = 0;
  HVWCOMMEXECUTOR comm_executor_;
  IPCERRORMESSAGESTASH stash_;
  IPCErrorTextSources error_texts_;
  IPCStatisticsService* statistics_ = nullptr;  // the process's usage statistics unless replaced
  HVSEM token_lock_ = nullptr;       // guards last_token_broadcast_s_
  HVSEM task_info_lock_ = nullptr;  // guards task_infos_
  HvArrayList<TASKINFO> task_infos_;
  HVSEM cloud_data_lock_ = nullptr;
  int64_t last_token_broadcast_s_ = 0;
  std::atomic<int32_t> executor_restarts_{0};
  char data_path_[kPathLen] = {};
  char cache_path_[kPathLen] = {};
  char external_path_[kPathLen] = {};
  char local_ip_[kLocalIpLen] = {};
  char extra_text_[kExtraTextLen] = {};
  IPCClientInfo_s client_{};
  char client_query_[kClientQueryMax + 1] = {};
  DeploymentSettings settings_;
  bool settings_given_ = false;  // SetDeploymentSettings ran: the start reads no file
  IPCCommFactory* comm_factory_ = nullptr;  // the cloud classes unless a caller sets another
  std::unique_ptr<IPCCommFactory> own_comm_factory_;
  HVWCOMMHL* comms_[kCommKindCount] = {};
  IPCServiceUrls_s server_info_[kServerInfoCount]{};
  IPCSqlContext* device_db_ = nullptr;  // dev.db from start to stop
  IPCAppConfig* app_config_ = nullptr;  // appconfig.db from start to stop
  mutable HVSEM records_lock_ = nullptr;  // guards network_config_, network_state_, newest_version_, login_logs_, server_info_ (for tasks)
  TerminalLoginLog_s login_logs_[TERMINAL_LOGIN_LOG_MAX];
  int32_t login_log_count_ = 0;
  IPCAppNetworkConfig_s network_config_;
  int32_t network_state_ = 0;
  AppVersionInfo_s newest_version_;
  HVSEM download_name_lock_ = nullptr;  // guards downloaded_name_
  HVSEM dev_schema_lock_ = nullptr;  // guards the device schema's load and its message selection
  std::atomic<CommConfig*> dev_schema_{nullptr};  // written once under dev_schema_lock_
  std::unique_ptr<devicerequests::DeviceMessageTable> dev_messages_;  // dev_schema_lock_
  char downloaded_name_[256] = {};
  std::atomic<int32_t> not_started_{1};
  int login_wait_looks_ = kSyncWaitLooks;
};
