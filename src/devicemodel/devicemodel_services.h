// What the device-list context needs from its neighbours: the device database
// (IPCDeviceStore, implemented in stores/) and what its owner, the application
// context, hands it (IPCDeviceModelLinks). The owner depends on the model, never
// the reverse: the model reaches the owner only through the functions it was
// handed, and calls nothing of the owner by name. Tests hand in doubles. The
// group-tree node lives in group_tree.h.
#pragma once
#include <cstdint>
#include <functional>

#include "devicemodel/device_ref.h"
#include "devicemodel/group_tree.h"
#include "util/hv_array_list.h"

class IPCDevice;
class IPCDEVICELIST;
class CommConfig;
class HVWCOMMHL;
class HVWCOMMEXECUTOR;
class HVEXECUTORTHREAD;
class HVTHREADTASK;

// What the device-list context needs of the device database dev.db (the store
// is IPCSqlContext in stores/). Results 0, or -1 on a database error.
class IPCDeviceStore {
 public:
  virtual ~IPCDeviceStore() = default;
  virtual int LoadDeviceList(IPCDEVICELIST* list) = 0;
  virtual int LoadDeviceCapability(IPCDEVICELIST* list) = 0;
  virtual int LoadChannelInfo(IPCDEVICELIST* list) = 0;
  // Gives back the pages the loads above kept cached: the list's load reads
  // every row once at start and then works from memory. 0, or -1 when the
  // store is not open.
  virtual int ReleaseCache() = 0;
  // Deletes rows of devices without membership (list kinds 3 and 4 not stored).
  virtual int WriteDeviceList(IPCDEVICELIST* list) = 0;
  virtual int WriteDeviceCapability(IPCDEVICELIST* list) = 0;
  virtual int WriteChannelInfo(IPCDEVICELIST* list) = 0;
  // Appends the stored subtree of the node's group (list type 0 or 1).
  virtual int LoadGroupTree(IPCGroupTreeNode* node, int32_t list_type) = 0;
  // Writes the node's children (reorder: stored children keep their order).
  virtual int WriteGroupTree(IPCGroupTreeNode* node, int32_t list_type, int reorder) = 0;
  virtual int RenameGroup(IPCGroupTreeNode* node, int32_t list_type) = 0;
};

// What the owner hands the device-list context (IPCDeviceListContext::SetLinks).
// Each function is called on the thread that works on the list; an empty one
// means the owner has none (nothing stored, no executor, no schema ...).
struct IPCDeviceModelLinks {
  // The device database while the owner is started, else null.
  std::function<IPCDeviceStore*()> store;
  std::function<HVEXECUTORTHREAD*()> task_executor;
  std::function<HVWCOMMEXECUTOR*()> comm_executor;
  // The device protocol's schema, or null before it is loaded.
  std::function<const CommConfig*()> device_schema;
  // The device record a queued task works on, or null.
  std::function<IPCDevice*(HVTHREADTASK* task)> task_device;
  // The cloud request object that serves the device (the default cloud for null).
  std::function<HVWCOMMHL*(IPCDevice* device)> cloud_comm;
  // Connects a device just added, through the call's own reference to the
  // record; text receives up to 512 bytes of result text.
  std::function<int(int32_t* error, const IPCDeviceRef& device, int32_t list_kind, char* text, int32_t connect_arg1,
                    int32_t connect_arg2)>
      connect_added;
};
