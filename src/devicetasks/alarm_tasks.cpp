// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply).
#include "devicetasks/alarm_tasks.h"

#include <cstring>
#include <vector>

#include "devicemodel/device_member_lists.h"
#include "devicetasks/internal/msg_alarm_plan_reads.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// The device has no heat-map values for the period asked.
constexpr int32_t kNoHeatmapValues = -128;
// A heat map larger than this many cells is refused, not allocated.
constexpr int64_t kHeatmapCellMax = 1 << 20;

}  // namespace

// ---------------------------------------------------------------- alarm switch

IPCAPPDevSetDeviceAlarmEnabledTask::IPCAPPDevSetDeviceAlarmEnabledTask(int32_t* id_out, TaskHost* context,
                                                                       const IPCDeviceKey& key, int32_t enabled)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetDeviceAlarmOk, kMsgSetDeviceAlarmFailed,
                           kMsgSetDeviceAlarmTimeout),
      enabled_(enabled) {}

// Build makes the request and returns the request method's own result; Apply later writes the same
// member into the model.
int32_t IPCAPPDevSetDeviceAlarmEnabledTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetMsgAlarmEnabled(enabled_, replies, KeyTarget(device));
}

// Stores the value that was sent, not one read back from the device.
void IPCAPPDevSetDeviceAlarmEnabledTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->GetDeviceAlarmConfig()->enabled = enabled_;
}

// ---------------------------------------------------------------- alarm mode or sound type

IPCAPPDevSetDeviceAlarmModeOrSoundTypeTask::IPCAPPDevSetDeviceAlarmModeOrSoundTypeTask(int32_t* id_out,
                                                                                       TaskHost* context,
                                                                                       const IPCDeviceKey& key,
                                                                                       int32_t selector, int32_t value)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetDeviceAlarmOk, kMsgSetDeviceAlarmFailed,
                           kMsgSetDeviceAlarmTimeout),
      selector_(selector),
      value_(value) {}

// A sound alarm or a device alarm is enough to mark the type as supported: 0 and 1 give 1, 0 and 0
// give 0. The light capability is passed on its own, and the selector goes along unchanged.
int32_t IPCAPPDevSetDeviceAlarmModeOrSoundTypeTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const int32_t channel = key_.channel_id;
  const int type_supported = device->IsSupportSoundAlarm(channel) || device->IsSupportDeviceAlarm(channel);
  return comm->SetMsgAlarmModeOrType(type_supported ? 1 : 0, device->IsSupportLightAlarm(channel), selector_, value_,
                                     replies, KeyTarget(device));
}

void IPCAPPDevSetDeviceAlarmModeOrSoundTypeTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Must split on the selector as the request does. Selector 0 with value 2 sets alarm_type to 2
  // and leaves alarm_mode alone; any other selector, negative ones included, sets alarm_mode.
  if (selector_ == 0) {
    device->GetDeviceAlarmConfig()->alarm_type = value_;
  } else {
    device->GetDeviceAlarmConfig()->alarm_mode = value_;
  }
}

// ---------------------------------------------------------------- separate and message alarm

IPCAPPDevSetMsgAlarmSeparateModeTask::IPCAPPDevSetMsgAlarmSeparateModeTask(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key, int32_t sound,
                                                                           int32_t light)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), sound_(sound), light_(light) {}

// The first two arguments are the send flags of SetMsgAlarmInfo. Here they come from what the
// key's channel supports, whereas IPCAPPDevSetMsgAlarmTask lets its caller choose them.
int32_t IPCAPPDevSetMsgAlarmSeparateModeTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const int32_t channel = key_.channel_id;
  return comm->SetMsgAlarmInfo(device->IsSupportSeparateSoundAlarm(channel),
                               device->IsSupportSeparateLightAlarm(channel), sound_, light_, replies,
                               KeyTarget(device));
}

// No capability is checked again here: on a channel with separate sound only, light_ still goes
// into the model.
void IPCAPPDevSetMsgAlarmSeparateModeTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->GetDeviceAlarmConfig()->sound_alarm_enabled = sound_;
  device->GetDeviceAlarmConfig()->light_alarm_enabled = light_;
}

IPCAPPDevSetMsgAlarmTask::IPCAPPDevSetMsgAlarmTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                   int32_t send_sound, int32_t sound, int32_t send_light, int32_t light)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      sound_(sound),
      light_(light),
      send_sound_(send_sound),
      send_light_(send_light) {}

int32_t IPCAPPDevSetMsgAlarmTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Flags first, then values, each pair as sound and light. All four are int32_t, so a swapped
  // order would compile without a warning.
  return comm->SetMsgAlarmInfo(send_sound_, send_light_, sound_, light_, replies, KeyTarget(device));
}

void IPCAPPDevSetMsgAlarmTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // A switch that was not sent keeps its value in the model. With send_sound_ 1 and send_light_ 0,
  // only sound_alarm_enabled changes.
  if (send_sound_ != 0) device->GetDeviceAlarmConfig()->sound_alarm_enabled = sound_;
  if (send_light_ != 0) device->GetDeviceAlarmConfig()->light_alarm_enabled = light_;
}

// ---------------------------------------------------------------- alarm plan

IPCAPPDEVSETDEVICEALARMPLANTASK::IPCAPPDEVSETDEVICEALARMPLANTASK(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key, int32_t enabled,
                                                                 const HvWPlan_s* entries, int32_t count)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetAlarmScheduleOk, kMsgSetAlarmScheduleFailed,
                           kMsgSetAlarmScheduleTimeout),
      enabled_(enabled) {
  // Clamped before the copy because entries_ has a fixed size: a null array or a count of -1 gives
  // 0, a count of 9 gives 6. Build and Apply both use the clamped count, so the request and the
  // model get the same plan.
  count_ = (entries == nullptr || count < 0) ? 0 : (count > kAlarmPlanEntryMax ? kAlarmPlanEntryMax : count);
  // The entries are copied here, so the caller's array is not read again when the task runs later.
  for (int32_t i = 0; i < count_; ++i) entries_[i] = entries[i];
}

int32_t IPCAPPDEVSETDEVICEALARMPLANTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetMsgAlarmPlan(enabled_, entries_, count_, replies, KeyTarget(device));
}

void IPCAPPDEVSETDEVICEALARMPLANTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Replaces nothing field by field: the switch, the entries and their count go to the device's
  // own setter in one call.
  device->SetMsgAlarmPlan(enabled_, entries_, count_);
}

IPCAPPDEVGETALARMPLANTASK::IPCAPPDEVGETALARMPLANTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                     int32_t channel_id)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetAlarmScheduleOk, kMsgGetAlarmScheduleFailed,
                           kMsgGetAlarmScheduleTimeout),
      channel_id_(channel_id) {}

int32_t IPCAPPDEVGETALARMPLANTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Whether the alarms are separate is a property of the device, not of a channel.
  sound_ = device->IsSupportSeparateSoundAlarm(-1) ? 1 : 0;
  // -1 stands for the device as a whole. Both answers are kept in members, as Apply must choose
  // its reader by them.
  light_ = device->IsSupportSeparateLightAlarm(-1) ? 1 : 0;
  // The target comes from the constructor's channel_id, not from the channel in the key.
  const IpcRequestTarget target = ChannelOf(device, channel_id_);
  // One separate switch is enough for the weekly request: sound 1 and light 0 asks
  // GetArmingSchedule for sound alone. With both 0, the plan section of the channel is asked for
  // instead.
  if (sound_ != 0 || light_ != 0) return comm->GetArmingSchedule(sound_, light_, replies, target);
  return comm->GetMsgAlarmPlan(MsgAlarmPlanSection(channel_id_), replies, target);
}

void IPCAPPDEVGETALARMPLANTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The condition has to stay the same as in Build, since each request has its own reader. The
  // device is not asked again for its capabilities, which could give another answer than at the
  // time of the request.
  const int read = (sound_ != 0 || light_ != 0)
                       ? StoreMsgAlarmWeek(device, comm, comm_id_, sound_, light_, ChannelOf(device, channel_id_))
                       : StoreMsgAlarmPlan(device, comm, comm_id_, MsgAlarmPlanSection(channel_id_));
  if (read != 0) {
    // The reply arrived but could not be read or stored; the reader's code is passed on so that
    // the task does not end as a success.
    ReadFailed(read);
  }
}

// ---------------------------------------------------------------- manual alarm

IPCAPPDEVREQDOMANUALALARMTASK::IPCAPPDEVREQDOMANUALALARMTASK(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key, int32_t action)
    : IPCRemoteSettingTask(id_out, context, key, kMsgManualAlarmOk, kMsgManualAlarmFailed, kMsgManualAlarmTimeout),
      action_(action) {}

// The action is sent as it came. Apply and Report later test it against 0 to tell a start from a
// stop.
int32_t IPCAPPDEVREQDOMANUALALARMTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->ManualMsgAlarm(action_, replies, DeviceWide(device));
}

void IPCAPPDEVREQDOMANUALALARMTASK::Apply(IPCDevice*, HVWCOMMHLIPC* comm) {
  // A stop has no countdown to read, so reading one would turn a good stop into a failure.
  if (action_ != 0) return;
  // comm_id_ picks out the reply to this task's request. The seconds stay in countdown_ for Report
  // and GetCountdown; the device model is not touched.
  const int r = comm->OnGetMsgAlarmTimer(comm_id_, &countdown_);
  if (r != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR,
                 "IPCAppHandler:: Failed to get countdown of starting manual alarm\n");
    ReadFailed(r);
  }
}

void IPCAPPDEVREQDOMANUALALARMTASK::Report() {
  // A start that worked with a countdown of 30 posts 30. A failed one posts 0xFFFFFFFF, so that
  // the initial 0 of countdown_ is not taken for a real time.
  if (action_ == 0) {
    // The countdown travels only with a started alarm.
    const uint32_t value = result_ == 0 ? static_cast<uint32_t>(countdown_) : 0xFFFFFFFFu;
    PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue, value, -1, nullptr);
  } else {
    // Any other action carries no value and uses the plain report of the base.
    IPCRemoteSettingTask::Report();
  }
}

// ---------------------------------------------------------------- heat map

IPCAPPDEVSETHEATMAPSWITCHSTATUSTASK::IPCAPPDEVSETHEATMAPSWITCHSTATUSTASK(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key, int32_t enabled)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetHeatmapOk, kMsgSetHeatmapFailed, kMsgSetHeatmapTimeout),
      enabled_(enabled) {}

int32_t IPCAPPDEVSETHEATMAPSWITCHSTATUSTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The section follows the key's channel; the device itself is section 1.
  const int32_t channel = key_.channel_id;
  // The request takes parallel arrays of values and channels, here with one element each, hence
  // the count of 1. The channel is a local, so its address is good only during this call.
  return comm->SetHeatmapEnabled(&enabled_, &channel, 1, replies, DeviceWide(device));
}

void IPCAPPDEVSETHEATMAPSWITCHSTATUSTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Only the switch is stored; the model's setter takes no channel.
  device->SetHeatMapSwitch(enabled_);
}

IPCAPPDEVICEGETHEATMAPINFOTASK::IPCAPPDEVICEGETHEATMAPINFOTASK(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key, int32_t channel_id,
                                                               int64_t start_time, int64_t end_time, const char* text,
                                                               int32_t value)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      channel_id_(channel_id),
      start_time_(start_time),
      end_time_(end_time),
      value_(value) {
  // A longer text is cut to the buffer, and a null one leaves it all zeros from its initialiser.
  if (text != nullptr) str_copy_bounded(text_, sizeof text_, text);
}

int32_t IPCAPPDEVICEGETHEATMAPINFOTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Sections count from 1 while channels count from 0: channel 3 becomes 4, and both -1 and 0
  // become 1.
  const int32_t channel = channel_id_ < 0 ? 1 : channel_id_ + 1;
  return comm->GetHeatmap(channel, static_cast<int32_t>(start_time_), static_cast<int32_t>(end_time_), replies,
                          DeviceWide(device));
}

// Reads the reply in two steps, the size first and then the values, because the buffer depends on
// the size. Nothing goes into the model; what the task yields is its result.
void IPCAPPDEVICEGETHEATMAPINFOTASK::Apply(IPCDevice*, HVWCOMMHLIPC* comm) {
  int32_t channel = 0;
  int32_t width = 0;
  int32_t height = 0;
  // The height is passed before the width. Both are int32_t, so the compiler would not notice a
  // swap.
  const int r = comm->OnGetHeatmap(&channel, &height, &width, comm_id_);
  if (r != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: Failed to get heat map info\n");
    ReadFailed(r);
    return;
  }
  // Widened before the multiplication: 65536 x 65536 is 4294967296, which does not fit in 32 bits
  // and could slip past the limit below.
  const int64_t cells = static_cast<int64_t>(width) * height;
  // A map without cells ends here with result_ unchanged, not with kNoHeatmapValues.
  if (width <= 0 || height <= 0) return;
  // The limit is 1048576 cells: 1024 x 1024 passes, 1025 x 1024 is refused. The size comes from
  // the device, so it is checked before memory is taken for it.
  if (cells > kHeatmapCellMax) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: heat map of %dx%d refused\n",
                 static_cast<int>(width), static_cast<int>(height));
    // Set directly, as the read itself succeeded and there is no error code to pass to ReadFailed.
    result_ = HV_RESULT_FAILED;
    return;
  }
  // cells is between 1 and 1048576 here, so the buffer takes at most 4 MiB and the cast to int32_t
  // below loses nothing.
  std::vector<int32_t> values(static_cast<size_t>(cells));
  int32_t has_values = 0;
  int32_t origin_max = 0;
  const int v =
      comm->OnGetHeatmapValues(values.data(), static_cast<int32_t>(cells), &has_values, &origin_max, comm_id_);
  // Tested before the return code, so a period without data gets its own result even when the call
  // also returns an error.
  if (has_values == 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: No heat map values for the time period\n");
    result_ = kNoHeatmapValues;
  } else if (v != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: Failed to get heat map values\n");
    ReadFailed(v);
  }
}

// ---------------------------------------------------------------- passenger flow

IPCAPPDEVSETPASSENGERFLOWSETTINGTASK::IPCAPPDEVSETPASSENGERFLOWSETTINGTASK(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key,
                                                                           const HvWPassengerFlowConfig_s& setting)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), setting_(setting) {}

int32_t IPCAPPDEVSETPASSENGERFLOWSETTINGTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const int32_t channel = key_.channel_id;
  // One setting for one channel, passed as arrays of length 1. The channel is the key's, while the
  // target is built by DeviceWide.
  return comm->SetPassengerFlowConfig(&setting_, &channel, 1, replies, DeviceWide(device));
}

void IPCAPPDEVSETPASSENGERFLOWSETTINGTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // setting_ is the task's own copy, so the model receives the same record that Build sent.
  device->SetPassengerFlowSetting(setting_);
}

// ---------------------------------------------------------------- multi-sensor linkage

IPCAppDevSetMultiSensorLinkageOnTask::IPCAppDevSetMultiSensorLinkageOnTask(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key, int32_t enabled,
                                                                           int32_t number, int32_t kind)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      enabled_(enabled),
      number_(number),
      kind_(kind) {}

int32_t IPCAppDevSetMultiSensorLinkageOnTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The request wants the kind before the number, the reverse of the constructor's order; both are
  // int32_t, so a mix-up would compile.
  return comm->SetMultiSensorLinkage(enabled_, kind_, number_, replies, DeviceWide(device));
}

void IPCAppDevSetMultiSensorLinkageOnTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // The model keeps one list per kind. Null means there is none for this kind, and then nothing is
  // stored.
  HvArrayList<LinkageEntry>* list = device->GetMultiSensorLinkageList(kind_);
  if (list == nullptr) return;
  // number_ is matched against the entry's instance, not its position in the list, and null slots
  // are passed over. The first match is updated and ends the search; without a match the list
  // stays as it is and no entry is added.
  for (int32_t i = 0; i < list->count(); ++i) {
    LinkageEntry* entry = list->get(i);
    if (entry != nullptr && entry->instance == number_) {
      entry->enabled = enabled_;
      return;
    }
  }
}
