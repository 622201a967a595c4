// The two reads of a smart-event type's configuration into the device model:
// everything of the type in one combined get (with the pan-tilt position the
// regions were drawn at, asked in a second request), and the type's alarm
// linkage with the channel's message alarm. Remote device tasks on the
// handler thread; the device-list lock is taken for each piece read or
// written and never held across a send or a wait. Each task owns only its type.
#pragma once
#include <cstdint>

#include "devicemodel/device.h"
#include "devicemodel/hvwcommhlipc.h"
#include "tasks/handler_task_bases.h"

// Reads the notify section of a smart-event type (0..19) from the reply of
// comm_id into its block (motion also the client and app switches); a key the
// reply lacks keeps its value. The result of the "msg_push_enabled" read; -1
// for another type. The caller holds the device-list lock.
int ReadEventNotifySection(HVWCOMMHLIPC* comm, int32_t comm_id, int32_t type, SmartEventSettings* settings,
                           const IpcRequestTarget& target);

class IPCAPPDeviceGetDetectionInfosTask : public IPCBaseRemoteDeviceTask {
 public:
  IPCAPPDeviceGetDetectionInfosTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void SetType(int32_t type) { type_ = type; }

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  // The switch, sensitivities, schedule, notify section and alarm sound of
  // the type, read into its block under the lock.
  void ReadSettings(IPCDevice* device, HVWCOMMHLIPC* comm, const IpcRequestTarget& target);
  void ReadMotion(IPCDevice* device, HVWCOMMHLIPC* comm, const IpcRequestTarget& target);
  // The regions (or lines) of the type, their position and their store.
  void ReadRegions();
  // Asks the head where it points (a second request and wait) and reads the
  // texts; 0, or the failure that becomes the task's result.
  int ReadPosition(char (&pan)[kRegionPositionLen], char (&tilt)[kRegionPositionLen], char (&zoom)[kRegionPositionLen],
                   int with_zoom);

  int32_t type_ = 0;
};

// Types 0..4 only: the device model keeps the alarm linkage of those alone
// (the request method refuses the others before a task exists).
class IPCAPPDeviceGetDetectionAlarmInfosTask : public IPCBaseRemoteDeviceTask {
 public:
  IPCAPPDeviceGetDetectionAlarmInfosTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void SetType(int32_t type) { type_ = type; }

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  int32_t type_ = 0;
};
