// CloudTaskHost: what the cloud, sharing and VMS tasks ask of their host beyond
// TaskHost: the records they leave for the shell (copied in and out under the
// host's records lock, so a reader never sees half a record), the service
// addresses, and the client facts their requests carry. The application
// context implements it. A cloud task derives from CloudTask<Base> and reaches
// its host as host_.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cloudapi/cloudapi_records.h"
#include "stores/store_records.h"
#include "tasks/hosted_task.h"
#include "tasks/task_host.h"

class CSClientAA;
class HVWCOMMHLCLOUD;
class HVWCOMMHLIPCDM;
class HvWCommHLCloudOrder;
class HvWCommHLCloudService;
class HvWCommHLIPCMsgAlarm;
struct VmsStores;
class IPCDevice;
class IPCDEVICELIST;
class IPCFriendListContext;
class IPCShareListContext;
class IPCAlarmListContext;
class IPCAlarmMessageListContext;
class IPCAlarmOverviewListContext;
class IPCAlarmTypeListContext;
class IPCUnreadAlarmNumListContext;
class IPCEnterpriseListContext;
class IPCONBOARDCONTEXT;
struct IPCShareTaskOrder;
struct IPCShareKnockEntry;

class CloudTaskHost : public virtual TaskHost {
 public:
  // ---- the request objects by their class (cloud_task_host.cpp): null
  // before the start, after the stop, or when the object is absent.
  // The second cloud object: the VMS login, the VMS list and the temporary key.
  HVWCOMMHLCLOUD* GetSecondaryCloudComm() const;
  // The device-group requests.
  HVWCOMMHLIPCDM* GetDeviceManageComm() const;
  // The message-alarm requests (WeChat binding, alarm plans).
  HvWCommHLIPCMsgAlarm* GetMsgAlarmComm() const;
  // The shop: orders, invoices and delivery addresses.
  HvWCommHLCloudOrder* GetCloudOrderComm() const;
  // The business cloud, shared by every cloud-service task.
  HvWCommHLCloudService* GetCloudServiceComm() const;
  // Appends deep copies of the list kind's devices that no other account
  // shared, online ones first; the number copied (-1 without a device list).
  // The last argument is not used.
  int32_t CopyOwnDevices(IPCDEVICELIST* out, int32_t list_kind, int32_t unused);

  // ---- the records the tasks fill
  virtual IPCAppNetworkConfig_s GetNetworkConfig() const = 0;
  virtual void StoreNetworkConfig(const IPCAppNetworkConfig_s& config) = 0;
  virtual int32_t GetNetworkConfigState() const = 0;
  virtual void StoreNetworkConfigState(int32_t state) = 0;
  virtual AppVersionInfo_s GetNewestAppVersionInfo() const = 0;
  virtual void StoreNewestAppVersionInfo(const AppVersionInfo_s& info) = 0;
  // Replaces the sign-in history with count (clipped to 0..10) entries.
  virtual void StoreTerminalLoginLogs(const TerminalLoginLog_s* table, int32_t count) = 0;
  // One of the four service-endpoint records (kServerInfo...).
  virtual IPCServiceUrls_s CopyServerInfo(int index) const = 0;
  virtual void StoreServerInfo(int index, const IPCServiceUrls_s& urls) = 0;

  // The cloud-service data of the signed-in account: a shared reference that
  // stays valid while the caller holds it, even across the next login (which
  // starts a new store); null before the first login.
  virtual std::shared_ptr<CSClientAA> GetCloudServiceContext() = 0;

  // ---- client facts and settings
  // The host of the default cloud server ("" when the deployment names none).
  virtual const char* GetDefaultCloudUrl() = 0;
  virtual const char* GetPlatform() const = 0;
  virtual int32_t GetGlobalConfigValue() const = 0;
  // A deployment setting by key ("" when absent).
  virtual std::string GetDeploymentValue(const char* key) const = 0;

  // ---- the cloud session (run on the handler thread by the session tasks)
  // Logs in and posts the result message(s) under task_id itself; 0, or -1 when
  // a result could not be posted.
  virtual int CloudLogin(int32_t task_id, const char* user, const char* password, int32_t unused1, int32_t unused2,
                         int32_t load_devices, int32_t internal_queue) = 0;
  // Logs out; text (512 bytes) gets the outcome's text. 0, or -1 when the
  // logout request could not be sent (the local session ends either way).
  virtual int CloudLogout(int32_t error_code, char* text) = 0;
  // A login on a throw-away object (the current session stays): 0 or the
  // login's result, the server's code in *error_code.
  virtual int VerifyCloudPassword(int32_t* error_code, const char* user, const char* password, char* token,
                                  size_t token_cap) = 0;
  // Switches to the account and posts the outcome under task_id. 0 or -1.
  virtual int SwitchLoginAccountAndReport(int32_t task_id, const char* user, const char* password) = 0;

  // ---- regions
  // Points the regional cloud request object a device's server URL names at
  // that URL; -1 when it names none.
  virtual int SelectRegionalCloudComm(const char* url) = 0;

  // ---- device tasks the cloud command tasks start (the device layer's; each
  // posts to the executor with its result on internal-appout)
  // Alarm, camera-alarm and video-block values (any array may be null: not
  // changed) and channels, count entries, for the listed device of the id.
  // 0 with the task id in *id_out, -6 for a device not listed, or a failure.
  virtual int SetDefenceConfig(int32_t* id_out, int64_t device_id, const int32_t* alarm, const int32_t* camera,
                               const int32_t* video_block, const int32_t* channels, int32_t count) = 0;

  // ---- sharing: the share and friend lists (created on first use, kept
  // until the host is deleted; each locks itself) and the service endpoints of
  // a device's region (the caller holds the device-list lock).
  virtual IPCShareListContext* GetShareListContext() = 0;
  virtual IPCFriendListContext* GetFriendListContext() = 0;
  virtual IPCServiceUrls_s CopyServerInfoByDevice(IPCDevice* device) const = 0;

  // ---- the VMS stores the VMS tasks fill (null before the start and after the stop)
  virtual VmsStores* GetVmsStores() = 0;
  // Turns the listed device's message push on (enable 1) or off for the channel
  // (-1: the whole device); the result to internal-appout when internal is 1.
  // 0 with the task id in *id_out, -6 for a device not listed, or a failure.
  virtual int DevMessagePush(int32_t* id_out, int64_t device_id, int32_t channel, int32_t enable, int32_t channel_value,
                             int internal) = 0;
  // The social platforms' application keys the cloud sent, for the shell.
  virtual void StorePlatformInfo(const PlatformAppKeys_s& keys) = 0;

  // ---- the VMS alarm lists and the enterprise list the VMS tasks fill (made
  // on first use, kept until the host is deleted; each locks itself)
  virtual IPCAlarmListContext* GetAlarmListContext() = 0;
  virtual IPCAlarmMessageListContext* GetAlarmMessageListContext() = 0;
  virtual IPCAlarmOverviewListContext* GetAlarmOverviewListContext() = 0;
  virtual IPCAlarmTypeListContext* GetAlarmTypeListContext() = 0;
  virtual IPCUnreadAlarmNumListContext* GetUnreadAlarmNumListContext() = 0;
  virtual IPCEnterpriseListContext* GetEnterpriseListContext() = 0;

  // ---- cloud-storage events: a day task cancels its hourly sub-tasks from its
  // destructor, which runs inside the executor's pass (no task lock is taken).
  virtual int CancelTaskInPass(int32_t task_id) = 0;
  // ---- the onboarding context the router task fills (made on first use,
  // kept until the host is deleted; null on short memory)
  virtual IPCONBOARDCONTEXT* GetOnboardContext() = 0;
  // ---- the sub-tasks of the share and friend tasks (cloudtasks/share_task_factory.h
  // builds them): an order's task posted with its result queue, and the share
  // knock of a listed device. 0 with the task id in *id_out; KnockShare -6 for
  // a device not listed; otherwise the failure (nothing started).
  virtual int LaunchShareTask(int32_t* id_out, IPCShareTaskOrder order) = 0;
  virtual int KnockShare(int32_t* id_out, const IPCDeviceKey& key, const IPCShareKnockEntry* entries, int32_t count,
                         int32_t mandatory, int32_t share_type, int32_t refresh, int32_t event_id) = 0;
  // The clock update of the key's device (result to internal-appout); -6 for a
  // device not listed.
  virtual int UpdateTime(int32_t* id_out, const IPCDeviceKey* key) = 0;
};

// The base of a cloud task: Base is one of the framework's task bases.
template <class Base>
using CloudTask = HostedTask<CloudTaskHost, Base>;
