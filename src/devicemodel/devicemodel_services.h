// What the device-list context needs from its neighbours: the device database
// (IPCDeviceStore) and the getters of the application context
// (IPCDeviceModelServices). Both are implemented elsewhere (tests use in-memory
// doubles). The group-tree node lives in group_tree.h.
#pragma once
#include <cstdint>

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

// The getters of the application context that the device-list context calls.
class IPCDeviceModelServices {
 public:
  virtual ~IPCDeviceModelServices() = default;
  virtual HVEXECUTORTHREAD* GetTaskExecutor() = 0;
  // The device record a queued task works on, or null.
  virtual IPCDevice* GetTaskDevice(HVTHREADTASK* task) = 0;
  virtual HVWCOMMEXECUTOR* GetCommExecutor() = 0;
  virtual IPCDeviceStore* GetIPCSqlContext() = 0;
  virtual HVWCOMMHL* GetCloudCommByDevice(IPCDevice* device) = 0;
  virtual const CommConfig* GetDevCommConfig() = 0;
  // Connects a device just added; text receives up to 512 bytes of result text.
  virtual int ConnectAddedDevice(int32_t* error, IPCDevice* device, int32_t list_kind, char* text,
                                 int32_t connect_arg1, int32_t connect_arg2) = 0;
};
