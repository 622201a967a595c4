// Operations on the member lists a device record owns (audio alarm-clock plans,
// multi-sensor linkage, greeter files, ringtone/saver pictures, face lists) and
// on the greeter, ringtone and face-comparison records that hold some of them.
// No lock inside: records of the device list are used under the device-list lock.
// Elements handed in are copied unless a function says it takes ownership.
#pragma once
#include <cstdint>

#include "devicemodel/device.h"

enum {
  kGreeterBuiltInFiles = 9,
  kGreeterFileNameLen = kAudioNameLen,
  kGreeterFileBuiltIn = 1,  // a sound of the application (message texts)
  kGreeterFileUser = 2,     // a sound the user put on the device
  kGreeterFilePreset = 3,   // a sound built into the device
};

// Named fields of the list elements.
inline int32_t alarm_clock_plan_index(const AudioAlarmClockPlan& p) { return p.index; }
inline void alarm_clock_plan_set_index(AudioAlarmClockPlan* p, int32_t index) { p->index = index; }
inline int32_t greeter_file_builtin(const GreeterFile& f) { return f.type == kGreeterFileBuiltIn ? 1 : 0; }
inline int32_t greeter_file_id(const GreeterFile& f) { return f.id; }
inline void greeter_file_set_id(GreeterFile* f, int32_t id) { f->id = id; }
const char* greeter_file_name(const GreeterFile& f);
void greeter_file_set_name(GreeterFile* f, const char* name);

// Appends the plan; the list owns it from then on (also when refused: deleted).
// A null plan is ignored.
void DeviceAddAudioAlarmClockPlan(IPCDevice* device, AudioAlarmClockPlan* plan);
// Overwrites the stored plan with the same plan index; nothing when none has it.
void DeviceModifyAudioAlarmClockPlan(IPCDevice* device, const AudioAlarmClockPlan& plan);
// Deletes every plan whose index is among ids; the rest keep their order.
void DeviceDeleteAudioAlarmClockPlans(IPCDevice* device, const int32_t* ids, int32_t count);
// Empties the list, then appends copies of the given plans.
void DeviceSetAudioAlarmClockPlans(IPCDevice* device, HvArrayList<AudioAlarmClockPlan>* plans);

// Type 1 the first linkage list, 2 the second, null otherwise.
HvArrayList<LinkageEntry>* DeviceGetMultiSensorLinkageList(IPCDevice* device, int32_t type);
// Types 1, 2: empties that list and appends copies; other types change nothing.
void DeviceSetMultiSensorLinkageList(IPCDevice* device, int32_t type, HvArrayList<LinkageEntry>* list);

// For each file: overwrite the stored file with the same id, else append a copy.
// With replace: empties first and appends the nine built-in files made from the
// texts "name_number_id" (message texts 618-626 of the current language).
void DeviceSetGreeterFileList(IPCDevice* device, const GreeterFile* files, int32_t count, int replace,
                              const char* const builtin_texts[kGreeterBuiltInFiles]);
// 1 when id is nonzero and no greeter file has it.
int DeviceIsNewGreeterFileId(IPCDevice* device, int32_t id);
// Appends a copy of every greeter file to out.
void DeviceCopyGreeterFilesTo(IPCDevice* device, HvArrayList<GreeterFile>* out);
// Copies the greeter settings (control word included) into out and appends a
// copy of every greeter file to out_files (either may be null).
void DeviceCopyGreeterConfigTo(IPCDevice* device, GreeterSettings* out, HvArrayList<GreeterFile>* out_files);
// Zeroes the greeter settings (control word included) and empties the file list.
void DeviceClearGreeterConfig(IPCDevice* device);

// Copies the six leading words, the eight settings words and the display text
// into out and replaces its ringtone and saver-picture lists with copies.
void DeviceCopyRingtoneConfigTo(IPCDevice* source, RingtoneConfig* out);
// Empties both lists, zeroes the fourteen leading words and the display text.
void DeviceClearRingtoneConfig(IPCDevice* device);
// Replaces out's two face lists with copies of the device's elements (a copy the
// list refuses is deleted) and copies the two counts and the settings.
void DeviceCopyFaceComparisonTo(IPCDevice* source, FaceComparisonConfig* out);
