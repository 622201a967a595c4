/*
 * Copies one device record over another, and merges a freshly found record into the one already
 * held. DeviceCopyTo goes through the record block by block with the helpers above it and makes
 * the destination an independent copy. MergeFound is selective: it sets aside the stored values
 * that must survive, lets the share flag and online states decide which capabilities and channels
 * to take, overwrites the base information, and then puts the kept values back. That order
 * matters, because the decision reads stored fields that the overwrite replaces. No lock is taken
 * directly in this code.
 */
#include "devicemodel/device_copy.h"

#include <cstring>

#include "devicemodel/device_member_lists.h"
#include "util/bounded_copy.h"

namespace {

// Channel positions whose share words the priority merge keeps.
constexpr int32_t kShareWordPositions = kHiddenChannelMax;

void copy_storage_tables(IPCDevice* src, IPCDevice* dst) {
  dst->CopySdCardTableFrom(*src);
  dst->CopyDiskTableFrom(*src);
  dst->SetSdFormatStatus(src->GetSdCount());
  dst->SetDiskCount(src->GetDiskCount());
}

// The channel merge: the stored list takes copies of the incoming channels, each
// keeping the blocks of a stored channel with the same id.
void merge_channels(IPCDevice* stored, IPCDevice* incoming) {
  // CopyChannels takes the source list first and the destination second. The last argument selects
  // the mode: 0 is this merge, while DeviceCopyTo passes 1 for a plain full copy.
  IPCChannelList::CopyChannels(incoming->GetChannelList(), stored->GetChannelList(), 0);
}

// The five sharing values of one channel, held aside while merge_channels rewrites the list they
// came from.
struct ChannelShareWords {
  int32_t state, mode, permission, time_allowed, value;
};

// Saves the share words of the stored channels, merges, then writes them back over whatever the
// merge brought in. Words are matched by list position, not by channel id, so this relies on the
// merged list keeping its order. Channels past the last covered position keep what the merge gave
// them.
void merge_channels_keeping_share_words(IPCDevice* stored, IPCDevice* incoming) {
  ChannelShareWords kept[kShareWordPositions];
  IPCChannelList* list = stored->GetChannelList();
  int32_t old_count = list->count();
  if (old_count > kShareWordPositions) old_count = kShareWordPositions;
  for (int32_t i = 0; i < old_count; ++i) {
    IPCChannel* c = list->get(i);
    kept[i] = {c->GetShareState(), c->GetShareMode(), c->GetSharePermission(), c->GetShareTimeAllowed(),
               c->GetShareValue()};
  }
  merge_channels(stored, incoming);
  for (int32_t i = 0; i < list->count() && i < kShareWordPositions; ++i) {
    IPCChannel* c = list->get(i);
    // Positions that did not exist before the merge get zeros instead of the incoming words. With
    // 4 stored channels and 6 after the merge, positions 0 to 3 get their old words back and
    // positions 4 and 5 are cleared.
    ChannelShareWords w = i < old_count ? kept[i] : ChannelShareWords{0, 0, 0, 0, 0};
    c->SetShareState(w.state);
    c->SetShareMode(w.mode);
    c->SetSharePermission(w.permission);
    c->SetShareTimeAllowed(w.time_allowed);
    c->SetShareValue(w.value);
  }
}

// The blocks are assigned through the pointers the getters return, with no setter involved. They
// are named one by one, so a new detection block is not carried by DeviceCopyTo until it gets a
// line here.
void copy_smart_event_blocks(IPCDevice* src, IPCDevice* dst) {
  *dst->GetMotionDetectionInfo() = *src->GetMotionDetectionInfo();
  dst->CopyRegionSetsFrom(*src);
  *dst->GetLineCrossingDetectionInfo() = *src->GetLineCrossingDetectionInfo();
  *dst->GetFaceDetectionInfo() = *src->GetFaceDetectionInfo();
  *dst->GetVehicleDetectionInfo() = *src->GetVehicleDetectionInfo();
  *dst->GetSceneChangeDetectionInfo() = *src->GetSceneChangeDetectionInfo();
  *dst->GetDefocusDetectionInfo() = *src->GetDefocusDetectionInfo();
  *dst->GetAudioExceptionDetectionInfo() = *src->GetAudioExceptionDetectionInfo();
  *dst->GetCryDetectionInfo() = *src->GetCryDetectionInfo();
  *dst->GetTamperDetectionInfo() = *src->GetTamperDetectionInfo();
  for (int32_t kind = 0; kind < kAlarmEnableKinds; ++kind) {
    *dst->GetEventAlarmEnableInfo(kind) = *src->GetEventAlarmEnableInfo(kind);
  }
}

void copy_settings_records(IPCDevice* src, IPCDevice* dst) {
  dst->CopyRecordPlanFrom(*src);
  dst->SetWifiConnectionInfo(*src->GetWifiConnectionInfo());
  dst->SetPlanAdvance(src->GetPlanAdvance());
  copy_storage_tables(src, dst);
  dst->SetPasswordStatus(src->GetPasswordStatus());
  dst->SetFirmwareCheckInfo(*src->GetFirmwareCheckInfo());
  dst->CopyFirmwareUpgradeInfoFrom(*src);
  dst->SetFirmwareUpgradeWord(src->GetFirmwareUpgradeWord());
  dst->SetFirmwareDownloadStatus(*src->GetFirmwareDownloadStatus());
  dst->CopySwitchStatusInfoFrom(*src);
  dst->SetMotorStatus(*src->GetMotorStatus());
  dst->SetUnnamedRecord(*src->GetUnnamedRecord());
  dst->CopyImageOptionsFrom(*src);
  dst->SetCoverRegionInfo(*src->GetCoverRegionInfo());
  dst->SetHzConfig(*src->GetHzConfig());
  dst->SetContextRecordA(*src->GetContextRecordA());
  dst->SetContextRecordB(*src->GetContextRecordB());
  dst->SetROIRegionInfo(*src->GetROIRegionInfo());
  dst->SetVmsWord(src->GetVmsWord());
  dst->SetROIRegionInfo2(*src->GetROIRegionInfo2());
  dst->CopyOSDInfoFrom(*src);
  dst->CopyOsdCapabilityFrom(*src);
  dst->SetMainStreamInfo(*src->GetMainStreamInfo());
  dst->SetSubStreamInfo(*src->GetSubStreamInfo());
  dst->CopyAvCapability1From(*src);
  dst->CopyAvCapability2From(*src);
  dst->CopyAvCapability3From(*src);
  dst->CopyClockInfoFrom(*src);
  dst->SetDstInfo(*src->GetDstInfo());
  dst->SetRebootInfo(*src->GetRebootInfo());
  dst->CopyDeviceLogFrom(*src);
  dst->SetParkConfig(*src->GetParkConfig());
  // The setter takes the three words together, so they are gathered into one array first.
  const int32_t wide[3] = {src->GetWideDynamic(0), src->GetWideDynamic(1), src->GetWideDynamic(2)};
  dst->SetWideDynamic(wide);
  *dst->GetWlanApInfo() = *src->GetWlanApInfo();
  dst->SetMicAudioConfig(*src->GetMicAudioConfig());
  dst->SetSpeakerAudioConfig(*src->GetSpeakerAudioConfig());
  dst->SetSpareWordA(src->GetSpareWordA());
  dst->SetSpareWordB(src->GetSpareWordB());
  dst->SetPassengerFlowSetting(*src->GetPassengerFlowSetting());
  dst->SetAlarmAudioTypeCapability(*src->GetAlarmAudioTypeCapability());
  dst->SetSmartMsgPushCapability(*src->GetSmartMsgPushCapability());
  dst->SetDeviceAlarmStatus(*src->GetDeviceAlarmStatus());
  dst->SetLinkageCapability(*src->GetLinkageCapability());
  dst->SetGreeterCtrl(src->GetGreeterCtrl());  // the rest of the greeter record stays
  dst->SetTourInfo(src->GetTourInfo());
  dst->SetScanTourInfo(*src->GetScanTourInfo());
  dst->SetWanStatus(*src->GetWanStatus());
  dst->CopyWanConfigFrom(*src);
  dst->SetMediaEncryptSwitch(src->GetMediaEncryptSwitch());
  dst->CopyHumsConfigFrom(*src);
  // The UPnP record except the destination's own mapping flag.
  UpnpInfo upnp = *src->GetUpnpInfo();
  // The flag is replaced in a local copy, so the source record keeps its own value and the
  // destination gets one complete write.
  upnp.mapping_on = dst->GetUpnpInfo()->mapping_on;
  dst->SetUpnpcInfo(upnp);
  dst->CopyMulticastConfigsFrom(*src);
  dst->CopyFirewallConfigFrom(*src);
  dst->SetPortInfo(*src->GetPortInfo());
  dst->SetUnusualDetection(src->GetUnusualDetection());
  dst->SetSubStreamBitrate(src->GetSubStreamBitrate());
  dst->SetCondenseVideoInterval(*src->GetCondenseVideoInterval());
  dst->SetOfflineTime(src->GetOfflineTime());
}

// The device and common module specs travel together because GetChannelCount takes its number from
// one or the other depending on multi_sensor. Copying just one could pair a new flag with an old
// count.
void copy_capability_blocks(IPCDevice* src, IPCDevice* dst) {
  *dst->GetDeviceModuleSpec() = *src->GetDeviceModuleSpec();
  *dst->GetCommonModuleSpec() = *src->GetCommonModuleSpec();
  *dst->GetAudioCapability() = *src->GetAudioCapability();
  dst->SetAICapability(*src->GetAICapability(-1));
  dst->SetMotorCapability(*src->GetMotorCapability(-1));
  dst->SetPTZCapability(*src->GetPTZCapability(-1));
  dst->SetImageCapability(*src->GetImageCapability(-1));
  *dst->GetImageSwitchConfig(-1) = *src->GetImageSwitchConfig(-1);
  dst->CopySmartEventSettingsFrom(*src);
  dst->CopyMsgAlarmPlanScheduleFrom(*src);
  dst->SetSmartDetection(*src->GetSmartDetection(-1));
  dst->SetFishEyeCapability(*src->GetFishEyeCapability(-1));
  *dst->GetScaleCapability() = *src->GetScaleCapability();
  dst->SetScaleCount(src->GetScaleCount());
  dst->SetLinkageSupportType(src->GetLinkageSupportType());
}

void copy_hidden_flags(IPCDevice* src, IPCDevice* dst) {
  // The word is copied as it stands. SetHideInactive would not do here, as it also rewrites the
  // hidden flag of channels that are not enabled.
  dst->SetHideInactiveWord(src->GetHideInactiveWord());
  // The field holds exactly 512 flags with no terminator; a zero byte is an unset flag.
  char text[kChannelsHiddenLen + 1];
  memcpy(text, src->GetChannelsHidden(), kChannelsHiddenLen);
  // SetChannelsHidden stops at the first zero byte, so an unset flag would cut the copy short: a
  // zero at position 3 would move 3 flags and leave the other 509 as they were in dst. Writing '0'
  // keeps the meaning, since IsChannelHidden counts only '1' as hidden.
  for (int i = 0; i < kChannelsHiddenLen; ++i) {
    if (text[i] == '\0') text[i] = '0';
  }
  text[kChannelsHiddenLen] = '\0';
  dst->SetChannelsHidden(text);
}

}  // namespace

// A null record or a kind outside 0 to 2 counts as offline, so the merge conditions can use the
// result without checking first.
int DeviceOnlineForMerge(const IPCDevice* device, int32_t kind) {
  if (device == nullptr || kind < 0 || kind > 2) return 0;
  return device->IsOnlineInList(kind);
}

int DeviceCopyTo(IPCDevice* source, IPCDevice* destination) {
  // Refused before anything is written. With identical records, the list copies below would read
  // from the same lists they fill.
  if (source == nullptr || destination == nullptr || source == destination) return -1;
  // Plain values and the fixed blocks.
  *destination->GetBaseInfo() = *source->GetBaseInfo();
  copy_capability_blocks(source, destination);
  copy_smart_event_blocks(source, destination);
  copy_settings_records(source, destination);
  copy_hidden_flags(source, destination);
  // The cloud's service state goes where the record goes (dev.db included).
  destination->SetCloudServiceState(source->GetCloudServiceState());
  // The ringtone and display record and the face-comparison record get new
  // copies of every element; the channels are plain full copies.
  source->CopyRingtoneConfigTo(destination->GetRingtoneConfig());
  source->CopyFaceComparisonTo(destination->GetFaceComparisonConfig());
  IPCChannelList::CopyChannels(source->GetChannelList(), destination->GetChannelList(), 1);
  // Linkage and alarm-clock lists.
  destination->SetMultiSensorLinkageList(1, source->GetLinkageListA());
  destination->SetMultiSensorLinkageList(2, source->GetLinkageListB());
  destination->SetAudioAlarmClockPlans(source->GetAudioAlarmClockPlans());
  destination->SetAudioAlarmClockCapability(source->GetAudioAlarmClockCapability());
  // The destination keeps its own: schema and handles, presence flags and the WLAN word before them,
  // preview words, greeter settings other than the control word and the greeter
  // files, client-connection, PTZ-plan and channel-management lists, CPE record,
  // UPnP mapping flag, load flags and in-use marks.
  return 0;
}

// Decides, for each list kind the incoming record belongs to, whether its module spec, storage
// tables and channels replace the stored ones. They do when it is online in that kind and the
// stored record is online in neither of the other two. The stored record being online in the same
// kind does not prevent it.
int IPCDevice::MergeCapabilityByPriority(IPCDevice* incoming) {
  if (incoming == nullptr) return -1;
  for (int32_t k = 0; k <= 2; ++k) {
    if (!incoming->IsInList(k)) continue;
    // p and n are the two kinds other than k: 2 and 1 for k = 0, 0 and 2 for k = 1, 1 and 0 for k
    // = 2.
    const int32_t p = (k + 2) % 3;
    const int32_t n = (k + 1) % 3;
    const int incoming_online = DeviceOnlineForMerge(incoming, k);
    if (!DeviceOnlineForMerge(this, p) && !DeviceOnlineForMerge(this, n) && incoming_online) {
      *GetDeviceModuleSpec() = *incoming->GetDeviceModuleSpec();
      copy_storage_tables(incoming, this);
      merge_channels(this, incoming);
    }
    if (IsSharedDevice(0) && DeviceOnlineForMerge(this, 0) && incoming_online) {
      merge_channels_keeping_share_words(this, incoming);
    }
  }
  return 0;
}

// Takes just the blocks that the incoming presence flags mark, so a block the found record lacks
// does not blank the stored one.
int IPCDevice::MergePresentBlocks(IPCDevice* incoming) {
  if (incoming == nullptr) return -1;
  const CapabilityPresence* present = incoming->GetCapabilityPresence();
  if (present->wlan_ap) *GetWlanApInfo() = *incoming->GetWlanApInfo();
  if (present->audio) *GetAudioCapability() = *incoming->GetAudioCapability();
  if (present->motor) SetMotorCapability(*incoming->GetMotorCapability(-1));
  if (present->ptz) SetPTZCapability(*incoming->GetPTZCapability(-1));
  // Eight bytes of the scale record are taken here, where DeviceCopyTo assigns the whole record.
  if (present->scale) memcpy(GetScaleCapability(), incoming->GetScaleCapability(), 8);
  if (present->fish_eye) SetFishEyeCapability(*incoming->GetFishEyeCapability(-1));
  if (present->image) SetImageCapability(*incoming->GetImageCapability(-1));
  if (present->smart_detection) SetSmartDetection(*incoming->GetSmartDetection(-1));
  const int32_t multi = incoming->GetDeviceModuleSpec()->multi_sensor;
  // A zero is passed over, not copied, so a stored multi-sensor flag is not cleared here. When the
  // flag is set, the common spec has to come along, because GetChannelCount then reads
  // max_channels from it.
  if (multi != 0) {
    SetMultiSensor(multi);
    SetLinkageSupportType(incoming->GetLinkageSupportType());
    *GetCommonModuleSpec() = *incoming->GetCommonModuleSpec();
    merge_channels(this, incoming);
  }
  return 0;
}

int IPCDevice::MergeFound(IPCDevice* incoming, const IPCDeviceKey* request) {
  if (incoming == nullptr || request == nullptr || this == incoming) return -1;
  IPCDeviceBaseInfo* s = GetBaseInfo();
  IPCDeviceBaseInfo* in = incoming->GetBaseInfo();
  // What survives the base-information copy below.
  const int32_t share_flag = s->ShareFlag;
  const int32_t http_port = s->HttpPort;
  const int32_t state = s->State;
  const int32_t share_permission = s->SharePermission;
  const int32_t share_time_allowed = s->ShareTimeAllowed;
  const int32_t share_value = s->ShareValue;
  const bool keep_ip = in->IP[0] == '\0';
  const bool keep_cloud_id = in->CloudDeviceID[0] == '\0';
  const bool keep_share_id = in->ShareId[0] == '\0';
  char ip[sizeof(s->IP)];
  char cloud_id[sizeof(s->CloudDeviceID)];
  char share_id[sizeof(s->ShareId)];
  // Real buffers are needed because the structure assignment overwrites these arrays in place; a
  // pointer to s->IP would show the incoming address afterwards.
  str_copy_field(ip, s->IP);
  str_copy_field(cloud_id, s->CloudDeviceID);
  str_copy_field(share_id, s->ShareId);
  const bool incoming_cloud = incoming->IsInList(0) != 0;

  // Capabilities: a shared online cloud device brings its own; otherwise the
  // online kinds decide.
  if (incoming_cloud && in->ShareFlag != 0 && DeviceOnlineForMerge(incoming, 0)) {
    *GetDeviceModuleSpec() = *incoming->GetDeviceModuleSpec();
    merge_channels(this, incoming);
  } else {
    // Has to run while s still holds the stored state, since its tests ask in which kinds the
    // stored record is online and whether it is shared.
    MergeCapabilityByPriority(incoming);
  }
  // The incoming base information, then the capability blocks it carries.
  *s = *in;
  MergePresentBlocks(incoming);
  // A cloud add keeps the stored port; empty incoming addresses and ids keep the stored ones.
  if (incoming_cloud) s->HttpPort = http_port;
  if (keep_ip) str_copy_field(s->IP, ip);
  if (keep_cloud_id) str_copy_field(s->CloudDeviceID, cloud_id);
  // The stored memberships, with the incoming state in the request's kind
  s->State = state;
  // With State put back first, this touches the requested kind alone. In the other order the
  // restore would undo it.
  SetListState(incoming->GetListState(request->list_kind), request->list_kind);
  // Where capabilities and channels were read from follows the incoming record.
  SetCapabilityFromStore(incoming->GetCapabilityFromStore());
  SetChannelInfoFromStore(incoming->GetChannelInfoFromStore());
  // A shared record stays shared.
  if (share_flag != 0) {
    // For a stored record that was not shared this block is skipped, and the incoming sharing
    // fields stand. The old share id returns just where the incoming one was empty, so a new id
    // replaces it.
    s->ShareFlag = share_flag;
    s->SharePermission = share_permission;
    s->ShareTimeAllowed = share_time_allowed;
    s->ShareValue = share_value;
    if (keep_share_id) str_copy_field(s->ShareId, share_id);
  }
  // A recorder's hidden-channel flags, for this kind's half only.
  if (in->Type == DEVICE_TYPE_RECORDER) {
    // Follows device_hidden_base: kind 1 flags sit at 0 to 255 and kind 0 flags at 256 to 511. A
    // request for kind 0 replaces the upper half, and a request for another kind, 2 included, the
    // lower half.
    const int half = request->list_kind != 0 ? 0 : kHiddenChannelMax;
    char text[kChannelsHiddenLen + 1];
    // SetChannelsHidden writes from the start of the field, so the whole field is rebuilt: the
    // stored flags first, then the incoming half over them.
    memcpy(text, GetChannelsHidden(), kChannelsHiddenLen);
    memcpy(text + half, incoming->GetChannelsHidden() + half, kHiddenChannelMax);
    for (int i = 0; i < kChannelsHiddenLen; ++i) {
      if (text[i] == '\0') text[i] = '0';
    }
    text[kChannelsHiddenLen] = '\0';
    SetChannelsHidden(text);
  }
  return 0;
}
