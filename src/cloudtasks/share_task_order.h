// IPCShareTaskOrder: what a sharing or friend request method of the context
// hands the launch of its task: which task, and copies of every argument the
// method took (entries, records, texts), so a task never points into caller
// memory. A plain value; the launch owns the order it is given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "devicemodel/device.h"
#include "devicemodel/share_info.h"

enum {
  kShareOrderTextLen = 256,
};

// One share as a knock or cancel request names it.
struct IPCShareKnockEntry {
  int32_t error_code;
  char sharer_user_name[kShareOrderTextLen];
  char device_id[kShareOrderTextLen];
  char share_id[kShareOrderTextLen];
  char sub_device[kShareOrderTextLen];
  int32_t seq_num;
};

enum class IPCShareTaskKind {
  kDeleteFriendAndShareInfos,
  kGetServiceInfoForAllDevices,
  kAddDeviceShare,
  kAddSocialShare,
  kModifyDeviceShare,
  kModifySocialShare,
  kCancelShares,
  kChangeIntimateShareEnableStatus,
  kGetIntimateShareInfo,
  kGetIntimateShareListAsOwner,
  kGetShareListAsOwner,
  kGetShareListAsSharer,
  kDeviceShareKnock,
  kGetShareListAndFriendList,
  // The friend tasks.
  kAddFriend,
  kDeleteFriend,
  kModifyAlias,
  kGetFriendList,
  kSyncFriendList,
};

// The task class each kind launches.
const char* share_task_class(IPCShareTaskKind kind);

struct IPCShareTaskOrder {
  IPCShareTaskKind kind = IPCShareTaskKind::kGetShareListAsOwner;
  int internal_queue = 0;  // 1: the result goes to internal-appout
  int32_t service_kind = 0;
  // The mode word: owner flag of a cancel (1 owned shares), modify mode,
  // by-sharer flag of the owner-list query, query mode of the sharer list.
  int32_t mode = 0;
  std::vector<IPCShareInfo> entries;  // device-share records, cancel entries
  bool has_record = false;
  IPCShareInfo record{};  // the social share record (a copy of the caller's)
  // Texts, each empty when not given: the account, share id, device id text
  // or sharer name of the request.
  std::string text;
  std::string channel_text;              // an integer written with "%d"
  std::string alias;                     // a friend's alias
  std::vector<std::string> disable_ids;  // enable-status change
  std::vector<std::string> enable_ids;
  IPCDeviceKey device{0, 0, -1};           // the knock's device
  std::vector<IPCShareKnockEntry> knocks;  // the knock's share records
  int32_t values[3] = {0, 0, 0};           // the knock's three integers
  const char* statistics_label = nullptr;  // a usage phase, with event_id
  int32_t event_id = 0;
};
