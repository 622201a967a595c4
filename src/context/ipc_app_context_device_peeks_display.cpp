// The context's reply peeks of display, sound, greeter, weather and gallery
// switches (ipc_app_context_device_peeks.h tells the conventions). Lists
// the device sends are cut to what the model keeps.
#include <cstring>
#include <vector>

#include "context/internal/ipc_app_context_device_peeks.h"
#include "devicemodel/audio_records.h"
#include "devicemodel/system_records.h"
#include "devicetasks/display_saver_tasks.h"
#include "devicetasks/image_mask_peeks.h"

using device_peeks::Rule;

namespace {

// Replies that have already arrived are turned into device state here: nothing is sent and nothing
// is waited for. A caller passes the id of a finished request, PeekDeviceReply runs the given
// callback with the device and its request object, and the rule passed along settles how the
// callback's result is reported. Where the reading is done in this code, values go into locals
// first and reach the device record only after the reader gave 0; the weather plan, which a reply
// without rows empties, is the exception.
constexpr int kMinusOne = static_cast<int>(Rule::kMinusOne);
constexpr int kMapped = static_cast<int>(Rule::kMapped);

// The ringtone names a device's list keeps.
constexpr int32_t kRingtoneListMax = 64;
// A kept ringtone: its id in the first word, its name (cut to fit) after it.
constexpr size_t kRingtoneEntryNameLen = sizeof(RingtoneEntry) - sizeof(int32_t);
// Passed by the two channel capability peeks only. They read exactly what PeekMicrophone and
// PeekSpeaker read under kMinusOne; the reporting rule is the difference.
constexpr int kOr = static_cast<int>(Rule::kOr);

// A recorder's channel by id, or null (the peek then stores nothing).
IPCChannel* RecorderChannel(IPCDevice* device, int32_t channel) {
  // Type and sign are tested before the channel list is searched, so callers can pass any device
  // and a negative channel without checking first.
  if (device->GetType() != DEVICE_TYPE_RECORDER || channel < 0) return nullptr;
  return device->GetChannelList()->FindById(channel);
}

// The recorder channel's microphone or speaker settings of the reply into the
// channel's words; 0 without reading for another device or a channel the
// recorder does not have.
int ReadChannelAudio(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel, int microphone) {
  IPCChannel* c = RecorderChannel(device, channel);
  if (c == nullptr) return 0;
  // This points into the channel's own stored settings, so nothing may be written through it until
  // the reader has succeeded.
  int32_t* words = microphone != 0 ? c->GetMicrophoneInfo()->words : c->GetSpeakerInfo()->words;
  HvWAudioConfig_s config{};
  // The reader starts from the channel's current settings and not from zeros; whatever it leaves
  // alone is handed back to the store below with its old value.
  channel_audio_load(words, microphone, &config);
  // The readers want an index counted from 0, while the converted channel number counts from 1:
  // number 1 becomes index 0, number 4 index 3.
  const int32_t index = ChannelIdToNumber(channel) - 1;
  const int rc = microphone != 0 ? comm->OnGetChannelMicrophoneCapability(comm_id, &config, index)
                                 : comm->OnGetChannelSpeakerCapability(comm_id, &config, index);
  if (rc == 0) channel_audio_store(words, microphone, config);
  return rc;
}

}  // namespace

// ---------------------------------------------------------------- display

int IPCAppContext::PeekDisplayPolling(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // Polling, screen and smart-awake values all sit in this one settings array, each under its
    // own index. A peek writes only its own entries and leaves its neighbours alone.
    int32_t* words = d->GetRingtoneConfig()->settings;
    int32_t enable = words[kDisplayPollingSwitch];
    int32_t interval = words[kDisplayPollingInterval];
    const int rc = comm->OnGetDisplayPolling(comm_id, &enable, &interval);
    if (rc != 0) return rc;
    words[kDisplayPollingSwitch] = enable;
    words[kDisplayPollingInterval] = interval;
    return 0;
  });
}

int IPCAppContext::PeekDisplayScreen(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    int32_t* words = d->GetRingtoneConfig()->settings;
    // Both locals start from the stored values and both are written back together after a
    // successful read, so a failing reply cannot change one without the other.
    int32_t brightness = words[kDisplayBrightness];
    int32_t stretch = words[kDisplayStretchMode];
    const int rc = comm->OnGetDisplayScreen(comm_id, &brightness, &stretch);
    if (rc != 0) return rc;
    words[kDisplayBrightness] = brightness;
    words[kDisplayStretchMode] = stretch;
    return 0;
  });
}

int IPCAppContext::PeekDisplaySaver(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // The saver's mode and switch with its picture store, as the picture tasks keep them.
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) { return StoreDisplaySaverLocked(d, comm, comm_id); });
}

int IPCAppContext::PeekSmartAwake(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    int32_t enable = 0;
    const int rc = comm->OnGetSmartAwake(comm_id, &enable);
    // Stored only on success; otherwise the starting 0 of the local would overwrite a switch that
    // may be on.
    if (rc == 0) d->GetRingtoneConfig()->settings[kDisplaySmartAwake] = enable;
    return rc;
  });
}

int IPCAppContext::PeekVoiceControl(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    int32_t enabled = 0;
    const int rc = comm->OnGetVoiceControl(comm_id, &enabled);
    // Voice control lives in the leading array, next to the ringtone volume and selection, and not
    // in the settings array the display peeks use.
    if (rc == 0) d->GetRingtoneConfig()->leading[kRingtoneVoiceControl] = enabled;
    return rc;
  });
}

// ---------------------------------------------------------------- sound

int IPCAppContext::PeekRingtone(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // The names in the reply are counted before the actual read, because the buffer for the tones
    // has to be sized first.
    IpcReply counter(comm, comm_id, "ringtone");
    counter.In("ringtone_item");
    const int32_t named = counter.Count("name");
    // A reply without names is a failure and leaves the stored list as it is, unlike the weather
    // plan, where an empty reply clears the list.
    if (named <= 0) return -1;
    if (named > kRingtoneListMax) {
      hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "IPCAppContext:: %d ringtones, the first %d kept\n",
                   static_cast<int>(named), static_cast<int>(kRingtoneListMax));
    }
    // The smaller of the two numbers sizes the buffer and limits the read: 80 names give 64 tones,
    // 10 names give 10.
    const int32_t count = named < kRingtoneListMax ? named : kRingtoneListMax;
    std::vector<HvWRingTone_s> tones(static_cast<size_t>(count));
    RingtoneConfig* config = d->GetRingtoneConfig();
    int32_t volume = config->leading[kRingtoneVolume];
    int32_t selected = config->leading[kRingtoneSelected];
    const int rc = comm->OnGetRingtones(comm_id, &volume, &selected, tones.data(), count);
    if (rc != 0) return rc;
    config->leading[kRingtoneVolume] = volume;
    config->leading[kRingtoneSelected] = selected;
    HvArrayList<RingtoneEntry>* list = d->GetRingtoneListA();
    // The old list goes only after the read succeeded. A failing reader returns above, with
    // volume, selection and list unchanged.
    list->deleteAllItems();
    for (const HvWRingTone_s& tone : tones) {
      RingtoneEntry entry{};
      entry.words[0] = tone.id;
      // The name is cut to fit a zero-filled buffer of exactly the bytes an entry has left after
      // its id. The copy below therefore fills the entry to its end without passing it, and the
      // unused tail is zeros and not leftover stack bytes.
      char name[kRingtoneEntryNameLen] = "";
      str_copy_bounded(name, sizeof name, tone.name);
      memcpy(&entry.words[1], name, sizeof name);
      if (list->addCopy(entry) < 0) return -1;
    }
    return 0;
  });
}

int IPCAppContext::PeekVideoMessage(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    int32_t enabled = 0;
    const int rc = comm->OnGetVideoMessage(&enabled, comm_id);
    // The switch is kept with the device's other switch states; a failing read leaves its last
    // value there.
    if (rc == 0) d->GetSwitchStatusInfo()->video_message_switch = enabled;
    return rc;
  });
}

int IPCAppContext::PeekGreeter(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    int32_t enabled = 0;
    // The channel only steers the reading. The value is stored for the device as a whole, so a
    // peek for a second channel replaces what the first one stored.
    const int rc = comm->OnGetGreeterCtrl(&enabled, comm_id, device_peeks::ReaderTarget(d, channel));
    if (rc == 0) d->SetGreeterCtrl(enabled);
    return rc;
  });
}

int IPCAppContext::PeekMicrophone(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // For a device that is not a recorder, or a channel it does not have, this gives 0 with
    // nothing stored, so success does not prove that settings were read.
    return ReadChannelAudio(d, comm, comm_id, channel, 1);
  });
}

int IPCAppContext::PeekSpeaker(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return ReadChannelAudio(d, comm, comm_id, channel, 0);
  });
}

// Here the channel comes before comm_id, the reverse of PeekMicrophone. Both are int32_t, so the
// compiler does not notice swapped arguments.
int IPCAppContext::PeekChannelMicrophoneCapability(int32_t* error_code, IPCDevice* device, int32_t channel,
                                                   int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kOr, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return ReadChannelAudio(d, comm, comm_id, channel, 1);
  });
}

// Takes its arguments in the same order as the microphone capability peek, channel first, which is
// the reverse of PeekSpeaker.
int IPCAppContext::PeekChannelSpeakerCapability(int32_t* error_code, IPCDevice* device, int32_t channel,
                                                int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kOr, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return ReadChannelAudio(d, comm, comm_id, channel, 0);
  });
}

// ---------------------------------------------------------------- weather

int IPCAppContext::PeekWeatherForecast(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    SwitchStatusInfo* states = d->GetSwitchStatusInfo();
    int32_t enabled = states->weather_forecast_switch;
    // The local has the size of the stored field, so a city that fits one fits the other and
    // copying it back cuts nothing further. The reader works on this copy so that a failure cannot
    // leave half a name in the record.
    char city[sizeof(SwitchStatusInfo::location)] = "";
    str_copy_field(city, states->location);
    const int rc = comm->OnGetWeatherForecastInfo(&enabled, city, sizeof city, comm_id);
    if (rc != 0) return rc;
    states->weather_forecast_switch = enabled;
    str_copy_field(states->location, city);
    return 0;
  });
}

int IPCAppContext::PeekWeatherForecastPlan(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // Replaced as a whole: a reply without plan rows empties the list. Rows
  // beyond the list are not read.
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    HvWWeatherPlan_s plans[kWeatherPlanMax] = {};
    int32_t count = 0;
    const int rc = comm->OnGetWeatherForecastPlans(plans, kWeatherPlanMax, comm_id, &count);
    // A read error counts only when rows were announced. With count 3 and a failing reader the old
    // plan stays and the error is returned; with count 0 the reader's code is ignored, the plan is
    // emptied and the result is 0.
    if (count > 0 && rc != 0) return rc;
    d->SetWeatherForecastPlan(plans, count);
    return 0;
  });
}

// ---------------------------------------------------------------- galleries

int IPCAppContext::PeekFaceComparisonAlarmSource(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // Reading and storing are both done by the Locked helper, which has to run inside this callback,
  // where the device and its request object are available to it.
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) { return PeekFaceComparisonLocked(d, comm, comm_id); });
}

int IPCAppContext::PeekFaceGallery(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    int32_t* switches = d->GetSwitchStatusInfo()->face_gallery_switch;
    int32_t enabled = switches[0];
    int32_t cloud = switches[1];
    // The reader takes the cloud switch first, while the record keeps it second. Both are int32_t
    // pointers, so exchanging them would compile and silently swap the two stored switches.
    const int rc = comm->OnGetFaceGallery(&cloud, &enabled, comm_id);
    if (rc != 0) return rc;
    switches[0] = enabled;
    switches[1] = cloud;
    return 0;
  });
}

int IPCAppContext::PeekPeopleGallery(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    int32_t enabled = 0;
    const int rc = comm->OnGetPeopleGallery(&enabled, comm_id);
    // Unlike the face gallery there is a single switch to keep, and it is written only after a
    // successful read.
    if (rc == 0) d->GetSwitchStatusInfo()->people_gallery_switch = enabled;
    return rc;
  });
}
