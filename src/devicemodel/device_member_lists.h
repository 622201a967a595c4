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

// The list operations themselves are members of IPCDevice (device.h).
