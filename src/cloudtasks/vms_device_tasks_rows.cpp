// The conversion of a VMS device row into a device record: base fields,
// the vendor check, the ModuleSpec (or the default one), the capability
// blocks each support test lets through, and the connection data. The records
// are the task's own; no lock is taken here.
#include <cctype>
#include <cstring>
#include <new>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/vms_records.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "cloudtasks/vms_device_tasks.h"
#include "devicemodel/device_copy.h"
#include "devicemodel/device_list_context.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Kept in lower case because VendorTest lowers the maker's name before it searches for this word.
constexpr char kVendorWord[] = "halvern";
constexpr int32_t kAllModes = 0x1 | 0x2 | 0x4;  // local, p2p and relay
// Either bit is enough for the image block: 0x6 & 0xC gives 0x4 and passes, 0x3 & 0xC gives 0 and
// does not.
constexpr int32_t kImageListBits = 0x4 | 0x8;

// The match is exact and case-sensitive, so an empty or unknown status counts as offline.
bool IsOnline(const char* status) { return std::strcmp(status, "ONLINE") == 0; }

// A ModuleSpec value as the support tests read it: the device's own for a
// single-channel device; for a multi-channel device the common block's when
// set, else the channel's (0 for a channel the record does not hold).
template <class Read>
int32_t SpecValue(IPCDevice* device, int32_t channel, const char* what, Read read) {
  if (!device->IsMultiChannel()) return read(*device->GetDeviceModuleSpec());
  const int32_t common = read(*device->GetCommonModuleSpec());
  // With a negative channel only the common block is asked, so its 0 is the final answer and no
  // channel lookup is logged as an error.
  if (common != 0 || channel < 0) return common;
  IPCChannel* c = device->GetChannelList()->FindById(channel);
  if (c == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDevice:: IsSupport%s error, channel id not found!\n", what);
    return 0;
  }
  return read(*c->GetModuleSpec());
}

// The device's audio record from the row: speaker and microphone support as
// its ModuleSpec lists them, the microphone's sampling-rate positions (the
// speaker's when it names none) and codecs.
AudioCapability AudioOf(const HvWRegionDevice_s& row) {
  // Cleared first, so rate and codec slots past the copied counts read as 0.
  AudioCapability caps;
  std::memset(&caps, 0, sizeof caps);
  const int32_t audio = row.caps.moduleSpec.audio;
  caps.device_flag1 = (audio & MS_AUDIO_SPEAKER) != 0 ? 1 : 0;
  caps.device_flag2 = (audio & MS_AUDIO_MICROPHONE) != 0 ? 1 : 0;
  caps.mic_volume = row.caps.microphone.volume;
  caps.speaker_volume = row.caps.speaker.volume;
  // The list and its count must come from the same block: one positive microphone count picks both
  // from the microphone, otherwise both come from the speaker.
  const bool mic_rates = row.caps.microphone.sampling_rate_num > 0;
  const int32_t* rates = mic_rates ? row.caps.microphone.sampling_rate : row.caps.speaker.sampling_rate;
  int32_t n = mic_rates ? row.caps.microphone.sampling_rate_num : row.caps.speaker.sampling_rate_num;
  // The count comes from the row, so it is capped before the loop writes into the fixed array. A
  // negative count copies nothing, because the loop does not run, and is stored as 0.
  if (n > kAudioRateMax) n = kAudioRateMax;
  for (int32_t i = 0; i < n; ++i) caps.rates[i] = rates[i];  // positions; the setter maps them to Hz
  caps.rate_count = n < 0 ? 0 : n;
  // Codecs have no fallback to the speaker: a microphone that lists none leaves encode_count at 0.
  int32_t e = row.caps.microphone.encode_type_num;
  if (e > kAudioEncodeMax) e = kAudioEncodeMax;
  for (int32_t i = 0; i < e; ++i) caps.encode_types[i] = row.caps.microphone.encode_type[i];
  caps.encode_count = e < 0 ? 0 : e;
  return caps;
}

// The recorder channel of a camera on a recorder keeps the row's speaker and
// microphone values as its capability and its current settings.
void HandAudioToChannel(IPCDevice* device, const HvWRegionDevice_s& row) {
  // The lookup uses the number one below the device's channel, so a device on channel 1 hands its
  // values to the channel with id 0. If the list holds no such id, nothing is kept.
  IPCChannel* c = device->GetChannelList()->FindById(device->GetChannelID() - 1);
  if (c == nullptr) return;
  const AudioCapability caps = AudioOf(row);
  // The setter gets a bare array, so the position carries the meaning: support flag, volume, mute.
  // The support flag comes from the ModuleSpec bits by way of AudioOf, the other two straight from
  // the row.
  const int32_t speaker[kSpeakerVmsWords] = {caps.device_flag1, row.caps.speaker.volume, row.caps.speaker.mute};
  const HvWMicrophoneCapability_s& mic = row.caps.microphone;
  // Eight words in a fixed order, again with the support flag first. A new word has to be added
  // here, in kMicrophoneVmsWords and in the setter together.
  const int32_t microphone[kMicrophoneVmsWords] = {caps.device_flag2,     mic.volume,           mic.mute, mic.vad,
                                                   mic.input_device_type, mic.noise_cancelling, mic.aec,  mic.channels};
  c->SetSpeakerFromVms(speaker);
  c->SetMicrophoneFromVms(microphone);
  c->KeepMicrophoneCopy();
}

}  // namespace

// Builds a new record from the row's plain columns; the capability blocks and the connection data
// are left to the task's later steps. The caller owns the result and gets null when memory runs
// out. A non-zero full also copies the channel name, the capability text and the parent site. Type
// and channel number must be set here, since CopyModuleSpec and CopyCapabilities branch on them.
IPCDevice* VmsRowToDevice(const HvWRegionDevice_s& row, int64_t site_id, int full, const char* vms_id,
                          CloudTaskHost* host) {
  IPCDevice* d = new (std::nothrow) IPCDevice();
  if (d == nullptr) return nullptr;
  int32_t type = -1;
  int32_t subtype = -1;
  // Both parts start at -1, so a part the split does not write stays -1 instead of being
  // undefined.
  device_split_type(IPCUtils::ParseDeviceType(row.deviceType), &type, &subtype);
  d->SetType(type);
  d->SetSubType(subtype);
  d->SetDeviceId(row.id);
  d->SetAlias(row.deviceName);
  d->SetCloudDeviceId(row.devId);
  d->SetDevModel(row.deviceModel);
  d->SetChannelID(row.channel);
  d->SetFirmwareVersion(row.firmwareVersion);
  d->SetHardwareVersion(row.hardwareVersion);
  d->SetMac(row.macAddress);
  if (full) {
    d->SetChannelName(row.channelName);
    d->SetCapability(row.capability);
  }
  // List kind 0 takes the online state. MergeVmsDevice puts back a known device's states only from
  // kind 1 up, so this one is not restored to its old value there.
  d->SetListState(IsOnline(row.onlineStatus) ? 1 : 0, 0);
  d->SetVmsName("DEFAULTNAME");
  d->SetSiteUtc(row.siteUtc);
  d->SetPackageStatus(row.packageStatus);
  d->SetUsername("admin");
  d->SetPassword(row.password);
  // A row without a parent says -1; the record keeps 0 for none.
  d->SetParentDeviceId(row.parentId > 0 ? row.parentId : 0);
  if (full) d->SetParentSiteId(row.parentSiteId);
  d->SetParentOnline(IsOnline(row.parentOnlineStatus) ? 1 : 0);
  // Devices are reached through the default cloud; a fresh record has no
  // request object yet, so the host goes only into its addresses.
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host);
  // The cloud object may be absent; the two address setters below then get an empty text, not a
  // null pointer.
  const char* cloud_host = cloud != nullptr ? cloud->GetIPDomain() : "";
  d->SetCloudServerUrl(cloud_host);
  d->SetCloudRelayDefaults(cloud_host);
  d->SetVmsId(vms_id != nullptr ? vms_id : "");
  d->SetVmsSiteId(site_id);
  return d;
}

// Returns 0 for an accepted maker and -1 for a refused one. The name is lowered inside the row
// itself, so later readers of the row see the lower-case form. A row that names no maker is
// accepted, and so is a name that only contains the vendor word, in whatever case.
int IPCAppVMSDeviceParseTask::VendorTest(HvWRegionDevice_s* row) {
  char* maker = row->caps.deviceInfo.manufacturer_name;
  // The cast to unsigned char is required: std::tolower is undefined for a negative value, which a
  // plain char above 0x7F can be.
  for (char* p = maker; *p != '\0'; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (maker[0] == '\0' || std::strstr(maker, kVendorWord) != nullptr) return 0;
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: device %lld of another maker refused\n",
               static_cast<long long>(row->id));
  // Both codes are set because the later steps test different ones: the copy steps stop on
  // result_, while CopyConnectionInfo looks only at error_code_.
  result_ = HV_RESULT_FAILED;
  error_code_ = HV_RESULT_FAILED;
  SetNextStep(-1);
  return -1;
}

// Sorts out earlier failures before the maker is looked at. A result that is already set stays as
// it is, and a bare error code is turned into a failed result. The return value of VendorTest is
// not needed, since a refusal is recorded in the task's own fields.
void IPCAppVMSDeviceParseTask::CheckVendor(HvWRegionDevice_s* row) {
  if (result_ != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorVMS:: Failed to get basic info\n");
    return;
  }
  if (error_code_ != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: Failed to peek basic info\n");
    result_ = HV_RESULT_FAILED;
    return;
  }
  VendorTest(row);
}

// Refines what VmsRowToDevice took from the row's columns. A field the device info leaves empty
// does not erase the earlier value: with an empty sw_version the record keeps the row's
// firmwareVersion. The region count is the exception and is written even when it is 0.
void IPCAppVMSDeviceParseTask::CopyBasicInfo(IPCDevice* device, HvWRegionDevice_s* row) {
  if (result_ != 0) return;
  const HvWDeviceBasicInfo_s& info = row->caps.deviceInfo;
  if (info.features > 0) device->SetFeatures(info.features);
  if (info.sw_version[0] != '\0') device->SetFirmwareVersion(info.sw_version);
  if (info.hw_version[0] != '\0') device->SetHardwareVersion(info.hw_version);
  if (info.device_model[0] != '\0') device->SetDevModel(info.device_model);
  device->SetRoiRegionNum(info.roi_reg_num);
  // Repeating the test after CheckVendor gives the same verdict, because lowering a lower-case
  // name changes nothing.
  VendorTest(row);
}

// Replaces the whole block with a minimal one: password change, preview and playback in all three
// modes, and one version each for streaming, relay and p2p. CopyModuleSpec has already marked the
// spec as loaded, so the 0 set here has to come after that call to stand.
void IPCAppVMSDeviceParseTask::BuildDefaultModuleSpec(IPCDevice* device) {
  device->SetSpecLoaded(0);
  ModuleSpec* m = device->GetDeviceModuleSpec();
  // Every capability not named below becomes 0, so SpecValue finds no image, smart-detection, AI
  // or corridor support in this block.
  std::memset(m, 0, sizeof *m);
  m->change_password = 1;
  m->preview = kAllModes;
  m->playback = kAllModes;
  str_copy_field(m->streaming_support_versions[0], "1.0");
  // Each count must match the number of version texts filled in, here one, in slot 0.
  m->streaming_version_count = 1;
  str_copy_field(m->relay_support_versions[0], "1.3");
  m->relay_version_count = 1;
  str_copy_field(m->p2p_support_versions[0], "1.1");
  m->p2p_version_count = 1;
}

// Fills the device's ModuleSpec and, for a camera, prepares its channel. It must run before
// CopyCapabilities, whose support tests read this block.
void IPCAppVMSDeviceParseTask::CopyModuleSpec(IPCDevice* device, const HvWRegionDevice_s& row) {
  if (result_ != 0) return;
  device->SetSpecLoaded(1);
  if (error_code_ != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: Failed to peek module capabilities info\n");
    result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return;
  }
  // Only a device with a parent falls back to the default block. With parentId 12 and no relay
  // versions it gets the default; with parentId -1 and no relay versions it keeps the row's own
  // block.
  if (row.parentId > 0 && row.caps.moduleSpec.relay_version_count <= 0) {
    BuildDefaultModuleSpec(device);
  } else {
    *device->GetDeviceModuleSpec() = row.caps.moduleSpec;
  }
  ModuleSpec* m = device->GetDeviceModuleSpec();
  // These changes follow the block assignment because it would overwrite them.
  if (device->GetType() == DEVICE_TYPE_RECORDER) m->local_storage = 1;
  if (device->GetType() != DEVICE_TYPE_CAMERA) return;
  const int32_t channel = device->GetChannelID();
  // A camera on a recorder needs enough channels for its own index to exist: channel 3 gives 4
  // channels, 0 to 3. A camera without a parent gets one.
  m->max_channels = row.parentId > 0 ? channel + 1 : 1;
  device->EnsureChannels();
  IPCChannelList* channels = device->GetChannelList();
  // The channel number comes from the row and can be negative or past the end, for example 2 on a
  // camera without a parent. The ModuleSpec is kept then, but no channel is named or enabled.
  if (channel < 0 || channel >= channels->count()) return;
  IPCChannel* c = channels->get(channel);
  if (c == nullptr) return;
  c->SetChannelId(0);
  c->SetEnabled(1);
  c->SetOnline(1);
  char alias[kVmsChannelAliasLen] = {};
  str_copy_field(alias, device->GetAlias());
  c->SetAlias(alias);
  char display[256] = {};
  // The name is built from the channel's id and enabled state, so both must be set before this
  // call.
  IPCUtils::FormatChannelName(display, sizeof display, c->GetChannelId(), alias, c->IsEnabled());
  c->SetDisplayName(display);
}

// Copies a block only when the matching support test passes, so a row's unsupported block never
// reaches the record. The audio, motor, PTZ, image, smart-detection, AI, corridor and alarm-audio
// blocks also need a camera; playback scale, fish-eye and media encryption do not. When a
// multi-channel device has no channel with this number, blocks meant for the channel are dropped.
void IPCAppVMSDeviceParseTask::CopyCapabilities(IPCDevice* device, const HvWRegionDevice_s& row) {
  if (result_ != 0) return;
  if (error_code_ != 0) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  const int32_t channel = device->GetChannelID();
  const bool multi = device->IsMultiChannel() != 0;
  const bool camera = device->GetType() == DEVICE_TYPE_CAMERA;
  // Blocks of a multi-channel device go to the channel and set no flag.
  IPCChannel* ch = multi ? device->GetChannelList()->FindById(channel) : nullptr;
  // MergeVmsDevice later adds these flags to the listed record, so each one is set only where its
  // block was stored on the device itself.
  CapabilityPresence* present = device->GetCapabilityPresence();
  const VmsRowCapabilities& caps = row.caps;
  // Audio differs from the blocks below: it is stored on the device even when that has several
  // channels, and only the flag is held back. HandAudioToChannel serves the recorder channel
  // separately.
  if (camera && device->IsSupportAudio(1, channel)) {
    device->SetAudioCapability(AudioOf(row));
    if (!multi) present->audio = 1;
  }
  if (camera && device->IsSupportMotorPrivate(1, channel)) {
    if (!multi) {
      device->SetMotorCapability(caps.motor);
      present->motor = 1;
    } else if (ch != nullptr) {
      *ch->GetMotorCapability() = caps.motor;
    }
  }
  if (camera && device->IsSupportPTZPrivate(1, channel)) {
    if (!multi) {
      device->SetPTZCapability(caps.ptz);
      present->ptz = 1;
    } else if (ch != nullptr) {
      *ch->GetPTZCapability() = caps.ptz;
    }
  }
  const int32_t image = SpecValue(device, channel, "ImageCapabilityPrivate",
                                  [](const ModuleSpec& m) -> int32_t { return m.image_capability; });
  const int32_t image_list =
      SpecValue(device, channel, "ImageListPrivate", [](const ModuleSpec& m) -> int32_t { return m.image_list; });
  // Both values must agree: a non-zero image_capability alone is not enough when image_list has
  // neither of the two bits.
  if (camera && image != 0 && (image_list & kImageListBits) != 0) {
    if (!multi) {
      device->SetImageCapability(caps.image);
      present->image = 1;
    } else if (ch != nullptr) {
      *ch->GetImageCapability() = caps.image;
    }
  }
  if (camera &&
      SpecValue(device, channel, "SmartDetection", [](const ModuleSpec& m) -> int32_t { return m.smart_detection; })) {
    if (!multi) {
      device->SetSmartDetection(caps.smartDetection);
      present->smart_detection = 1;
    } else if (ch != nullptr) {
      *ch->GetSmartDetection() = caps.smartDetection;
    }
  }
  if (camera && SpecValue(device, channel, "AICapability",
                          [](const ModuleSpec& m) -> int32_t { return m.ai_enhance_capability; })) {
    if (!multi) {
      device->SetAICapability(caps.aiEnhance);
      present->ai = 1;
    } else if (ch != nullptr) {
      *ch->GetAICapability() = caps.aiEnhance;
    }
  }
  // Corridor support lets the image-switch settings through. No presence flag goes with them, on
  // the device or on the channel.
  if (camera &&
      SpecValue(device, channel, "Corridor", [](const ModuleSpec& m) -> int32_t { return m.corridor_mode; })) {
    if (!multi) {
      *device->GetImageSwitchConfig(-1) = caps.imageSwitch;
    } else if (ch != nullptr) {
      *ch->GetImageSwitchConfig() = caps.imageSwitch;
    }
  }
  // The device-wide blocks read the common ModuleSpec of a multi-channel device.
  const ModuleSpec& own = multi ? *device->GetCommonModuleSpec() : *device->GetDeviceModuleSpec();
  if (camera && own.personalized_audio_alarm != 0) {
    device->SetAlarmAudioTypeCapability(caps.alarmAudioType);
  }
  if (own.playback_scale != 0) {
    // The entries point into the row and are not copies, so the row must stay alive until the
    // setter returns. Slots past the count stay null.
    const char* texts[kPlaybackScaleMax] = {};
    // The row's count is limited at both ends before it is used as an index: above
    // kPlaybackScaleMax it becomes that maximum, and -1 becomes 0.
    int32_t n = caps.scaleNum > kPlaybackScaleMax ? kPlaybackScaleMax : caps.scaleNum;
    if (n < 0) n = 0;
    for (int32_t i = 0; i < n; ++i) texts[i] = caps.scale[i].value;
    device->SetPlaybackScaleCapability(texts, n);
    if (!multi) present->scale = 1;
  }
  if (device->IsSupportFishEyePrivate(channel)) {
    int32_t values[20];
    // The copy below takes 20 words of 4 bytes, 80 bytes in all. A field added to the fish-eye
    // block stops the build here instead of being cut off or read out of bounds.
    static_assert(sizeof values == sizeof caps.fishEye, "fish-eye block is 20 words");
    std::memcpy(values, &caps.fishEye, sizeof values);
    if (!multi) {
      device->SetFishEyeCapabilityFromValues(values);
      present->fish_eye = 1;
    } else if (ch != nullptr) {
      ch->SetFishEyeCapability(values);
    }
  }
  // The switch value comes from the row itself, not from its capability blocks; the ModuleSpec
  // only decides whether it applies.
  if (own.media_encrypt != 0) device->SetMediaEncryptSwitch(row.mediaEncrypt);
}

// Chooses how the device is reached. A non-zero deviceUrl marks the address as the device's own,
// kept as IP and port in mode 0. Otherwise the same two fields describe a relay, and mode 1 gets
// full URLs. Only error_code_ is tested here, not result_.
void IPCAppVMSDeviceParseTask::CopyConnectionInfo(IPCDevice* device, const HvWRegionDevice_s& row) {
  if (error_code_ != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: Failed to peek basic info\n");
    result_ = HV_RESULT_FAILED;
    return;
  }
  const RelayServerInfo_s& relay = row.relay;
  if (relay.deviceUrl != 0) {
    device->SetConnectMode(0);
    device->SetIP(relay.url);
    device->SetHttpPort(relay.port);
    return;
  }
  device->SetConnectMode(1);
  char http[128] = {};
  char https[128] = {};
  // Both URLs share one host and port and differ only in the scheme.
  str_format_bounded(http, sizeof http, "http://%s:%d", relay.url, relay.port);
  str_format_bounded(https, sizeof https, "https://%s:%d", relay.url, relay.port);
  device->SetRelayUrls(http, https);
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  // Without a cloud object the second address is left as it was; the relay URLs are already stored
  // by then.
  if (cloud != nullptr) {
    char second[512] = {};
    str_format_bounded(second, sizeof second, "%s:%d", cloud->GetIPDomain(), cloud->GetPort());
    device->SetSecondCloudAddress(second);
  }
}

// Runs the whole conversion of one row. The order matters: the base record supplies type and
// channel, the ModuleSpec decides which capabilities are copied, and the channels must exist
// before audio is handed over. The record joins converted_ whatever the steps reported, so the
// outcome has to be read from result_.
void IPCAppVMSDeviceParseTask::ConvertAndCheck(HvWRegionDevice_s* row, int64_t site_id) {
  IPCDevice* d = ConvertRow(*row, site_id, 1);
  if (d == nullptr) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  CheckVendor(row);
  CopyBasicInfo(d, row);
  CopyModuleSpec(d, *row);
  CopyCapabilities(d, *row);
  CopyConnectionInfo(d, *row);
  if (row->parentId > 0) HandAudioToChannel(d, *row);
  // A record the list did not take has no other owner, so it is deleted here.
  if (converted_.add(d) != 0) delete d;
}

// Carries one converted record into the context's list and returns 0, or -1 when memory or the
// list fails. With update_known a listed device is overwritten in place, so pointers to it stay
// valid; without it a new record is added and no lookup is made. The converted record is only read
// and stays with the caller.
int MergeVmsDevice(IPCDeviceListContext* list, IPCDevice* converted, int32_t page, int update_known) {
  IPCDevice* known = nullptr;
  if (update_known) {
    const IPCDeviceKey key = {converted->GetDeviceId(), kDeviceListKindAny, -1};
    known = list->FindDeviceById(nullptr, key, 1);
  }
  IPCDevice* target = known != nullptr ? known : new (std::nothrow) IPCDevice();
  if (target == nullptr) return -1;
  // A known device keeps its memberships of the other lists.
  int32_t kept[kDeviceListKinds] = {};
  // Saved before the copy, which may overwrite the states. Kind 0 is left out on purpose, so the
  // online state is not put back to its old value.
  for (int32_t k = 1; k < kDeviceListKinds; ++k) kept[k] = target->GetListState(k);
  DeviceCopyTo(converted, target);
  if (known != nullptr) {
    for (int32_t k = 1; k < kDeviceListKinds; ++k) target->SetListState(kept[k], k);
  }
  // The copy keeps the target's presence flags: add the blocks just stored.
  CapabilityPresence* to = target->GetCapabilityPresence();
  const CapabilityPresence* from = converted->GetCapabilityPresence();
  // The flags are only ever added: a known device with motor 1 keeps it when the new record has
  // motor 0.
  to->audio |= from->audio;
  to->motor |= from->motor;
  to->ptz |= from->ptz;
  to->scale |= from->scale;
  to->fish_eye |= from->fish_eye;
  to->image |= from->image;
  to->smart_detection |= from->smart_detection;
  to->ai |= from->ai;
  // A negative page leaves the stored page alone.
  if (page >= 0) target->SetVmsPage(page);
  list->ReconnectDevice(target);
  // A known target is already listed, so the test stops before add. That also means the delete can
  // only reach a record made in this call, never one the list holds.
  if (known == nullptr && list->GetDeviceList()->add(target) != 0) {
    delete target;
    return -1;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorVMS:: ##### getDeviceList add new device | dev id = %lld\n",
               static_cast<long long>(target->GetDeviceId()));
  return 0;
}
