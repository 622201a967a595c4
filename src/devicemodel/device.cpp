/*
 * Holds the in-memory state of one device: base information, channels, detection, storage, media
 * and network records, and the reference count that decides when the object is deleted.
 * Construction and Reset share one path, which zeroes or empties the records group by group and
 * then lays the non-zero defaults on top. List membership lives in base_.State as two bits per
 * list kind; SetListState edits it, and the routing and membership queries derive their answers
 * from it. Share words exist per device and per channel, a negative index meaning the device. The
 * reference count is atomic, while the record fields are accessed here without taking a lock.
 */
#include "devicemodel/device.h"

#include <cstring>

#include "devicemodel/device_list_watch.h"
#include "util/bounded_copy.h"
#include "util/net_addr.h"

namespace {
// The maker's device-code prefix of QR texts.
constexpr char kDeviceQrMakerPrefix[] = "HV1";
// A valid text has exactly 23 characters: 3 of prefix, the 17 that GetQRCodeDeviceCode returns,
// and 3 more that it ignores.
constexpr size_t kDeviceQrCodeLen = 23;
constexpr size_t kDeviceQrKeyLen = 17;

// Each list kind owns two neighbouring bits of the state word. For kind 1 the pair is 0xC, with
// 0x4 as the member bit and 0x8 as the online bit; kind 0 uses 0x3, 0x1 and 0x2. SetListState sets
// at most one bit of a pair, so an online device has its member bit clear.
inline int32_t device_kind_bits(int32_t kind) { return 0x3 << (2 * kind); }
inline int32_t device_member_bit(int32_t kind) { return 0x1 << (2 * kind); }
inline int32_t device_online_bit(int32_t kind) { return 0x2 << (2 * kind); }
}  // namespace

// The table is one static shared by the whole process and is returned writable. A change made
// through the pointer reaches later SetCloudRelayDefaults calls, but not the copies already
// written into devices.
CloudRelayEndpoints* device_cloud_relay_endpoints() {
  static CloudRelayEndpoints endpoints = {"stun-aps.omnel-cloud.com", "stun-euw.omnel-cloud.com",
                                          "stun-use.omnel-cloud.com", "relay.omnel-cloud.com"};
  return &endpoints;
}

IPCDevice::IPCDevice() { Reset(); }

// Relaxed order is enough because a caller adding a reference must already hold one, so the object
// can't disappear meanwhile.
void IPCDevice::AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }

// fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
// acquire-release order makes the other holders' earlier writes visible before the delete. The
// device must live on the heap, and a caller must not touch it after giving up its reference.
void IPCDevice::Release() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// The result is a snapshot: other threads may change the count before the caller acts on it.
int32_t IPCDevice::GetRefCount() const { return refs_.load(std::memory_order_acquire); }

// The comm is taken down first, while the lists and records still exist; the channels go last.
IPCDevice::~IPCDevice() {
  DestroyComm();
  EmptyMemberLists();
  channels_.deleteAllItems();
}

// The channel list is left out, so the destructor and Reset each empty it themselves. Lists nested
// inside face_comparison_ and ringtone_ belong here because the record resets clear only the plain
// fields around them.
void IPCDevice::EmptyMemberLists() {
  alarm_clock_plans_.deleteAllItems();
  clients_.deleteAllItems();
  ptz_plans_.deleteAllItems();
  presets_.deleteAllItems();
  tours_.deleteAllItems();
  linkage_a_.deleteAllItems();
  linkage_b_.deleteAllItems();
  chm_added_.deleteAllItems();
  chm_probed_.deleteAllItems();
  face_comparison_.faces_a.deleteAllItems();
  face_comparison_.faces_b.deleteAllItems();
  greeter_files_.deleteAllItems();
  ringtone_.ringtones.deleteAllItems();
  ringtone_.saver_pictures.deleteAllItems();
}

// The smart detections, their regions, plans and linkage.
void IPCDevice::ResetDetectionRecords() {
  memset(&motion_, 0, sizeof(motion_));
  // GrownBlock members are objects that make their storage on first use, so they are emptied
  // through clear(); memset is kept for plain records.
  for (GrownBlock<RegionSet>& r : regions_) r.clear();
  memset(&line_crossing_, 0, sizeof(line_crossing_));
  memset(&face_, 0, sizeof(face_));
  memset(&vehicle_, 0, sizeof(vehicle_));
  memset(&scene_change_, 0, sizeof(scene_change_));
  memset(&defocus_, 0, sizeof(defocus_));
  memset(&audio_exception_, 0, sizeof(audio_exception_));
  memset(&cry_, 0, sizeof(cry_));
  memset(&tamper_, 0, sizeof(tamper_));
  memset(alarm_enable_, 0, sizeof(alarm_enable_));
  memset(&passenger_flow_, 0, sizeof(passenger_flow_));
  linkage_support_type_ = 0;
  for (GrownBlock<SmartEventSettings>& b : smart_event_settings_) b.clear();
  msg_alarm_plan_schedule_.clear();
  motion_regions_.clear();
  memset(&smart_detection_cap_, 0, sizeof(smart_detection_cap_));
  memset(&smart_msg_push_, 0, sizeof(smart_msg_push_));
  memset(&alarm_status_, 0, sizeof(alarm_status_));
  memset(&linkage_cap_, 0, sizeof(linkage_cap_));
  unusual_detection_ = 0;
  memset(&condense_interval_, 0, sizeof(condense_interval_));
}

// Record plans, cards and disks, firmware and the switches.
void IPCDevice::ResetStorageAndFirmwareRecords() {
  record_plan_.clear();
  plan_advance_ = 0;
  sd_cards_.clear();
  disks_.clear();
  sd_count_ = 0;
  disk_count_ = 0;
  password_status_ = 0;
  memset(&firmware_check_, 0, sizeof(firmware_check_));
  firmware_upgrade_.clear();
  firmware_upgrade_word_ = 0;
  memset(&firmware_download_, 0, sizeof(firmware_download_));
  switch_status_.clear();
}

// Pan-tilt, image, OSD, streams, sound and AI capabilities.
void IPCDevice::ResetMediaRecords() {
  memset(&motor_cap_, 0, sizeof(motor_cap_));
  memset(&motor_status_, 0, sizeof(motor_status_));
  memset(&ptz_cap_, 0, sizeof(ptz_cap_));
  image_options_.clear();
  memset(&cover_region_, 0, sizeof(cover_region_));
  memset(&hz_config_, 0, sizeof(hz_config_));
  memset(&context_a_, 0, sizeof(context_a_));
  memset(&context_b_, 0, sizeof(context_b_));
  memset(&roi_, 0, sizeof(roi_));
  memset(&roi2_, 0, sizeof(roi2_));
  osd_.clear();
  osd_cap_.clear();
  memset(&main_stream_, 0, sizeof(main_stream_));
  memset(&sub_stream_, 0, sizeof(sub_stream_));
  for (GrownBlock<AvCapabilityInfo>& a : av_cap_) a.clear();
  memset(wide_dynamic_, 0, sizeof(wide_dynamic_));
  memset(&audio_cap_, 0, sizeof(audio_cap_));
  memset(&microphone_, 0, sizeof(microphone_));
  memset(&speaker_, 0, sizeof(speaker_));
  memset(&ai_cap_, 0, sizeof(ai_cap_));
  // Cleared field by field because face_comparison_ also contains the list objects faces_a and
  // faces_b, which a memset of the whole struct would overwrite.
  memset(face_comparison_.counts, 0, sizeof(face_comparison_.counts));
  memset(&face_comparison_.settings, 0, sizeof(face_comparison_.settings));
  memset(preview_words_, 0, sizeof(preview_words_));
  memset(&scale_cap_, 0, sizeof(scale_cap_));
  scale_count_ = 0;
  memset(&alarm_audio_type_, 0, sizeof(alarm_audio_type_));
  memset(&fish_eye_cap_, 0, sizeof(fish_eye_cap_));
  memset(&image_cap_, 0, sizeof(image_cap_));
  memset(&image_switch_, 0, sizeof(image_switch_));
  tour_info_ = 0;
  memset(&scan_tour_, 0, sizeof(scan_tour_));
  sub_stream_bitrate_ = 0;
}

// Wi-Fi, clock, restart, log, WAN, ports, UPnP, multicast and firewall.
void IPCDevice::ResetNetworkAndSystemRecords() {
  memset(&wifi_connection_, 0, sizeof(wifi_connection_));
  clock_.clear();
  memset(&dst_, 0, sizeof(dst_));
  memset(&reboot_, 0, sizeof(reboot_));
  device_log_.clear();
  memset(&park_, 0, sizeof(park_));
  memset(&wlan_ap_, 0, sizeof(wlan_ap_));
  wlan_word_ = 0;
  cpe_.clear();
  memset(&wan_status_, 0, sizeof(wan_status_));
  wan_config_.clear();
  media_encrypt_switch_ = 0;
  hums_.clear();
  memset(&upnp_, 0, sizeof(upnp_));
  multicast_.clear();
  firewall_.clear();
  memset(&port_info_, 0, sizeof(port_info_));
  memset(offline_time_, 0, sizeof(offline_time_));
}

// The greeter and the ringtone settings.
void IPCDevice::ResetGreeterAndRingtoneRecords() {
  greeter_ctrl_ = 0;
  greeter_plan_mode_ = 0;
  memset(&greeter_audio_, 0, sizeof(greeter_audio_));
  memset(&greeter_mute_, 0, sizeof(greeter_mute_));
  memset(&greeter_line_, 0, sizeof(greeter_line_));
  memset(&greeter_plan_, 0, sizeof(greeter_plan_));
  greeter_word_ = 0;
  // The same care applies to ringtone_: its ringtones and saver_pictures lists must not be
  // overwritten, so only the plain fields are zeroed.
  memset(ringtone_.leading, 0, sizeof(ringtone_.leading));
  memset(ringtone_.settings, 0, sizeof(ringtone_.settings));
  memset(ringtone_.display_text, 0, sizeof(ringtone_.display_text));
  memset(&ringtone_.saver, 0, sizeof(ringtone_.saver));
  alarm_clock_capability_ = 0;
}

// Defaults have to come after the zeroing, or they would be wiped. The reference count is left
// alone, so existing holders stay valid. State is zeroed along with base_ and not through
// SetState, so no left-lists notification goes out from here. The comm is not touched either;
// ReleaseCommAndReset is the variant that takes it down.
int IPCDevice::Reset() {
  memset(&base_, 0, sizeof(base_));
  channels_.deleteAllItems();
  memset(&module_spec_, 0, sizeof(module_spec_));
  memset(&common_module_spec_, 0, sizeof(common_module_spec_));
  memset(&unnamed_, 0, sizeof(unnamed_));
  memset(&presence_, 0, sizeof(presence_));
  ResetDetectionRecords();
  ResetStorageAndFirmwareRecords();
  ResetMediaRecords();
  ResetNetworkAndSystemRecords();
  ResetGreeterAndRingtoneRecords();
  EmptyMemberLists();
  hide_inactive_ = 0;
  // Filled with the character '0', not with zero bytes.
  memset(channels_hidden_, '0', sizeof(channels_hidden_));
  capability_from_store_ = 0;
  channel_info_from_store_ = 0;
  capability_complete_ = 0;
  // InUseA/InUseB are marks of the tasks still holding the record; they stay,
  // so a reset record in use is not purged under its user.
  handle_word_ = 0;
  trailing_word_ = 0;

  // Defaults.
  base_.DeviceID = -1;
  base_.HttpPort = 80;
  // With all bits set, -1 satisfies any mask in HasSharePermission, so a fresh device is
  // unrestricted.
  base_.SharePermission = -1;
  module_spec_.multi_user = 1;
  common_module_spec_.multi_user = 1;
  vms_word_ = 1;
  spare_words_[0] = -1;
  spare_words_[1] = -1;
  handle_word2_ = -1;
  return 0;
}

// The comm goes down before the records are cleared, the same order as in the destructor.
int IPCDevice::ReleaseCommAndReset() {
  DestroyComm();
  return Reset();
}

// ---------------------------------------------------------------- list state

int IPCDevice::GetListState(int32_t kind) const {
  // For the any kind the result is the raw state word, not 0 or 1: a word of 0x6 returns 6.
  // Callers should only compare it with -1, which means the device is in no list.
  if (kind == kDeviceListKindAny) return base_.State != 0 ? base_.State : -1;
  if (kind < 0 || kind >= kDeviceListKinds) return -1;
  if (base_.State & device_member_bit(kind)) return 0;  // offline wins over online
  if (base_.State & device_online_bit(kind)) return 1;
  return -1;
}

// Watchers are told only on the change from some membership to none. Writing 0 over 0, or moving
// between non-zero words, is silent. The new word is stored before the call, so a watcher already
// sees the device as out of the lists.
void IPCDevice::SetState(int32_t state) {
  const int32_t was = base_.State;
  base_.State = state;
  if (was != 0 && state == 0) device_left_lists_notify();
}

// Takes the values GetListState returns: -1 removes, 0 is an offline member, 1 is online. The
// kind's pair is cleared before the new bit is set, leaving other kinds untouched. With State 0x5,
// setting kind 0 to 1 gives 0x5 & ~0x3 = 0x4, then 0x4 | 0x2 = 0x6.
void IPCDevice::SetListState(int32_t value, int32_t kind) {
  if (kind == kDeviceListKindAny) {
    // Only removal makes sense for all kinds together; other values are ignored.
    if (value == -1) SetState(0);
    return;
  }
  if (kind < 0 || kind >= kDeviceListKinds) return;
  int32_t word = base_.State & ~device_kind_bits(kind);
  switch (value) {
    case -1:
      break;
    case 0:
      word |= device_member_bit(kind);
      break;
    case 1:
      word |= device_online_bit(kind);
      break;
    // An unknown value returns before SetState, so the cleared pair in the local word is never
    // stored.
    default:
      return;
  }
  SetState(word);
}

// Either bit of the pair counts as membership, so offline and online devices both give 1.
int IPCDevice::IsInList(int32_t kind) const {
  if (kind == kDeviceListKindAny) return base_.State != 0 ? 1 : 0;
  if (kind < 0 || kind >= kDeviceListKinds) return 0;
  return (base_.State & device_kind_bits(kind)) != 0 ? 1 : 0;
}

// Kind 0 also counts as online when the device is reachable on the LAN, even if its online bit is
// clear. The online bit is tested alone, so a pair with both bits set gives 1 here but 0 from
// GetListState.
int IPCDevice::IsOnlineInList(int32_t kind) const {
  if (kind < 0 || kind >= kDeviceListKinds) return 0;
  if (base_.State & device_online_bit(kind)) return 1;
  return (kind == 0 && base_.LanReachable != 0) ? 1 : 0;
}

// Returns 1 for the cloud route, 0 for a direct one and -1 for an unknown kind. Force skips the
// state checks but works only for kind 0. Otherwise the cloud is chosen only if a cloud bit is set
// and no local, direct or LAN path is available.
int IPCDevice::IsCloudRoute(int32_t kind, int force) const {
  if (kind == 1 || kind == 2) return 0;
  if (kind != 0) return -1;
  if (force) return 1;
  int32_t s = base_.State;
  if ((s & (DEVICE_STATE_CLOUD | DEVICE_STATE_CLOUD_ONLINE)) == 0) return 0;
  if (s & (DEVICE_STATE_LOCAL_ONLINE | DEVICE_STATE_DIRECT_ONLINE)) return 0;
  return base_.LanReachable == 0 ? 1 : 0;
}

// The route follows the list kind of the key, with kind 0 decided by the current state and never
// forced. The target is therefore a snapshot and should be rebuilt after the state changes. The id
// is left zeroed here, and a null out is ignored.
void IPCDevice::MakeRequestTarget(IpcRequestTarget* out, const IPCDeviceKey& key) const {
  if (out == nullptr) return;
  if (key.list_kind == 0) {
    out->route = IsCloudRoute(0, 0);
  } else if (key.list_kind == 1 || key.list_kind == 2) {
    out->route = 0;
  } else {
    out->route = -1;
  }
  out->channel = ChannelIdToNumber(key.channel_id);
  memset(out->id, 0, sizeof(out->id));
  out->device_type = base_.Type;
}

// Looser than IsOnlyInCloudList: the device may still be an offline member of the local or direct
// list, as long as it is online in neither.
int IPCDevice::IsCloudOnly() const {
  return (IsInList(0) && !(base_.State & DEVICE_STATE_LOCAL_ONLINE) && !(base_.State & DEVICE_STATE_DIRECT_ONLINE)) ? 1
                                                                                                                    : 0;
}

int IPCDevice::IsOnlyInCloudList() const { return (IsInList(0) && !IsInList(1) && !IsInList(2)) ? 1 : 0; }

// A mask matches only when all its bits are set, and the member mask is tried first. With online
// mask 0xA and member mask 0x5, State 0xA gives 1 and 0x5 gives 0, while 0x1 gives -1 because it
// covers neither mask fully. A zero mask is skipped, since it would otherwise match every state.
int IPCDevice::GetListStateByMasks(int32_t online_mask, int32_t member_mask) const {
  int32_t s = base_.State;
  if ((s & (online_mask | member_mask)) == 0) return -1;
  if (member_mask != 0 && (s & member_mask) == member_mask) return 0;
  if (online_mask != 0 && (s & online_mask) == online_mask) return 1;
  return -1;
}

int IPCDevice::IsSharedDevice(int32_t kind) const { return (kind == 0 && IsInList(0) && base_.ShareFlag != 0) ? 1 : 0; }

// Every bit of the mask must be granted: permission 5 passes mask 4 but fails mask 6, as 5 & 6 is
// 4. A negative index asks the device word. A missing channel grants nothing, so only the empty
// mask passes.
int IPCDevice::HasSharePermission(int32_t mask, int32_t channel_index) {
  int32_t word;
  if (channel_index < 0) {
    word = base_.SharePermission;
  } else {
    IPCChannel* c = channels_.get(channel_index);
    if (c == nullptr) return mask == 0 ? 1 : 0;
    word = c->GetSharePermission();
  }
  return (word & mask) == mask ? 1 : 0;
}

// Permission returns to -1, which grants everything, because an unshared device has no
// restrictions; the other words cleared here go to 0.
void IPCDevice::ClearShareWords() {
  base_.ShareFlag = 0;
  base_.ShareMode = 0;
  base_.ShareTimeAllowed = 0;
  base_.ShareValue = 0;
  base_.SharePermission = -1;
  memset(base_.ShareId, 0, sizeof(base_.ShareId));
  for (int32_t i = 0; i < channels_.count(); ++i) {
    IPCChannel* c = channels_.get(i);
    if (c == nullptr) continue;
    c->SetShareState(0);
    c->SetSharePermission(-1);
    c->SetShareTimeAllowed(0);
    c->SetShareValue(0);
  }
}

// ---------------------------------------------------------------- base information

int32_t IPCDevice::GetVideoPort() const { return upnp_.mapping_on ? upnp_.mappings[2].ext_port : base_.VideoPort; }

// Subtype 4 stores the mode inverted, so 0 reads as 1 and 1 as 0. The setter applies the same
// flip, so 0 and 1 survive a round trip. SubType must be set before the mode is written, since
// changing it afterwards inverts what is read.
int32_t IPCDevice::GetVoiceCallMode() const {
  return base_.SubType == 4 ? (base_.VoiceCallMode + 1) % 2 : base_.VoiceCallMode;
}

void IPCDevice::SetVoiceCallMode(int32_t v) { base_.VoiceCallMode = base_.SubType == 4 ? (v + 1) % 2 : v; }

int IPCDevice::HasNoPasswordWithDefaultSpec() const {
  return (base_.ModuleSpecUnavailable != 0 && base_.Password[0] == '\0') ? 1 : 0;
}

void IPCDevice::SetShareId(const char* t) { str_copy_field(base_.ShareId, t); }
void IPCDevice::SetCloudDeviceId(const char* t) { str_copy_field(base_.CloudDeviceID, t); }
void IPCDevice::SetAlias(const char* t) { str_copy_field(base_.Alias, t); }
void IPCDevice::SetIP(const char* t) { str_copy_field(base_.IP, t); }
void IPCDevice::SetMac(const char* t) { str_copy_field(base_.Mac, t); }
void IPCDevice::SetUsername(const char* t) { str_copy_field(base_.Username, t); }
void IPCDevice::SetPassword(const char* t) { str_copy_field(base_.Password, t); }
void IPCDevice::SetReservedText1(const char* t) { str_copy_field(base_.ReservedText1, t); }
void IPCDevice::SetQRCode(const char* t) { str_copy_field(base_.QRCode, t); }
void IPCDevice::SetFirmwareVersion(const char* t) { str_copy_field(base_.FirmwareVersion, t); }
void IPCDevice::SetHardwareVersion(const char* t) { str_copy_field(base_.HardwareVersion, t); }
void IPCDevice::SetDevModel(const char* t) { str_copy_field(base_.DevModel, t); }
void IPCDevice::SetFwId(const char* t) { str_copy_field(base_.FwId, t); }
void IPCDevice::SetHwId(const char* t) { str_copy_field(base_.HwId, t); }
void IPCDevice::SetReservedText2(const char* t) { str_copy_field(base_.ReservedText2, t); }
void IPCDevice::SetCloudServerUrl(const char* t) { str_copy_field(base_.CloudServerUrl, t); }
void IPCDevice::SetVmsId(const char* t) { str_copy_field(base_.VmsId, t); }
// This text lives in the ringtone record, not in the base block, and is cleared with the ringtone
// settings.
void IPCDevice::SetDisplayText(const char* t) { str_copy_field(ringtone_.display_text, t); }

void IPCDevice::GetGreeterSettings(GreeterSettings* out) const {
  if (out == nullptr) return;
  out->ctrl = greeter_ctrl_;
  out->plan_mode = greeter_plan_mode_;
  out->audio = greeter_audio_;
  out->mute = greeter_mute_;
  out->line = greeter_line_;
  out->plan = greeter_plan_;
  out->word = greeter_word_;
}

// Getter and setter copy the same seven fields, so a new greeter field has to be added to both and
// to the reset.
void IPCDevice::SetGreeterSettings(const GreeterSettings& v) {
  greeter_ctrl_ = v.ctrl;
  greeter_plan_mode_ = v.plan_mode;
  greeter_audio_ = v.audio;
  greeter_mute_ = v.mute;
  greeter_line_ = v.line;
  greeter_plan_ = v.plan;
  greeter_word_ = v.word;
}

// The index is a position in the channel list, not a channel id. Callers check the result for
// null.
IPCChannel* IPCDevice::ChannelAtIndex(int32_t index) { return channels_.get(index); }

// Share words: the mode and time-allowed setters also OR the value into the
// device word when given a channel.
int32_t IPCDevice::GetShareMode(int32_t i) {
  if (i < 0) return base_.ShareMode;
  IPCChannel* c = ChannelAtIndex(i);
  return c != nullptr ? c->GetShareMode() : 0;
}
void IPCDevice::SetShareMode(int32_t v, int32_t i) {
  if (i < 0) {
    base_.ShareMode = v;
    return;
  }
  IPCChannel* c = ChannelAtIndex(i);
  if (c == nullptr) return;
  // The device word gathers the bits of its channels and is not recomputed. If it is 1 and a
  // channel is set to 2, it becomes 3, and setting that channel back to 0 leaves it at 3. Only a
  // write with a negative index replaces it.
  base_.ShareMode |= v;
  c->SetShareMode(v);
}
int32_t IPCDevice::GetSharePermission(int32_t i) {
  if (i < 0) return base_.SharePermission;
  IPCChannel* c = ChannelAtIndex(i);
  // A missing channel reads as 0, no permission, in contrast to the unrestricted default of -1.
  return c != nullptr ? c->GetSharePermission() : 0;
}
void IPCDevice::SetSharePermission(int32_t v, int32_t i) {
  if (i < 0) {
    base_.SharePermission = v;
    return;
  }
  IPCChannel* c = ChannelAtIndex(i);
  // Unlike the mode and time-allowed setters, this one leaves the device word unchanged.
  if (c != nullptr) c->SetSharePermission(v);
}
int32_t IPCDevice::GetShareTimeAllowed(int32_t i) {
  if (i < 0) return base_.ShareTimeAllowed;
  IPCChannel* c = ChannelAtIndex(i);
  return c != nullptr ? c->GetShareTimeAllowed() : 0;
}
void IPCDevice::SetShareTimeAllowed(int32_t v, int32_t i) {
  if (i < 0) {
    base_.ShareTimeAllowed = v;
    return;
  }
  IPCChannel* c = ChannelAtIndex(i);
  if (c == nullptr) return;
  base_.ShareTimeAllowed |= v;
  c->SetShareTimeAllowed(v);
}
int32_t IPCDevice::GetShareValue(int32_t i) {
  if (i < 0) return base_.ShareValue;
  IPCChannel* c = ChannelAtIndex(i);
  return c != nullptr ? c->GetShareValue() : 0;
}
void IPCDevice::SetShareValue(int32_t v, int32_t i) {
  if (i < 0) {
    base_.ShareValue = v;
    return;
  }
  IPCChannel* c = ChannelAtIndex(i);
  if (c != nullptr) c->SetShareValue(v);
}

// Zero and negative values mean no address and empty the text. Otherwise only the low 48 bits, the
// six bytes of a MAC, are formatted.
void IPCDevice::SetMacFromInt64(int64_t value) {
  if (value <= 0) {
    base_.Mac[0] = '\0';
    return;
  }
  char text[32] = {};
  net_format_mac(static_cast<uint64_t>(value) & 0xFFFFFFFFFFFFull, '-', text, sizeof(text));
  str_copy_field(base_.Mac, text);
}

// The buffer needs at least 18 bytes, 17 characters and the terminator. Both the exact length and
// the prefix are checked before the copy, so the source range, characters 3 to 19, is always
// inside the text. On -1 the buffer is left untouched.
int IPCDevice::GetQRCodeDeviceCode(char* out, size_t cap) const {
  const size_t prefix = sizeof(kDeviceQrMakerPrefix) - 1;
  if (out == nullptr || cap < kDeviceQrKeyLen + 1) return -1;
  if (strlen(base_.QRCode) != kDeviceQrCodeLen || strncmp(base_.QRCode, kDeviceQrMakerPrefix, prefix) != 0) {
    return -1;
  }
  memcpy(out, base_.QRCode + prefix, kDeviceQrKeyLen);
  out[kDeviceQrKeyLen] = '\0';
  return 0;
}

// The region is found by searching the whole url, with "aps" tested before "euw"; any other url,
// and null, falls back to the third STUN host. The relay host does not depend on the region. A
// null url stores empty application server addresses.
void IPCDevice::SetCloudRelayDefaults(const char* url) {
  const CloudRelayEndpoints* ep = device_cloud_relay_endpoints();
  const char* stun = ep->stun_other;
  if (url != nullptr && strstr(url, "aps") != nullptr) {
    stun = ep->stun_aps;
  } else if (url != nullptr && strstr(url, "euw") != nullptr) {
    stun = ep->stun_euw;
  }
  str_copy_field(base_.StunServer, stun);
  str_format_bounded(base_.RelayHttpUrl, sizeof(base_.RelayHttpUrl), "http://%s:80", ep->relay_host);
  str_format_bounded(base_.RelayHttpsUrl, sizeof(base_.RelayHttpsUrl), "https://%s:443", ep->relay_host);
  str_copy_field(base_.AppServerUrl1, url != nullptr ? url : "");
  str_copy_field(base_.AppServerUrl2, url != nullptr ? url : "");
}
