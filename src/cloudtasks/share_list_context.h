// IPCShareListContext: the account's shares in two lists, the shares other
// accounts made to this one (list 0, received) and the shares this account made
// (list 1, owned); it applies the received shares to the device list, and fills
// the request records of new device and social shares. One per application
// context, created on first use; the share tasks and the context's share methods
// use it. Owns every entry of both lists.
// Thread-safety: the list lock guards both lists and the two words. Lock order:
// device-list lock, then this lock, then the friend-list lock or the group-tree
// lock. Methods that say "caller holds the lock" give pointers into a list that
// stay valid only until the caller unlocks; the others lock themselves and the
// caller holds none of these locks when calling.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cloudapi/share_records.h"
#include "devicemodel/share_info.h"
#include "platform/clock.h"
#include "util/hv_array_list.h"
#include "util/sem.h"

class CloudTaskHost;
class IPCDevice;

enum {
  kShareListReceived = 0,
  kShareListOwned = 1,
  kShareNameMax = 31,  // characters of a device share's name
  kShareUrlLen = 512,
};

// Deployment settings: the share page the share links point at.
constexpr char kShareSettingSharePage[] = "web.share_page";

// Permission bits and their cloud names, in the order requests list them.
struct IPCSharePermissionName {
  int32_t bit;
  const char* name;
};
extern const IPCSharePermissionName kSharePermissionNames[5];

using IPCShareDeviceKey = std::pair<int64_t, int32_t>;  // (DeviceID, channel)

class IPCShareListContext {
 public:
  IPCShareListContext();
  ~IPCShareListContext();
  IPCShareListContext(const IPCShareListContext&) = delete;
  IPCShareListContext& operator=(const IPCShareListContext&) = delete;

  // The host whose device list, server information and database it uses (not owned).
  void SetContext(CloudTaskHost* host) { host_ = host; }
  void Lock() { sem_wait(&lock_); }
  void Unlock() { sem_release(&lock_); }
  // 0 received, 1 owned; null for another number. Caller holds the lock.
  HvArrayList<IPCShareInfo>* GetList(int32_t which);

  // ---- filling (share_list_context.cpp)
  // Each record filled into a new entry before the lock is taken; then under it
  // an entry with the same share id is replaced, else the new one appended.
  int SetShareList(const CloudShareInfo_s* records, int32_t count, int32_t which);
  // Records with a share id are appended (no merge).
  int AppendShares(const CloudShareInfo_s* records, int32_t count, int32_t which);
  // One cloud record into an entry; owned 1 reads the local device under the
  // device-list lock (the caller holds neither lock). 0; -1 for null.
  int FillShareInfo(IPCShareInfo* entry, const CloudShareInfo_s& record, int owned);
  // Clears the devices' share state the list stood for, then empties the list.
  int ClearShares(int32_t which);
  // Deletes the entries at the indices of the list (outside ones ignored),
  // keeping the order of the rest. -1 for a negative count.
  int RemoveIndices(const int32_t* indices, int32_t count, int32_t which);
  // For each id the first entry with it leaves the list.
  int RemoveSharesByIds(const std::vector<std::string>& share_ids, int32_t which);
  // The owned device shares of the sharer, or of the device and channel.
  int RemoveSharesBySharer(const char* user);
  int RemoveSharesOfDevice(int64_t device_id, int32_t channel);
  // The first owned device share with the id gets the enable value.
  int SetShareEnable(const char* share_id, int32_t value);
  // The first received entry with the id gets the sequence number.
  int SetReceivedSeqNum(const char* share_id, int32_t value);
  // Each owned device share takes the friend-list alias of its sharer.
  int FillSharerAliases();

  // ---- queries that lock themselves
  // A copy of the first received entry of the device and channel: 0, -1 when none.
  int FindShare(IPCShareInfo* out, const char* device_id_text, int32_t channel);
  // The sequence number of the first received entry with the id; *out untouched when none.
  int GetShareSeqNum(int32_t* out, const char* share_id);
  // Share id (kShareTextLen bytes) and sequence number of the first received
  // entry of the device and channel; 0, or -1 for a null output or none.
  int GetShareOfDevice(char* share_id, int32_t* seq_num, int64_t device_id, int32_t channel);
  // "<share page>?shareId=<id>" for an owned social share of a known device:
  // 0, else -1 (out emptied).
  int GetShareUrl(char* out, size_t cap, const char* share_id);

  // ---- queries into the lists (caller holds the lock)
  IPCShareInfo* FindShareOfDevice(int64_t device_id, int32_t channel);
  IPCShareInfo* FindShareById(const char* share_id, int32_t which);
  // Clear out and append the matching entries in list order; -1 for null out.
  int GetSharesOfDevice(std::vector<IPCShareInfo*>* out, int64_t device_id, int32_t channel, int32_t which);
  int GetSharesByIds(std::vector<IPCShareInfo*>* out, const std::vector<std::string>& share_ids, int32_t which);
  int GetSharesBySharer(std::vector<IPCShareInfo*>* out, const char* user);
  // Every owned entry by (DeviceID, channel) / every owned device share by sharer.
  int GroupByDevice(std::map<IPCShareDeviceKey, std::vector<IPCShareInfo*>>* out);
  int GroupBySharer(std::map<std::string, std::vector<IPCShareInfo*>>* out);

  // ---- devices (share_list_context_devices.cpp)
  int ApplyShareListToDevices(int32_t which);
  int RefreshSharedDevices();
  int AddSharedDevicesToGroups();
  // Adds a shared device for a received entry to the cloud list; -1 for a
  // DeviceID that is not positive, else the add's result.
  int AddSharedDevice(const IPCShareInfo& entry);
  int RemoveStaleSharedDevices();
  // At cloud login: the received list reloaded from the store and applied.
  int ResetShares();
  // Set when a push says the lists changed on the server; whoever reloads
  // them clears it. Any thread.
  void SetRefreshFlag(int32_t flag) { refresh_flag_.store(flag, std::memory_order_release); }
  int32_t GetRefreshFlag() const { return refresh_flag_.load(std::memory_order_acquire); }

  // ---- what the share and friend tasks ask besides (share_list_context_sharers.cpp)
  // Each received entry's permissions to its device (and channel). 0; -1
  // without a host or device list.
  int ApplySharePermissions();
  // The sharer of every owned device share joins the friend list (alias and
  // user name) unless the list has that user already. 0; -1 without the list.
  int AddSharersToFriends();
  // Copies of the owned entries whose sharer user name is the text. 0; -1 for null.
  int FindSharesWithAccount(std::vector<IPCShareInfo>* out, const char* user);
  // The cloud service state of the listed device with the cloud id, kept on
  // the record and, when it changes, with the device's row in dev.db. 0; -1
  // for an unknown device or a row the store did not take (logged).
  int SetDeviceServiceState(const char* device_id_text, int32_t value);

  // ---- schedule
  // 1 when the local time now falls in one of the entry's periods.
  int IsShareActiveNow(const IPCShareInfo* entry);
  int IsInSchedule(int32_t start_hour, int32_t start_minute, int32_t end_hour, int32_t end_minute, int32_t weekdays);
  // The same tests at a given local time (weekday 0 Sunday, as CalendarTime).
  static int IsShareActiveAt(const IPCShareInfo& entry, const plat::CalendarTime& now);
  static int IsPeriodActiveAt(const IPCSharePeriod& period, const plat::CalendarTime& now);

  // ---- request records (share_list_context_requests.cpp)
  // A device share of the entry's device; 0, -1 for null or an unknown device.
  int BuildDeviceShare(CloudShareInfo_s* out, const IPCShareInfo* entry, int64_t seq_num);
  // A social share of the entry's device; 0, -1 for null or an unknown device.
  int BuildSocialShare(CloudShareInfo_s* out, const IPCShareInfo* entry);
  // The tick in ms with (low byte of the next share id) added into bits 24-31.
  int64_t NewShareSeqNum();
  static int64_t ComposeShareSeqNum(int64_t tick_ms, uint32_t generator_value);

  // ---- the two words: the owned list must be reloaded (stale), and the
  // request id of the running share-and-friend bundle (0 when none). Locked.
  void SetOwnedListStale(int32_t value);
  int32_t IsOwnedListStale();
  // Stores id as running when none runs: 0; else *running gets the running id and 1.
  int ClaimBundleRequest(int32_t id, int32_t* running);
  void ReleaseBundleRequest(int32_t id);
  int32_t GetBundleRequest();

 private:
  // Under the device-list lock: clears the shared-by-me flags of every device.
  void ClearSharedByMeFlags();
  // Deletes every entry of the list. Caller holds the lock.
  void DeleteEntries(HvArrayList<IPCShareInfo>* list);

  CloudTaskHost* host_ = nullptr;
  std::atomic<int32_t> refresh_flag_{0};
  HVSEM lock_ = nullptr;
  HvArrayList<IPCShareInfo> received_;  // lock_
  HvArrayList<IPCShareInfo> owned_;     // lock_
  int32_t owned_stale_ = 0;             // lock_
  int32_t bundle_request_ = 0;          // lock_
};

// Channel text of a share: the channel for a recorder or multi-channel camera, else 0.
int32_t share_sub_device(const IPCDevice* device, int32_t channel);
// "%02d%02d%02d%02d-%d": start hour, start minute, end hour, end minute, weekdays.
int share_period_text(char* out, size_t cap, const IPCSharePeriod& period);
// Reads that form back; 0, -1 when the text is not one.
int share_period_parse(const char* text, IPCSharePeriod* out);
