// IPCDeviceListContext: the one list of device records every task and window works
// on, with list membership per kind, the records' request objects, the dev.db copy,
// the two group trees, the two preview lists and the discovered-device table.
// Thread-safe through its locks (order at the top of device_list_context.cpp);
// lookups leave locking to the caller. Owns every tree node and entry, and one
// reference to every listed record: a removal unlinks the record and drops that
// reference, so a task or accessor that holds its own keeps the record alive.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "devicemodel/device.h"
#include "devicemodel/device_list.h"
#include "devicemodel/device_ref.h"
#include "devicemodel/devicemodel_services.h"
#include "devicemodel/discovered_devices.h"
#include "platform/result.h"
#include "util/sem.h"

// An add answers with the SDK's results (platform/result.h): HV_RESULT_BUSY,
// HV_RESULT_LIST_FULL, HV_RESULT_ALREADY_LISTED, HV_RESULT_FAILED when the list
// was cleared while the device connected.
enum {
  kDeviceAddConnectAttempts = 4,
  kDeviceAddRetryWaitMs = 3000,
  kVmsResultTextLen = 400,
  kConnectTextLen = 512,
};

// A device found on the local network, as PrepareNewDevice reads it.
struct IPCFoundDevice {
  int32_t http_port;
  int32_t https_support;
  int32_t type_code;
  char ip[128];
  char username[65];
  char password[65];
  char qr_code[257];
};

// The VMS device page the last page task read (last-page flag, page number).
struct IPCVmsPageInfo {
  int32_t last;
  int32_t number;
};

struct IPCVmsResult {
  int32_t code;
  char text[kVmsResultTextLen];
};

// (type, subtype) of a type code 0-4; (-1, -1) otherwise.
void device_split_type(int32_t code, int32_t* type, int32_t* subtype);
// 1 when characters 4-19 of both QR texts, or the whole texts, are equal.
int device_qr_matches(const char* stored, const char* text);
// 1 when both QR texts are set and name two devices: a device that reports the
// MAC of a listed one (the id of a local device is its MAC) but carries another
// serial is another device, never the listed one. 0 when either text is empty.
int device_qr_names_other(const char* listed, const char* found);

class IPCDeviceListContext {
 public:
  IPCDeviceListContext();
  ~IPCDeviceListContext();
  IPCDeviceListContext(const IPCDeviceListContext&) = delete;
  IPCDeviceListContext& operator=(const IPCDeviceListContext&) = delete;

  // ---- locks (binary, not re-entrant) ----
  void Lock() { sem_wait(&list_lock_); }
  void Unlock() { sem_release(&list_lock_); }
  void LockDiscovered() { sem_wait(&discovered_lock_); }
  void UnlockDiscovered() { sem_release(&discovered_lock_); }
  void LockGroups() { sem_wait(&group_lock_); }
  void UnlockGroups() { sem_release(&group_lock_); }
  void LockPlaying() { sem_wait(&playing_lock_); }
  void UnlockPlaying() { sem_release(&playing_lock_); }
  void LockVmsResult() { sem_wait(&vms_result_lock_); }
  void UnlockVmsResult() { sem_release(&vms_result_lock_); }

  // ---- lookups (caller holds the device-list lock) ----
  IPCDevice* FindDeviceById(int32_t* index, const IPCDeviceKey& key, int any_kind);
  IPCDevice* FindDeviceByIdText(int32_t* index, const char* text, int local);
  // key type 0 cloud device id text, 1 IP text, 2 QR code; kind 5 any.
  IPCDevice* FindDeviceByKey(int32_t* index, int32_t kind, int32_t key_type, const char* text);
  int64_t FindDeviceIdByCloudId(const char* text, int32_t kind);
  IPCDevice* FindDeviceInList(int32_t* index, const IPCDeviceKey& key, IPCDEVICELIST* list, int32_t count);
  int ContainsDevice(int32_t* index, const IPCDeviceKey& key);
  // 1 when device is one of the listed records, compared by address only (a
  // record freed meanwhile is never read).
  int IsListedRecord(const IPCDevice* device) const { return devices_.indexOf(device) >= 0 ? 1 : 0; }
  // A reference to device while it is listed, else an empty handle.
  IPCDeviceRef HoldListedRecord(IPCDevice* device);
  IPCDevice* FindDeviceByAddress(const char* ip, int32_t http_port);
  int HasDeviceWithIp(const char* ip);
  IPCDEVICELIST* GetDeviceList() { return &devices_; }
  int32_t CountDevices(int32_t kind);

  // ---- copies out (take the device-list lock) ----
  int32_t CopyDevices(IPCDEVICELIST* destination, int32_t kind, int include_shared);
  // The listed records CopyDevices would copy, in its order, without copying
  // them; the caller holds the device-list lock while it reads them.
  void SelectInCopyOrder(int32_t kind, int include_shared, std::vector<IPCDevice*>* out);
  int32_t CopyMsgPushDevices(IPCDEVICELIST* destination, int32_t kind);
  int32_t CopyShareableDevices(IPCDEVICELIST* destination);

  // ---- adding ----
  // 0, -7 kind full, -9 already listed, a database error, the connect result,
  // -1 when the stored record was removed while the lock was released, or -3 when
  // another AddDevice is connecting that record (it is left untouched).
  // connect_arg1/connect_arg2 go unchanged to the owner's connect_added link.
  int AddDevice(int32_t* error, IPCDevice* info, const IPCDeviceKey& key, int allow_update, int drop_on_failure,
                int retry, int32_t connect_arg1, int32_t connect_arg2);
  int PrepareNewDevice(IPCDevice* device, const IPCFoundDevice* found, const IPCDeviceKey& key);
  // Caller holds the device-list lock. 0; -3 (record untouched) while AddDevice
  // is connecting the record through its current request object.
  int ReconnectDevice(IPCDevice* device);

  // ---- removing ----
  void DropSharedDevices();
  void SetCloudDevicesOffline();
  void ClearAllMemberships(int lock);
  void ClearVmsCloudIds(int32_t vms_kind, const char* vms_id);
  // Releases and drops the records in no list that no AddDevice pins and no
  // running task holds; answers how many such records it had to leave for a
  // later pass (pinned or held). A dropped record that someone still holds a
  // reference to keeps its contents (only its request object goes) until its
  // last holder lets go.
  int PurgeRemovedDevices();
  void ClearDeviceList(int lock);

  // ---- device database ----
  int LoadFromStore();
  int SaveDevice(IPCDevice* device);
  int SaveDeviceList(IPCDEVICELIST* list);
  int SaveAll();
  int SaveCapabilities();

  // ---- state values ----
  void SetListLoaded(int flag, int32_t kind);
  int IsListLoaded(int32_t kind) const;
  void SetListLoadedMask(int flag, int32_t mask);
  // What the owner hands over (before the list is used).
  void SetLinks(IPCDeviceModelLinks links) { links_ = std::move(links); }
  void SetLoadState(int32_t id, int32_t kind);
  int32_t GetLoadState(int32_t kind) const;
  void SetAuthorityLoading(int32_t flag);
  int32_t IsAuthorityLoading();
  void SetVmsListRequestId(int32_t id) { vms_list_request_id_ = id; }
  int32_t GetVmsListRequestId() const { return vms_list_request_id_; }
  void ResetVmsDeviceTotal();
  int32_t* GetVmsDeviceTotal() { return vms_totals_; }
  void SetVmsResultError();
  void ClearVmsResult();
  IPCVmsResult* GetVmsResult() { return &vms_result_; }
  IPCSITEDEVICELIST* GetSiteDeviceList() { return &sites_; }
  int32_t CopySiteDevices(IPCSITEDEVICELIST* destination);
  // ---- VMS device pages (device_list_context_vms.cpp; caller holds the
  // device-list lock) ----
  // Empties the cloud device id of every device of the site; page 0 or below:
  // of every page, else only of devices tagged with that page.
  void ClearSiteCloudIds(int32_t page, int64_t site_id);
  // The last-page flag becomes -1; the page task then stores its reply's.
  void ResetVmsPageInfo();
  // Removes and deletes every device of the site (a record an add is still
  // connecting leaves the list and lives on until that add ends). The count.
  int32_t RemoveSiteDevices(int64_t site_id);
  void SetVmsPageInfo(int32_t last, int32_t number);
  IPCVmsPageInfo GetVmsPageInfo() const { return vms_page_; }
  IPCPLAYINGDEVICEBASICINFOLIST* GetPlayingDeviceList() { return &playing_; }
  int32_t CopyPlayingDevices(IPCPLAYINGDEVICEBASICINFOLIST* destination);
  void ClearPlayingDevices(int lock);
  // The VMS password tasks' names of the operations above: the device password
  // result is the VMS result record behind its own lock, and the playing list
  // is emptied under that list's lock.
  void LockPasswordResult() { LockVmsResult(); }
  void UnlockPasswordResult() { UnlockVmsResult(); }
  void ResetPasswordResult() { ClearVmsResult(); }
  void SetPasswordResultError() { SetVmsResultError(); }
  IPCVmsResult* GetPasswordResult() { return GetVmsResult(); }
  void ClearPlayingDeviceInfo() { ClearPlayingDevices(1); }

  // ---- group trees (device_groups.cpp) ----
  IPCGroupTreeNode* GetGroupTree(int32_t flag) { return trees_[flag == 0 ? 0 : 1]; }
  int LoadGroupTree(IPCGroupTreeNode* node, int32_t flag, int lock);
  int ExpandGroup(IPCGroupTreeNode* node);
  int RebuildDefaultGroup();
  int RemoveFromGroupTree(const char* text, int32_t flag);
  int MoveGroupNode(IPCGroupTreeNode* node, const char* from_group, const char* to_group, int32_t index, int32_t flag);
  int AddGroupChild(IPCGroupTreeNode* node, const char* group_id, int32_t flag);
  int RemoveGroupMatches(IPCGroupTreeNode* node, int32_t flag);
  int RenameGroup(const char* group_id, const char* name, int32_t flag);
  int ApplyGroupRow(IPCDevice* device, const char* group_id, const char* text, int local);
  int ApplyGroupRowToDevice(IPCDevice* device, const IPCGroupDeviceEntry* row, int local);
  int AddGroupRowDevice(IPCDEVICELIST* list, const IPCGroupDeviceEntry* row, int local, int merge);
  int CopyGroupDevices(IPCDEVICELIST* list, const char* group_id, int merge);
  int PruneGroupTree(IPCGroupTreeNode* node, int local);

  // ---- preview lists (preview_list.cpp) ----
  void RefreshPreviewList();
  void RefreshLocalPreviewList();
  void BuildPreviewList(IPCPreviewList* list);
  // The first entry of a preview list copied into out under the preview lock:
  // out, or null when the list is empty (out unchanged).
  IPCDeviceForPreview* GetFirstPreview(int32_t flag, IPCDeviceForPreview* out);
  int32_t FindPreviewIndex(const IPCDeviceKey& key, int32_t channel);
  void FindPreviewNeighbour(const IPCDeviceKey& key, int32_t channel, int forward, int64_t* out_id,
                            int32_t* out_channel);
  int32_t GetPreviewCount(int32_t kind);
  void ClearCloudPreview();

  // ---- discovered devices (discovered_devices.cpp) ----
  IPCDeviceBaseInfo* GetDiscoveredDevices() { return discovered_; }
  void SetDiscoveredDevices(const IPCDeviceBaseInfo* table);
  int FindDiscoveredById(IPCDeviceBaseInfo* out, int64_t id);
  int FindDiscoveredByMac(IPCDeviceBaseInfo* out, const char* text);
  int FindDiscoveredByQRCode(IPCDeviceBaseInfo* out, const char* text);
  // Copies at most capacity slots to out (null out: counts them all); the number copied.
  int32_t CopyDiscoveredSorted(IPCDeviceBaseInfo* out, int32_t capacity, int32_t kind);
  int UpdateDiscoveredDevices() { return -1; }

 private:
  // The links, each null when the owner handed none.
  IPCDeviceStore* Sql() const;
  HVEXECUTORTHREAD* TaskExecutor() const;
  IPCDevice* TaskDevice(HVTHREADTASK* task) const;
  // Gives a record the comm executor, the device schema and the cloud request
  // object that serves cloud_for (with_cloud 0: no cloud object).
  void LinkRecord(IPCDevice* record, IPCDevice* cloud_for, int with_cloud);
  int WriteListToStore(IPCDEVICELIST* list, int capabilities);
  void WaitBeforeRetry();
  // A record whose pointer AddDevice keeps while the lock is released. Pins are
  // counted: a record pinned twice stays pinned until both pins are gone.
  void Pin(IPCDevice* device);
  void Unpin(IPCDevice* device);
  int IsPinned(const IPCDevice* device) const;
  int IsOrphan(const IPCDevice* device) const;
  // Drops the list's reference to an unlinked record. One that another holder
  // keeps loses its request object now, under the lock, so no request object
  // outlives the list's hold on it.
  void LetGo(IPCDevice* device);
  int TakeOrphan(IPCDevice* device);
  // A new record after the unlocked connect: appended unless the kind is full. 1 appended.
  int AppendNewRecord(IPCDevice* device, int32_t kind);
  // The end of an add, after the lock is released: the default group or the
  // local preview list is rebuilt for the kind and the connect error reported.
  int FinishAdd(int32_t kind, int32_t* error, int32_t connect_error, int result);
  // The steps of AddDevice. Those that return bool give false when the call
  // ends there (the result is in the AddCall); all but ConnectUnlocked and
  // EndAdd run under the device-list lock.
  struct AddCall;
  bool ClaimRecord(AddCall* call, int allow_update);
  IPCDevice* FindStoredRecord(const AddCall& call);
  bool RefuseBusy(AddCall* call);
  bool RefuseOtherDevice(AddCall* call);
  void WireRequestObject(AddCall* call);
  bool MustConnectFirst(const AddCall& call) const;
  void HoldForConnect(AddCall* call);
  int ConnectOnce(AddCall* call, char* text, int32_t connect_arg1, int32_t connect_arg2);
  void ConnectUnlocked(AddCall* call, int retry, int32_t connect_arg1, int32_t connect_arg2);
  bool SettleAfterConnect(AddCall* call, int drop_on_failure);
  void AppendUnconnected(AddCall* call);
  void KeepAddedRecord(AddCall* call);
  int EndAdd(AddCall* call, int32_t* error);
  void ApplyRow(IPCDevice* device, const IPCGroupDeviceEntry* row);
  int IsLeafCurrent(const IPCGroupTreeNode* leaf, int local);

  HVSEM list_lock_ = nullptr;
  HVSEM discovered_lock_ = nullptr;
  HVSEM group_lock_ = nullptr;
  HVSEM playing_lock_ = nullptr;
  HVSEM vms_result_lock_ = nullptr;
  IPCDeviceModelLinks links_;
  IPCGroupTreeNode* trees_[2] = {nullptr, nullptr};
  IPCDEVICELIST devices_;
  IPCSITEDEVICELIST sites_;
  int32_t vms_totals_[2] = {-1, -1};
  IPCPLAYINGDEVICEBASICINFOLIST playing_;
  IPCVmsResult vms_result_ = {};
  IPCVmsPageInfo vms_page_ = {-1, 0};  // the device-list lock
  HVSEM preview_locks_[2] = {nullptr, nullptr};
  IPCPreviewList previews_[2];
  IPCDeviceBaseInfo* discovered_ = nullptr;
  int32_t loaded_ = 0;
  int32_t list_loaded_bits_ = 0;
  int32_t load_ids_[3] = {0, 0, 0};
  int32_t vms_list_request_id_ = 0;
  // Under the device-list lock: records AddDevice uses while unlocked (one entry
  // per pin), and those that ClearDeviceList took out of the list meanwhile (the
  // call that drops the last pin deletes them).
  std::vector<IPCDevice*> pinned_;
  std::vector<IPCDevice*> orphans_;
  uint32_t clear_generation_ = 0;
};
