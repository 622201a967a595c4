// IPCAppContext: the SDK's one context object. It owns the ten out-queues and
// their registry, the result-text stash, the task executor (368 slots), the
// handler thread (64 queued tasks), the event flinger and the comm executor,
// and starts and stops the stores and request objects. It is the host of every
// task (TaskHost and the task families' hosts); tasks see it only through those. The shell creates it on the GUI
// thread; start and stop run on the handler thread inside the start and stop tasks. Posted tasks belong to the thread
// they were posted to; a task whose post fails is deleted at once. Lock order: token lock alone; task-info lock alone;
// cloud-data lock alone; the threads' own locks.
// Index of IPCAppContext: each section names the files that define its members.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cloudapi/cloudapi_records.h"
#include "cloudapi/vms_records.h"
#include "cloudtasks/cloud_task_host.h"
#include "cloudtasks/share_task_order.h"
#include "context/cloud_storage_lists.h"
#include "context/context_services.h"
#include "context/context_task_orders.h"
#include "context/deployment_settings.h"
#include "context/ipc_stash_flinger.h"
#include "context/ipc_threads.h"
#include "context/result_texts.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/devicemodel_services.h"
#include "devicetasks/gallery_task_host.h"
#include "stores/device_credential_vault.h"
#include "stores/sql_context.h"
#include "tasks/service_urls.h"
#include "platform/result.h"
#include "platform/sleep.h"
#include "tasks/task_statistics.h"
#include "comm/comm_executor.h"
#include "util/hv_array_list.h"
#include "util/msgq.h"
#include "util/sem.h"

class CSClientAA;
struct VmsStores;
class HVTHREADTASK;
class IPCAppLogServiceContext;
class IPCThreadTask;
class IPCAppConfig;
class IPCFriendListContext;
class IPCShareListContext;
class IPCONBOARDCONTEXT;
class IPCAlarmListContext;
class IPCAlarmMessageListContext;
class IPCAlarmOverviewListContext;
class IPCAlarmTypeListContext;
class IPCUnreadAlarmNumListContext;
class IPCEnterpriseListContext;
class IPCAppDownloadCenterContext;
class IPCFileCacheContext;
class IPCProjectListContext;
class IPCRegionListContext;
class CommConfig;
struct MediaCodecCaps;
struct HvWDeviceGroupMember_s;
struct HvWAudioFormat_s;
struct HvWOsdInfo_s;
struct HvWVideoStream_s;
struct HvWWeatherPlan_s;
struct ScheduleBean;
struct RecordPlanPeriod;
struct ImageSwitchConfig;
struct HvWCloudServiceOrderInfo_s;
struct IPCCompanyShareDevice_s;
struct IPCAppCloudServiceReceiptProvince;
class IPCWindowLayout;
struct IPCDeviceLoan;

// What the download centre keeps of a finished download: the task result and
// the stash id of its text.
struct IPCDownloadResult_s {
  int32_t result;
  int32_t stash_id;
};
// A message of the push connection as the context reacts to it.
struct IPCPushRecord_s {
  int32_t message_type;
  const char* text;  // may be null
  int32_t kind;
};

// One record of the context's second auxiliary list, copied by value.
struct IPCAuxRecord_s {
  uint8_t bytes[64] = {};
};
struct HvWCloudServiceDelivery_s;
struct HvWCloudServiceInvoice_s;
// Records of the sound and gallery request methods.
struct HvWAudioConfig_s;
struct HvWAudioAlarmClockPlan_s;
struct HvWGreeterMute_s;
struct HvWGreeterLine_s;
struct HvWGreeterPlan_s;
struct HvWPeopleAttr_s;
namespace devicerequests {
struct DeviceMessageTable;
// The pan-tilt records of the PTZ request methods (devicemodel/ptz_records.h).
struct HvW3DPosition_s;
struct HvWPtzTour_s;
struct HvWScanTour_s;
struct HvWParkConfig_s;
struct HvWPTZPLAN_s;
}  // namespace devicerequests

enum {
  kPathLen = 512,
  kLocalIpLen = 16,
  kExtraTextLen = 128,
  kClientQueryMax = 2047,
  kClientTextLen = 128,
  kNetNameLen = 64,
  // A reason line of the start: what a folder is refused for and what to change (it names the folder twice).
  kReasonLen = 2 * kPathLen + 512,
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

class IPCAppContext : public CloudTaskHost, public GalleryTaskHost {
 public:
  IPCAppContext();
  ~IPCAppContext() override;
  IPCAppContext(const IPCAppContext&) = delete;
  IPCAppContext& operator=(const IPCAppContext&) = delete;

  // ---- start, stop, mode (ipc_app_context.cpp): run on the handler thread by the application tasks
  // 0, or the first failing set-up's code (the context stays not started);
  // -1 before any set-up when the data folder is refused (GetStartRefusal).
  virtual int Start(int32_t mode);
  // 0, or -1 when a store could not be closed.
  virtual int Stop();
  virtual int ChangeAppContextMode(int32_t mode);
  int IsStarted() const { return not_started_.load(std::memory_order_acquire) == 0 ? 1 : 0; }
  int32_t GetMode() const { return mode_.load(std::memory_order_acquire); }
  // Times the task executor thread was restarted by a mode switch.
  int32_t GetExecutorRestarts() const { return executor_restarts_.load(); }
  // Why the last start was refused: before anything was written in the data
  // folder (it cannot be had, another user owns it or may write it, or may
  // rename a folder above it), or because a store in it could not be opened.
  // One line naming the folder or store and what went wrong; empty when the
  // start was not refused. Any thread.
  std::string GetStartRefusal() const;
  // The store the last start could not open (its path, as opened), when that
  // refused the start; empty otherwise. Any thread.
  std::string GetStartRefusedStore() const;

  // ---- posting (ipc_app_context_run.cpp)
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

  // ---- texts (ipc_app_context.cpp)
  // The localized text for a task result (512 bytes); order_table 1 explains a
  // server code by the order table. Null out does nothing. 0.
  int GetResultMessage(char* out, int32_t result, int32_t error_code, int32_t ok_id, int32_t fail_id,
                       int32_t timeout_id, int32_t order_table) override;
  // A server's or device's own code: 0 when a source knew it, else -1.
  virtual int GetErrorText(int32_t code, char* text, size_t cap, int32_t* level);
  IPCErrorTextSources* GetErrorTextSources() { return &error_texts_; }

  // ---- the device-connection road (ipc_app_context_devconnect.cpp). Each
  // method writes the new task id to *id_out (may be null) before posting and
  // returns 0 posted, -6 for an unknown device (no task, *id_out untouched), -1
  // for a text that does not fit its 65-character field (no task) or a failed
  // post, -3 when the executor is full (the task is deleted, its id stays in
  // *id_out). Devices are looked up by id among the members of the key's list
  // kind under the device-list lock, which no method holds while posting.
  // The login of a task's device (TaskHost): DeviceLoginByKey with the key.
  int DeviceLogin(int32_t* id_out, const IPCDeviceKey& key, const char* user, const char* password, int to_internal,
                  int keep_session_reset) override;
  // A login of the caller's held record while it is listed (the task holds it
  // too); -6, nothing posted, for an empty handle or a record a removal took
  // out of the list. to_internal: result to internal-appout; session_reset 0:
  // a failed session does not mark the device offline; password_ready 1: the
  // password is already the scrambled form. Takes the device-list lock: not
  // for callers holding it.
  int DeviceLogin(int32_t* id_out, const IPCDeviceRef& device, int32_t list_kind, const char* user,
                  const char* password, int to_internal, int session_reset, int password_ready);
  int DeviceLoginByKey(int32_t* id_out, const IPCDeviceKey* key, const char* user, const char* password,
                       int to_internal, int session_reset);
  int ReturnZeroHook(int32_t* request_slot, const IPCDeviceKey& key) override;
  // Reconnects the members of the list kind; the result (internal-appout)
  // carries the number handled as payload text. event_id: a statistics event
  // the task adds its phase "ConnectDevice" to (0: none).
  int ConnectDevice(int32_t* id_out, int32_t list_kind, int32_t event_id);
  // The device clock check of the caller's held record (result to
  // internal-appout); -6 as DeviceLogin's record form.
  int UpdateTimeForDevice(int32_t* id_out, const IPCDeviceRef& device, int32_t list_kind);
  int UpdateTime(int32_t* id_out, const IPCDeviceKey* key) override;
  // One task per key; -6 at the first unknown key (earlier tasks stay posted).
  // count <= 0 posts nothing and returns 0.
  int DeviceGetPwdStatus(int32_t* id_out, const IPCDeviceKey* keys, int32_t count);
  int DeviceActivate(int32_t* id_out, const IPCDeviceKey* keys, int32_t count, const char* user, const char* password,
                     const char* reset_email);
  // The root user's password into out (at most out_size - 1 characters), written
  // from the executor thread before the result message: out must stay valid
  // until then. -1 for a null or empty buffer.
  int DeviceGetUserManagementRoot(int32_t* id_out, const IPCDeviceKey* key, char* out, size_t out_size);
  // The device's video port into its record (result to internal-appout); the
  // share records (count of them, may be none) are copied into the task.
  int DeviceGetVideoPort(int32_t* id_out, const IPCDeviceKey* key, const IpcShareRecord* shares, int32_t count);
  // TaskHost's form: extra holds count share records.
  int GetDeviceVideoPort(int32_t* id_out, const IPCDeviceKey& key, const void* extra, int32_t count) override;
  // Adds the keep-alive pass (every 1800 s a video-port request to each device
  // online in the local and the direct list) to the executor once; the start
  // calls it. The clean-up cancels it. 0, or the post failure.
  int SetupKeepDevAliveTask();
  void CleanupKeepDevAliveTask();
  int32_t GetKeepDevAliveTaskId() const { return keep_alive_id_.load(); }
  // The software version of the device (channel -1) or of the channel with
  // that index; to_internal: the result to internal-appout.
  int DeviceGetCurrentSwVersion(int32_t* id_out, int32_t channel, const IPCDeviceKey* key, int32_t to_internal);
  // The video streams of the key's device (a camera) or of the channel (a
  // recorder), read through the capability fallback chain (texts 651 to 653).
  int DeviceGetCapability(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  // Checks a value against the device schema's entry of the key (in the group
  // when one is given) of the module, sending nothing: 0 (or a positive grade,
  // such as an e-mail address or a password strength) when it passes, -1 when
  // the schema has no such entry (text untouched), else the schema's negative
  // property code with its text in text (cap bytes; may be null).
  int SanityCheck(const char* value, const char* key, const char* group, const char* module, char* text, size_t cap);
  int SanityCheckInt(int32_t value, const char* key, const char* group, const char* module, char* text, size_t cap);

  // ---- device passwords and set-up (ipc_app_context_devpassword.cpp); handler
  // tasks, results to appout. Texts must fit their 65-character fields and
  // counts 304 entries (-1, nothing created).
  // Changes the password of the listed devices of keys; batch_report 1 reports
  // 0 / -11 (some) / -1 (none) with the batch texts. handed_on is not sent.
  int DevBatchSetPwd(int32_t* id_out, const IPCDeviceKey* keys, int32_t count, const char* user,
                     const char* old_password, const char* new_password, const char* reset_email, int32_t handed_on,
                     int32_t batch_report);
  // The password of a device that is not listed: set (null or empty token) or
  // changed (with the device's session token). ignored is not used.
  int DeviceSetPassword(int32_t* id_out, int32_t key_selector, const char* ip, int32_t http_port, const char* user,
                        const char* old_password, const char* new_password, const char* reset_short, int32_t ignored,
                        const char* reset_email, int32_t https_support, const char* token);
  // Media encryption on the listed devices of keys; batch_report as DevBatchSetPwd
  // (text 547 when some failed).
  int DevSetMediaEncryptSwitch(int32_t* id_out, const IPCDeviceKey* keys, int32_t value, int32_t count,
                               int32_t batch_report);
  // Message-push plans (texts 256, 257, 258): one entry (plan: its plan
  // records, plan_count of them), or count entries with six plan records
  // each (at most 256 entries); a plan count outside 0..6 or a missing array:
  // -1, nothing posted. The task finds the device (-6 as its result).
  int DevSetMessagePushPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, const HvWPlan_s* plan,
                            int32_t plan_count, int32_t channel_index);
  int DevSetMessagePushPlans(int32_t* id_out, const IPCDeviceKey* key, const int32_t* enabled, const HvWPlan_s* plans,
                             const int32_t* plan_counts, const int32_t* channel_indexes, int32_t count);
  // A local-list or directly reachable device is checked by a device login
  // (result by reply_internal, as DeviceLoginByKey). -6 for an unknown device.
  // A cloud-list device is checked by the cloud (a handler task, statistics
  // label "CheckUserInfo"). Texts over 64 characters: -1, nothing posted.
  int CheckUserInfo(int32_t* id_out, const IPCDeviceKey* key, const char* user, const char* password,
                    int reply_internal, int session_reset, int32_t event_id);
  // Operations this build does not offer: each posts a task that sends nothing
  // and reports -1 with its failure text. macs: count texts 33 characters apart.
  int DevBatchSetNetConfig(int32_t* id_out, const char* macs, int32_t count, const char* start_ip, const char* netmask,
                           const char* gateway);
  int DeviceSetPasswordByOnvif(int32_t* id_out, int32_t value, const char* address, const char* user,
                               const char* old_password, const char* new_password);
  int DevVerifyDeviceByOnvif(int32_t* id_out, const char* address, const char* user, const char* password);

  // ---- network settings of a device (ipc_app_context_network.cpp):
  // remote tasks on the handler thread, results to appout. The device is
  // looked up by the task: an unknown one is its result message -6, never the
  // return value. A null key or an argument that does not fit the task is -1
  // with nothing created; otherwise the post result.
  int DevReqGetFirewall(int32_t* id_out, const IPCDeviceKey* key);
  int DevReqAddFirewallSection(int32_t* id_out, const IPCDeviceKey* key, int32_t list_type, int32_t row,
                               const HvWFirewallEntry_s* section);
  // The rows (1 to 16) are copied.
  int DevReqDeleteFirewallSection(int32_t* id_out, const IPCDeviceKey* key, const int32_t* rows, int32_t list_type,
                                  int32_t count);
  int DevReqSetFirewallSection(int32_t* id_out, const IPCDeviceKey* key, const HvWFirewallEntry_s* section);
  int DevReqSetFirewallStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, int32_t filter_mode);
  int DevReqGetMulticast(int32_t* id_out, const IPCDeviceKey* key, int32_t stream);
  int DevReqSetMulticast(int32_t* id_out, const IPCDeviceKey* key, int32_t stream, const HvWMulticast_s* multicast);
  int DevReqGetUpnpcInfo(int32_t* id_out, const IPCDeviceKey* key);
  int DevReqGetUpnpcStatus(int32_t* id_out, const IPCDeviceKey* key);
  // enabled in the low 32 bits, mode in the high 32 bits.
  int DevReqSetUpnpcInfo(int32_t* id_out, const IPCDeviceKey* key, int64_t enabled_and_mode);
  int DevReqSetUpnpPort(int32_t* id_out, const IPCDeviceKey* key, int32_t ext_port, int32_t service);
  int DevGetDeviceWanType(int32_t* id_out, const IPCDeviceKey* key, int32_t section);
  int DevSetDeviceWanPPPoE(int32_t* id_out, const IPCDeviceKey* key, const HvWWan_s* wan, const HvWPPPoE_s* pppoe);
  int DevSetDeviceWanPPPoEConnect(int32_t* id_out, const IPCDeviceKey* key, int32_t operate);
  int DevSetDeviceWanStatic(int32_t* id_out, const IPCDeviceKey* key, const HvWWan_s* wan,
                            const HvWStaticIP_s* static_ip);
  int DevGetDeviceNetStatus(int32_t* id_out, const IPCDeviceKey* key);
  int DevGetDevicePlatformBound(int32_t* id_out, const IPCDeviceKey* key, int32_t module);
  int DevSetDevicePlatformBound(int32_t* id_out, const IPCDeviceKey* key, int32_t module, const HvWHumsInfo_s* config);
  int DevGetWifiConnectionInfo(int32_t* id_out, const IPCDeviceKey* key);
  int ExitWifiDirectMode(int32_t* id_out, const IPCDeviceKey* key);
  // The key must have fewer than 64 characters.
  int DevSetApPassword(int32_t* id_out, const IPCDeviceKey* key, const char* ap_key);

  // ---- system settings of a device (ipc_app_context_system.cpp), in
  // the form of the network settings above.
  int DevGetRebootInfo(int32_t* id_out, const IPCDeviceKey* key);
  // time must have fewer than 16 characters.
  int DevTimingReboot(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, int32_t day, const char* time);
  int DevReset(int32_t* id_out, const IPCDeviceKey* key);
  int DevUnbind(int32_t* id_out, const IPCDeviceKey* key);
  int DevRecoverIPCConfig(int32_t* id_out, const IPCDeviceKey* key, int32_t kind);
  int GetDeviceClockInfo(int32_t* id_out, const IPCDeviceKey* key);
  // name must have fewer than 65 characters.
  int DeviceSetNvrChannelName(int32_t* id_out, const IPCDeviceKey* key, int32_t index, const char* name);
  // The media-encryption switch; reply_internal 1 sends the result to
  // internal-appout; for the cloud list the statistics event gets the phase
  // "GetEncryptSwitch".
  int GetEncryptSwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t reply_internal, int32_t event_id);
  // alias must have fewer than 65 characters (what device and channel records keep).
  int ModifyDeviceAlias(int32_t* id_out, const IPCDeviceKey* key, const char* alias);

  // ---- storage and control settings of a device
  // (ipc_app_context_storage.cpp), in the form of the network settings.
  int SetStorageLoopStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t loop);
  int DeviceGetSdCardInfo(int32_t* id_out, const IPCDeviceKey* key);
  int DeviceGetHardDiskInfo(int32_t* id_out, const IPCDeviceKey* key);
  int DevGetCloudStorageUploadStrategy(int32_t* id_out, const IPCDeviceKey* key);
  // count 0..256 channel ids (more, or a null list with a count, is refused
  // with -1 and no task); plans: seven.
  int DevSetCloudStorageUploadStrategy(int32_t* id_out, const IPCDeviceKey* key, const int32_t* channel_ids,
                                       int32_t count, int32_t upload_mode, const HvWPlan_s* plans);
  int LoadStorageAssistantInfo(int32_t* id_out, const IPCDeviceKey* key);
  int GetPlaybackScaleCapability(int32_t* id_out, const IPCDeviceKey* key);
  int DevLoadDeviceControlInfo(int32_t* id_out, const IPCDeviceKey* key);

  // ---- the VMS device-list load (ipc_app_context_vms_device_list.cpp): -26
  // while a load runs (its id held under the group-tree lock, claimed and
  // checked in one step and given back when the post fails); results to appout.
  int LoadVMSDeviceList(int32_t* id_out, int32_t load_value);

  // ---- device information (ipc_app_context_device_info.cpp): executor tasks
  // for the listed device of the key (-6 and no task for an unknown one).
  // The client count comes back as the result's 32-bit value.
  int DeviceGetNumOfClienConnectiontInfo(int32_t* id_out, const IPCDeviceKey* key);
  int DeviceGetCloudInfo(int32_t* id_out, const IPCDeviceKey* key);
  int DeviceGetCloudStatus(int32_t* id_out, const IPCDeviceKey* key);
  // The media-encryption read, then (when it is on) the user check; result to
  // internal-appout. user and password must have fewer than 65 characters.
  int AuthenticateForPlayer(int32_t* id_out, const IPCDeviceKey* key, const char* user, const char* password,
                            int32_t session_reset, int32_t event_id);
  // The connected clients page by page (20 a page) into the device's client
  // list, each IPv4 address's place looked up in the cloud.
  int DeviceGetClienConnectiontInfo(int32_t* id_out, const IPCDeviceKey* key);
  // The wireless bridge's state in rounds until the 15 s task time-out; works
  // in list kind 3 whatever the key's kind. A message with result 0 marks each
  // round that was read.
  int DevGetCpeInfo(int32_t* id_out, const IPCDeviceKey* key);
  // Fish-eye, pan-tilt and audio capability of a device (channel -1) or channel
  // for sharing it. No lookup: the caller holds the device-list lock and passes
  // a record of the list (the task keeps its id only). reply_internal 1: the
  // result goes to internal-appout.
  int DevGetShareCapability(int32_t* id_out, IPCDevice* device, int32_t list_kind, int32_t channel,
                            int32_t reply_internal);
  // A recorder's channel microphone and speaker settings (channel 0-based);
  // other devices end at once with success.
  int DeviceGetAudioInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);

  // ---- device maintenance (ipc_app_context_maintenance.cpp): executor tasks
  // for the listed device of the key (-6 and no task for an unknown one),
  // results to appout; texts that do not fit their task fields are refused
  // (-1, nothing created).
  // Progress 141/142/143/0 goes to appout with the task id before the result.
  int DeviceReboot(int32_t* id_out, const IPCDeviceKey* key);
  int DevCleanLog(int32_t* id_out, const IPCDeviceKey* key);
  // url (cap bytes) is written from the executor thread: keep it until the result.
  int DevDownloadLog(int32_t* id_out, const IPCDeviceKey* key, int32_t start_time, int32_t end_time, int32_t type,
                     char* url, size_t cap);
  int DevGetDeviceLog(int32_t* id_out, const IPCDeviceKey* key, const HvWLogQuery_s* query);
  int DevGetDSTInfo(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetDSTInfo(int32_t* id_out, const IPCDeviceKey* key, const HvWDstConfig_s* dst);
  // Both texts are copied (fewer than 128 characters each).
  int DevSetTimeZone(int32_t* id_out, const IPCDeviceKey* key, const char* zone_id, const char* time_zone);
  int SetDeviceClockInfo(int32_t* id_out, const IPCDeviceKey* key, const HvWClockInfo_s* clock);
  int DevGetPort(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetPort(int32_t* id_out, const IPCDeviceKey* key, const HvWServicePorts_s* ports);
  int DevSetDeviceWanDHCP(int32_t* id_out, const IPCDeviceKey* key, const HvWWan_s* wan, const HvWWanDhcp_s* dhcp);
  // The record's own settings: handler tasks that find the device themselves
  // (an unknown one is the result message -6).
  int ModifyDevicePwd(int32_t* id_out, const IPCDeviceKey* key, const char* password);
  int ModifyDeviceHttpPort(int32_t* id_out, const IPCDeviceKey* key, int32_t port);
  int DevSetVoiceCallMode(int32_t* id_out, const IPCDeviceKey* key, int32_t mode);
  int SetIsHideChannel(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t hidden);
  int SetIsHideInactiveChannel(int32_t* id_out, const IPCDeviceKey* key, int32_t hide);

  // ---- firmware (ipc_app_context_firmware.cpp)
  // Checks the listed device of key (or the channel at channel_index) for new
  // firmware; reply_internal 1 sends the result to internal-appout. -6 for an
  // unknown device, nothing created.
  int DevCheckUpgrade(int32_t* id_out, int32_t channel_index, const IPCDeviceKey* key, int32_t reply_internal);
  // Checks every device online in the list kind; the result goes to internal-appout.
  int CheckFirmwareUpgradeForAllDevice(int32_t* id_out, int32_t list_kind);
  // One task for all keys; progress and one result per device (64-bit value:
  // the device id) on appout. channels may be null (the devices themselves).
  int DeviceUpgrade(int32_t* id_out, const IPCDeviceKey* keys, const int32_t* channels, int32_t count,
                    int32_t check_first);
  // Uploads the file (path under 256 characters) to each device.
  int DeviceManualUpgrade(int32_t* id_out, const IPCDeviceKey* keys, int32_t count, const char* path);

  // ---- the device list (ipc_app_context_devlist.cpp); results go to appout.
  // Publishes the loaded list of the kind (0 to 2). -26 while a load of the
  // kind is posted and has not started (nothing posted); the check and the
  // claim of the load state are one step under the group-tree lock, and a
  // post that fails gives the claim back. text: at most 64 characters (-1).
  virtual int LoadDevList(int32_t* id_out, int32_t list_kind, int32_t value1, const char* text, int32_t value2);
  // Takes the kind's posted load out of the handler queue (-3 when it already
  // started) and clears the load state; 0 when there was none.
  int CancelLoadDevList(int32_t list_kind);
  // The local-network search around the context's local address.
  int DevDiscover(int32_t* id_out);

  // ---- requests of neighbouring subsystems the task bases start (ipc_app_context_cloud_service.cpp); each
  // joins with its own subsystem (until then -1: nothing was sent).
  // Business token of "ipc.appService", reply to reply_queue: the comm id, or 0x80000000.
  int32_t SendBizTokenRequest(msgq* reply_queue) override;
  // Reads the token reply of comm_id and hands it to the business-cloud object. 0 or -1.
  int ApplyBizTokenReply(int32_t comm_id) override;
  // Fetches and installs a fresh business token synchronously; 0 or a result code
  // (the server's code goes to *error_code when given). The cloud-service object
  // holds no business token while the refresh runs and after one that failed.
  int RefreshBizToken() override { return RefreshBizToken(nullptr); }
  int RefreshBizToken(int32_t* error_code);
  // ---- the cloud-service data (ipc_app_context_cloud_service.cpp, ipc_app_context_subcontexts.cpp)
  // Creates the store when none exists. 0, or -1 on short memory.
  int SetupCloudServiceContext();
  // Drops the context's reference; holders keep theirs until they let go.
  void CleanupCloudServiceContext();
  std::shared_ptr<CSClientAA> GetCloudServiceContext() override;
  // The device being onboarded, or null (caller holds the device-list lock).
  IPCDevice* GetOnboardDevice() override;

  // ---- what the device-list context is handed, the links set at construction (ipc_app_context.cpp,
  // ipc_app_context_devschema.cpp, ipc_app_context_device_lists.cpp)
  IPCDevice* GetTaskDevice(HVTHREADTASK* task);
  IPCDeviceStore* GetIPCSqlContext();
  IPCSqlContext* GetDeviceDatabase() override { return device_db_; }
  // "<data folder>/preset/" for the device database's picture migration. -1
  // (logged) before a start took the data folder.
  int GetPresetFolder(char* out, size_t cap);
  // The device protocol's schema with the message block of the interface
  // language (ipc_app_context_devschema.cpp): loaded by the first start, kept
  // until the context is deleted (device objects point at it); null before.
  const CommConfig* GetDevCommConfig();
  // The device-list context's add waits for the connect here (ConnectDeviceAndWait).
  int ConnectAddedDevice(int32_t* error, const IPCDeviceRef& device, int32_t list_kind, char* text,
                         int32_t connect_arg1, int32_t connect_arg2);

  // ---- accessors (ipc_app_context.cpp)
  IPCDeviceListContext* GetDeviceListContext() override { return device_list_; }
  IPCEXECUTORTHREAD* GetTaskExecutor() { return &executor_; }
  IPCHANDLERTHREAD* GetHandlerThread() { return &handler_; }
  HVWCOMMEXECUTOR* GetCommExecutor() { return &comm_executor_; }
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

  // ---- further accessors and the small operations kept with the context
  // (ipc_app_context_app_info.cpp, ipc_app_context_run.cpp, ipc_app_context_hooks.cpp). None locks unless it says so.
  HVWCOMMHL* GetRegionCloudCommAps() const { return comms_[kCommCloudAps1]; }
  HVWCOMMHL* GetRegionCloudCommEuw() const { return comms_[kCommCloudEuw1]; }
  HVWCOMMHL* GetRegionCloudCommUse() const { return comms_[kCommCloudUse1]; }
  HVWCOMMHL* GetFindPwdComm() const { return comms_[kCommFindPwd]; }
  // The schemas of the account-recovery and alarm-message objects, loaded on
  // first use; null when they cannot be loaded (or no request classes exist).
  const CommConfig* GetFindPwdCommConfig();
  const CommConfig* GetMsgAlarmCommConfig();
  // The VMS site and region stores (null before the first start).
  IPCProjectListContext* GetProjectListContext();
  IPCRegionListContext* GetRegionListContext();
  // The file cache over the cache path: made by SetupFileCacheContext, dropped
  // by CleanupFileCacheContext or the context's deletion; null in between.
  IPCFileCacheContext* GetFileCacheContext() const { return file_cache_; }
  // 0 also when it exists already; -1 (logged) when the folder cannot be used.
  int SetupFileCacheContext();
  void CleanupFileCacheContext();
  // Deletes every file of the cache folder and empties its index: the cache's
  // result, -1 without a cache.
  int ClearFileCache();
  // Sum of the sizes of the files lying directly in folder; -1 when it cannot be listed.
  static int64_t GetFolderSize(const char* folder);
  // Every registered request engine closes its pooled clients (a change of
  // the host's network).
  void OnConnectivityChanged();
  const char* GetAppVersion() const { return client_.app_version; }
  // The process's codec record, which carries the client's model and OS version.
  MediaCodecCaps* GetMediaCodecCaps() const;
  // Copies the model and OS version of the client facts into the codec record.
  void UpdateCodecClientInfo();
  // The service hotline text into out (512 bytes). 0.
  int GetServiceHotline(char* out);
  // The cloud account's sign-in history the last request read (records lock):
  // up to cap (at most 10) entries into table, their number into *count. 0, or
  // -1 for a null out.
  int GetLoginLogRecords(TerminalLoginLog_s* table, int32_t cap, int32_t* count) const;
  int32_t GetLoginLogCount() const;
  // How many entries of the table are valid (0..10; others are refused: -1).
  int SetLoginLogCount(int32_t count);
  // A flag byte and a word that nothing else reads.
  uint8_t GetLocalFlag() const { return local_flag_; }
  void SetLocalFlag(uint8_t flag) { local_flag_ = flag; }
  int32_t GetReservedWord() const { return reserved_word_; }
  int IsReservedWordZero() const { return reserved_word_ == 0 ? 1 : 0; }
  // Adds text to the context's string list unless present: 1 when it was
  // present, 0 when added, -1 for null.
  int AddStringIfAbsent(const char* text);
  // Nothing in this program syncs messages or sets a badge: both log what they
  // were asked and fail (-1); the synced type's bit is kept.
  int SetMessageSynced(int32_t type, int32_t update_badge);
  uint32_t GetSyncedMessageTypes() const { return synced_types_; }
  int CloudReqSetBadge(int32_t badge);
  // 1, 2, 3 stay, 4 gives 6, any other 7.
  static int32_t MapServiceType(int32_t type);
  // 1 gives 4, 2 gives 5, any other 8.
  static int32_t MapServiceType2(int32_t type);
  // Fixed answers of slots the context keeps and nothing calls.
  static int ReturnMinusFive() { return -5; }
  static int ReturnMinusFive2() { return -5; }
  // Slots with no work behind them in this program: each logs that it was
  // reached and answers -1 rather than a success nothing earned.
  static int ReturnZeroStub();
  static int ReturnZeroStub2();
  static int ReturnZeroStub3();
  static int ReturnZeroStub4();
  // Hooks of the tasks whose results their callers ignore (ipc_app_context_hooks.cpp).
  virtual int NotSupported();
  int AddDeviceStub();
  int ReturnOneHook() { return 1; }
  int RefreshUserTokenHook() { return 1; }
  // A push of message type 2 about the share lists: kinds 0, 3, 4 broadcast
  // type 3; kinds 2 and 5 also mark the share list for a reload. Nothing
  // without a share-list context. 0.
  int OnRecvPush(const IPCPushRecord_s* push);
  // The download code mapped to a task result, its text (508, 546 or 509) put
  // into the stash; result and stash id into the record. 0, -1 for null.
  int SetDownloadResultText(IPCDownloadResult_s* record, int32_t download_code);

  // ---- paths and client facts (set by the shell before the start) (ipc_app_context_setup.cpp)
  // 0, or -1 (logged, old value kept) for a text of 512 characters or more.
  // The data path is what the next start takes (TakeDataFolder); the cache
  // and external paths are used as given.
  int SetDataPath(const char* path);
  int SetCachePath(const char* path);
  int SetExternalDataPath(const char* path);
  // The data folder as the last start took it: the path with every link on
  // the way followed once, and the only base of the paths of the files below
  // it (stores, keys, settings, pictures, version files). Empty before a start
  // took it and after a start refused it, so that a use then fails instead of
  // going wherever a link on the data path leads by now. Written by the start
  // only, before anything that reads it runs.
  const char* GetDataPath() const override { return data_folder_; }
  const char* GetExternalDataPath() const { return external_path_; }
  // Null while empty.
  const char* GetCachePath() const { return cache_path_[0] != '\0' ? cache_path_ : nullptr; }
  // "<data folder>/preset/" into out (512 bytes). 0, or -1 when it does not
  // fit or no data folder is taken (logged).
  int GetPresetPath(char* out);
  int SetLocalIP(const char* ip);
  void SetExtraText(const char* text);
  const char* GetExtraText() const { return extra_text_; }
  // Null device text: the OS version; null second id: the terminal id; null
  // identifier: the current one. 0.
  int SetAppInfo(const char* model, const char* os_version, const char* device_text, const char* app_name,
                 const char* app_version, const char* global_config, const char* terminal_id, const char* second_id,
                 const char* app_id);
  void SetLocale(const char* locale);
  int SetNetType(int32_t type, const char* name);
  static const char* GetNetTypeName(int32_t type);
  int32_t GetNetType() const { return client_.net_type; }
  const IPCClientInfo_s* GetClientInfo() const { return &client_; }
  const char* GetAppId() const { return client_.app_id; }
  const char* GetModelText() const { return client_.model; }
  // The installation's terminal id (the client id and terminalUUID the cloud gets).
  const char* GetTerminalId() const { return client_.terminal_id; }
  const char* GetPlatform() const override { return client_.platform; }
  // Rebuilds the query appended to cloud requests and hands it to them.
  void UpdateClientQuery();
  const char* GetClientQuery() const { return client_query_; }
  // 0..22; switches the message texts. 0.
  int SetLanguage(int32_t index);
  void SetLanguageIndex(int32_t index) { language_ = index; }

  // ---- deployment settings, request objects and regions
  // (ipc_app_context_setup.cpp, ipc_app_context.cpp, ipc_app_context_run.cpp)
  // The settings read at the start (program folder, then data folder).
  const DeploymentSettings& GetDeploymentSettings() const { return settings_; }
  std::string GetDeploymentValue(const char* key) const override { return settings_.Get(key); }
  // Run by the start: reads deployment.ini from the program folder and the data
  // folder and registers its pinned roots, unless the owner handed the settings in
  // already; then takes the settings' client texts. 0 when one was read or given.
  int LoadDeploymentSettings();
  void ApplyClientSettings();
  // The device-password public keys: the deployment's, or this installation's
  // pair. A key that cannot be had is left unset, its reason logged and kept
  // (GetDeviceKeyFailure).
  void ApplyDevicePasswordKeys();
  // The public half of the installation's device-password pair number (1 or 2)
  // in the data folder, the pair made when missing; its folder devices/ is
  // taken only when it is the user's alone. 0, or -1 with the reason in
  // why_out (logged by the caller).
  int InstallationPasswordKey(int number, std::string* public_pem_out, std::string* why_out);
  // Why the device-password key step (the start's, or a settings change's)
  // left a key unset: the first reason it logged; empty when both keys were
  // had. Any thread.
  std::string GetDeviceKeyFailure() const;
  // The settings the owner read (the shell reads the files once for everyone);
  // their client texts and device-password keys take effect at once.
  void SetDeploymentSettings(const DeploymentSettings& settings);
  void SetCommFactory(IPCCommFactory* factory) { comm_factory_ = factory; }
  HVWCOMMHL* GetComm(IPCCommKind kind) const override {
    return kind >= 0 && kind < kCommKindCount ? comms_[kind] : nullptr;
  }
  HVWCOMMHL* GetCloudComm() const { return comms_[kCommCloud]; }
  // The request object of the local back end's utility requests (null before the start).
  HVWCOMMHL* GetVMSComm() const { return comms_[kCommVms]; }
  // The host of the default cloud server ("" when the deployment names none).
  const char* GetDefaultCloudUrl() override;
  // The regional object the device's server URL names ("aps1", "euw1", "use1"
  // searched in that order); the default object otherwise or for null. Both
  // read the record's URL during the call only and keep nothing of it: the
  // caller holds the device-list lock for a listed record (or owns the record).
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
  // A new device clean-up task for this context, owned by the caller: its run
  // removes the records no list and no executor task uses any more.
  virtual HVTHREADTASK* CreateDeviceCleanupTask();
  int GetCloudToken(char* out, size_t cap);

  // ---- application requests on the handler thread (ipc_app_context_run.cpp, ipc_app_context_logout.cpp):
  // 0 or the post result
  int EnterLocalMode(int32_t* id_out);
  int TestServers(int32_t* id_out);
  int CheckServerConnected(int32_t* id_out, const char* host, int32_t port);
  int DeleteFilesInDirs(int32_t* id_out, const char* const* folders, int32_t count);
  // 1 while some network interface is up (a platform probe; tests replace it).
  virtual int IsNetworkAlive();
  // The local-mode switch's logout (Logout); text receives up to 512 bytes.
  virtual int LogoutForLocalMode(char* text);

  // ---- device lists and device additions (ipc_app_context_device_lists.cpp,
  // ipc_app_context_device_add.cpp), on the handler thread. Texts are 512-byte
  // buffers and may be null.
  // The local list made the working list of the kind (marked loaded, its devices
  // members, online where the discovered table found them, then connected) when
  // forced, for kind 2 or when not loaded yet; the local group tree reloaded
  // from the store in every case. Texts 138, 139, 140; 0.
  virtual int LoadLocalDeviceList(int32_t error_code, char* text, int32_t list_kind, int force);
  // Starts connecting the caller's held record in the list kind; its result
  // comes to internal-appout under *request_id (0: nothing was started). Tests
  // and the device tasks replace it; the base logs in through the record
  // itself and reads the device's basic information into it (a record without
  // an id takes the MAC's). The record may be one the list does not hold yet:
  // the connect task holds its own reference, and may touch the record only
  // until ConnectDeviceAndWait stops waiting (EndConnectLoan). -1 for an empty
  // handle.
  virtual int ConnectDevice(int32_t* request_id, const IPCDeviceRef& device, int32_t list_kind, int32_t arg1,
                            int32_t arg2);
  // ConnectDevice and its result: a connect that started nothing fails at once,
  // one whose result never comes ends after twice the task time-out (-2).
  // Texts 286, 287, 288; the result, its error code in *error_code.
  int ConnectDeviceAndWait(int32_t* error_code, const IPCDeviceRef& device, int32_t list_kind, char* text, int32_t arg1,
                           int32_t arg2);
  // Starts the connect of every device of a list kind (request id as above; the
  // result's payload text is the number of devices handled); event_id: the
  // usage event its phase joins (0: none).
  virtual int ConnectListDevices(int32_t* request_id, int32_t list_kind, int32_t event_id);
  // The cloud list refreshed from the cloud (with update_groups also the group
  // group_id, the default group when null), then the devices of other regions,
  // the connect, the authority data and the shared devices; usage event
  // "Kernel.DeviceList". The group update's failure (texts 143, 144, 145), else
  // the list load's (texts 138, 139, 140), else 0; its error code in *error_code.
  int LoadCloudDeviceList(int32_t* error_code, char* text, int update_groups, const char* group_id);
  // A VMS project's loaded list completed: local previews, the local list
  // connected, the default group rebuilt from the cloud list. 0 (text 138).
  int FinishVmsDeviceList(int32_t* error_code, char* text);
  // Connects the caller's held record and adds the device to the list (kind 1
  // or 2; kind 2 refuses a recorder or multi-channel device with -29 and
  // subtype 3 with -30). Texts 180, 181, 182.
  int AddDeviceToList(int32_t* error_code, int64_t* device_id, const IPCDeviceRef& device, int32_t list_kind,
                      int32_t flags, char* text);
  // Binds the device to the account by its QR code through the cloud object of
  // its region: -7 when the cloud list is full; with retry, a server refusal
  // (-10) is tried again 3 s later, four binds at most. The last server code in
  // *error_code.
  int BindDeviceByQrCode(int32_t* error_code, IPCDevice* device, int retry, int32_t event);
  // Leaves for the device's channels in the default group "-1". 0.
  int AddDeviceToDefaultGroup(IPCDevice* device);
  // A leaf for the channel in the default group unless some group of the cloud
  // tree lists that channel already. 0.
  int AddChannelToDefaultGroup(IPCDevice* device, int32_t channel);
  // A device of the local network moved to the cloud list: connected as a
  // local-list member, then bound by its QR code (*bind_attempted 1 once the
  // bind ran). Texts 180, 181, 182; for -10 the cloud's own text after a bind,
  // the device's own after a failed connect.
  int AddLocalDeviceToCloud(int32_t* error_code, int64_t* device_id, int32_t* bind_attempted,
                            const IPCDeviceRef& device, int retry, char* text, int32_t event);
  // Unbinds the device from the account; done locally also when the cloud no
  // longer knows it (-20507). -6 unknown device.
  int RemoveCloudDevice(int32_t* error_code, const IPCDeviceKey& key);
  // Takes the device out of the local list kind; the save's result, -6 unknown.
  int RemoveLocalDevice(const IPCDeviceKey& key);
  // The pause between bind attempts; tests record it instead of sleeping.
  void SetBindRetrySleep(std::function<void(uint32_t)> sleep) { bind_retry_sleep_ = std::move(sleep); }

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
                          size_t token_cap) override;
  // -21 (text 554) for the account signed in now, with nothing sent; else the
  // check's result when it fails, else logout and login and the login's result.
  int SwitchLoginAccount(const char* user, const char* password, int32_t* error_code, char* text);
  // SwitchLoginAccount with its result posted to appout under task_id. 0 or -1.
  int SwitchLoginAccountAndReport(int32_t task_id, const char* user, const char* password) override;
  // Starts the group update (UpdateGroupInfo) for the group, "-1" when null;
  // with wait, waits for its result on internal-appout (bounded) and returns it
  // with its text (143, 144, 145); else 0 or the post's failure.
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

  // ---- a known session applied, and the log service it starts
  // (ipc_app_context_session_setup.cpp, ipc_app_context_log_service.cpp)
  // A known session on the default and regional objects (login state 1, the
  // tokens, the path mode 0 plain, 1 "/video", 2 cloud access), then the service
  // endpoints, the log service and the device-management server as after a
  // login. The device-management object's result.
  int ApplyCloudSession(const char* token, const char* csrf, int32_t path_mode);
  // Points the device-management object at the default endpoint record's
  // device-manager host (the message service's port, 443 when none); its token
  // stays. 0, or -1 without the object.
  int RecreateDeviceManageComm();
  // The playback-connection log service: -1 while the default endpoint record
  // names no stat server; 0 when it runs (ipc_app_context_log_service.cpp).
  int SetupLogServiceTask();
  // Hands the running log service the default cloud object's token and enables it.
  int EnableLogService();
  // The running log service's context (handler thread only), or null.
  IPCAppLogServiceContext* GetLogServiceContext() { return log_service_; }
  // Cancels the log-service task; the executor deletes it.
  void StopLogService();

  // ---- task-info list (under its own lock) (ipc_app_context_task_info.cpp)
  // Recycles finished entries, then updates, appends or (finished entry)
  // removes the entry of the same kind and device. 0.
  int UpdateTaskInfo(const TASKINFO* entry) override;
  // The newest unfinished entry of the kind (and device when device_id >= 0)
  // into out; out->state stays 1 when there is none. 0.
  int GetTaskInfo(int32_t kind, TASKINFO* out, int64_t device_id);

  // ---- the configuration store appconfig.db in the data folder (ipc_app_context_setup.cpp)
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

  // ---- self-update (ipc_app_context_run.cpp)
  // Posts the installer download (see APPNEWESTVERSIONDOWNLOADTASK) to the task
  // executor; 0, or -1/-3 when it could not be queued (the task is deleted).
  int NewestVersionDownload(int32_t* id_out, const char* url, const char* final_folder, const char* temp_folder,
                            const char* digest);
  void SetDownloadedFileName(const char* name);
  void GetDownloadedFileName(char* out, size_t cap);

  // ---- records the cloud tasks write on the executor thread (ipc_app_context_run.cpp); every
  // accessor copies under the records lock, so a reader never sees a half-written record.
  IPCAppNetworkConfig_s GetNetworkConfig() const override;
  void StoreNetworkConfig(const IPCAppNetworkConfig_s& config) override;
  // The "errorCode" of the last range-save reply (-80423: too many addresses).
  int32_t GetNetworkConfigState() const override;
  void StoreNetworkConfigState(int32_t state) override;
  AppVersionInfo_s GetNewestAppVersionInfo() const override;
  void StoreNewestAppVersionInfo(const AppVersionInfo_s& info) override;
  // Replaces the history with count (clipped to 0..10) entries of table.
  void StoreTerminalLoginLogs(const TerminalLoginLog_s* table, int32_t count) override;
  // The name of the installer the last finished download put in place. 0.
  int GetNewestVersionFileName(char* out, size_t cap);
  int SetNewestVersionFileName(const char* name);

  // ---- request methods of the context API (ipc_app_context_update.cpp, ipc_app_context_account.cpp).
  // Each writes the new task id to *id_out (may be null), posts
  // an executor task whose result message (id = that task id) goes to appout, and returns the post result: 0, -1 or -3.
  // A text that does not fit its task field is refused with -1 before any task is created. The back end's device-search
  // range into the network-config record.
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
  int MessageForward(int32_t* id_out, const char* vms_id, uint8_t open_modal, std::string target, std::string type) {
    return ForwardMessage(id_out, vms_id, open_modal, std::move(target), std::move(type));
  }
  // Version checks into the newest-app-version record (texts 47, 48, 49, 50).
  int CheckAppVersion(int32_t* id_out, const char* package_name, int32_t version_code);
  int CheckNewestAppVersion(int32_t* id_out, const char* package_name, int32_t version_code = 0);
  // The installer download (see NewestVersionDownload): 183 progress, then 181
  // with the file in place and its name stored, or 182.
  int AppNewestVersionDownload(int32_t* id_out, const char* url, const char* final_folder, const char* temp_folder,
                               const char* digest);
  // Whether the listed device's firmware will support cloud storage (the result
  // message's 64-bit value, 1 or 0); -6 and no task for a device not in the
  // key's list.
  int CheckFutureSupportCloudStorage(int32_t* id_out, const IPCDeviceKey* key);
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
  // The account's sign-in history into the context (GetLoginLogRecords
  // reads it; texts 51, 52, 53).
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
  // The record of the account the default cloud object is signed in with: its dev.db row when there is one, its name
  // always; never a password or token. 0, or -1 (logged, out zeroed) when no
  // account is signed in.
  int GetCloudAccountInfo(IPCUserAccount_s* out);

  // ---- the Wi-Fi strength check and the account's router
  // (ipc_app_context_wifi_router.cpp, ipc_app_context_update.cpp); results to appout.
  // Measures the connection to the cloud's Wi-Fi test server for seconds
  // (1..86400; else -1, no task): an interim result each second, one final.
  int CheckWifiStrength(int32_t* id_out, int32_t seconds);
  // The account's router the computer is connected to (router MAC text
  // "AA-BB-CC-DD-EE-FF"), its Wi-Fi name and key of the network ssid (at
  // most 32 characters) into the onboarding context. -1 (no task) for an
  // unreadable MAC or an over-long name.
  int FetchConnectedHvRouterSetting(int32_t* id_out, const char* router_mac, const char* ssid);
  int FetchConnectedRouterSetting(int32_t* id_out, const char* router_mac, const char* ssid) {
    return FetchConnectedHvRouterSetting(id_out, router_mac, ssid);
  }
  // The social platforms' keys (the text names the cloud device they are asked for).
  int CloudGetPlatformInfo(int32_t* id_out, const char* text) { return RequestPlatformInfo(id_out, text); }

  // Marks an executor task for cancel: 0, or -1 when no executor task has the id.
  int CancelExecutorTask(int32_t task_id);
  // "<data folder>/routerConfig.json" and "<data folder>/multiVersionConfig.json"
  // into out (cap bytes): 0, or -1 when the path does not fit or no data
  // folder is taken.
  int GetRouterConfigPath(char* out, size_t cap);
  int GetMultiVersionConfigPath(char* out, size_t cap);
  // Deletes both files where they exist. 0.
  int RemoveVersionConfigFiles();
  // "https://<web.host>/<cc>/about-us/privacy/" for the interface language: 0,
  // or -1 (out emptied) when no host is configured or the address does not fit.
  int GetPrivacyPolicyUrl(char* out, size_t cap);

  // ---- the cloud device list, device groups and authority data
  // (ipc_app_context_groups.cpp). Results go to internal-appout; each returns
  // the post result, -1 (no task) for a refused argument.
  // The account's devices merged into the device list; the phase
  // "GetDeviceList" joins the usage event when it is not 0.
  int GetDeviceList(int32_t* id_out, int32_t event_id);
  // One listed record refreshed from its region's reply; -6 when the record is
  // not in the list (the device-list lock is taken here).
  int GetDeviceInfoByServerUrl(int32_t* id_out, const char* cloud_device_id, IPCDevice* device);
  // The group list, every group's devices and the group's alarm switches.
  int UpdateGroupInfo(int32_t* id_out, const char* group_id, int32_t event_id);
  int GetDeviceListInGroup(int32_t* id_out, const char* group_id);
  // internal 1: the result to internal-appout, 0: appout.
  int GetDeviceAlarmConfigByPage(int32_t* id_out, const char* group_id, int32_t mode, int internal);
  int GetAuthorityData(int32_t* id_out);
  int UpdateAuthorityData(int32_t* id_out, const char* const* cloud_device_ids, int32_t count);
  // Broadcast 9: no group is loading any more.
  int NotifyGroupsLoaded() { return BroadcastMessage(9, 0, 0, 0); }
  int SelectRegionalCloudComm(const char* url) override { return SetRegionCloudUrl(url); }

  // ---- cloud command tasks on the handler thread (ipc_app_context_commands.cpp, ipc_app_context_alarm.cpp);
  // 0 or the post's failure; -1 (no task) for a text that does not fit its field.
  int AddDeviceGroup(int32_t* id_out, const char* name);
  int DeleteDeviceGroup(int32_t* id_out, const char* group_id);
  int SetDeviceGroupName(int32_t* id_out, const char* group_id, const char* name);
  // source null: each record names its own group (the multi-group move).
  int MoveDevicesBetweenGroups(int32_t* id_out, const char* source, const char* destination,
                               const HvWDeviceGroupMember_s* records, int32_t count);
  int UpdateModeForDeviceGroup(int32_t* id_out, const char* group_id, int32_t mode);
  int UpdateDeviceAlarmConfig(int32_t* id_out, const char* group_id, int32_t mode, int32_t switch_set,
                              const HvWDeviceGroupMember_s* records, int32_t count);
  // qr_code 1: the code is a QR text (its characters 4 to 19 are sent).
  int GetDeviceStatus(int32_t* id_out, const char* code, int32_t qr_code);
  int GetQrcodeByDeviceId(int32_t* id_out, const char* cloud_device_id);
  int BindWeChat(int32_t* id_out, const char* cloud_device_id, const char* union_id);
  int GetWeChatBindStatus(int32_t* id_out, const char* cloud_device_id);
  int UpdateWeChatPushOnOff(int32_t* id_out, const char* cloud_device_id, const char* union_id, int32_t on);
  int GetWeChatUserInfo(int32_t* id_out, const char* cloud_device_id, const char* union_id);
  int UnbindWeChat(int32_t* id_out, const char* cloud_device_id, const char* union_id);
  int GetWeChatPublicAccountInfo(int32_t* id_out, const char* cloud_device_id);
  // Account helpers (texts 31 to 39, 57 to 59, 537 to 540) and the feedback upload.
  int SendRegisterVerifyCode(int32_t* id_out, const char* account);
  int CheckRegisterVerifyCode(int32_t* id_out, const char* account, const char* code);
  int SendResetPwdVerifyCode(int32_t* id_out, const char* account);
  int CheckResetPwdVerifyCode(int32_t* id_out, const char* account, const char* code);
  int SendModifyDevPwdVerifyCode(int32_t* id_out);
  int GetResetDeviceLocalPwdVC(int32_t* id_out, const char* secret_code, const char* encrypted_email,
                               const char* locale);
  int GetResetPasswordEmail(int32_t* id_out, const char* email);
  int ResendRegisterEmail(int32_t* id_out, const char* email);
  // Kind 3: the status as the value, how the name reads as the 64-bit value.
  int GetAccountStatus(int32_t* id_out, const char* account);
  int UploadFeedback(int32_t* id_out, const char* app_name, const char* message, const char* platform,
                     const char* platform_version, const char* app_version, const char* phone);
  // The business cloud's app configuration for this client (its operating
  // system and version code); the result goes to internal-appout.
  int RequestAppConfig(int32_t* id_out);
  // The account's handler tasks (texts 12 to 14, 25 to 30, 40 to 43, 554): the
  // follow-up flag logs out after a change, logs in after a sign-up or reset.
  int RequestModifyCloudPassword(int32_t* id_out, const char* account, const char* old_password,
                                 const char* new_password, int32_t logout);
  int RequestRegisterCloudAccount(int32_t* id_out, const char* email, const char* password, const char* country,
                                  int32_t login);
  int RequestResetCloudPassword(int32_t* id_out, const char* account, const char* new_password, const char* code,
                                int32_t login);
  int RequestVerifyCloudPassword(int32_t* id_out, const char* account, const char* password);
  int RequestSwitchLoginAccount(int32_t* id_out, const char* account, const char* password);
  // Account recovery by telephone number (texts 391 to 405); the phone number
  // holds at most 11 characters, the codes 287, the register texts 49.
  int FindPasswordRequestReset(int32_t* id_out, const char* phone);
  int FindPasswordSendVerifyCode(int32_t* id_out, const char* phone);
  int FindPasswordCheckVerifyCode(int32_t* id_out, const char* phone, const char* code);
  // Success carries the reset request's comm id as the message value.
  int FindPasswordResetPassword(int32_t* id_out, const char* phone, const char* security_code);
  int FindPasswordRegister(int32_t* id_out, const char* phone, const char* name, const char* address, const char* type,
                           const char* company);
  // The new password of a finished reset (cut to cap). 0, or -1 when the reply
  // of that comm id holds none.
  int GetResetPassword(char* out, size_t cap, int32_t comm_id);
  // The find-password schema's check of a text for a key of a comm: 0 or the
  // check's classification, negative (message filled) when refused.
  int CheckFindPasswordValue(const char* value, const char* key, const char* comm, char* message, size_t cap);
  // 1 when a top-level group of the kind's tree has the name, else 0.
  int IsGroupNameUsed(const char* name, int32_t list_kind);
  // The alarm switches of a cloud-list device through DevSetDefenceConfig
  // (alarm: message push, camera: device alarm, video block: lens mask);
  // ipc_app_context_alarm.cpp.
  int SetDefenceConfig(int32_t* id_out, int64_t device_id, const int32_t* alarm, const int32_t* camera,
                       const int32_t* video_block, const int32_t* channels, int32_t count) override;
  // A cloud-list device's message push through DevSetMessagePush.
  int DevMessagePush(int32_t* id_out, int64_t device_id, int32_t channel, int32_t enable, int32_t channel_value,
                     int internal) override;
  // The social platforms' keys the last platform-info request read (copied
  // under the records lock); all empty before.
  PlatformAppKeys_s GetPlatformInfo() const;
  void StorePlatformInfo(const PlatformAppKeys_s& keys) override;
  // The platform keys of the cloud (texts 109, 110, 111); the device of the
  // cloud id must be listed for the keys to be kept. -1 (no task) for an id
  // that does not fit 128 bytes.
  int RequestPlatformInfo(int32_t* id_out, const char* cloud_device_id);

  // ---- visitors, face albums, visit and face history (ipc_app_context_visitors.cpp).
  // Executor tasks of the business cloud; service 1 the visitor (visit history)
  // service, 0 the face service; a negative channel is taken as 0; results on
  // appout unless an internal flag says internal-appout. -1 and no task for a
  // missing or over-long text (device and visitor ids 64 characters, dates 15,
  // a comment 287). What they read is in GetCloudServiceContext().
  // watched 0/1: only visitors (not) watched; any other value: all.
  int CloudGetVisitorList(int32_t* id_out, const char* device_id, int32_t channel, int32_t watched, int32_t service,
                          int internal);
  int CloudGetVisitorInfo(int32_t* id_out, const char* device_id, int32_t channel, const char* visitor_id,
                          int32_t service);
  int CloudModifyVisitorComment(int32_t* id_out, const char* device_id, int32_t channel, const char* visitor_id,
                                const char* comment, int32_t service);
  int CloudDeleteVisitor(int32_t* id_out, const char* device_id, int32_t channel, const char* visitor_id);
  int CloudAddWatchedVisitors(int32_t* id_out, const char* device_id, int32_t channel, const char* const* visitor_ids,
                              int32_t count, int32_t service);
  int CloudCancelWatchedVisitors(int32_t* id_out, const char* device_id, int32_t channel,
                                 const char* const* visitor_ids, int32_t count, int32_t service);
  int CloudFetchVisitAlarmConfig(int32_t* id_out, const char* device_id, int32_t channel);
  int CloudSetVisitAlarmEnabled(int32_t* id_out, int32_t enabled, const char* device_id, int32_t channel);
  int CloudSetVisitAlarmComparisonType(int32_t* id_out, int32_t type, const char* device_id, int32_t channel,
                                       int32_t service);
  int CloudGetVisitorListForType(int32_t* id_out, int32_t type, const char* device_id, int32_t channel, int32_t service,
                                 int internal);
  // Kind 1: "maxAddedNum"; -10 with the last negative code when any id was refused.
  int CloudAddVisitorsToType(int32_t* id_out, const char* const* visitor_ids, int32_t count, int32_t type,
                             const char* device_id, int32_t channel, int32_t service);
  // Kind 1: the number of ids that failed.
  int CloudDeleteVisitorsFromType(int32_t* id_out, const char* const* visitor_ids, int32_t count, int32_t type,
                                  const char* device_id, int32_t channel, int32_t service);
  int CloudGetHistoryCalendar(int32_t* id_out, const char* start_date, const char* end_date, const char* device_id,
                              int32_t channel, int32_t service);
  int CloudGetVisitDatesForSingler(int32_t* id_out, const char* visitor_id, const char* start_date,
                                   const char* end_date, const char* device_id, int32_t channel, int32_t service);
  // The counts are the result's 64-bit value.
  int CloudGetHistoryCountForDate(int32_t* id_out, const char* date, const char* device_id, int32_t channel);
  int CloudGetVisitorCountOfDate(int32_t* id_out, const char* date, const char* device_id, int32_t channel,
                                 int32_t service);
  int CloudGetVisitHistoryCountForSingler(int32_t* id_out, const char* visitor_id, const char* device_id,
                                          int32_t channel);
  int CloudGetVisitHistoryCountForSinglerAtDate(int32_t* id_out, const char* visitor_id, const char* date,
                                                const char* device_id, int32_t channel);
  int CloudGetVisitHistoryByPage(int32_t* id_out, const char* device_id, int32_t channel, int64_t start_ms,
                                 int64_t end_ms, int32_t service);
  int CloudGetSingleVisitHistoryByPage(int32_t* id_out, const char* visitor_id, const char* device_id, int32_t channel,
                                       int64_t start_ms, int64_t end_ms, int32_t service);
  int CloudGetVisitorsFromHistoryOfDate(int32_t* id_out, const char* date, const char* device_id, int32_t channel,
                                        int32_t service);
  int CloudGetVisitorsFromHistoryByPage(int32_t* id_out, const char* device_id, int32_t channel, int32_t service);
  // One face picture the user chose (at most 1 MiB with its multipart wrapping)
  // to the face service for the device channel; the visitor id the cloud gives
  // it is the payload (kind 2). The upload host must be an https:// address.
  int UploadPicByUser(int32_t* id_out, const char* picture_path, const char* device_id, int32_t channel,
                      int32_t is_watch, int32_t comparison_type, int32_t has_comparison_type);
  // The same request under the name the visitor requests list it by.
  int UploadUserDefPicByMultiPart(int32_t* id_out, const char* picture_path, const char* device_id, int32_t channel,
                                  int32_t is_watch, int32_t comparison_type, int32_t has_comparison_type);
  // Kind 1: the number of entries the cloud refused.
  int CloudDeleteHistory(int32_t* id_out, const int64_t* timestamps, int32_t count, const char* device_id,
                         int32_t channel);

  // ---- doorbell rings and custom voices (ipc_app_context_rings_voices.cpp); the
  // same rules. The ring list changes only after a reply with result 0.
  // Kind 1: the enabled value.
  int CloudGetRingAlarmConfig(int32_t* id_out, const char* device_id, int32_t channel);
  int CloudModifyRingAlarmConfig(int32_t* id_out, const char* device_id, int32_t channel, int32_t enabled);
  // Kind 1: the count.
  int CloudGetRingHistoryCountOfDate(int32_t* id_out, const char* device_id, int32_t channel, const char* date);
  int CloudGetRingHistoryList(int32_t* id_out, const char* device_id, int32_t channel, int64_t start_ms,
                              int64_t end_ms);
  int CloudDeleteRingHistoryList(int32_t* id_out, const char* device_id, int32_t channel, int32_t count,
                                 const int64_t* timestamps);
  int CloudCleanAllRingHistoryList(int32_t* id_out, const char* device_id, int32_t channel);
  // Texts of at most 255 characters, the file path 511; the upload reads the
  // file the user chose (at most 8 MiB). Upload and conversion
  // report the new file id as the payload (kind 2).
  int CloudReqGetCloudVoiceListByPage(int32_t* id_out, int32_t type);
  int CloudReqGetCloudVoicesDetail(int32_t* id_out, const char* const* file_ids, int32_t count);
  int CloudReqModifyCloudVoiceName(int32_t* id_out, const char* file_id, const char* text);
  int CloudReqModifyConvertedTextVoiceState(int32_t* id_out, const char* file_id, int32_t state);
  int CloudReqDeleteCloudVoices(int32_t* id_out, const char* const* file_ids, int32_t count);
  int CloudReqUploadCloudVoice(int32_t* id_out, const char* text, const char* path, const HvWAudioFormat_s* format);
  int CloudReqConvertTextToVoice(int32_t* id_out, const char* text, const char* voice_type, const char* tone,
                                 int32_t speech_rate, const HvWAudioFormat_s* format);

  // ---- sharing and friends (ipc_app_context_sharing.cpp, ipc_app_context_share_launch.cpp). The share and
  // friend lists are made on first use and live until the context is deleted.
  // Request methods copy their arguments into a task order (the social share
  // record too: the caller need not keep it), write the task id to *id_out and
  // return the launch's result: 0, -1 (also for a null record or list), -3;
  // KnockShare -6 for an unknown device. internal: result to internal-appout.
  IPCShareListContext* GetShareListContext() override;
  IPCFriendListContext* GetFriendListContext() override;
  IPCServiceUrls_s CopyServerInfoByDevice(IPCDevice* device) const override;
  int DeleteFriendAndShareInfos(int32_t* id_out, const char* account);
  int GetServiceInfoForAllDevices(int32_t* id_out, int32_t service_kind, int internal);
  int AddDeviceShare(int32_t* id_out, const IPCShareInfo* entries, int32_t count);
  int AddSocialShare(int32_t* id_out, const IPCShareInfo* record);
  int ModifyDeviceShare(int32_t* id_out, const IPCShareInfo* entries, int32_t count, int32_t mode);
  int ModifySocialShare(int32_t* id_out, const IPCShareInfo* record);
  // mode 0: shares received (list 0); otherwise shares owned (list 1).
  int CancelShares(int32_t* id_out, int32_t mode, const IPCShareInfo* entries, int32_t count, int internal);
  int CancelSharesById(int32_t* id_out, int32_t mode, const char* share_id, int internal);
  int CancelSharesByIds(int32_t* id_out, int32_t mode, const std::vector<std::string>& share_ids, int internal);
  int CancelSharesOfDevice(int32_t* id_out, int32_t mode, int64_t device_id, int32_t channel, int internal);
  int ChangeIntimateShareEnableStatus(int32_t* id_out, const std::vector<std::string>* disable_ids,
                                      const std::vector<std::string>* enable_ids, const char* device_id,
                                      int32_t channel);
  int GetIntimateShareInfo(int32_t* id_out, const char* share_id, int internal);
  int GetIntimateShareListAsOwner(int32_t* id_out, const char* device_id, int32_t channel, int internal);
  int GetIntimateShareListAsOwnerBySharer(int32_t* id_out, const char* sharer, int internal);
  int GetShareListAsOwner(int32_t* id_out, int internal);
  int QueryShareInfo(int32_t* id_out, int32_t mode, int internal, int32_t event_id);
  int KnockShare(int32_t* id_out, const IPCDeviceKey& key, const IPCShareKnockEntry* entries, int32_t count,
                 int32_t mandatory, int32_t share_type, int32_t refresh, int32_t event_id) override;
  // A forced call or a stale owner list starts the bundle unless one runs (its
  // id then goes to *id_out); otherwise text 537 is posted at once under a new id.
  int GetShareListAndFriendList(int32_t* id_out, int force);
  int RefreshShareList(int32_t* id_out, int owner, int force);
  // Delegations to the share-list context; copies under its lock.
  int ApplySharesToDevices(int32_t which);
  int GetShareUrl(char* out, size_t cap, const char* share_id);
  int CollectSharesOfDevice(std::vector<IPCShareInfo>* out, int64_t device_id, int32_t channel, int32_t which);
  int CollectSharesById(std::vector<IPCShareInfo>* out, const std::vector<std::string>& share_ids, int32_t which);
  int FindShare(IPCShareInfo* out, const char* device_id_text, int32_t channel);
  int MapReceivedSharesByDevice(std::map<std::pair<int64_t, int32_t>, std::vector<IPCShareInfo>>* out);
  int MapOwnedSharesByDevice(std::map<std::pair<int64_t, int32_t>, std::vector<IPCShareInfo>>* out);
  // "https://<web.host>/appdown/ipc": 0, or -1 (out emptied) without a host.
  int GetAppDownloadUrl(char* out, size_t cap);
  // Starts the task of an order (ipc_app_context_share_launch.cpp) with the
  // order's result queue. A kind whose task is not built fails loudly: -1 and
  // a log line, nothing started.
  int LaunchShareTask(int32_t* id_out, IPCShareTaskOrder order) override;

  // ---- friends (ipc_app_context_friends.cpp): texts copied (null as empty);
  // internal 1: the result to internal-appout. 0 with the task id, or the
  // launch's failure. SyncFriendListAndWait waits at most 15 s for its task and
  // returns 0 whatever it reported.
  int AddFriend(int32_t* id_out, const char* user, const char* alias);
  int DeleteFriend(int32_t* id_out, const char* user, int internal);
  int GetFriendList(int32_t* id_out, int internal);
  int ModifyAlias(int32_t* id_out, const char* user, const char* alias);
  int SyncFriendList(int32_t* id_out, int internal);
  int SyncFriendListAndWait();
  // Cancels every owned share given to the account (mode 1: the owned list).
  int CancelSharesWithAccount(int32_t* id_out, int32_t mode, const char* account, int internal);

  // ---- per-device cloud queries (ipc_app_context_device_queries.cpp): each
  // task's result goes to internal-appout; 0 with the task id, or the post's failure.
  int GetQrcodeForAllDevice(int32_t* id_out);
  int CheckCloudStorage(int32_t* id_out, int32_t event_id);
  int GetDeviceOfflineTime(int32_t* id_out);
  int CloudGetDeviceOfflineTime(int32_t* id_out) { return GetDeviceOfflineTime(id_out); }
  // "HV1" + code + "000" for a 17-character code, else + "0000"; 0 or -1.
  static int MakeDeviceCode(char* out, size_t cap, const char* code);
  // 1 a device code ("HV1", 23 characters), 2 another text of 256 characters, -1 otherwise.
  static int ClassifyDeviceCode(const char* text);

  // ---- onboarding, VMS and alarm lists, download centre and enterprise list
  // (ipc_app_context_onboard.cpp, ipc_app_context_vms.cpp,
  // ipc_app_context_subcontexts.cpp). The lists and the onboarding context are
  // made on first use and live until the context is deleted; the download
  // centre lives from the start to the stop (null otherwise).
  IPCONBOARDCONTEXT* GetOnboardContext() override;
  IPCAlarmListContext* GetAlarmListContext() override;
  IPCAlarmMessageListContext* GetAlarmMessageListContext() override;
  // The store of the alarm batch results, as the VMS alarm tasks name it.
  IPCAlarmMessageListContext* GetAlarmMessageContext() { return GetAlarmMessageListContext(); }
  IPCAlarmOverviewListContext* GetAlarmOverviewListContext() override;
  IPCAlarmTypeListContext* GetAlarmTypeListContext() override;
  IPCUnreadAlarmNumListContext* GetUnreadAlarmNumListContext() override;
  IPCEnterpriseListContext* GetEnterpriseListContext() override;
  IPCAppDownloadCenterContext* GetDownloadCenterContext() { return download_center_; }
  // Onboarding requests: the order's copies of the arguments go to the task;
  // 0, -1, -3 as the launch answers; OnboardModifyIP -6 for an unknown device.
  int OnboardScanWifi(int32_t* id_out);
  int OnboardStopScan(int32_t* id_out);
  int OnboardGetWanStatus(int32_t* id_out);
  int OnboardSendWifiInfo(int32_t* id_out, const HvWOnboardWifiInfo* wifi);
  int OnboardConnectWifi(int32_t* id_out, const HvWOnboardWifiInfo* wifi);
  int OnboardCpeScanWifi(int32_t* id_out);
  // flag 0: password is the device password; flag 1: the deployment's default
  // onboarding password is used and password is not kept. second is kept, unused.
  int OnboardLogin(int32_t* id_out, const char* password, const char* second, int32_t flag);
  int OnboardModifyDeviceName(int32_t* id_out, const char* name);
  int OnboardModifyDistance(int32_t* id_out, int32_t a, int32_t b);
  int OnboardGetConnectStatus(int32_t* id_out);
  int OnboardModifyIP(int32_t* id_out, const char* address1, const char* address2, int32_t mode,
                      const IPCDeviceKey& key);
  // Synchronous onboarding accessors (texts: out holds cap bytes).
  int GetOnboardConnectStatus(int32_t* out);
  int GetOnboardConnectInfo(int32_t* support_ap, int32_t* connect_time, char* mac, size_t cap);
  int GetOnboardDeviceCode(char* out, size_t cap, int32_t* password_kind);
  int GetScannedWifiList(HvArrayList<HvWOnboardWifiInfo>* out);
  // Posts a login of the onboarding device (TaskHost): -1 without its request
  // object or for a text over 64 characters; else as DeviceLogin.
  int OnboardDeviceLogin(int32_t* id_out, const char* user, const char* password, int to_internal,
                         int session_reset) override;
  // "device.onboard_password" of the deployment (TaskHost); -1 when it gives none.
  int GetOnboardDefaultPassword(char* out, size_t cap) override;
  // Resets the onboarding and fills its device: HTTP port, type code, address.
  // The device's request object is replaced under the device-list lock.
  int ResetOnboard(const char* address, int32_t http_port, int32_t type);
  int GetOnboardDeviceInfo(int32_t* local_online, int32_t* word, int32_t* type, int32_t* subtype);
  int GetOnboardDevicePassword(char* out, size_t cap);
  int SetOnboardDevicePassword(const char* password);
  int SetOnboardDeviceAddress(const char* host, int32_t port);
  int CheckOnboardSsid(const char* ssid, char* message, size_t cap);
  int CheckOnboardWifiPassword(const char* password, int32_t auth, char* message, size_t cap);
  // flag 1: the text is an id, upper-cased and made a device code. -1 unless
  // the code is a maker device code.
  int SetOnboardDeviceCode(const char* code, int32_t flag);
  static int32_t OnboardPacketLength(int32_t kind, int32_t a, int32_t b);
  virtual int GetOnboardDeviceBrand();
  virtual int GetOnboardDeviceClass();
  virtual int GetOnboardDeviceModelDigit();
  virtual int GetOnboardDeviceKind();
  virtual int GetOnboardDeviceFlag();
  // -1 null; 1 a maker device code; 2 a text of exactly 256 characters; else -1.
  virtual int CheckDeviceCode(const char* text);
  virtual int MapOnboardType(int32_t type);
  // The device's schema, executor, port, type, address and a request object on it.
  virtual int FillDeviceFromCloudRow(IPCDevice* device, int32_t http_port, int32_t type, const char* address,
                                     int64_t device_id, int32_t list_state);
  // VMS requests; texts cut to the task's fields (VMS ids 288 bytes, device
  // texts 128).
  int VmsStartLaunch(int32_t* id_out, const char* vms_id);
  int VmsGetRootProjects(int32_t* id_out, const char* vms_id);
  int VmsGetChildrenProjects(int32_t* id_out, const char* vms_id, int64_t parent_id);
  int VmsGetProjectForest(int32_t* id_out, const char* text1, const char* text2);
  int VmsGetSiteForest(int32_t* id_out, const char* text1, const char* text2);
  int VmsGetRootRegions(int32_t* id_out, const char* text, int32_t value);
  int VmsGetChildrenRegions(int32_t* id_out, const char* text, int32_t a, int32_t b);
  int VmsGetDeviceById(int32_t* id_out, const char* text, int64_t device_id);
  int VmsGetDevicesInRegion(int32_t* id_out, const char* text, int32_t a, int32_t b);
  int VmsGetDevicesInSite(int32_t* id_out, const char* text, int64_t value, std::vector<std::string> texts);
  int VmsDevicePassthrough(int32_t* id_out, const char* text, int64_t device_id, int32_t value);
  int VmsGetAlarmTypeList(int32_t* id_out, const char* vms_id);
  int VmsGetRealtimeAlarmList(int32_t* id_out, const char* vms_id, int64_t start, int64_t end);
  int VmsGetUnreadAlarmNum(int32_t* id_out, const char* vms_id);
  int VmsBatchDeleteAlarms(int32_t* id_out, const char* vms_id, std::vector<int64_t> alarm_ids);
  int VmsBatchMarkAlarmsRead(int32_t* id_out, const char* vms_id, std::vector<int64_t> alarm_ids);
  int VmsGetCurrentUserInfo(int32_t* id_out, const char* text);
  int VmsGetEnterpriseInfoList(int32_t* id_out);
  int VmsGetTempkey(int32_t* id_out);
  int VmsGetHalvernInfo(int32_t* id_out);
  int VmsGetLatestSoftware(int32_t* id_out, int32_t kind, const char* vms_id);
  int VmsResetDevicePassword(int32_t* id_out, int64_t device_id, const char* text);
  int VmsUpdateDevicePassword(int32_t* id_out, const char* text1, const char* text2, int64_t a, int64_t b);
  // The launches of the onboarding and VMS tasks: the task of the order's kind
  // with the order's values, posted (the address change added to the executor
  // directly); 0, or -1/-3 as PostTask answers. A VMS task that is not built
  // fails loudly (-1 and a log line), nothing started.
  virtual int LaunchOnboardTask(int32_t* id_out, IPCOnboardTaskOrder order);

  // ---- the VMS task launch (ipc_app_context_vms_tasks.cpp)
  virtual int LaunchVmsTask(int32_t* id_out, IPCVmsTaskOrder order);

  // ---- image, video and display tasks (ipc_app_context_image.cpp): remote
  // device tasks on the handler thread, results to appout unless said. The
  // task looks the key's device up (an unknown one reports -6, text 544).
  // 0 posted; -1 for a null key or an argument refused (no task); else the
  // post's failure.
  int DevGetImageSwitch(int32_t* id_out, const IPCDeviceKey* key);
  // mask bit 0: flip_type, bit 1: rotate_type.
  int DevSetImageSwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t mask, int32_t flip_type, int32_t rotate_type);
  int DevSetImageAllSwicth(int32_t* id_out, const IPCDeviceKey* key, const ImageSwitchConfig* config);
  int DevGetImageCapability(int32_t* id_out, const IPCDeviceKey* key);
  // scene 0 common, 1 autoday, 2 autonight, 3 shedday, 4 shednight.
  int DevGetImageOpton(int32_t* id_out, const IPCDeviceKey* key, int32_t scene);
  int DevSetNightVisionType(int32_t* id_out, const IPCDeviceKey* key, int32_t mode);
  int DevSetWhiteLampLevel(int32_t* id_out, const IPCDeviceKey* key, int32_t mode, int32_t level);
  int DeviceSetLedStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled);
  // reply_internal 1: the result to internal-appout. A cloud-list key adds the
  // task's phase "GetVideoInfo" to the statistics event (0: none).
  int GetVideoInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t reply_internal, int32_t event_id);
  int SetVideoStreamInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const HvWVideoStream_s* main,
                         const HvWVideoStream_s* minor);
  // stream_type: at most 31 characters.
  int SetVideoForceIframe(int32_t* id_out, const IPCDeviceKey* key, const char* stream_type);
  // label_count: the labels the display carries, 0 to 3.
  int GetVideoOSDInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t label_count);
  int SetVideoOSDInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const HvWOsdInfo_s* osd,
                      int32_t label_count);
  int DevSetVideoMsgSwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled);
  int DevGetCondenseVideoInterval(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetScreenParam(int32_t* id_out, const IPCDeviceKey* key, int32_t brightness, int32_t stretch_mode);
  // The screensaver mode sent is always 1.
  int DevSetScreenSaver(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled);
  int DevSetSmartAwake(int32_t* id_out, const IPCDeviceKey* key, int32_t enable);
  int DevSetPollingConfig(int32_t* id_out, const IPCDeviceKey* key, int32_t enable, int32_t interval);
  int DevGetWeatherForecastCapability(int32_t* id_out, const IPCDeviceKey* key);
  int DevGetWeatherForecastInfo(int32_t* id_out, const IPCDeviceKey* key);
  int DevGetWeatherForecastPlan(int32_t* id_out, const IPCDeviceKey* key);
  // city_id: at most 64 characters.
  int DevSetWeatherForecastInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, const char* city_id);
  // count 0..4 (more are refused); count 0 leaves the device without plans.
  int DevSetWeatherForecastPlan(int32_t* id_out, const IPCDeviceKey* key, const HvWWeatherPlan_s* plans, int32_t count);

  // ---- detection setting tasks (ipc_app_context_detection.cpp): remote device
  // tasks on the handler thread, results to appout; returns as the image ones.
  int DevSetDetectionSwitch(int32_t* id_out, int32_t type, int32_t enabled, const IPCDeviceKey* key);
  // Only the digital sensitivity is sent (types 0, 1, 3 and 19; the task
  // reports any other type as failed).
  int DevSetDetectionSensitivity(int32_t* id_out, int32_t type, int32_t digital_sensitivity, const IPCDeviceKey* key);
  // plan 1: the message-alarm plan's schedule instead of the type's. The
  // beans are checked here: a weekday outside 0..6 or a day of more than 24
  // periods is refused (-1, no task).
  int DevReqSetAlarmingScheduleBeans(int32_t* id_out, const IPCDeviceKey* key, int32_t plan, int32_t type,
                                     int32_t count, const ScheduleBean* beans);
  // Everything of one smart-event type (0..19) into its block, the regions with
  // the head position they were drawn at.
  int DeviceGetDetectionInfos(int32_t* id_out, const IPCDeviceKey* key, int32_t type);
  // Types 0..4 only (the model keeps no alarm linkage of the others): another
  // type is refused (-1, no task).
  int DeviceGetDetectionAlarmInfos(int32_t* id_out, const IPCDeviceKey* key, int32_t type);
  // At most 64 rectangles, 4 lines, 4 regions: more (or a null list with a
  // count) is refused (-1, no task).
  int DevSetMotionDetRegionInfos(int32_t* id_out, const HvWDetectionRect_s* rects, int32_t count,
                                 const IPCDeviceKey* key);
  int DevSetLineCrossingDetectRegionInfos(int32_t* id_out, const HvWLineCrossingRegion_s* lines, int32_t count,
                                          const IPCDeviceKey* key);
  int DevReqSetSmartDetectRegionInfos(int32_t* id_out, const IPCDeviceKey* key, int32_t type, int32_t count,
                                      const HvWSmartRegion_s* regions);
  int DeviceSetMsgPushEventTypeSwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, int32_t type);
  int DevSetSmartEventAlarmMode(int32_t* id_out, const IPCDeviceKey* key, int32_t type, int32_t sound, int32_t light);
  // Light before sound. Types 0..4 only, as the alarm-info read.
  int DevSetDeviceEventAlarmEnabled(int32_t* id_out, const IPCDeviceKey* key, int32_t type, int32_t light,
                                    int32_t sound);

  // ---- alarm, plan, heat-map and linkage tasks (ipc_app_context_alarm.cpp): handler thread, results to
  // appout; the message-push and alarm batches on the executor (-6 and no task
  // for a device the key does not find). Devices
  // are named by key only (a record handed in could be freed before the task runs).
  int DevSetDeviceAlarmEnabled(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled);
  // selector 0: the alarm sound type; otherwise the alarm mode (bit 0x1 sound, 0x2 light).
  int DevSetDeviceAlarmModeOrSoundType(int32_t* id_out, const IPCDeviceKey* key, int32_t selector, int32_t value);
  int DevSetMsgAlarmSeparateMode(int32_t* id_out, const IPCDeviceKey* key, int32_t sound, int32_t light);
  int DevSetMsgAlarm(int32_t* id_out, const IPCDeviceKey* key, int32_t send_sound, int32_t sound, int32_t send_light,
                     int32_t light);
  // At most 6 entries (more: -1, no task).
  int DevSetDeviceAlarmPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, const HvWPlan_s* entries,
                            int32_t count);
  // action 0 starts (the result carries the countdown), other values stop.
  int DevReqDoManualAlarm(int32_t* id_out, const IPCDeviceKey* key, int32_t action);
  int DevSetHeatMapSwitchStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled);
  // text: at most 511 characters; times: 32-bit seconds (others refused).
  int DeviceGetHeatMapInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel_id, int64_t start_time,
                           int64_t end_time, const char* text, int32_t value);
  int DevSetPassengerFlowSetting(int32_t* id_out, const IPCDeviceKey* key, const HvWPassengerFlowConfig_s* setting);
  // kind 1 close-up, 2 stitching.
  int DevSetMultiSensorLinkageOn(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, int32_t number,
                                 int32_t kind);
  int DeviceGetMsgPushInfos(int32_t* id_out, const IPCDeviceKey* key);
  int DeviceGetMsgAlarmPlanAndEventEnables(int32_t* id_out, const IPCDeviceKey* key, int32_t channel_id);
  // The device and each channel (at most 256); results to internal-appout.
  int DevGetMessagePush(int32_t* id_out, const IPCDeviceKey* key);
  // internal: results to internal-appout when 1.
  int DevSetMessagePush(int32_t* id_out, const IPCDeviceKey* key, int32_t value, int32_t channel_id, int internal);
  // 1..257 entries (else -1, no task).
  int DevSetMessagePushList(int32_t* id_out, const IPCDeviceKey* key, const int32_t* values, const int32_t* channel_ids,
                            int32_t count, int internal);
  // Channels 0..n-1 (at most 256); results to internal-appout.
  int GetMsgPushPlan(int32_t* id_out, const IPCDeviceKey* key);
  // A null value list leaves its part off; 1..257 entries; results to internal-appout.
  int DevSetDefenceConfig(int32_t* id_out, const IPCDeviceKey* key, const int32_t* push, const int32_t* alarm,
                          const int32_t* lens_mask, const int32_t* channel_ids, int32_t count);
  int DevGetUnusualDetection(int32_t* id_out, const IPCDeviceKey* key);
  // pair: enabled in the low 32 bits, max_num_err in the high 32 bits.
  int DevSetUnusualDetection(int32_t* id_out, const IPCDeviceKey* key, int64_t pair);

  // ---- record plans (ipc_app_context_record_plan.cpp): executor tasks, -6
  // and no task for a device the key does not find. channel: 0-based, -1 the
  // device itself.
  int DevGetRecordPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int internal);
  // At most 10 periods a day and weekdays 0..6 (else -1, no task).
  int DevSetRecordPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t count,
                       const RecordPlanPeriod* periods, int32_t enabled);
  // on: 0 or 1 (another value: -1 after the lookup, no task); a read.
  int DevRecordPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t on);
  // Every online camera of the list kind; 201/202 per camera and 203 to appout.
  int BatchGetDeviceRecordPlan(int32_t* id_out, int32_t list_kind, int internal);

  // ---- recorder channel management (ipc_app_context_recorder.cpp):
  // executor tasks, -6 and no task for a device the key does not find; -1
  // and no task for arguments that do not fit.
  // count: 1..256 cameras (0 allowed with refresh_only: the channel table only).
  int DevChmAddDevice(int32_t* id_out, int32_t count, const HvWChmNewDevice_s* entries, const IPCDeviceKey* key,
                      uint8_t refresh_only);
  // count: 1..305 0-based channel ids.
  int DevChmDeleteDevice(int32_t* id_out, int32_t count, const int32_t* ids, const IPCDeviceKey* key);
  int DevChmDiscoverDevice(int32_t* id_out, const IPCDeviceKey* key);
  // password: at most 64 characters; empty uses the channel's stored one.
  int AddChannelDev(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const char* password);
  // The key's channel: one 0-based channel, or -1 every fish-eye channel.
  int GetNVRChannelConnectInfo(int32_t* id_out, const IPCDeviceKey* key);
  // Peeks of a recorder's "chm" reply of comm_id into the record of key, under
  // the device-list lock: 0, -6 for an unknown device, -1 (nothing changed)
  // when the rows cannot be held.
  int PeekChmDeviceLists(int32_t* error_code, const IPCDeviceKey* key, int32_t comm_id);
  int PeekChmDiscoverStatus(int32_t* error_code, int32_t* bandwidth, int32_t* finished, const IPCDeviceKey* key,
                            int32_t comm_id);

  // ---- disk format (ipc_app_context_storage_format.cpp): executor tasks, -6
  // and no task for a device the key does not find, -1 and no task for a
  // disk name that is missing or longer than 31 characters.
  // Progress 161/162/163 to appout; the whole format is bounded to 135 s.
  int DevFormatDisk(int32_t* id_out, const IPCDeviceKey* key, const char* disk_name);
  // 152 (a failed read) or 153 (still formatting after 300 s) to appout.
  int DevWaitUntilFormatDiskFinish(int32_t* id_out, const IPCDeviceKey* key, const char* disk_name);

  // ---- sound, greeter, people-filter and wide dynamic tasks
  // (ipc_app_context_audio.cpp): remote device tasks on the handler thread,
  // results to appout; the task finds the device. Each returns the post result,
  // or -1 (no task) for a null key, a null record, a null array with a count
  // or a text longer than its field.
  int DevGetAudioConfigVolume(int32_t* id_out, const IPCDeviceKey* key);
  int GetAudioConfigInfo(int32_t* id_out, const IPCDeviceKey* key);
  int SetMicAudioConfigInfo(int32_t* id_out, const IPCDeviceKey* key, const HvWAudioConfig_s* config);
  int SetSpeakerAudioConfigInfo(int32_t* id_out, const IPCDeviceKey* key, const HvWAudioConfig_s* config);
  int DevSetMicrophoneVolume(int32_t* id_out, const IPCDeviceKey* key, int32_t volume);
  int DevSetSpeakerVolume(int32_t* id_out, const IPCDeviceKey* key, int32_t volume);
  int DevTestAudio(int32_t* id_out, const IPCDeviceKey* key, int32_t id, int32_t force);
  int DevSetRingTone(int32_t* id_out, const IPCDeviceKey* key, int32_t selected, int32_t volume);
  int DevSetVoiceControl(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled);
  int GetAlarmAudioTypeCapability(int32_t* id_out, const IPCDeviceKey* key);
  // event_type 0..18 (the task reports others as failed); type_flag set sends
  // the sound type, else the play times.
  int DevSetSmartEventAlarmAudioTypeOrPlayTimes(int32_t* id_out, const IPCDeviceKey* key, int32_t event_type,
                                                int32_t type_flag, int32_t sound_type, int32_t play_times);
  int DevGetUserDefAudioAlarmList(int32_t* id_out, const IPCDeviceKey* key, int32_t greeter);
  int DevDeleteUserDefAudios(int32_t* id_out, const IPCDeviceKey* key, const int32_t* ids, int32_t count);
  // name: at most 127 characters.
  int DevModifyUserDefAudioName(int32_t* id_out, const IPCDeviceKey* key, int32_t greeter, int32_t id,
                                const char* name);
  int DevTestUserDefAudioAlarm(int32_t* id_out, const IPCDeviceKey* key, int32_t id, int32_t force);
  int DevGetAudioAlarmClockCapability(int32_t* id_out, const IPCDeviceKey* key);
  int DevGetAudioAlarmClockPlanList(int32_t* id_out, const IPCDeviceKey* key);
  int DevAddAudioAlarmClockPlan(int32_t* id_out, const IPCDeviceKey* key, const HvWAudioAlarmClockPlan_s* plan);
  // A count of 0 or less posts a task that sends nothing and reports -1.
  int DevDeleteAudioAlarmClockPlans(int32_t* id_out, const IPCDeviceKey* key, const int32_t* indexes, int32_t count);
  int DevModifyAudioAlarmClockPlan(int32_t* id_out, const IPCDeviceKey* key, const HvWAudioAlarmClockPlan_s* plan);
  int DevLoadGreeterConfig(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetGreeterCtrl(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled);
  int DevSetGreeterMute(int32_t* id_out, const IPCDeviceKey* key, const HvWGreeterMute_s* mute);
  int DevSetGreeterLine(int32_t* id_out, const IPCDeviceKey* key, const HvWGreeterLine_s* line);
  int DevSetGreeterPlan(int32_t* id_out, const IPCDeviceKey* key, const HvWGreeterPlan_s* plan, int32_t enabled);
  int DevSetGreeterVolume(int32_t* id_out, const IPCDeviceKey* key, int32_t volume);
  // An id below 0 leaves that side unchanged.
  int DevSetGreeterAudio(int32_t* id_out, int32_t library_number, int32_t enter_id, int32_t leave_id,
                         const IPCDeviceKey* key);
  int DevDeleteGreeterFile(int32_t* id_out, const IPCDeviceKey* key, int32_t file_id);
  int DevTestGreeterAudio(int32_t* id_out, int32_t id, int32_t force, const IPCDeviceKey* key);
  // kind: 1 motion, 2 line crossing, 4 intrusion, 8 region entrance, 16 region
  // exiting, 32 target tracking (the task reports others as failed).
  int DevSetAIPeopleEnhanceOn(int32_t* id_out, int32_t kind, int32_t value, const IPCDeviceKey* key);
  int DevSetWideDynamic(int32_t* id_out, const IPCDeviceKey* key, int32_t value, int32_t gain);

  // ---- face and people gallery tasks (ipc_app_context_gallery.cpp): remote
  // device tasks on the handler thread, results to appout; returns as the
  // sound ones. Faces: at most 100 per add or delete; name and gender at most
  // 255 characters, age 3, a comment or people id 255 (what the device
  // takes); times in milliseconds
  // for the calendars, dates and times as the device counts them otherwise.
  int DevGetFaceComparisonStatus(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetFaceComparisonStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled_flag, int32_t enabled,
                                 int32_t mode);
  int DevSetFaceComparisonGroupConfig(int32_t* id_out, const IPCDeviceKey* key, int32_t white, int32_t push_flag,
                                      int32_t msg_push, int32_t sound_alarm, int32_t light_alarm);
  int DevAddFaceComparison(int32_t* id_out, const IPCDeviceKey* key, int32_t white, const char* name, const char* age,
                           const char* gender, int32_t force_add, const int32_t* family_flags, const int32_t* face_ids,
                           int32_t count);
  int DevDeleteFaceComparison(int32_t* id_out, const IPCDeviceKey* key, int32_t white, const int32_t* face_ids,
                              int32_t count);
  int DevGetFaceGallerySwitch(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetFaceGallerySwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t value, int32_t cloud);
  int DevGetFaceGalleryFamilyFaceList(int32_t* id_out, const IPCDeviceKey* key);
  int DevGetFaceGallerySelectedFamilyFace(int32_t* id_out, const IPCDeviceKey* key, int32_t face_id, int32_t first,
                                          int32_t second);
  int DevGetFaceGalleryStrangeFaceList(int32_t* id_out, const IPCDeviceKey* key, int32_t start_index,
                                       int32_t end_index);
  int DevGetStrangerFaceById(int32_t* id_out, const IPCDeviceKey* key, int32_t face_id, int32_t first, int32_t second);
  int DevSetFaceGalleryFaceComment(int32_t* id_out, const IPCDeviceKey* key, int32_t face_id, const char* comment,
                                   int32_t family);
  int DeleteFaceGalleryFamilyFace(int32_t* id_out, const IPCDeviceKey* key, const int32_t* face_ids, int32_t count);
  int AddFaceGalleryFamilyFaceFromStrangeFace(int32_t* id_out, const IPCDeviceKey* key, const int32_t* stranger_ids,
                                              int32_t count, int32_t force_add);
  int DevGetFaceGalleryCalendarDateList(int32_t* id_out, const IPCDeviceKey* key, int64_t start_ms, int64_t end_ms);
  int DevGetSpecificFaceGalleryCalendarDateList(int32_t* id_out, const IPCDeviceKey* key, int32_t family,
                                                int32_t face_id, int64_t start_ms, int64_t end_ms);
  int DevSetPeopleGallerySwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled);
  int DevGetPeopleGallerySwitch(int32_t* id_out, const IPCDeviceKey* key);
  int DevGetPeopleGalleryAttrCapability(int32_t* id_out, const IPCDeviceKey* key);
  // Each attribute count at most its list's size.
  int DevGetPeopleGalleryPeopleListByAttr(int32_t* id_out, const IPCDeviceKey* key, const HvWPeopleAttr_s* filter,
                                          int64_t start_time, int64_t end_time);
  // The result message carries the number of days as its value and the latest day as its text.
  int DevGetPeopleGalleryLatestDay(int32_t* id_out, const IPCDeviceKey* key);
  int DevGetPeopleGalleryDateByPeopleDetected(int32_t* id_out, const IPCDeviceKey* key, int64_t start_date,
                                              int64_t end_date);
  int DevGetPeopleGalleryDateByPeopleId(int32_t* id_out, const IPCDeviceKey* key, const char* people_id,
                                        int64_t start_date, int64_t end_date);
  // Executor tasks for a listed device (-6 and no task for an unknown key):
  // the group's settings (selector nonzero: white) with both face lists, and
  // all family and strange faces.
  int DevGetFaceComparisonGroupInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t selector);
  int DevGetAllFaceList(int32_t* id_out, const IPCDeviceKey* key);

  // ---- executor tasks of presets, tours, masks, image and display
  // (ipc_app_context_presets.cpp, ipc_app_context_tours.cpp,
  // ipc_app_context_masks.cpp, ipc_app_context_display_saver.cpp; the alarm
  // source in ipc_app_context_gallery.cpp, the check by key in
  // ipc_app_context_firmware.cpp). Each finds the listed device of key
  // (-6 and no task when unknown, the device-list lock released on every path)
  // and posts to the executor; results go to appout unless a flag says
  // otherwise. Channels are 0-based, -1 the device itself.
  // Clears every preset of the channel, or removes the listed ones (at most
  // 300 ids; more, or a negative count, -1 with nothing posted), with their
  // pictures, the stored order and the pan-tilt plans that call them.
  int DeviceClearPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  // Clears every tour of the channel, or removes the listed ones (ids copied;
  // at most 300, else -1).
  int DeviceClearTours(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  int DeviceRemoveTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const int32_t* tour_ids,
                       int32_t count);
  // Not in this build yet: -1 (logged), nothing posted.
  int DeviceLoadTourInfos(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  // The lens-mask switch travels as the result's value (only on success);
  // reply_internal nonzero: internal-appout.
  int DeviceGetLensMask(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t reply_internal);
  // Recorders and multi-sensor devices only (a camera ends at once with 0).
  int DeviceGetPTZCapability(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  // Cameras only (other devices end at once with 0).
  int DeviceGetOsdCapability(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  // The privacy mask and the ROI records of the key's channel.
  int DeviceGetCoverRegionInfo(int32_t* id_out, const IPCDeviceKey* key);
  // The record is copied; at most four regions (more, or a null record, -1).
  int DeviceSetCoverRegionInfo(int32_t* id_out, const IPCDeviceKey* key, const CoverRegionInfo* cover);
  int DeviceGetROIRegionInfo(int32_t* id_out, const IPCDeviceKey* key);
  int DeviceSetROIRegionInfo(int32_t* id_out, const IPCDeviceKey* key, const ROIRegionInfo* main_roi,
                             const ROIRegionInfo* minor_roi);
  // One image setting (option index 0..23) of a scene (0 common, 1 day,
  // 2 night, 3 autoday, 4 autonight, 5 shedday, 6 shednight), or with region
  // nonzero the record's area compensation region; the record is copied.
  int DeviceSetImageOption(int32_t* id_out, const IPCDeviceKey* key, const ImageOption* option, int32_t option_index,
                           int32_t scene_index, int32_t region);
  // The screen-saver pictures of a displaying device (whole task 60 s), and
  // the removal of some of them (ids copied; at most 1000, else -1).
  int GetDisplaySaverPic(int32_t* id_out, const IPCDeviceKey* key);
  int DevDelDisplayPicInfo(int32_t* id_out, const IPCDeviceKey* key, const int32_t* pic_ids, int32_t count);
  // The anti-flicker frequency and the sensor frame rate.
  int DevGetHZ(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetHZ(int32_t* id_out, const IPCDeviceKey* key, const HzConfig* hz);
  // The device's face comparison alarm source (0 the device compares, 1 the
  // cloud), then its group and face lists read again.
  int DevSetFaceComparisonAlarmSource(int32_t* id_out, const IPCDeviceKey* key, int32_t alarm_source);
  // DevCheckUpgrade with the result on appout.
  int DevCheckUpgradeByKey(int32_t* id_out, int32_t channel_index, const IPCDeviceKey* key);

  // ---- the cloud account, group and cloud-device requests under their public
  // names (ipc_app_context_cloud_requests.cpp): each checks its arguments and
  // posts through the request method above it, so a refused text (-1) or a full
  // queue (-1/-3) comes back before anything is sent.
  int CloudLogin(int32_t* id_out, const char* user, const char* password, int32_t a, int32_t b, int32_t c, int32_t d);
  int CloudLogout(int32_t* id_out);
  int CloudRegister(int32_t* id_out, const char* email, const char* password, const char* country, int32_t flag);
  int CloudModifyPwd(int32_t* id_out, const char* user, const char* old_password, const char* new_password,
                     int32_t flag);
  int CloudResetPwd(int32_t* id_out, const char* user, const char* new_password, const char* code, int32_t flag);
  int CloudVerifyPwd(int32_t* id_out, const char* user, const char* password);
  int CloudSwitchLoginAccount(int32_t* id_out, const char* user, const char* password);
  int CloudGetAccountStatus(int32_t* id_out, const char* user);
  int CloudSendRegisterVerifyCode(int32_t* id_out, const char* user);
  int CloudCheckRegisterVerifyCode(int32_t* id_out, const char* user, const char* code);
  int CloudSendResetPwdVerifyCode(int32_t* id_out, const char* user);
  int CloudCheckResetPwdVerifyCode(int32_t* id_out, const char* user, const char* code);
  int CloudResendEmail(int32_t* id_out, const char* email);
  int CloudGetResetPasswordEmail(int32_t* id_out, const char* user);
  int CloudGetResetDeviceLocalPwdVC(int32_t* id_out, const char* secret_code, const char* encrypted_email,
                                    const char* locale);
  int CloudSendModifyDevPwdVerifyCode(int32_t* id_out);
  // A null phone number is left out of the request.
  int CloudUploadFeedback(int32_t* id_out, const char* app_name, const char* message, const char* phone,
                          const char* platform, const char* platform_version, const char* app_version);
  int CloudBindWeChat(int32_t* id_out, const char* cloud_device_id, const char* union_id);
  int CloudUnbindWeChat(int32_t* id_out, const char* cloud_device_id, const char* union_id);
  int CloudGetBindStatus(int32_t* id_out, const char* cloud_device_id);
  int CloudGetWeChatUserInfo(int32_t* id_out, const char* cloud_device_id, const char* union_id);
  int CloudUpdatePushOnOff(int32_t* id_out, const char* cloud_device_id, const char* union_id, int32_t push_on);
  int CloudGetPublicAccountInfo(int32_t* id_out, const char* text);
  int CloudAddDeviceGroup(int32_t* id_out, const char* name);
  int CloudDeleteDeviceGroup(int32_t* id_out, const char* group_id);
  int CloudSetDeviceGroupName(int32_t* id_out, const char* group_id, const char* name);
  int CloudUpdateModeForDeviceGroup(int32_t* id_out, const char* group_id, int32_t mode);
  // A null source group is refused (-1): the multi-group move is its own method.
  int CloudMoveDeviceBetweenDeviceGroup(int32_t* id_out, const HvWDeviceGroupMember_s* records, int32_t count,
                                        const char* source, const char* destination);
  int CloudMoveDevicesFromMultiGroup(int32_t* id_out, const HvWDeviceGroupMember_s* records, int32_t count,
                                     const char* destination);
  // to_internal 1: the result to internal-appout, 0: appout.
  int CloudGetDeviceAlarmConfigByPage(int32_t* id_out, const char* group_id, int32_t mode, int32_t to_internal);
  int CloudUpdateDeviceAlarmConfig(int32_t* id_out, const char* group_id, int32_t mode, int32_t switch_mask,
                                   const HvWDeviceGroupMember_s* records, int32_t count);
  int GetDeviceInfoByServerUrlFromCloud(int32_t* id_out, const char* cloud_device_id, IPCDevice* device);
  int CloudGetQrcodeByDeviceID(int32_t* id_out, const char* cloud_device_id);
  // kind 1: a QR text (its 4th to 19th characters are sent); 0: a bar code, sent whole.
  int CloudGetDeviceStatus(int32_t* id_out, const char* code, int32_t kind);
  int CloudCheckFutureSupportCloudStorage(int32_t* id_out, const IPCDeviceKey* key);
  // "online" and "bindStatus" of the device-status reply kept under comm_id in
  // the default cloud object; either output may be null. The read's result
  // mapped as a comm result (0, -1, -2, -15, -16).
  int PeekDeviceStatus(int32_t* online, int32_t* bind_status, int32_t comm_id);
  // Whether the text passes the schema entry of the key (in the group when one
  // is given) of the comm of the default cloud, cloud-service or
  // device-management object: 0 or a positive grade when it passes, the
  // check's negative code when it does not, -1 when the schema has no such
  // entry or the object does not exist. On failure the localized property
  // text goes to text (cap bytes) when given.
  int CheckCloudValue(const char* value, const char* key, const char* group, const char* comm, char* text, size_t cap);
  int CheckCloudServiceValue(const char* value, const char* key, const char* group, const char* comm, char* text,
                             size_t cap);
  int CheckDeviceManageValue(const char* value, const char* key, const char* group, const char* comm, char* text,
                             size_t cap);

  // ---- picture files under the data folder (ipc_app_context_pictures.cpp).
  // Names are the data folder as taken (GetDataPath), a sub-folder and
  // numbers only; one that does not fit, or any before a start took the data
  // folder, is refused (-1, out emptied), never cut. The sub-folder is made on
  // first use.
  int MakeDevicePicturePath(int64_t device_id, int32_t channel, size_t cap, char* out, const char* folder,
                            const char* extension);
  int GetCoverTempPicturePath(int64_t device_id, int32_t channel, size_t cap, char* out);
  int GetPanoramaTempPicturePath(int64_t device_id, int32_t channel, size_t cap, char* out);
  int GetHeatMapPicturePath(int64_t device_id, int32_t channel, size_t cap, char* out);
  int GetSettingPicturePath(int64_t device_id, int32_t channel, size_t cap, char* out);
  // "<data>/cover/<id>_<channel>.jpg" when it exists: 0; -1 (out emptied) when
  // not; -4 for a missing buffer or a negative device id. Channels below -1
  // are looked up as -1.
  int GetCoverPicture(char* out, size_t cap, int64_t device_id, int32_t channel);
  int GetPanoramaPicture(char* out, size_t cap, int64_t device_id, int32_t channel);
  // Deletes the files of the cover folder (its sub-folders stay). -1 when it
  // cannot be listed or no data folder is taken.
  int ClearCoverPictures();
  int RemoveFile(const char* path);
  // "<data>/preset/<id>_<channel>_<preset>.jpg".
  int GetPresetPicturePath(char* out, size_t cap, int64_t device_id, int32_t channel, int32_t preset_id);
  int RemovePresetPicture(int64_t device_id, int32_t channel, int32_t preset_id);
  // "<data>/preset/<local date and time>.<tick ms>.jpg" (the first argument is not used).
  int MakeSnapshotPath(int32_t unused, char* out, size_t cap);

  // ---- accessors of one device record (ipc_app_context_accessors.cpp): the
  // key's device among the members of its list kind, under the device-list
  // lock; -6 for an unknown device (0 for the yes/no questions), -1 for a
  // missing output. They hand out copies, never pointers into a record.
  int CopyDevice(const IPCDeviceKey* key, IPCDevice* out);
  int GetDeviceType(const IPCDeviceKey* key, int32_t* type);
  int IsDeviceKnown(const IPCDeviceKey* key);
  int IsDeviceOnlineInList(const IPCDeviceKey* key);
  // The device's cloud id copied into out (cap bytes); -1 when it does not fit.
  int GetCloudDeviceIdByKey(char* out, size_t cap, int64_t device_id, int32_t list_kind);
  // The code of the last expired-session reply of the device's request object.
  int GetLoginFailCode(const IPCDeviceKey* key);
  // Appends copies of the channel's presets to out.
  int CopyPresetList(const IPCDeviceKey* key, HvArrayList<IPCPRESET_s>* out, int32_t channel);
  int SavePresetOrder(HvArrayList<IPCPRESET_s>* list, int64_t device_id, int32_t channel);
  // Copies of the device's CPE information, client connections and pan-tilt
  // plans; the plans of the channel with that id (none for an unknown channel)
  // and their count; the greeter settings without the file list. Lists are
  // appended to, never emptied.
  int GetCpeInfo(const IPCDeviceKey* key, CpeInfo* out);
  int CopyClientConnectionInfoList(const IPCDeviceKey* key, HvArrayList<ClientConnection>* out);
  int CopyPtzPlanList(const IPCDeviceKey* key, HvArrayList<PtzPlan>* out);
  int CopyChannelPlanList(const IPCDeviceKey* key, HvArrayList<HvWPlan_s>* out, int32_t channel);
  int GetChannelPlanCount(const IPCDeviceKey* key, int32_t channel);
  int GetGreeterConfig(const IPCDeviceKey* key, GreeterSettings* out);
  int GetRecordPlanMode(const IPCDeviceKey* key);
  // The estimated recording time of the storage entry (total, or with 2 the
  // free size) as text with the caller's units.
  int GetRecordTimeText(const IPCDeviceKey* key, int32_t index, char* out, size_t cap, const char* const units[3]);
  int GetRecordTimeText2(const IPCDeviceKey* key, int32_t index, char* out, size_t cap, const char* const units[3]);
  // Capability questions: 1 or 0 (0 for an unknown device); the mode words -6.
  int IsMediaEncryptOn(const IPCDeviceKey* key);
  int GetPlaybackModes(const IPCDeviceKey* key, int32_t* out);
  int GetPreviewModes(const IPCDeviceKey* key, int32_t* out);
  int HasPushOrDownloadCapability(const IPCDeviceKey* key);
  int IsPlaybackVersion1(const IPCDeviceKey* key);
  int IsChannelAddTypeListed(const IPCDeviceKey* key, int32_t value);
  int HasStreamingVersion(const IPCDeviceKey* key, const char* text);
  int HasRelayVersion(const IPCDeviceKey* key, const char* text);
  int HasP2pVersion(const IPCDeviceKey* key, const char* text);
  int FindStreamingVersion(const IPCDeviceKey* key, const char* text);
  int FindRelayVersion(const IPCDeviceKey* key, const char* text);
  int FindP2pVersion(const IPCDeviceKey* key, const char* text);
  // -1, 0 or 1 as text compares (case ignored) with the device's certificate version.
  int CompareSslCerVersion(const IPCDeviceKey* key, const char* text);
  // Deep copies of the devices of a list kind (the device-list context's copy).
  int32_t CopyDeviceList(IPCDEVICELIST* out, int32_t list_kind, int include_shared);

  // ---- channel-management lists, firmware check word and list-wide forwards
  // (ipc_app_context_list_accessors.cpp, ipc_app_context_accessors.cpp).
  // CopyDevice with the out record first.
  int CopyDevice(IPCDevice* out, const IPCDeviceKey* key);
  // Copies of the recorder's added and found cameras appended to out, each MAC
  // text made from its number; 0, -1 (no list), -6.
  int CopyChmAddedList(const IPCDeviceKey* key, HvArrayList<HvWChmAddedDevice_s>* out);
  int CopyChmProbeList(const IPCDeviceKey* key, HvArrayList<HvWChmProbeDevice_s>* out);
  // The update-type word of the device's firmware check result; 0 for an unknown device.
  int GetFirmwareCheckFlags(const IPCDeviceKey* key);
  // The group trees (flag 0 the cloud tree, else the local one). GetGroupTree's
  // root lives as long as the context; walk its children under LockGroups.
  int LoadGroupTree(IPCGroupTreeNode* node, int32_t flag);
  IPCGroupTreeNode* GetGroupTree(int32_t flag);
  int RenameGroup(const char* group_id, const char* name, int32_t flag);
  int MoveGroupNode(IPCGroupTreeNode* node, const char* from_group, const char* to_group, int32_t index, int32_t flag);
  // 1 when the tree's root has a group child with the id (under the group lock).
  int HasGroupNode(int32_t flag, const char* group_id);
  // The node's groups into dev.db, then the tree's preview list rebuilt.
  int SaveGroupTree(IPCGroupTreeNode* node, int32_t flag);
  // Broadcast 9 when the tree's root has no child; 0.
  int BroadcastIfGroupTreeEmpty(int32_t flag);
  // The two VMS device totals of the device-list context (they live as long as it).
  int32_t* GetVmsDeviceTotal();
  // The discovered-device table by id or MAC text (1 found, 0 not); the
  // discovered devices not yet in a list kind, sorted (the number copied).
  int FindDiscoveredById(IPCDeviceBaseInfo* out, int64_t id);
  int FindDiscoveredByMac(IPCDeviceBaseInfo* out, const char* mac);
  int32_t CopyDiscoveredSorted(IPCDeviceBaseInfo* out, int32_t capacity, int32_t list_kind);
  // Copies of the devices of a group, and of the VMS site list.
  int CopyGroupDevices(IPCDEVICELIST* out, const char* group_id, int merge);
  int32_t CopySiteDevices(IPCSITEDEVICELIST* out);

  // ---- storage-word copies, default preview target, cloud-storage lists
  // (ipc_app_context_list_queries.cpp). The storage words of a device are its
  // storage counts: first the camera storage word (SD entries, also written by
  // the format tasks), second the recorder disk count.
  // out emptied, then deep copies of the devices online in the list kind with
  // a positive id whose first word (second with `second` set) equals value:
  // the number copied, -1 for no list.
  int32_t CopyDevicesWithStorageValue(IPCDEVICELIST* out, int32_t list_kind, int32_t value, int32_t second);
  // 1 when such a device's first storage word is 1, else 0.
  int HasDeviceWithStorageValue1(int32_t list_kind);
  // The first preview target: for list kind 0 the first device of the default
  // group with its smallest enabled channel (-1 for a single camera), else
  // the first entry of the kind's preview list. 0 with *out filled, -1 for none.
  int GetDefaultPreviewTarget(int32_t list_kind, IPCDeviceForPreview* out);
  // The cloud list's video-share devices, one entry per single camera or
  // channel, appended: entries without an active cloud-storage service (state
  // 0, 3 or 5, or none known yet) to without_service, the others to
  // with_service; either may be null. The Locked form holds the cloud-service
  // data lock for the whole walk. 0, or -1 (no device list, short memory).
  int BuildCloudStorageLists(HvArrayList<IPCCloudStorageEntry_s>* without_service,
                             HvArrayList<IPCCloudStorageEntry_s>* with_service);
  int BuildCloudStorageListsLocked(HvArrayList<IPCCloudStorageEntry_s>* without_service,
                                   HvArrayList<IPCCloudStorageEntry_s>* with_service);

  // ---- preset requests (ipc_app_context_presets.cpp): with local set, the
  // program's own presets; without it the device's own (remote preset tasks).
  // Handler tasks, results to appout, texts 319 to 333. Names hold at most 32
  // characters, picture paths 255; the display values go only to the
  // program's own presets. DeviceRemovePreset takes at most 300 ids and
  // returns -6 for an unknown device; for the device's own presets it is not
  // available in this build (-1, logged, nothing posted).
  int DevGetPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t local);
  int DevAddPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const char* name, const char* picture,
                   int32_t display_mode, const char* params, int32_t params_len, int32_t local);
  int DevModifyPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t preset_id, const char* name,
                      int32_t save_ptz, int32_t local);
  int DeviceRemovePreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const int32_t* ids, int32_t count,
                         int32_t local);

  // ---- pan-tilt, preset and tour requests (ipc_app_context_ptz.cpp): remote
  // device tasks posted to the handler thread with the key (the task finds the
  // device; an unknown one ends as result -6, text 544), results on appout.
  // "channel" is 0-based, -1 the device. The motor moves, stop, zoom and
  // calibration do not log in again when the session expired. A null key or
  // record, a text that does not fit (names 32 characters) or more tour ids or
  // spots than a tour holds (32) is refused: -1, logged, nothing posted.
  int GetDevMotorCapability(int32_t* id_out, const IPCDeviceKey* key);
  int GetDevMotorStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  int SetDevMotorConfig(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t x_speed, int32_t y_speed,
                        int32_t sustain);
  int DevMotorMoveTo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t x, int32_t y);
  int DevMotorMoveBy(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t x, int32_t y);
  int DevMotorMoveStep(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t direction, int32_t speed,
                       int32_t timeout_s);
  int DevMotorStop(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  int DevMotorZoom(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t zoom_speed);
  int DevManualCalibrate(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  int DevDo3DPosition(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const HvW3DPosition_s* area);
  int DevSetPanoramaCloseUpAbsoluteMove(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t x,
                                        int32_t y);
  int DevSetLensMask(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t enabled);
  int DevGotoPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t preset_id);
  int DevGetTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  // The ids are copied into the task.
  int DevGetSpecificTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const int32_t* tour_ids,
                         int32_t count);
  int DevAddTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t tour_id, const char* name);
  int DevModifyTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const HvWPtzTour_s* tour);
  int DevDoTourOperation(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t tour_id, int32_t action);
  int DevGetTourInfo(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetTourInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, int32_t tour_type);
  int DevGetScanTour(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetScanTour(int32_t* id_out, const IPCDeviceKey* key, const HvWScanTour_s* tour);
  // The task keeps its own copies (start, end, action id, row) of at most 24 entries.
  int DevSetMultiPointPlan(int32_t* id_out, const IPCDeviceKey* key, const HvArrayList<HvWPTZPLAN_s>* entries);
  // A key whose device id is the largest 64-bit value: 0 at once, no task, out-id untouched.
  int DevGetPlanAdvance(int32_t* id_out, const IPCDeviceKey* key);
  int DevSetPlanAdvance(int32_t* id_out, const IPCDeviceKey* key, int32_t pre_record, int32_t delay_record);
  int DevGetPark(int32_t* id_out, const IPCDeviceKey* key, int32_t channel);
  int DevSetPark(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const HvWParkConfig_s* park);
  int DeviceGetTargetTrackStatus(int32_t* id_out, const IPCDeviceKey* key);
  int DeviceSetTargetTrackStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, int32_t people_enabled);

  // ---- pan-tilt reply peeks (ipc_app_context_ptz_peeks.cpp): the finished
  // reply of comm_id in the device's request object read into the device
  // model under the device-list lock; the reader's result goes to
  // *error_code. 0, -1 when the read failed (model unchanged), -6 when the
  // record is no longer listed. Counts are cut to what the lists hold (32
  // presets, 32 tours of 32 spots, 24 plan rows).
  int PeekPresets(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel, int32_t* count);
  int PeekTours(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel, int32_t* count);
  int PeekTourSpots(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel, const int32_t* tour_ids,
                    int32_t count);
  // The plan list emptied, then the rows of the first weekday that has any; 0
  // whatever the rows held.
  int PeekPtzPlan(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  // Fails also when the caller's incoming *error_code is not 0.
  int PeekParkConfig(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekTargetTrack(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);

  // ---- device reply peeks (ipc_app_context_device_peeks_*.cpp): as the
  // pan-tilt peeks above, each by its result convention: "-1" any reader
  // failure -1; "mapped" IPCUtils::MapCommResult of the reader's result;
  // "or" fails also on the caller's incoming *error_code; -6 when the record
  // is no longer listed. Channel features take the channel id (-1 the device).
  // Storage: at most 32 disks (more: -1, error code 0, nothing stored); the
  // SD list at most 3.
  int PeekHardDiskInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekSdInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekStorageLoopStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  // Network and cloud side ("or": NetStatus, WanType, Firewall*, UpnpStatus,
  // PlatformBinding; "mapped": MediaEncrypt). PeekFirewall keeps the device's
  // switch and filter mode. PeekWlanApInfo is PeekDefaultAp.
  int PeekWanAddress(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekNetStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekWanType(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t type);
  int PeekFirewallStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekFirewall(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekUpnpStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekUpnpInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekMulticast(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekPlatformBinding(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekDefaultAp(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekWlanApInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekLedStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekMediaEncrypt(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekCloudBindInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekCloudStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  // Display, sound, weather, galleries ("mapped" but VideoMessage, Greeter,
  // Microphone, Speaker). At most 64 ringtone names; the weather plan list is
  // replaced as a whole (no rows empty it). Microphone and speaker: recorder
  // channels only.
  int PeekDisplayPolling(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekDisplayScreen(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekDisplaySaver(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekSmartAwake(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekVoiceControl(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekRingtone(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekVideoMessage(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekGreeter(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekMicrophone(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekSpeaker(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekWeatherForecast(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekWeatherForecastPlan(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekFaceComparisonAlarmSource(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekFaceGallery(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekPeopleGallery(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  // Detections and alarms. PeekDetectionEnabled: types 2..19 (others: the
  // incoming code decides); PeekDetectionAlarmInfo: types 0..4. At most 64
  // motion regions. Push peeks take 1..64 channel indexes (-1 the device).
  int PeekDetectionEnabled(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t type, int32_t channel);
  int PeekDetectionAlarmInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t type, int32_t channel);
  int PeekMotionDetection(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekMotionRegions(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekTamperDetection(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekDeviceAlarm(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekLinkageCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  // The reader's result as it is.
  int PeekSmartPushCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekChannelMessagePush(int32_t* error_code, IPCDevice* device, int32_t comm_id, const int32_t* indexes,
                             int32_t count);
  int PeekMessagePushPlan(int32_t* error_code, IPCDevice* device, int32_t comm_id, const int32_t* indexes,
                          int32_t count);
  // At most 16 rows per list, each list only when the device has that linkage.
  int PeekMultiSensorLinkage(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekHeatMap(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekPassengerFlow(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekRecordPlan(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  // Image, streams, OSD, pan-tilt capability ("or"). AVInfo: the device's
  // main stream (a camera's, a recorder channel's, or a display recorder's
  // chn1_main); SubStream cameras only; ChannelStreams recorder channels.
  int PeekImageScene(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekImageSwitch(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekImageOption(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekAVInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekSubStream(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekChannelStreams(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekOsdInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekPtzCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  // Stream capability: a camera's main, minor and third records (the lists of
  // video_capability, or the limits of the stream configuration; a missing
  // third stream leaves its record empty), a recorder channel's main and minor
  // limits. OSD capability: cameras only. Cover and ROI regions go to the
  // channel of any device but a camera, else to the device; the two switch
  // peeks return the reader's result and keep the stored switch when it fails.
  int PeekVideoCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekVideoConfigCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekStreamCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekOsdCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekRoiRegions(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekCoverRegions(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekCoverEnabled(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekRoiEnabled(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  // Cloud replies about a device: the message-alarm object's push binding, the
  // device cloud's QR code (skipped when the record has one).
  int PeekPushBindStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekDeviceQrCode(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  // The names the device tasks read their replies by: the members above under
  // another name or argument order (ipc_app_context_device_peeks_*.cpp), each
  // with that member's convention. The bind user is kept up to the device
  // record's 256 characters. The two channel audio peeks read as PeekMicrophone
  // and PeekSpeaker (a recorder channel id; other devices: 0, nothing read;
  // the microphone's vad and aec kept too) but fail ("or") also on the
  // caller's incoming *error_code.
  int PeekCloudBind(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekCloudDeviceStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);
  int PeekChannelMicrophoneCapability(int32_t* error_code, IPCDevice* device, int32_t channel, int32_t comm_id);
  int PeekChannelSpeakerCapability(int32_t* error_code, IPCDevice* device, int32_t channel, int32_t comm_id);
  int PeekFirewallConfig(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekHumsConfig(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekUpnpcInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekWanStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id);
  int PeekWanConfig(int32_t* error_code, IPCDevice* device, int32_t section_type, int32_t comm_id);
  int PeekMotionDetectionRegions(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel);

  // ---- face and people gallery lists (ipc_app_context_gallery_peeks.cpp): the
  // gallery tasks' peeks ("mapped"; gallery_task_host.h tells them): at most
  // kGalleryPeekRowsMax rows each; a list sent in another form gives -1.
  int PeekFamilyFaces(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                      std::vector<HvWFaceInfo_s>* faces) override;
  int PeekStrangeFaces(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                       std::vector<HvWFaceInfo_s>* faces) override;
  int PeekSelectedFamilyFace(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t face_id,
                             HvWFaceInfo_s* face) override;
  int PeekFaceVideoList(int32_t* error_code, IPCDevice* device, int32_t comm_id, GalleryFaceMedia* media) override;
  int PeekFaceVideoListOfFace(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                              GalleryFaceMedia* media) override;
  int PeekPeopleAttrCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id, HvWPeopleAttr_s* attr) override;
  int PeekPeopleList(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                     std::vector<HvWPeopleInfo_s>* people) override;
  int PeekPeopleDates(int32_t* error_code, IPCDevice* device, int32_t comm_id, GalleryDates* dates) override;

  // ---- synchronous device operations (ipc_app_context_device_ops.cpp): one
  // request on the device's request object, its reply awaited in the calling
  // thread on internal-commout (15000 looks), then the read or store. The
  // key gives the route's list kind. 0, or: -1 nothing sent or a read failed
  // (its result in *error_code), -2 no reply, -10 with the device's code in
  // *error_code, -6 the record left its list. The lock is never held while
  // waiting.
  //
  // Whether device is one of the list's records and a member of some kind; a
  // pointer to a record freed meanwhile is only compared, never read through.
  // Caller holds the device-list lock.
  bool IsListedDeviceLocked(IPCDevice* device);
  struct DeviceUserChange {
    const char* user;
    const char* old_wire;      // the wire forms of the old and new password
    const char* new_wire;      // for encrypt_type (as the login sends them)
    const char* new_password;  // clear, at most 64 characters (longer: -1, nothing sent)
    const char* secname;       // "root" when null
    const char* comment;
    const char* reset_email;  // the email and the encrypted-password fields:
    const char* ciphertext;   // sent only when given
    const char* nonce;
    int32_t encrypt_type;
  };
  // The new password into the record; a local or directly reached device is
  // logged in again (its result decides); -2500 marks the device offline in
  // the key's list and gives -10.
  int DoChangeUserInfo(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, const DeviceUserChange& change);
  // The highest type offered (1 when none); type 2 without a key text gives 1
  // when the device offers 1, else -1. password_type (may be null): 1 when the
  // reply names a password type. -2500 marks the device offline.
  int DoGetEncryptInfo(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t* encrypt_type,
                       char* key_text, size_t key_cap, char* nonce, size_t nonce_cap, int32_t* password_type);
  int DoSetMediaEncryptSwitch(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t enabled);
  int DoCheckFirmwareVersion(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key);
  int DoStartFirmwareDownload(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t* wait_time);
  int DoGetFirmwareCheckStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t* status);
  int DoGetUpgradeInfo(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key);
  int DoGetFirmwareDownloadStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key,
                                  int32_t* download_status, int32_t* progress);
  int DoGetAudioConfig(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key);
  // white nonzero: the white list, else the black list; at most 1000 faces kept.
  int DoGetGroupFaces(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t white) override;
  int DoGetWanStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key);
  // The channel's common scene with its area-compensation table, then PeekImageOption.
  int DoGetImageOption(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t channel);
  int DoGetLedStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key);
  // Hard disks for a storage module of version 2 or newer, else the SD cards.
  int DoGetStorageInfo(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key);
  int DoGetDefaultAp(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key);
  int DoGetApPasswordStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key);
  int DoSetMotionDetection(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t enabled,
                           int32_t sensitivity, int32_t digital_sensitivity);

  // ---- settings loader (ipc_app_context_load_settings.cpp): every setting
  // the key's device (or channel) supports, in one executor task; -6 for an
  // unknown device. The result message (appout) is always text 214 with the
  // 63-character status text ("0" loaded, "1" not) as payload.
  int LoadSettings(int32_t* id_out, const IPCDeviceKey* key);

  // ---- device removal (ipc_app_context_device_removal.cpp): handler tasks,
  // results to appout (texts 192, 193, 194) after a list-changed broadcast.
  // RemoveDevices takes the keys in order and stops at the first failure (its
  // result is reported); at most 304 keys (-1, nothing posted).
  int RemoveDevice(int32_t* id_out, const IPCDeviceKey* key);
  int RemoveDevices(int32_t* id_out, int32_t count, const IPCDeviceKey* keys);
  // ---- device additions (ipc_app_context_device_add_requests.cpp, ipc_app_context_region_refresh.cpp): handler
  // tasks, results to appout (texts 180, 181, 182/183; 188/189 for a device
  // too old) after a list-changed broadcast; the new device id rides in the
  // result's 64-bit field. Texts that do not fit their field (address 127,
  // user name and password 64, QR code 256 characters) give -1, nothing posted.
  // The key's list kind chooses a local add (connect, then list) or a cloud
  // add (connect, then bind); its id may be -1 (the device's MAC gives it).
  int AddDevice(int32_t* id_out, const char* ip, int32_t http_port, const char* user, const char* password,
                const IPCDeviceKey* key, int32_t device_type, int32_t bind_retry, int32_t add_flag, int32_t event_id);
  int AddNewDevice(int32_t* id_out, int32_t list_kind, const char* ip, int32_t http_port, const char* user,
                   const char* password, int32_t bind_retry, int32_t add_flag, int32_t event_id);
  int AddDeviceByQRCode(int32_t* id_out, const char* qr_code, const char* user, const char* password, const char* ip,
                        int32_t bind_retry, int32_t event_id, int32_t to_internal) override;
  // The device being onboarded: kind 0 by its QR code, other kinds by its address.
  virtual int AddOnboardedDevice(int32_t* id_out, int32_t list_kind, int32_t http_port, const char* user,
                                 const char* password, int32_t bind_retry, int32_t event_id);
  // Refreshes the listed devices of another cloud region from their regional
  // cloud, then writes the device tables (executor task, result to
  // internal-appout; texts 537, 538, 540). The third argument is not used.
  int UpdateDeviceListForNotSameRegion(int32_t* id_out, int32_t list_kind, int32_t unused);

  // ---- the shop: orders, invoices, delivery addresses (ipc_app_context_orders.cpp).
  // Handler tasks, results on appout; what they read is in
  // GetCloudServiceContext(). product 0 cloud storage, 1 sharing, 4 live-view
  // windows. -1 and no task for a missing record or an over-long text (order
  // and service ids 63 characters, version 127, keywords 47).
  int CloudCreateOrder(int32_t* id_out, const HvWCloudServiceOrderInfo_s* order, int32_t product);
  int CloudUpgradeService(int32_t* id_out, const HvWCloudServiceOrderInfo_s* order, const char* service_id,
                          int32_t product);
  int CloudPayOrder(int32_t* id_out, const char* order_id, int32_t pay_type, int32_t product);
  int CloudInquireOrderById(int32_t* id_out, const char* order_id, int32_t product);
  // restart: from the first order of the state (the kept ones of the state dropped).
  int CloudInquireOrder(int32_t* id_out, int32_t state, int32_t restart, int32_t product);
  // State 140 removes the orders from the kept list.
  int CloudUpdateOrderState(int32_t* id_out, int32_t state, const char* const* order_ids, int32_t count,
                            int32_t product);
  int CloudInquireNeedDisplayMall(int32_t* id_out, const char* version);
  // Add and edit report the delivery's id as the message value.
  int CloudAddDelivery(int32_t* id_out, const HvWCloudServiceDelivery_s* delivery, int32_t product);
  int CloudEditDelivery(int32_t* id_out, const HvWCloudServiceDelivery_s* delivery, int32_t product);
  int CloudDeleteDelivery(int32_t* id_out, int32_t delivery_id, int32_t product);
  int CloudGetDelivery(int32_t* id_out, int32_t product);
  int CloudAddInvoice(int32_t* id_out, const HvWCloudServiceInvoice_s* invoice, int32_t product);
  int CloudGetInvoices(int32_t* id_out, const char* const* order_ids, int32_t count, int32_t product);
  int CloudGetLatestInvoices(int32_t* id_out, int32_t limit, int32_t product);
  int CloudSearchInvoiceInfo(int32_t* id_out, const char* keywords, int32_t product);

  // ---- value-added cloud services (ipc_app_context_cloud_services.cpp, ipc_app_context_app_helpers.cpp):
  // service information and free trial, cloud-storage events, the company
  // share, and the service commands. A device channel is its cloud device id
  // (at most 64 characters, else -1 and no task) and channel (negative sent as
  // 0); kind 0 cloud storage, 4 the account-level service (no device fields),
  // any other value sharing. Results on appout unless internal says
  // internal-appout; what the tasks read is in GetCloudServiceContext().
  // Kind 4: the 64-bit value is 1 when a trial was opened.
  int AutoStartService(int32_t* id_out, const char* device_id, int32_t channel, int32_t check_first);
  // Always to internal-appout (the day task's hours).
  int GetEventListByTime(int32_t* id_out, const char* device_id, int32_t channel, int64_t start_ms, int64_t end_ms);
  // The 24 hours of the day; the second time stamp is not used.
  int GetEventListOneDay(int32_t* id_out, const char* device_id, int32_t channel, int64_t day_start_ms,
                         int64_t unused_ms);
  // Kind 1: the number of events the cloud could not delete, when any.
  int DeleteCloudEvents(int32_t* id_out, const char* device_id, int32_t channel, const int64_t* timestamps,
                        int32_t count);
  int GetDevsEventRecordNumForDate(int32_t* id_out, const char* date);
  int GetAllDevsForCloudStorageRecord(int32_t* id_out, int internal);
  int CloudGetCompanyServices(int32_t* id_out, uint8_t restart);
  int CloudGetCurCompanyShareService(int32_t* id_out);
  int CloudGetValidDevicesOfCompanyShare(int32_t* id_out, int internal);
  // -1 and no task for no records or an id that does not fit 64 characters.
  int CloudAddValidDevicesForCompany(int32_t* id_out, const IPCCompanyShareDevice_s* devices, int32_t count);
  int CloudDeleteValidDevicesForCompany(int32_t* id_out, const IPCCompanyShareDevice_s* devices, int32_t count);
  // Kind 1: the cloud's answer.
  int CloudInquireDevInCompanyService(int32_t* id_out, const char* device_id, int32_t channel);
  int CloudCheckProbation(int32_t* id_out, const char* device_id, int32_t kind);
  int CloudOpenProbationService(int32_t* id_out, const char* device_id, int32_t channel, int32_t device_type,
                                int32_t kind);
  int CloudStartService(int32_t* id_out, const char* device_id, int32_t channel, const char* service_id);
  int CloudEnableService(int32_t* id_out, const char* device_id, int32_t channel, const char* service_id,
                         int32_t enable);
  int CloudGetServiceInfo(int32_t* id_out, const char* device_id, int32_t channel, int32_t kind);
  int CloudGetServiceList(int32_t* id_out, const char* device_id, int32_t channel, int32_t restart, int32_t kind);
  // Kind 0: the product id of the latest package.
  int CloudGetLatestServiceInfo(int32_t* id_out, const char* device_id, int32_t channel);
  // Kind 1: the predicted end time.
  int CloudGetPredictEndTime(int32_t* id_out, const char* device_id, int32_t channel, const char* service_id);
  // The out id is required.
  int CloudStorageGetDevicesForTransfer(int32_t* id_out, int32_t append, int32_t kind);
  // The out id and both device ids are required.
  int CloudStorageTransferService(int32_t* id_out, const char* dest_id, int32_t dest_channel, const char* source_id,
                                  int32_t source_channel, int32_t kind);
  int CloudStorageGetEventCalendar(int32_t* id_out, const char* device_id, int32_t channel, const char* start_date,
                                   const char* end_date);
  // Kind 0: the count.
  int CloudGetEventCountOfDate(int32_t* id_out, const char* device_id, int32_t channel, const char* date);
  int CloudStorageGetEvents(int32_t* id_out, const char* device_id, int32_t channel, int32_t restart);
  // Reads a service-information reply into the store (a task's helper). 0 or -1.
  int PeekCloudServiceInfo(int32_t* error_code, const char* device_id, int32_t channel, int32_t comm_id, int32_t kind);
  // A parent task's sub-task cancelled from inside the executor's pass.
  int CancelTaskInPass(int32_t task_id) override;
  // The face album a device channel's visit alarm uses, the settings of its
  // comparison group read from the device (kept on the device record), then
  // both albums' visitors. The key names the device and its channel.
  int CloudGetCloudFaceAlbumComparisonInfo(int32_t* id_out, const char* device_id, const IPCDeviceKey& key);
  // The app configuration request (RequestAppConfig); *comm_out, when given,
  // gets the task's comm id at creation: the not-sent marker 0x80000000.
  int GetAppConfig(int32_t* id_out, int32_t* comm_out);
  // Mode 1: clears every window whose device is not in the list of the
  // current preview mode; mode 2 also windows on a channel the device has but
  // does not use; other modes change nothing. Always 0. The caller holds no
  // device-list lock and keeps other threads off the layout.
  int PruneWindowLayout(IPCWindowLayout* layout, int32_t mode);
  // Deletes "/dev<id>/IsAuthenticationCompleted" (and the keys under it): 0,
  // also when it did not exist; -1 on a store error or before the start.
  int ClearAuthenticationCompleted(int64_t device_id);
  // The auxiliary lists copied into out, replacing what it held (out returned;
  // null gives null). Nothing in the program fills them: they stay empty unless a
  // caller adds to them.
  std::vector<void*>* GetAuxPointerList(std::vector<void*>* out);
  std::vector<IPCAuxRecord_s>* GetAuxRecordList(std::vector<IPCAuxRecord_s>* out);
  void AddAuxPointer(void* value);
  void AddAuxRecord(const IPCAuxRecord_s& record);
  // The receipt region file (see context/internal/receipt_regions.h). 0 or -1.
  int LoadReceiptRegions(const char* path, HvArrayList<IPCAppCloudServiceReceiptProvince>* provinces);

  // ---- the VMS stores the VMS tasks fill (ipc_app_context_vms_tasks.cpp): made
  // by the start when absent, dropped by the stop.
  VmsStores* GetVmsStores() override;
  // A reference for readers on other threads: the stores stay valid while it is
  // held, even across the stop. Null before the first start.
  std::shared_ptr<VmsStores> GetVmsStoreRef();
  // A copy of the latest-software record the VMS software check fills (taken
  // under the record's lock, never half-written); empty before the first start.
  VmsLatestSoftware_s GetLatestSoftwareInfo();

  // ---- form field checks: 0 valid, else -1 and the text of the failure (512 bytes) (ipc_app_context_field_checks.cpp)
  static int CheckIPAddress(const char* text, char* message);
  static int CheckSubnetMask(const char* text, char* message);
  static int CheckPort(const char* text, char* message);
  static int CheckPhoneNumber(const char* text, char* message);
  static int CheckRegisteredPhone(const char* text, char* message);
  static int CheckTaxpayerId(const char* text, char* message);
  static int CheckBankAccount(const char* text, char* message);

  // ---- neighbours (ipc_app_context.cpp)
  void SetStatisticsService(IPCStatisticsService* service) { statistics_ = service; }
  IPCStatisticsService* GetStatisticsService() const override { return statistics_; }
  // The default cloud comm object's user name ("" while there is none).
  int GetCloudUserName(char* out, size_t cap) override;
  virtual void ClearCloudUserName();

  // ---- construction steps that callers may repeat (ipc_app_context.cpp)
  // Registers the pinned patterns of the settings in their listed order, then
  // the catch-all "*" without roots (verified against the system trust store).
  // Returns the number of patterns registered.
  static int RegisterPinnedRoots(IPCRootRegistry* registry, const DeploymentSettings& settings);
  // Twice the last decimal number of globalConfig/globalConfig.txt under dir;
  // -1 (value 0) when the file is missing or holds none.
  int ReadGlobalConfig(const char* dir);

 protected:
  // ---- set-up and clean-up of the stores and request objects (ipc_app_context_setup.cpp)
  // The start's first step, before anything is read from or written in the
  // data folder: the data path is made private when absent and resolved, and
  // the folder it led to becomes the data folder (GetDataPath) until the next
  // start; one that cannot be had, that another user owns or may write, or
  // below a folder another user may rename, refuses the start (-1, logged,
  // the reason kept for GetStartRefusal) and leaves no data folder.
  int TakeDataFolder();
  // Ends the start with its reason: logged and kept for GetStartRefusal (and
  // the store's path for GetStartRefusedStore when a store refused it).
  void RefuseStart(const std::string& why, const char* store);
  // The data folder as taken, or null after logging that use was refused
  // for want of one (before a start took it, after a start refused it).
  const char* TakenDataFolder(const char* use) const;
  // Store and request-object set-up of the start and their clean-up.
  virtual int SetupIPCSqlContext();
  virtual int SetupComm();
  // The steps of SetupComm; each makes its schema and objects only when absent.
  // 0, or -1 when a schema does not load. The cloud step ends with the client query.
  int SetupCloudComm();
  int SetupDeviceManageComm();
  int SetupOrderComm();
  int SetupCloudServiceComm();
  int SetupFindPwdComm();
  int SetupMsgAlarmComm();
  virtual int SetupAppConfig();
  virtual void CleanupComm();
  virtual int CleanupAppConfig();
  virtual int CleanupIPCSqlContext();
  int SetupCommExecutor();

  // ---- the device schema and its messages (ipc_app_context_devschema.cpp)
  // Loads the device schema and its message tables once. 0, or -1 (logged):
  // the start fails, since no device request could be checked or explained.
  virtual int SetupDevCommConfig();

  // ---- the sub-contexts made on first use (ipc_app_context_subcontexts.cpp)
  // Makes the download centre over the device database. 0, or -1 on short memory.
  virtual int SetupDownloadCenter();
  virtual void CleanupDownloadCenter();

  // ---- the object, its threads and queues (ipc_app_context.cpp)
  // Sleep periods of the four threads.
  void SetThreadPeriods(int32_t ms, int32_t comm_ms);

 private:
  // ---- the object, its threads and queues (ipc_app_context.cpp)
  int SetupQueueContext();
  // What the device-list context is handed: functions over this context's getters.
  IPCDeviceModelLinks DeviceModelLinks();
  void CleanupQueueContext();
  // The context's deletion: the device list, then the device schema its records
  // check their values against.
  void CleanupDeviceListContext();
  void CleanupDevCommConfig();

  // ---- set-up and clean-up of the stores and request objects (ipc_app_context_setup.cpp)
  int CreateCommOnce(IPCCommKind kind, const std::string& host, int32_t port);

  // ---- the VMS stores and tasks (ipc_app_context_vms_tasks.cpp)
  // The VMS stores: made by the start when absent, dropped by the stop.
  void SetupVmsStores();
  void CleanupVmsStores();

  // ---- the device schema and its messages (ipc_app_context_devschema.cpp)
  // Switches the loaded device schema's messages to the language; nothing
  // before the load (the start reads the language then).
  void SelectDevCommMessages(int32_t language);

  // ---- launching the application tasks (ipc_app_context_run.cpp)
  // sync: waits wait_ms for the result (negative: until it comes).
  int LaunchAppTask(IPCThreadTask* task, int sync, int wait_ms = kSyncWaitLooks);

  // ---- the installed cloud session (ipc_app_context_session.cpp)
  void InstallSession(HVWCOMMHL* login);
  void ResetServiceEndpoints();
  int PostLoginMessage(int32_t task_id, msgq* queue, int32_t result, int32_t error, const char* text);
  int ReloadDevicesAfterLogin(int32_t event, int32_t* error, char* text);

  // ---- the logout's clean-up (ipc_app_context_logout.cpp)
  void ForgetSession();
  // At a foreground logout: both share lists emptied and their marks cleared.
  void ResetSharesAtLogout();

  // ---- a new session's set-up (ipc_app_context_session_setup.cpp)
  // The account's service addresses read with the session just installed, over
  // the default record.
  void ReadSessionServiceUrls();
  // The endpoints of a new session into the records and the default one into dev.db.
  void LoadServiceEndpoints();
  // The log service set up and, when it runs, enabled; the set-up's result.
  int StartLogService();
  // The share-list context reloaded from the store after a login and applied
  // to the devices; -1 (logged) when the list cannot be made.
  virtual int ReloadSharesAfterLogin();

  // ---- the log service (ipc_app_context_log_service.cpp)
  // The network type as the log service names it ("wifi", "4G <name>" ...).
  std::string NetworkTypeText() const;
  // Hands the running log service the client facts and the network type (any
  // thread: the task is found by id under the executor's task lock). 0, or -1
  // when no log service runs.
  int UpdateLogServiceClientInfo();
  // The same for the network type alone.
  int UpdateLogServiceNetworkType();
  void GiveClientInfo(IPCAppLogServiceContext* log) const;
  int WithLogService(const std::function<void(IPCAppLogServiceContext*)>& fn);

  // ---- the device lists after a login (ipc_app_context_device_lists.cpp)
  void MarkLocalDevicesForKind(int32_t list_kind);
  void ReloadLocalGroupTree();
  // ConnectListDevices and its result (bounded wait); the handled count text
  // into *count ("0" when none came).
  int ConnectListAndWait(int32_t list_kind, int32_t event_id, std::string* count);
  int32_t CountCloudListDevices();
  // Takes back the record lent to the connect task of request (if any): the
  // task, should it still run, then finds no record.
  void EndConnectLoan(int32_t request);
  // Follow-ups of the cloud list's load: the refresh of devices of another
  // region (its task id in *request_id, result to internal-appout), and the
  // shared devices rebuilt with their permissions.
  virtual int StartOtherRegionUpdate(int32_t* request_id);
  virtual int RebuildSharedDevices();

  // ---- helpers of the device additions (ipc_app_context_device_add.cpp)
  HVWCOMMHL* BindCommForUrl(const char* url);
  // A bound single-channel camera's cloud-storage service state into the
  // cloud-service store; failures are logged and change nothing else.
  void FetchBoundServiceInfo(IPCDevice* device);

  // ---- pictures (ipc_app_context_pictures.cpp)
  // The picture of the folder for the device and channel when it exists.
  int FindDevicePicture(char* out, size_t cap, int64_t device_id, int32_t channel, const char* folder);

  // ---- keyed device access (ipc_app_context_accessors.cpp)
  // work(device) under the device-list lock for the key's device; unknown otherwise.
  template <class Work>
  int WithKeyedDevice(const IPCDeviceKey* key, int unknown, Work work);

  // ---- listed-device peeks (ipc_app_context_ptz_peeks.cpp)
  // peek(device, comm) under the device-list lock while device is still listed.
  template <class Peek>
  int PeekListedDevice(IPCDevice* device, Peek peek);

  // ---- reply peeks by rule (ipc_app_context_device_peeks.h)
  // read(device, comm) under the device-list lock while device is listed, its
  // result by rule (ipc_app_context_device_peeks.h).
  template <class Read>
  int PeekDeviceReply(int32_t* error_code, IPCDevice* device, int rule, const char* failed_text, const char* ok_text,
                      Read read);

  // ---- sharing (ipc_app_context_sharing.cpp)
  // The sharing contexts are made on first use under sharing_lock_ and deleted here with the context.
  void CleanupSharingContexts();
  int LaunchOrder(int32_t* id_out, IPCShareTaskKind kind, IPCShareTaskOrder order);
  int CancelEntries(int32_t* id_out, int32_t mode, std::vector<IPCShareInfo> entries, int internal);
  int PostImmediateSuccess(int32_t* id_out, const char* failure_log);

  // ---- the sub-contexts made on first use (ipc_app_context_subcontexts.cpp)
  void CleanupSubContexts();

  // ---- VMS launches (ipc_app_context_vms.cpp)
  int LaunchVms(int32_t* id_out, IPCVmsTaskKind kind, IPCVmsTaskOrder* order);

  // Records lent to running add connects, by request id (device-list lock).
  std::vector<std::pair<int32_t, std::shared_ptr<IPCDeviceLoan>>> connect_loans_;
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
  HVSEM token_lock_ = nullptr;                  // guards last_token_broadcast_s_
  HVSEM task_info_lock_ = nullptr;              // guards task_infos_
  HvArrayList<TASKINFO> task_infos_;
  HVSEM cloud_data_lock_ = nullptr;  // guards cloud_service_, vms_stores_
  std::shared_ptr<CSClientAA> cloud_service_;
  std::shared_ptr<VmsStores> vms_stores_;  // cloud_data_lock_
  int64_t last_token_broadcast_s_ = 0;
  std::atomic<int32_t> executor_restarts_{0};
  // The data path as set: what the start takes and what its refusal names,
  // never the base of a file's path (a link on its way may lead elsewhere
  // since the take).
  char data_path_shown_[kPathLen] = {};
  char data_folder_[kPathLen] = {};  // the folder the start took (GetDataPath)
  char cache_path_[kPathLen] = {};
  char external_path_[kPathLen] = {};
  char local_ip_[kLocalIpLen] = {};
  char extra_text_[kExtraTextLen] = {};
  IPCClientInfo_s client_{};
  char client_query_[kClientQueryMax + 1] = {};
  DeploymentSettings settings_;
  bool settings_given_ = false;             // SetDeploymentSettings ran: the start reads no file
  IPCCommFactory* comm_factory_ = nullptr;  // the cloud classes unless a caller sets another
  std::unique_ptr<IPCCommFactory> own_comm_factory_;
  HVWCOMMHL* comms_[kCommKindCount] = {};
  IPCServiceUrls_s server_info_[kServerInfoCount]{};
  IPCSqlContext* device_db_ = nullptr;  // dev.db from start to stop
  IPCAppConfig* app_config_ = nullptr;  // appconfig.db from start to stop
  // Device passwords at rest, over app_config_ (attached to device_db_ while both are open).
  std::unique_ptr<DeviceCredentialVault> credential_vault_;
  mutable HVSEM records_lock_ = nullptr;  // guards network_config_, network_state_, newest_version_, login_logs_,
                                          // server_info_ (for tasks), platform_keys_, start_refusal_,
                                          // start_refused_store_, device_key_failure_
  TerminalLoginLog_s login_logs_[TERMINAL_LOGIN_LOG_MAX];
  int32_t login_log_count_ = 0;
  IPCAppNetworkConfig_s network_config_;
  int32_t network_state_ = 0;
  AppVersionInfo_s newest_version_;
  PlatformAppKeys_s platform_keys_;               // records_lock_
  char start_refusal_[kReasonLen] = {};           // records_lock_
  char start_refused_store_[kPathLen] = {};       // records_lock_
  char device_key_failure_[kReasonLen] = {};      // records_lock_
  HVSEM download_name_lock_ = nullptr;            // guards downloaded_name_
  HVSEM dev_schema_lock_ = nullptr;               // guards the device schema's load and its message selection
  std::atomic<CommConfig*> dev_schema_{nullptr};  // written once under dev_schema_lock_
  const devicerequests::DeviceMessageTable* dev_messages_ = nullptr;  // dev_schema_lock_; the process's tables
  char downloaded_name_[256] = {};
  std::atomic<int32_t> not_started_{1};
  std::atomic<int32_t> keep_alive_id_{0};  // the keep-alive task in the executor, 0 when none
  int login_wait_looks_ = kSyncWaitLooks;
  // The log-service task while it runs on the executor (the pointer: handler
  // thread only; other threads find the task by its id under the executor's
  // task lock, UpdateLogServiceClientInfo).
  IPCAppLogServiceContext* log_service_ = nullptr;
  std::atomic<int32_t> log_task_id_{0};
  std::function<void(uint32_t)> bind_retry_sleep_ = [](uint32_t ms) { plat::sleep_ms(ms); };
  HVSEM sharing_lock_ = nullptr;  // also guards the making of the sub-contexts below
  IPCONBOARDCONTEXT* onboard_ = nullptr;
  IPCAlarmListContext* alarm_list_ = nullptr;
  IPCAlarmMessageListContext* alarm_message_list_ = nullptr;
  IPCAlarmOverviewListContext* alarm_overview_list_ = nullptr;
  IPCAlarmTypeListContext* alarm_type_list_ = nullptr;
  IPCUnreadAlarmNumListContext* unread_alarm_list_ = nullptr;
  IPCEnterpriseListContext* enterprise_list_ = nullptr;
  IPCAppDownloadCenterContext* download_center_ = nullptr;  // start to stop
  std::atomic<IPCShareListContext*> share_list_{nullptr};
  std::atomic<IPCFriendListContext*> friend_list_{nullptr};
  // The auxiliary lists (used from one thread; nothing in the program fills them).
  std::vector<void*> aux_pointers_;
  std::vector<IPCAuxRecord_s> aux_records_;
  std::vector<std::string> strings_;  // the string list of AddStringIfAbsent
  IPCFileCacheContext* file_cache_ = nullptr;
  uint8_t local_flag_ = 0;
  int32_t reserved_word_ = 0;
  uint32_t synced_types_ = 0;
};
