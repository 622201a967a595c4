// The preset and tour tasks of a pan-tilt camera or recorder channel: the
// presets the device keeps (read, add or rename, call), its tours (read all or
// some, add, change, start/stop/pause), the tour switch and type and the scan
// tour. Remote device tasks on the handler thread; what they read or sent goes
// into the device model under the device-list lock. Each owns only its values
// (the specific-tour read keeps its own copy of the ids).
#pragma once
#include <cstdint>

#include "devicemodel/ptz_records.h"
#include "devicetasks/ptz_remote_task.h"

enum {
  kPtzTaskNameLen = 33,   // names handed to the preset and tour tasks
  kPtzTaskPathLen = 256,  // the prepared preset picture
};

// Reads the channel's presets into its preset list; reports the comm id.
class IPCAPPDEVGETPRESETTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVGETPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// Adds a preset at the head's position (id -1: the device chooses) or renames
// one (modify set). A new preset takes the prepared picture under its preset
// picture name and enters the list in id order on private pan-tilt devices,
// at the end on others; the channel's order is written to the store. A task
// that ends in failure deletes the prepared picture.
class IPCAPPDEVSETPRESETTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVSETPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // Texts are cut to their fields (the request method checked that they fit);
  // null counts as empty.
  void Fill(int32_t preset_id, const char* name, int32_t save_ptz, int32_t modify, const char* picture);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
  void Report() override;

 private:
  int32_t preset_id_ = -1;
  int32_t save_ptz_ = 0;
  int32_t modify_ = 0;
  char name_[kPtzTaskNameLen] = {};
  char picture_[kPtzTaskPathLen] = {};
};

class IPCAPPDEVGOTOPRESETTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVGOTOPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t preset_id) { preset_id_ = preset_id; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t preset_id_ = 0;
};

// Reads the channel's tours into its tour list; reports the comm id.
class IPCAPPDEVGETTOURTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVGETTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// Reads the tours of the given ids (at most kPtzTourMax) with their spots;
// each enters the tour list in id order. Reports the comm id.
class IPCAPPDEVGETSPECIFICTOURTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVGETSPECIFICTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // Copies the ids; -1 (nothing kept) for more than kPtzTourMax, a negative
  // count or a null array with a count.
  int Fill(const int32_t* tour_ids, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t ids_[kPtzTourMax] = {};
  int32_t count_ = 0;
};

// Adds a tour under the given id; the name the device gave it enters the list
// (a new tour idle, a tour of that id renamed).
class IPCAPPDEVADDTOURTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVADDTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t tour_id, const char* name);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t tour_id_ = 0;
  char name_[kPtzTaskNameLen] = {};
};

// Sends a tour's name and spots (the device keeps them; the list is not touched).
class IPCAPPDEVMODIFYTOURTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVMODIFYTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(const HvWPtzTour_s& tour) { tour_ = tour; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  HvWPtzTour_s tour_{};
};

// action 0 start, 1 stop, 2 pause.
class IPCAPPDEVDOTOUROPERATIONTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVDOTOUROPERATIONTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t tour_id, int32_t action);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t tour_id_ = 0;
  int32_t action_ = 0;
};

// The tour switch and type of the key's channel (kept as one word: PtzPackPair).
class IPCAPPDEVGETTOURINFOTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVGETTOURINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDEVSETTOURINFOTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVSETTOURINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t enabled, int32_t tour_type);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_ = 0;
  int32_t tour_type_ = 0;
};

class IPCAPPDEVGETSCANTOURTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVGETSCANTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDEVSETSCANTOURTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVSETSCANTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(const HvWScanTour_s& tour) { tour_ = tour; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWScanTour_s tour_{};
};
