// The pan-tilt tasks that read the motor or move it: motor capability and
// status, motor speeds, absolute, relative and stepped moves, stop, zoom,
// calibration, 3D positioning, the panorama close-up move and the privacy
// (lens) mask. Devices that report private pan-tilt support take the "ptz"
// module with normalised coordinates, the others the "motor" module. Remote
// device tasks on the handler thread; each owns only its values.
#pragma once
#include <cstdint>

#include "devicemodel/ptz_records.h"
#include "devicetasks/ptz_remote_task.h"

// Reads the motor capability of the key's channel.
class IPCAPPGETDEVMOTORCAPABILITYTASK : public PtzRemoteTask {
 public:
  IPCAPPGETDEVMOTORCAPABILITYTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// Reads the motor position and speed into the device's motor status.
class IPCAPPGETDEVMOTORSTATUSTASK : public PtzRemoteTask {
 public:
  IPCAPPGETDEVMOTORSTATUSTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPSETDEVMOTORCONFIGTASK : public PtzRemoteTask {
 public:
  IPCAPPSETDEVMOTORCONFIGTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t x_speed, int32_t y_speed, int32_t sustain);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t x_speed_ = 0;
  int32_t y_speed_ = 0;
  int32_t sustain_ = 0;
};

// An absolute (to) or relative (by) move by degrees (-180..180). On a
// private pan-tilt device the degrees are mapped onto the axis ranges and the
// move is refused (nothing sent) when the head cannot make it.
class IPCAPPDEVMOTORMOVETOTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVMOTORMOVETOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t x, int32_t y);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

// Reports the cloud address of the request as its text (payload kind 2).
class IPCAPPDEVMOTORMOVEBYTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVMOTORMOVEBYTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t x, int32_t y);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void OnResponse() override;

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

// One step: direction 0, 90, 180 or 270 (others pass through to the motor and
// move a private pan-tilt head not at all), speed 0..7, time-out in seconds
// (-1: none). Reports the cloud address as its text.
class IPCAPPDEVMOTORMOVESTEPTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVMOTORMOVESTEPTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t direction, int32_t speed, int32_t timeout_s);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void OnResponse() override;

 private:
  int32_t direction_ = 0;
  int32_t speed_ = 0;
  int32_t timeout_s_ = 0;
};

class IPCAPPDEVMOTORSTOPTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVMOTORSTOPTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
};

// Only private pan-tilt devices zoom; others are refused, nothing sent.
class IPCAPPDEVMOTORZOOMTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVMOTORZOOMTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t zoom_speed) { zoom_speed_ = zoom_speed; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t zoom_speed_ = 0;
};

class IPCAPPDEVMANUALCALIBRATETASK : public PtzRemoteTask {
 public:
  IPCAPPDEVMANUALCALIBRATETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
};

class IPCAPPDEVDO3DPOSITIONTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVDO3DPOSITIONTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(const HvW3DPosition_s& area) { area_ = area; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  HvW3DPosition_s area_{};
};

// The close-up sensor of a panorama camera to a position; the channel goes
// into the request, the target is the device itself.
class IPCAppDevSetPanoramaCloseUpAbsoluteMoveTask : public PtzRemoteTask {
 public:
  IPCAppDevSetPanoramaCloseUpAbsoluteMoveTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t x, int32_t y);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

class IPCAPPDEVSETLENSMASKTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVSETLENSMASKTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t enabled) { enabled_ = enabled; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t enabled_ = 0;
};
