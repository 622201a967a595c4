// The sound settings of a camera: speaker and microphone configuration and
// volumes, ringtone, voice control and test sounds, the alarm-audio
// capability and each smart event's alarm sound, the user-defined alarm
// sounds and the audio alarm clock plans. Remote device tasks on the handler
// thread; what they read or sent goes into the device model under the
// device-list lock. Each task owns its own values (id arrays and plans are
// copies made by the constructor).
#pragma once
#include <cstdint>
#include <vector>

#include "devicemodel/audio_records.h"
#include "devicetasks/remote_setting_task.h"

// The user-defined greeter sounds of a reply (the audio library's list with
// library set, else the greeter's) as files of type 2, in reply order; their number.
int32_t ReadGreeterUserFiles(int32_t library, HVWCOMMHLIPC* comm, int32_t comm_id,
                             std::vector<HvWGreeterFile_s>* files);

// Reads the audio configuration; the microphone and speaker volumes go into
// the audio capability.
class IPCAPPDEVGETAUDIOCONFIGVOLUMETASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVGETAUDIOCONFIGVOLUMETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// Reads the audio configuration: the microphone record always, the speaker's
// only where the device has a speaker.
class IPCAppGetAudioConfigInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppGetAudioConfigInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// input_device_type goes only where the audio capability says the microphone has it.
class IPCAppSetMicAudioConfigInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppSetMicAudioConfigInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                  const HvWAudioConfig_s& config);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWAudioConfig_s config_;
};

// Mute and volume of the speaker.
class IPCAppSetSpeakerAudioConfigInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppSetSpeakerAudioConfigInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                      const HvWAudioConfig_s& config);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWAudioConfig_s config_;
};

class IPCAPPDEVSETMICROPHONEVOLUMETASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETMICROPHONEVOLUMETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t volume);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t volume_;
};

class IPCAPPDEVSETSPEAKERVOLUMETASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETSPEAKERVOLUMETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t volume);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t volume_;
};

class IPCAppDevSetRingToneTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetRingToneTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t selected,
                           int32_t volume);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t selected_;
  int32_t volume_;
};

class IPCAppDevSetVoiceControlTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetVoiceControlTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t enabled);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_;
};

// The device plays a ringtone; nothing is stored.
class IPCAppDevTestAudioTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevTestAudioTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t id, int32_t force);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t id_;
  int32_t force_;
};

class IPCAPPGETALARMAUDIOTYPECAPABILITYTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPGETALARMAUDIOTYPECAPABILITYTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// The alarm sound (type_flag set) or its play count of one smart event
// (types 0..18; others send nothing). Both values reach the event's block
// when the sound-alarm capability has the event's bit.
class IPCAPPDevSetSmartEventAlarmAudioTypeOrPlayTimesTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetSmartEventAlarmAudioTypeOrPlayTimesTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                      int32_t event_type, int32_t type_flag, int32_t sound_type,
                                                      int32_t play_times);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t event_type_;
  int32_t type_flag_;
  int32_t sound_type_;
  int32_t play_times_;
};

// greeter set: the greeter's user sounds (merged into its file list); else
// the user-defined alarm sounds (replacing the kept ones).
class IPCAPPDevGetUserDefAudioAlarmListTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetUserDefAudioAlarmListTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t greeter);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t greeter_;
};

class IPCAPPDevDeleteUserDefAudiosTask : public IPCRemoteSettingTask {
 public:
  // Copies count ids (none for a null array or a count below 1).
  IPCAPPDevDeleteUserDefAudiosTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const int32_t* ids,
                                   int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  std::vector<int32_t> ids_;
};

class IPCAPPDevModifyUserDefAudioNameTask : public IPCRemoteSettingTask {
 public:
  // The name is cut to its field (the request method refuses a longer one).
  IPCAPPDevModifyUserDefAudioNameTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t greeter,
                                      int32_t id, const char* name);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t greeter_;
  int32_t id_;
  char name_[kAudioNameLen] = {};
};

class IPCAPPDevTestUserDefAudioAlarmTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevTestUserDefAudioAlarmTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t id,
                                     int32_t force);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t id_;
  int32_t force_;
};

// The maximum number of alarm clock plans.
class IPCAPPDevGetAudioAlarmClockCapabilityTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetAudioAlarmClockCapabilityTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// Replaces the device's plan list with the plans of the reply.
class IPCAPPDevGetAudioAlarmClockPlanListTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetAudioAlarmClockPlanListTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDevAddAudioAlarmClockPlanTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevAddAudioAlarmClockPlanTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                      const HvWAudioAlarmClockPlan_s& plan);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWAudioAlarmClockPlan_s plan_;
};

// A count below 1 copies nothing and sends nothing (-1).
class IPCAPPDevDeleteAudioAlarmClockPlansTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevDeleteAudioAlarmClockPlansTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                          const int32_t* indexes, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  std::vector<int32_t> indexes_;
};

// Overwrites the stored plan of the same index after the device took it.
class IPCAPPDevModifyAudioAlarmClockPlanTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevModifyAudioAlarmClockPlanTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                         const HvWAudioAlarmClockPlan_s& plan);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWAudioAlarmClockPlan_s plan_;
};
