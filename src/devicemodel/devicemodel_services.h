// What the device-list context needs from its neighbours: the device database
// (IPCSqlContext), the device-group tree node (IPCGroupTreeNode) and the getters
// of the application context (IPCDeviceModelServices). The two interfaces are
// implemented elsewhere (tests use in-memory doubles). A tree node owns its
// children; trees are guarded by the context's group lock.
#pragma once
#include <cstdint>

#include "util/hv_array_list.h"

class IPCDevice;
class IPCDEVICELIST;
class IPCGroupTreeNode;
class CommConfig;
class HVWCOMMHL;
class HVWCOMMEXECUTOR;
class HVEXECUTORTHREAD;
class HVTHREADTASK;

enum {
  kGroupIdLen = 65,
  kGroupNameLen = 35,
  kGroupRowTextLen = 68,
  kGroupRowValues = 6,
};

// Group record of a group node.
struct IPCGroupRecord {
  char group_id[kGroupIdLen];
  char group_name[kGroupNameLen];
  int32_t total;
  int32_t online;
};

// Group row of a device leaf: the device's cloud device id text, the channel
// (-2 in a stored row: every channel) and the six per-channel values, two each
// of three kinds: {A kind 1, A kind 2, B kind 1, B kind 2, C kind 1, C kind 2}.
struct IPCGroupRow {
  char device_text[kGroupRowTextLen];
  int32_t channel_id;
  int32_t values[kGroupRowValues];
};

class IPCGroupTreeNode {
 public:
  // A group node around a record (counts start at 0).
  explicit IPCGroupTreeNode(const IPCGroupRecord& group);
  // A device leaf around a row; online feeds the parent's online count.
  explicit IPCGroupTreeNode(const IPCGroupRow& row, int online = 0);
  ~IPCGroupTreeNode();
  IPCGroupTreeNode(const IPCGroupTreeNode&) = delete;
  IPCGroupTreeNode& operator=(const IPCGroupTreeNode&) = delete;

  // Group "Root_Group_ID" named "Root_Group".
  static IPCGroupTreeNode* CreateRoot();
  // The record or row without the children; null when memory is short.
  IPCGroupTreeNode* CopyNode() const;
  // A copy with all descendants.
  IPCGroupTreeNode* CopyTree() const;

  int IsDevice() const { return is_device_; }
  int IsGroup() const { return is_device_ ? 0 : 1; }
  int IsOnline() const { return online_; }
  IPCGroupRecord* GetGroup() { return &group_; }
  const IPCGroupRecord* GetGroup() const { return &group_; }
  IPCGroupRow* GetRow() { return &row_; }
  const IPCGroupRow* GetRow() const { return &row_; }
  IPCGroupTreeNode* GetParent() const { return parent_; }

  // Appends (index -1 or beyond the end) or inserts; a device leaf raises the
  // group's counts. 0; -1 for null, a node already placed, or a device parent.
  int AddChild(IPCGroupTreeNode* child);
  int InsertChild(int32_t index, IPCGroupTreeNode* child);
  int32_t GetChildCount() const { return children_.count(); }
  IPCGroupTreeNode* GetChild(int32_t index) const { return children_.get(index); }

  // Groups equal by id, leaves by device text and channel.
  int Equals(const IPCGroupTreeNode* other) const;
  int ContainsEqualChild(const IPCGroupTreeNode* node) const;
  // 1 when node is this node or one of its descendants (by pointer or equality).
  int ContainsNode(const IPCGroupTreeNode* node) const;
  IPCGroupTreeNode* FindGroup(const char* group_id, int all_levels);
  // This node when it is that group, else FindGroup at all levels.
  IPCGroupTreeNode* FindGroupFromRoot(const char* group_id);
  IPCGroupTreeNode* FindDevice(const char* device_text, int32_t channel_id);
  int IndexOfEqualChild(const IPCGroupTreeNode* node) const;

  int RemoveChildAt(int32_t index);
  int RemoveMatches(const IPCGroupTreeNode* node, int all_levels);
  // Removes every device leaf with the text at all levels, lowering the counts.
  int RemoveDeviceLeaves(const char* device_text);
  // Detaches the first child equal to node and returns it (caller owns), or null.
  IPCGroupTreeNode* DetachEqualChild(const IPCGroupTreeNode* node);
  // Moves the child equal to node to index; -1 when none.
  int MoveChild(const IPCGroupTreeNode* node, int32_t index);
  void ClearChildren();

 private:
  IPCGroupTreeNode() = default;
  void CountChild(const IPCGroupTreeNode* child, int32_t delta);

  int is_device_ = 0;
  int online_ = 0;
  IPCGroupRecord group_ = {};
  IPCGroupRow row_ = {};
  IPCGroupTreeNode* parent_ = nullptr;
  HvArrayList<IPCGroupTreeNode> children_;
};

// The device database dev.db. Results 0, or -1 on a database error.
class IPCSqlContext {
 public:
  virtual ~IPCSqlContext() = default;
  virtual int LoadDeviceList(IPCDEVICELIST* list) = 0;
  virtual int LoadDeviceCapability(IPCDEVICELIST* list) = 0;
  virtual int LoadChannelInfo(IPCDEVICELIST* list) = 0;
  // Deletes rows of devices without membership (list kinds 3 and 4 not stored).
  virtual int WriteDeviceList(IPCDEVICELIST* list) = 0;
  virtual int WriteDeviceCapability(IPCDEVICELIST* list) = 0;
  virtual int WriteChannelInfo(IPCDEVICELIST* list) = 0;
  // Appends the stored subtree of the node's group (list type 0 or 1).
  virtual int LoadGroupTree(IPCGroupTreeNode* node, int32_t list_type) = 0;
  // Writes the node's children (reorder: stored children keep their order).
  virtual int WriteGroupTree(IPCGroupTreeNode* node, int32_t list_type, int reorder) = 0;
  virtual int UpdateGroupName(IPCGroupTreeNode* node, int32_t list_type) = 0;
};

// The getters of the application context that the device-list context calls.
class IPCDeviceModelServices {
 public:
  virtual ~IPCDeviceModelServices() = default;
  virtual HVEXECUTORTHREAD* GetTaskExecutor() = 0;
  // The device record a queued task works on, or null.
  virtual IPCDevice* GetTaskDevice(HVTHREADTASK* task) = 0;
  virtual HVWCOMMEXECUTOR* GetCommExecutor() = 0;
  virtual IPCSqlContext* GetIPCSqlContext() = 0;
  virtual HVWCOMMHL* GetCloudCommByDevice(IPCDevice* device) = 0;
  virtual const CommConfig* GetDevCommConfig() = 0;
  // Connects a device just added; text receives up to 512 bytes of result text.
  virtual int ConnectAddedDevice(int32_t* error, IPCDevice* device, int32_t list_kind, char* text, int32_t a,
                                 int32_t b) = 0;
};
