// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply, and by the video-info task around its cloud address).
#include "devicetasks/video_display_tasks.h"

#include <cstring>

#include "devicemodel/channel.h"
#include "devicetasks/reply_sections.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"

namespace {

// Reads and sets a device's video streams, on-screen text, display settings and weather forecast,
// one request per task. Where a task has a Fill, it must run before Build, which sends the values
// it stored. Apply then updates the device record, a setting task with the very values it sent and
// a reading task with what the reader took from the reply. Streams and on-screen text belong to
// the device itself for a camera (type 0) and to a channel found by id for other types; an unknown
// channel leaves the record unchanged.
constexpr int32_t kMainStream = 0;
constexpr int32_t kMinorStream = 1;
constexpr int32_t kScreensaverMode = 1;
constexpr size_t kChannelNameMax = 64;  // characters of a label that name a channel

// Points into the device's ringtone configuration, where the display settings share one array. A
// write through it changes the record at once, so it belongs inside Apply, under the lock.
int32_t* DisplayWords(IPCDevice* device) { return device->GetRingtoneConfig()->settings; }

// The channel of a recorder (by id), or null for a camera or an unknown channel.
IPCChannel* RecorderChannel(IPCDevice* device, int32_t channel_id) {
  // Null covers two cases, so a caller must test the device type itself before it treats null as
  // an unknown channel.
  if (device->GetType() == 0) return nullptr;
  return device->GetChannelList()->FindById(channel_id);
}

}  // namespace

// ---------------------------------------------------------------- streams

IPCAppDevGetVideoInfoTask::IPCAppDevGetVideoInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAppDevGetVideoInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The target is kept because Apply needs the same one to pick this channel's streams out of the
  // reply.
  sent_ = ChannelOf(device, key_.channel_id);
  // word_ is filled here and used in OnResponse to fetch the cloud address.
  return comm->GetVideoStreamConfig(replies, sent_, &word_);
}

void IPCAppDevGetVideoInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // These start at the device's own streams and are redirected below when the streams belong to a
  // channel.
  StreamInfo* main = device->GetMainStreamInfo();
  StreamInfo* minor = device->GetSubStreamInfo();
  if (device->GetType() != 0) {
    // A recorder's streams belong to its channels; the recorder itself keeps none.
    IPCChannel* channel = key_.channel_id >= 0 ? device->GetChannelList()->FindById(key_.channel_id) : nullptr;
    // A negative or unknown channel id ends here, before the reply is read, so the task's result
    // is not changed by this step.
    if (channel == nullptr) return;
    main = channel->GetMainStreamInfo();
    minor = channel->GetSubStreamInfo();
  }
  // The copies start from the stored values, so a field the reader does not fill keeps what it
  // had, and a failed read cannot leave a half-written stream in the record.
  StreamInfo main_read = *main;
  StreamInfo minor_read = *minor;
  const int main_rc = comm->OnGetTargetVideoStream(comm_id_, &main_read, kMainStream, sent_);
  const int minor_rc = comm->OnGetTargetVideoStream(comm_id_, &minor_read, kMinorStream, sent_);
  // Each stream is stored on its own code: if the main stream reads well and the minor one fails,
  // the main one is still updated.
  if (main_rc == 0) *main = main_read;
  if (minor_rc == 0) *minor = minor_read;
  // The OR is zero only if both reads returned 0. With codes 0 and -1 it is -1; two different
  // failures mix their bits, so the value tells that something failed, not which stream.
  TakePeekResult(main_rc | minor_rc, 0, "AVInfo");
}

void IPCAppDevGetVideoInfoTask::OnResponse() {
  IPCRemoteSettingTask::OnResponse();
  // The cloud address is wanted only for devices of list kind 0; for other kinds the statistics
  // event is dropped.
  if (key_.list_kind != 0) {
    ClearStatisticsEvent();
    return;
  }
  // Holds the device-list lock while it is in scope, so it must outlive the use of device and comm
  // below.
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  // comm ends up null when the device is no longer in the list or has no request object, and then
  // no address is fetched.
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm != nullptr) FetchCloudIPFromEngine(comm->GetPassthroughComm(), word_);
}

IPCAppSetVideoStreamInfoTask::IPCAppSetVideoStreamInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetValueOk, kMsgSetValueFailed, kMsgSetValueTimeout) {}

void IPCAppSetVideoStreamInfoTask::Fill(int32_t channel, const HvWVideoStream_s& main, const HvWVideoStream_s& minor) {
  channel_ = channel;
  main_ = main;
  minor_ = minor;
}

int32_t IPCAppSetVideoStreamInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Support is asked for the channel being set, not for the device as a whole, and is sent with
  // the streams as 1 or 0.
  const int32_t smart_codec = device->IsSupportSmartCodec(channel_) ? 1 : 0;
  const IpcRequestTarget target = ChannelOf(device, channel_);
  // The recorder form also carries the channel number; the camera form relies on the target alone.
  if (device->GetType() != 0) {
    return comm->SetChannelVideoStreams(&main_, &minor_, channel_, smart_codec, replies, target);
  }
  return comm->SetVideoStreamConfig(&main_, &minor_, smart_codec, replies, target);
}

void IPCAppSetVideoStreamInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  if (device->GetType() != 0) {
    IPCChannel* channel = device->GetChannelList()->FindById(channel_);
    // The device has accepted the streams by now; with no such channel in the list there is simply
    // no record to update.
    if (channel == nullptr) return;
    *channel->GetMainStreamInfo() = main_;
    *channel->GetSubStreamInfo() = minor_;
    return;
  }
  device->SetMainStreamInfo(main_);
  device->SetSubStreamInfo(minor_);
}

IPCAppSetVideoForceIframeTask::IPCAppSetVideoForceIframeTask(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

void IPCAppSetVideoForceIframeTask::Fill(const char* stream_type) {
  // A null type is sent as empty text. This task has no Apply, since a forced key frame changes no
  // stored setting.
  str_copy_field(stream_type_, stream_type != nullptr ? stream_type : "");
}

int32_t IPCAppSetVideoForceIframeTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->ForceIFrame(stream_type_, replies, DeviceWide(device));
}

// ---------------------------------------------------------------- on-screen display

IPCAppGetVideoOSDInfoTask::IPCAppGetVideoOSDInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetOsdOk, kMsgGetOsdFailed, kMsgGetOsdTimeout) {}

// The channel is used for both the request and the reply; label_count matters only in Apply, where
// it is passed to the reader.
void IPCAppGetVideoOSDInfoTask::Fill(int32_t channel, int32_t label_count) {
  channel_ = channel;
  label_count_ = label_count;
}

int32_t IPCAppGetVideoOSDInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The first argument is 1 for a camera and 0 for other types; Apply passes the same flag to the
  // reader so that request and reply agree.
  return comm->GetOsd(device->GetType() == 0 ? 1 : 0, channel_, replies, DeviceWide(device), &word_);
}

void IPCAppGetVideoOSDInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  const int camera = device->GetType() == 0 ? 1 : 0;
  IPCChannel* channel = RecorderChannel(device, channel_);
  // Must stay ahead of the next line, which goes through channel for every type but a camera.
  if (!camera && channel == nullptr) return;
  OSDInfo* held = camera ? device->GetOSDInfo() : channel->GetOSDInfo();
  // Read into a copy of the stored text, which replaces the original only if the reader returns 0.
  OSDInfo read = *held;
  const int rc = comm->OnGetOsd(comm_id_, &read, camera, channel_, label_count_);
  TakePeekResult(rc, 0, "OSD Info");
  if (rc == 0) *held = read;
}

IPCAppSetVideoOSDInfoTask::IPCAppSetVideoOSDInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetOsdOk, kMsgSetOsdFailed, kMsgSetOsdTimeout) {}

void IPCAppSetVideoOSDInfoTask::Fill(int32_t channel, const HvWOsdInfo_s& osd, int32_t label_count) {
  // The text is copied because Build sends it and Apply stores it later, after the caller's object
  // may be gone.
  channel_ = channel;
  osd_ = osd;
  label_count_ = label_count;
}

int32_t IPCAppSetVideoOSDInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetOsd(&osd_, device->GetType() == 0 ? 1 : 0, channel_, replies, DeviceWide(device), label_count_);
}

void IPCAppSetVideoOSDInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // For a camera only the on-screen text is stored; the first label renames something only on a
  // recorder's channel.
  if (device->GetType() == 0) {
    device->SetOSDInfo(osd_);
    return;
  }
  IPCChannel* channel = device->GetChannelList()->FindById(channel_);
  if (channel == nullptr) return;
  channel->SetOSDInfo(osd_);
  char name[kChannelNameMax + 1];
  // The first label doubles as the channel's name. It is cut to 64 bytes plus the terminator,
  // while the stored on-screen text keeps the full label.
  str_copy_bounded_utf8(name, sizeof name, osd_.label_texts[0]);
  channel->SetName(name);
  // Sized from the record's own field, so the two stay equal if that field changes. sizeof does
  // not evaluate the call.
  char display[sizeof(channel->GetBaseInfo()->display_name)];
  // Built from the channel id and the shortened name, so it must follow the cut above.
  IPCUtils::FormatChannelName(display, sizeof display, channel_, name, channel->GetBaseInfo()->in_use);
  channel->SetDisplayName(display);
}

// ---------------------------------------------------------------- switches and display settings

void IPCAppDevSettingValuesTask::Fill(int32_t first, int32_t second) {
  // What the two values mean depends on the class: brightness and stretch mode, or polling switch
  // and interval. The video message, screensaver and smart awake tasks use the first and ignore
  // the second.
  first_ = first;
  second_ = second;
}

IPCAPPDevSetVideoMsgSwitchTask::IPCAPPDevSetVideoMsgSwitchTask(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key)
    : IPCAppDevSettingValuesTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevSetVideoMsgSwitchTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetVideoMessage(first_, replies, DeviceWide(device));
}

void IPCAPPDevSetVideoMsgSwitchTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Written straight into the device's switch record; there is no setter in between.
  device->GetSwitchStatusInfo()->video_message_switch = first_;
}

IPCAppDevSetScreenParamTask::IPCAppDevSetScreenParamTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCAppDevSettingValuesTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAppDevSetScreenParamTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetDisplayScreen(first_, second_, replies, DeviceWide(device));
}

void IPCAppDevSetScreenParamTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // The order matches the request: the first value is the brightness, the second the stretch mode.
  // Swapping them in Fill would store and send both wrongly.
  DisplayWords(device)[kDisplayBrightness] = first_;
  DisplayWords(device)[kDisplayStretchMode] = second_;
}

IPCAppDevSetScreenSaverTask::IPCAppDevSetScreenSaverTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCAppDevSettingValuesTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAppDevSetScreenSaverTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The mode is fixed and the caller chooses only the switch: Fill with 1 sends mode 1 and switch
  // 1, with 0 it sends mode 1 and switch 0.
  return comm->SetScreensaver(kScreensaverMode, first_, replies, DeviceWide(device));
}

void IPCAppDevSetScreenSaverTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // The mode is stored along with the switch, because the request set it on the device too.
  DisplayWords(device)[kDisplaySaverMode] = kScreensaverMode;
  DisplayWords(device)[kDisplaySaverSwitch] = first_;
}

IPCAppDevSetSmartAwakeTask::IPCAppDevSetSmartAwakeTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCAppDevSettingValuesTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAppDevSetSmartAwakeTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetSmartAwake(first_, replies, DeviceWide(device));
}

void IPCAppDevSetSmartAwakeTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  DisplayWords(device)[kDisplaySmartAwake] = first_;
}

IPCAppDevSetPollingConfigTask::IPCAppDevSetPollingConfigTask(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key)
    : IPCAppDevSettingValuesTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAppDevSetPollingConfigTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetDisplayPolling(first_, second_, replies, DeviceWide(device));
}

void IPCAppDevSetPollingConfigTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Filled with 1 and 30, the task sends both and leaves the switch word at 1 and the interval
  // word at 30.
  DisplayWords(device)[kDisplayPollingSwitch] = first_;
  DisplayWords(device)[kDisplayPollingInterval] = second_;
}

IPCAppDevGetCondenseVideoIntervalTask::IPCAppDevGetCondenseVideoIntervalTask(int32_t* id_out, TaskHost* context,
                                                                             const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAppDevGetCondenseVideoIntervalTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetCondenseVideo(replies, DeviceWide(device));
}

void IPCAppDevGetCondenseVideoIntervalTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  CondenseVideoInterval read{};
  // The reader lists what the section held: without it there is no empty list.
  const int rc = ReplyCarriesSections(comm, comm_id_, "download_capability", {"condense_video"}) != 0
                     ? -1
                     : comm->OnGetCondenseVideo(read.values, comm_id_, &read.count);
  // Here rc is -1 when the section is absent, otherwise the reader's own code. Any failure keeps
  // the intervals already stored instead of replacing them with the zeroed record.
  if (rc != 0) {
    ReaderFailed(rc, nullptr);
    return;
  }
  device->SetCondenseVideoInterval(read);
}

// ---------------------------------------------------------------- weather forecast

IPCAPPDevGetWeatherForecastCapabilityTask::IPCAPPDevGetWeatherForecastCapabilityTask(int32_t* id_out, TaskHost* context,
                                                                                     const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetWeatherForecastCapabilityTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetWeatherForecastCapability(replies, DeviceWide(device));
}

void IPCAPPDevGetWeatherForecastCapabilityTask::Apply(IPCDevice*, HVWCOMMHLIPC* comm) {
  // The count goes into the task, not the device record: Report hands it to the receiver, so the
  // device argument is unused.
  const int rc = comm->OnGetWeatherForecastCapability(&plan_count_, comm_id_);
  if (rc != 0) ReaderFailed(rc, "weather forecast capability");
}

void IPCAPPDevGetWeatherForecastCapabilityTask::Report() {
  // The plan count travels only with a successful read.
  const uint32_t value = result_ == 0 ? static_cast<uint32_t>(plan_count_) : 0xFFFFFFFFu;
  // A count of 8 after a good read is posted as 8; any failure posts 0xFFFFFFFF, which cannot be
  // confused with a device that allows 0 plans. It depends on result_, so it must run after the
  // reply has been handled.
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue, value, -1, nullptr);
}

IPCAPPDevGetWeatherForecastInfoTask::IPCAPPDevGetWeatherForecastInfoTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetWeatherForecastInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetWeatherForecastInfo(replies, DeviceWide(device));
}

void IPCAPPDevGetWeatherForecastInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  int32_t enabled = 0;
  // Sized from the record's location field, so a city that fits here also fits when copied there.
  char city[sizeof(SwitchStatusInfo::location)] = {};
  const int rc = comm->OnGetWeatherForecastInfo(&enabled, city, sizeof city, comm_id_);
  // The reader's code is put into error_code_ directly, 0 included; result_ is not touched by this
  // method.
  error_code_ = rc;
  if (rc != 0) return;
  SwitchStatusInfo* states = device->GetSwitchStatusInfo();
  // Switch and city are stored together, after the check, so the record never pairs a new switch
  // with an old city.
  states->weather_forecast_switch = enabled;
  str_copy_field(states->location, city);
}

IPCAPPDevGetWeatherForecastPlanTask::IPCAPPDevGetWeatherForecastPlanTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetWeatherForecastPlanTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetWeatherForecastPlans(replies, DeviceWide(device));
}

void IPCAPPDevGetWeatherForecastPlanTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  HvWWeatherPlan_s plans[kWeatherPlanMax] = {};
  int32_t count = 0;
  const int rc = comm->OnGetWeatherForecastPlans(plans, kWeatherPlanMax, comm_id_, &count);
  // The reader's code counts only if there were rows. With count 0 and rc -1 the error code is 0
  // and an empty plan list is stored; with count 3 and rc -1 it is -1 and the old plans stay.
  error_code_ = count > 0 ? rc : 0;
  // No rows: the device has no plans; a row that cannot be read keeps the model.
  if (count > 0 && rc != 0) return;
  device->SetWeatherForecastPlan(plans, count);
}

IPCAPPDevSetWeatherForecastInfoTask::IPCAPPDevSetWeatherForecastInfoTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

void IPCAPPDevSetWeatherForecastInfoTask::Fill(int32_t enabled, const char* city_id) {
  enabled_ = enabled;
  // A null city becomes empty text, which is then both sent and stored.
  str_copy_field(city_id_, city_id != nullptr ? city_id : "");
}

int32_t IPCAPPDevSetWeatherForecastInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetWeatherForecastInfo(enabled_, city_id_, replies, DeviceWide(device));
}

void IPCAPPDevSetWeatherForecastInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  SwitchStatusInfo* states = device->GetSwitchStatusInfo();
  states->weather_forecast_switch = enabled_;
  // The city id goes into the same location field that the reading task fills from the device's
  // answer.
  str_copy_field(states->location, city_id_);
}

IPCAPPDevSetWeatherForecastPlanTask::IPCAPPDevSetWeatherForecastPlanTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

void IPCAPPDevSetWeatherForecastPlanTask::Fill(const HvWWeatherPlan_s* plans, int32_t count) {
  // Clears rows left by an earlier Fill, so that none remain beyond the new count.
  std::memset(plans_, 0, sizeof plans_);
  // A null list or a count of 0 or less gives 0, a count above kWeatherPlanMax is cut to it, and
  // one in between is kept. This keeps the copy below inside plans_.
  count_ = plans != nullptr && count > 0 ? (count < kWeatherPlanMax ? count : kWeatherPlanMax) : 0;
  for (int32_t i = 0; i < count_; ++i) plans_[i] = plans[i];
}

int32_t IPCAPPDevSetWeatherForecastPlanTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->AddWeatherForecastPlans(plans_, count_, replies, DeviceWide(device));
}

void IPCAPPDevSetWeatherForecastPlanTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Stores the limited list that was sent, so a plan cut off in Fill reaches neither the device
  // nor the record.
  device->SetWeatherForecastPlan(plans_, count_);
}
