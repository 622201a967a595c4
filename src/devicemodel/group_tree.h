// The device-group tree: IPCGroupTreeNode is a group (owning an IPCGroupInfo)
// or a device leaf (owning an IPCGroupDeviceEntry); each node owns its
// children. No locking inside: every caller holds the device-list context's
// group lock around any read or change and keeps no pointer into the tree after
// releasing it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/hv_array_list.h"

enum {
  kGroupIdLen = 65,
  kGroupNameLen = 35,
  kGroupDeviceIdLen = 68,
  kGroupSwitchCount = 6,
  // Buffer size of a made-up default group name.
  kDefaultGroupNameLen = 33,
};

// Positions of the six alarm switches of a device entry.
enum IPCGroupSwitch {
  kSwitchAlarmMode1 = 0,
  kSwitchAlarmOther = 1,
  kSwitchCameraAlarmMode1 = 2,
  kSwitchCameraAlarmOther = 3,
  kSwitchVideoBlockMode1 = 4,
  kSwitchVideoBlockOther = 5,
};

// One entry of a cloud "deviceGroupList" reply, as its reader gives it.
struct IPCCloudGroupEntry {
  const char* deviceGroupId;
  const char* deviceGroupName;
  uint32_t activeMode;
  int32_t deviceNumber;  // not kept in the group record
};

// The record of a group. Texts longer than a field are cut (names on a UTF-8
// character boundary). The two counts describe the direct device leaves only.
struct IPCGroupInfo {
  char GroupID[kGroupIdLen];
  char GroupName[kGroupNameLen];
  uint32_t activeMode;
  int32_t deviceCount;      // distinct DeviceIDs among the direct leaves
  int32_t itemCount;        // direct leaves
  int32_t refreshing;       // 1 while the group's device list is being fetched
  uint32_t alarmLoaded[2];  // 1 once the alarm switches of mode 1 / the other modes were read

  void Clear();
  void Fill(const char* groupId, const char* groupName, int32_t deviceCount, int32_t itemCount, uint32_t activeMode);
  void FromCloud(const IPCCloudGroupEntry& entry);
  // Everything but the two counts.
  void CopyFrom(const IPCGroupInfo& other);
  void SetName(const char* groupName);
};

// The record of a device leaf: the device, its channel (-1 the whole device, -2
// every channel, 0 and up one channel) and the six alarm switches.
struct IPCGroupDeviceEntry {
  char DeviceID[kGroupDeviceIdLen];
  int32_t ChannelID;
  int32_t switches[kGroupSwitchCount];

  // All switches 0.
  void Set(const char* deviceId, int32_t channelId);
};

class IPCGroupTreeNode {
 public:
  // An empty group node, to be filled by SetGroupInfo or SetDeviceEntry.
  IPCGroupTreeNode();
  // A device leaf taking ownership of the entry.
  explicit IPCGroupTreeNode(IPCGroupDeviceEntry* entry);
  // A group taking ownership of the record.
  explicit IPCGroupTreeNode(IPCGroupInfo* info);
  // A group with a new record carrying the id.
  explicit IPCGroupTreeNode(const char* groupId);
  // Copies the kind, the entry or the record (counts 0) and the parent; no
  // children.
  IPCGroupTreeNode(const IPCGroupTreeNode& other);
  IPCGroupTreeNode& operator=(const IPCGroupTreeNode&) = delete;
  ~IPCGroupTreeNode();

  // Group "Root_Group_ID" named "Root_Group", active mode 1.
  static IPCGroupTreeNode* CreateRoot();
  // A new group's record: the id and name, counts 0, active mode 1, no mode's
  // alarm switches read yet. Nothing for a null record.
  static void FillGroupRecord(IPCGroupInfo* info, const char* groupId, const char* groupName);

  // ---- children (an added child gets this node as its parent)
  // Appends; a device leaf raises itemCount, and deviceCount for its first
  // leaf. 0; -1 for a null child or short memory.
  int AddChild(IPCGroupTreeNode* child);
  int InsertChild(int32_t index, IPCGroupTreeNode* child);
  int AddCopyOfChild(const IPCGroupTreeNode* source);
  int32_t GetChildCount() const { return children_.count(); }
  IPCGroupTreeNode* GetChild(int32_t index) const { return children_.get(index); }
  int IsGroup() const { return is_group_; }
  int IsDevice() const { return is_group_ ? 0 : 1; }
  IPCGroupTreeNode* GetParent() const { return parent_; }
  IPCGroupInfo* GetGroupInfo() const { return info_; }
  IPCGroupDeviceEntry* GetDeviceEntry() const { return entry_; }

  // Deletes all children; a group's counts go to 0.
  int ClearChildren();
  // Deletes the child at index; the counts are not touched. -1 out of range.
  int RemoveChildAt(int32_t index);
  // Deletes every direct child equal to node (and, recursive, in every kept
  // group below), lowering the counts for each deleted leaf.
  int RemoveMatching(const IPCGroupTreeNode* node, int recursive);
  // The group tasks' name of RemoveMatching: a group removed this way is
  // deleted with its leaves.
  int RemoveChildren(const IPCGroupTreeNode* node, int recursive) { return RemoveMatching(node, recursive); }
  // Deletes every direct leaf of the device (any channel), lowering the counts.
  int RemoveDeviceLeaves(const char* deviceId, int recursive);
  // Takes the first direct child equal to node out (caller owns it); a leaf
  // lowers the counts. Null when none.
  IPCGroupTreeNode* DetachChild(const IPCGroupTreeNode* node);
  // Takes the first direct group child with the id out; counts unchanged.
  IPCGroupTreeNode* DetachGroup(const char* groupId);
  // Moves the first direct child equal to node to newIndex (the end at most).
  int MoveChild(const IPCGroupTreeNode* node, int32_t newIndex);

  // ---- queries
  // Groups by GroupID, leaves by DeviceID and ChannelID.
  bool Equals(const IPCGroupTreeNode* other) const;
  IPCGroupTreeNode* FindChild(const IPCGroupTreeNode* node) const;
  IPCGroupTreeNode* FindDevice(const char* deviceId, int32_t channelId) const;
  // Direct group children in order; recursive searches depth-first.
  IPCGroupTreeNode* FindGroup(const char* groupId, int recursive) const;
  static IPCGroupTreeNode* FindGroupInTree(IPCGroupTreeNode* root, const char* groupId);
  IPCGroupTreeNode* FindGroupByName(const char* name) const;
  int HasDeviceLeaf(const char* deviceId) const;
  int AnyGroupRefreshing() const;

  // ---- setters
  int SetDeviceEntry(IPCGroupDeviceEntry* entry);
  int SetGroupInfo(IPCGroupInfo* info);
  int SetGroupInfoCopy(const IPCGroupInfo& info);

  // ---- naming
  // The translated "PREVIEW_GROUP", a blank and the smallest number from 1 that
  // no direct group child uses as its name. out holds kDefaultGroupNameLen
  // bytes.
  int MakeDefaultGroupName(char* out) const;
  // "<seconds since 1970>:<tick ms>", an id for a group made locally.
  static int MakeLocalGroupId(char* out, size_t cap);

 private:
  void LowerCountsFor(const char* deviceId);
  int32_t IndexOfEqual(const IPCGroupTreeNode* node) const;

  IPCGroupDeviceEntry* entry_ = nullptr;  // owned; set for a device leaf
  IPCGroupInfo* info_ = nullptr;          // owned; set for a filled group
  IPCGroupTreeNode* parent_ = nullptr;    // not owned
  int32_t is_group_ = 1;
  HvArrayList<IPCGroupTreeNode> children_;  // owned, display order
};
