// IPCDevice: the SDK's record of one network video device: base information,
// list-membership state word, channels, capability blocks, smart-event blocks,
// settings records, member lists and its request object. No lock inside: records
// of the device list are used under the device-list lock. The record owns its
// channels, list elements and Comm; CloudComm, schema and CommExecutor are borrowed.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/channel.h"
#include "devicemodel/gallery_records.h"
#include "devicemodel/grown_block.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicemodel/recorder_channel_records.h"
#include "devicemodel/settings_records.h"
#include "devicemodel/smart_event_blocks.h"
#include "util/hv_array_list.h"

class CommConfig;
struct HvWDiskInfo_s;
class HVWCOMMEXECUTOR;

enum {
  kDeviceListKinds = 5,
  kDeviceListKindAny = 5,
  kChannelsHiddenLen = 512,
  kHiddenChannelMax = 256,
  kDevicesPerKindMax = 304,
  kCloudBindUserLen = 256,  // the cloud account a device reports itself bound to
};

// List state word bits: kind k uses bit 2k (member, offline) and 2k+1 (online).
enum : int32_t {
  DEVICE_STATE_CLOUD = 0x1,
  DEVICE_STATE_CLOUD_ONLINE = 0x2,
  DEVICE_STATE_LOCAL = 0x4,
  DEVICE_STATE_LOCAL_ONLINE = 0x8,
  DEVICE_STATE_DIRECT = 0x10,
  DEVICE_STATE_DIRECT_ONLINE = 0x20,
};

enum : int32_t {
  DEVICE_TYPE_CAMERA = 0,
  DEVICE_TYPE_RECORDER = 1,
  DEVICE_TYPE_DISPLAYER = 3,
  DEVICE_TYPE_DOORBELL = 4,
};

// Bits of SharePermission.
enum : int32_t {
  SHARE_PERM_LOCAL_STORAGE = 0x2,
  SHARE_PERM_STORAGE_ASSISTANT = 0x8,
  SHARE_PERM_PTZ = 0x10,
};

// Key of a device inside the device-list context.
struct IPCDeviceKey {
  int64_t device_id;
  int32_t list_kind;
  int32_t channel_id;
};

// Channel-authority data applied by IPCDevice::ApplyChannelAuthority.
struct ChannelAuthorityEntry {
  int32_t number;  // 1-based channel number
  char name[256];
};
struct ChannelAuthority {
  char version[16];
  int32_t channel_count;
  int32_t reonboarding;  // the ModuleSpec word at offset 756
  int32_t entry_count;
  const ChannelAuthorityEntry* entries;
};

// STUN and relay endpoints chosen by SetCloudRelayDefaults; a setting that the
// application may change at start-up (defaults in device.cpp).
struct CloudRelayEndpoints {
  char stun_aps[128];
  char stun_euw[128];
  char stun_other[128];
  char relay_host[128];
};
CloudRelayEndpoints* device_cloud_relay_endpoints();

// id + 1 for id >= 0, the id itself otherwise.
inline int32_t ChannelIdToNumber(int32_t id) { return id >= 0 ? id + 1 : id; }

// Base information: the prefix of the record that the merge copies as one block.
struct IPCDeviceBaseInfo {
  int32_t Capaility;
  int32_t Removed;
  int32_t ChannelID;
  int64_t DeviceID;
  int32_t State;
  int32_t HttpPort;
  int32_t HttpsSupport;
  int32_t HttpsVersion;
  int32_t VideoPort;
  int32_t Type;
  int32_t SubType;
  int32_t ShareFlag;
  int32_t ShareMode;
  int32_t SharePermission;
  int32_t ShareTimeAllowed;
  int32_t ShareValue;
  char ShareId[64];
  char CloudDeviceID[65];
  char Alias[65];
  char IP[128];
  char Mac[33];
  char Username[65];
  char Password[65];
  char ReservedText1[173];
  char QRCode[257];
  int32_t ModuleSpecUnavailable;
  int32_t VmsFeatures;
  char FirmwareVersion[129];
  char HardwareVersion[129];
  char DevModel[65];
  int32_t OnboardMode;
  int32_t VoiceCallMode;
  int32_t AddMode;
  char FwId[64];
  char HwId[64];
  char ReservedText2[64];
  char CloudServerUrl[256];
  int32_t IsSameRegion;
  uint8_t LanReachable;
  char StunServer[128];
  char RelayHttpUrl[128];
  char RelayHttpsUrl[128];
  char AppServerUrl1[512];
  char AppServerUrl2[512];
  char VmsId[259];
  int64_t VmsDeviceId;
  int64_t VmsDeviceId2;
  int64_t VmsDeviceId3;
  char VmsName[256];
  char VmsSite[128];
  int32_t VmsRowWord;
  char VmsRowText[104];
  int32_t VmsOnline;
  // How a VMS device is reached (0 its IP and HTTP port, 1 the relay URLs) and
  // the package status of its row.
  int32_t VmsConnectMode;
  int32_t VmsPackageStatus;
};

enum {
  kImageOptionCount = 9,
  kMulticastConfigCount = 2,
  kRingtoneLeadingWords = 6,
  kRingtoneSettingWords = 8,
  kRingtoneDisplayTextLen = 256,
};

// The face comparison group's settings as last read.
using FaceComparisonSettings = HvWFaceGroupInfo_s;

// The face-comparison record: the white and black counts, the group settings
// and the white (a) and black (b) face lists (owning their elements). A
// caller's copy is one of these as well.
struct FaceComparisonConfig {
  int32_t counts[2];
  FaceComparisonSettings settings;
  HvArrayList<FaceEntry> faces_a;
  HvArrayList<FaceEntry> faces_b;
};

// The display settings of a camera displayer: positions in the settings words
// of the ringtone and display record.
enum {
  kDisplayBrightness = 0,
  kDisplayStretchMode = 1,
  kDisplaySmartAwake = 2,
  kDisplaySaverMode = 3,
  kDisplaySaverSwitch = 4,
  kDisplayPollingSwitch = 5,
  kDisplayPollingInterval = 6,
};
// The ringtone settings the audio tasks keep: positions in the leading words.
enum {
  kRingtoneVolume = 0,
  kRingtoneSelected = 1,
  kRingtoneVoiceControl = 2,
};

// One screen-saver picture a displaying device holds.
struct HvWSaverPicInfo_s {
  int32_t pic_id;
  int32_t pic_size;
};
// The screen saver's picture store as the device last reported it.
struct DisplaySaverInfo {
  int32_t base_pic_id;  // the first picture (0: none)
  int32_t pic_total_count;
  int32_t pic_free_size;
  int32_t pic_total_size;
};

// The ringtone and display record: six leading words, eight settings words,
// the ringtone and saver-picture lists (owning their elements), the display
// text (the folder of the saver pictures) and the saver's picture store. A
// caller's copy is one of these as well.
struct RingtoneConfig {
  int32_t leading[kRingtoneLeadingWords];
  int32_t settings[kRingtoneSettingWords];
  HvArrayList<RingtoneEntry> ringtones;
  HvArrayList<HvWSaverPicInfo_s> saver_pictures;
  char display_text[kRingtoneDisplayTextLen];
  DisplaySaverInfo saver;
};

// The greeter record without its file list, as handed to callers.
struct GreeterSettings {
  int32_t ctrl;
  int32_t plan_mode;
  GreeterAudio audio;
  GreeterMute mute;
  GreeterLine line;
  GreeterPlan plan;
  int32_t word;
};

// The nine presence flags of blocks a VMS or cloud reading carried.
struct CapabilityPresence {
  int32_t wlan_ap;
  int32_t audio;
  int32_t motor;
  int32_t ptz;
  int32_t scale;
  int32_t fish_eye;
  int32_t image;
  int32_t smart_detection;
  int32_t ai;
};

class IPCDevice {
 public:
  IPCDevice();
  ~IPCDevice();
  IPCDevice(const IPCDevice&) = delete;
  IPCDevice& operator=(const IPCDevice&) = delete;

  // ---- shared ownership (device.cpp) ----
  // A new record holds one reference, its creator's; a list that owns it
  // drops that one when it lets the record go. A task or an accessor that
  // keeps the record beyond the device-list lock holds its own (IPCDeviceRef).
  // The last Release deletes the record. Atomic, no lock needed. Records on
  // the stack or inside another object are never shared.
  void AddRef();
  void Release();
  int32_t GetRefCount() const;

  // ---- lifecycle and request object (device.cpp, device_comm.cpp) ----
  int Reset();
  int ReleaseCommAndReset();
  int CreateComm(const char* share_id, int32_t sub_device);
  int DestroyComm();
  void SetComm(HVWCOMMHLIPC* comm, int delete_old);
  HVWCOMMHLIPC* GetComm() const { return comm_; }
  int GetCommLoginState() const;
  void SetCloudComm(HVWCOMMHL* cloud) { cloud_comm_ = cloud; }
  HVWCOMMHL* GetCloudComm() const { return cloud_comm_; }
  void SetCommSchema(const CommConfig* schema) { schema_ = schema; }
  const CommConfig* GetCommSchema() const { return schema_; }
  void SetCommExecutor(HVWCOMMEXECUTOR* executor) { comm_executor_ = executor; }
  HVWCOMMEXECUTOR* GetCommExecutor() const { return comm_executor_; }

  // ---- list membership and routing (device.cpp) ----
  int GetListState(int32_t kind) const;
  void SetListState(int32_t value, int32_t kind);
  int IsInList(int32_t kind) const;
  int IsOnlineInList(int32_t kind) const;
  int IsCloudRoute(int32_t kind, int force) const;
  void MakeRequestTarget(IpcRequestTarget* out, const IPCDeviceKey& key) const;
  int IsCloudOnly() const;
  int IsOnlyInCloudList() const;
  int IsInCloudList() const { return GetListState(0) != -1 ? 1 : 0; }
  int GetListStateByMasks(int32_t online_mask, int32_t member_mask) const;
  int32_t GetState() const { return base_.State; }
  // Watchers hear when the record leaves its last list (device_list_watch.h).
  void SetState(int32_t state);
  int IsSharedDevice(int32_t kind) const;
  int HasSharePermission(int32_t mask, int32_t channel_index);
  void ClearShareWords();

  // ---- base information (device.cpp) ----
  IPCDeviceBaseInfo* GetBaseInfo() { return &base_; }
  int64_t GetDeviceId() const { return base_.DeviceID; }
  void SetDeviceId(int64_t v) { base_.DeviceID = v; }
  int32_t GetType() const { return base_.Type; }
  void SetType(int32_t v) { base_.Type = v; }
  int32_t GetSubType() const { return base_.SubType; }
  void SetSubType(int32_t v) { base_.SubType = v; }
  int32_t GetHttpPort() const { return base_.HttpPort; }
  void SetHttpPort(int32_t v) { base_.HttpPort = v; }
  int32_t GetHttpsSupport() const { return base_.HttpsSupport; }
  void SetHttpsSupport(int32_t v) { base_.HttpsSupport = v; }
  int32_t GetHttpsVersion() const { return base_.HttpsVersion; }
  void SetHttpsVersion(int32_t v) { base_.HttpsVersion = v; }
  int32_t GetVideoPort() const;
  void SetVideoPort(int32_t v) { base_.VideoPort = v; }
  int32_t GetCapaility() const { return base_.Capaility; }
  void SetCapaility(int32_t v) { base_.Capaility = v; }
  int32_t GetRemoved() const { return base_.Removed; }
  void SetRemoved(int32_t v) { base_.Removed = v; }
  int32_t GetChannelID() const { return base_.ChannelID; }
  void SetChannelID(int32_t v) { base_.ChannelID = v; }
  int32_t GetShareFlag() const { return base_.ShareFlag; }
  void SetShareFlag(int32_t v) { base_.ShareFlag = v; }
  int32_t GetVoiceCallMode() const;
  void SetVoiceCallMode(int32_t v);
  int32_t GetAddMode() const { return base_.AddMode; }
  void SetAddMode(int32_t v) { base_.AddMode = v; }
  int32_t GetOnboardMode() const { return base_.OnboardMode; }
  void SetOnboardMode(int32_t v) { base_.OnboardMode = v; }
  int32_t GetVmsFeatures() const { return base_.VmsFeatures; }
  void SetVmsFeatures(int32_t v) { base_.VmsFeatures = v; }
  int32_t GetModuleSpecUnavailable() const { return base_.ModuleSpecUnavailable; }
  void SetModuleSpecRead(int32_t ok) { base_.ModuleSpecUnavailable = ok == 0 ? 1 : 0; }
  int HasNoPasswordWithDefaultSpec() const;
  int32_t IsSameRegion() const { return base_.IsSameRegion; }
  void SetSameRegion(int32_t v) { base_.IsSameRegion = v; }
  uint8_t GetLanReachable() const { return base_.LanReachable; }
  void SetLanReachable(uint8_t v) { base_.LanReachable = v; }
  int64_t GetVmsDeviceId() const { return base_.VmsDeviceId; }
  void SetVmsDeviceId(int64_t v) { base_.VmsDeviceId = v; }
  int64_t GetVmsDeviceId2() const { return base_.VmsDeviceId2; }
  void SetVmsDeviceId2(int64_t v) { base_.VmsDeviceId2 = v; }
  int32_t GetInUseA() const { return in_use_a_; }
  void SetInUseA(int32_t v) { in_use_a_ = v; }
  int32_t GetInUseB() const { return in_use_b_; }
  void SetInUseB(int32_t v) { in_use_b_ = v; }
  int32_t GetDeviceCountWord() const { return trailing_word_; }
  void SetDeviceCountWord(int32_t v) { trailing_word_ = v; }

  // Text fields: getters return the field, setters cut to the field width.
  const char* GetShareId() const { return base_.ShareId; }
  void SetShareId(const char* t);
  const char* GetCloudDeviceId() const { return base_.CloudDeviceID; }
  void SetCloudDeviceId(const char* t);
  const char* GetAlias() const { return base_.Alias; }
  void SetAlias(const char* t);
  const char* GetIP() const { return base_.IP; }
  void SetIP(const char* t);
  const char* GetMac() const { return base_.Mac; }
  void SetMac(const char* t);
  const char* GetUsername() const { return base_.Username; }
  void SetUsername(const char* t);
  const char* GetPassword() const { return base_.Password; }
  void SetPassword(const char* t);
  const char* GetReservedText1() const { return base_.ReservedText1; }
  void SetReservedText1(const char* t);
  const char* GetQRCode() const { return base_.QRCode; }
  void SetQRCode(const char* t);
  const char* GetFirmwareVersion() const { return base_.FirmwareVersion; }
  void SetFirmwareVersion(const char* t);
  const char* GetHardwareVersion() const { return base_.HardwareVersion; }
  void SetHardwareVersion(const char* t);
  const char* GetDevModel() const { return base_.DevModel; }
  void SetDevModel(const char* t);
  const char* GetFwId() const { return base_.FwId; }
  void SetFwId(const char* t);
  const char* GetHwId() const { return base_.HwId; }
  void SetHwId(const char* t);
  const char* GetReservedText2() const { return base_.ReservedText2; }
  void SetReservedText2(const char* t);
  const char* GetCloudServerUrl() const { return base_.CloudServerUrl; }
  void SetCloudServerUrl(const char* t);
  const char* GetVmsId() const { return base_.VmsId; }
  void SetVmsId(const char* t);
  const char* GetStunServer() const { return base_.StunServer; }
  const char* GetRelayHttpUrl() const { return base_.RelayHttpUrl; }
  const char* GetRelayHttpsUrl() const { return base_.RelayHttpsUrl; }

  // Share words: a negative index is the device word; an index beyond the
  // channel list gives 0 and changes nothing.
  int32_t GetShareMode(int32_t channel_index);
  void SetShareMode(int32_t value, int32_t channel_index);
  int32_t GetSharePermission(int32_t channel_index);
  void SetSharePermission(int32_t value, int32_t channel_index);
  int32_t GetShareTimeAllowed(int32_t channel_index);
  void SetShareTimeAllowed(int32_t value, int32_t channel_index);
  int32_t GetShareValue(int32_t channel_index);
  void SetShareValue(int32_t value, int32_t channel_index);

  void SetMacFromInt64(int64_t value);
  int GetQRCodeDeviceCode(char* out, size_t cap) const;
  void SetCloudRelayDefaults(const char* url);

  // ---- VMS device-row fields (device_vms_fields.cpp): the VMS device tasks
  // keep a row's site, parent, page and connection data in the base words the
  // record reserves for them.
  int64_t GetVmsSiteId() const { return base_.VmsDeviceId; }
  void SetVmsSiteId(int64_t v) { base_.VmsDeviceId = v; }
  int64_t GetParentDeviceId() const { return base_.VmsDeviceId2; }
  void SetParentDeviceId(int64_t v) { base_.VmsDeviceId2 = v; }
  int64_t GetParentSiteId() const { return base_.VmsDeviceId3; }
  void SetParentSiteId(int64_t v) { base_.VmsDeviceId3 = v; }
  int32_t GetParentOnline() const { return base_.VmsOnline; }
  void SetParentOnline(int32_t v) { base_.VmsOnline = v; }
  int32_t GetVmsPage() const { return base_.VmsRowWord; }
  void SetVmsPage(int32_t v) { base_.VmsRowWord = v; }
  int32_t GetCapability() const { return base_.Capaility; }
  void SetCapability(int32_t v) { base_.Capaility = v; }
  int32_t GetFeatures() const { return base_.VmsFeatures; }
  void SetFeatures(int32_t v) { base_.VmsFeatures = v; }
  int32_t GetRoiRegionNum() const { return vms_word_; }
  void SetRoiRegionNum(int32_t v) { vms_word_ = v; }
  // loaded 0: a default ModuleSpec stands in (the flag becomes 1).
  void SetSpecLoaded(int32_t loaded) { SetModuleSpecRead(loaded); }
  int32_t GetConnectMode() const { return base_.VmsConnectMode; }
  void SetConnectMode(int32_t v) { base_.VmsConnectMode = v; }
  int32_t GetPackageStatus() const { return base_.VmsPackageStatus; }
  void SetPackageStatus(int32_t v) { base_.VmsPackageStatus = v; }
  const char* GetVmsName() const { return base_.VmsName; }
  void SetVmsName(const char* t);
  const char* GetSiteUtc() const { return base_.VmsSite; }
  void SetSiteUtc(const char* t);
  const char* GetChannelName() const { return base_.VmsRowText; }
  void SetChannelName(const char* t);
  void SetRelayUrls(const char* http_url, const char* https_url);
  const char* GetSecondCloudAddress() const { return base_.AppServerUrl2; }
  void SetSecondCloudAddress(const char* t);

  // ---- channels and display flags (device_channels.cpp) ----
  IPCChannelList* GetChannelList() { return &channels_; }
  int EnsureChannels();
  int32_t GetChannelCount() const;
  int32_t CountEnabledChannels();
  int32_t IsChannelInUse(int32_t channel_id);
  // 1 when the device is a recorder, the channel exists and its capability
  // text has '1' at the 1-based position (1..256); else 0.
  int HasChannelCapabilityBit(int32_t channel_id, int32_t position);
  int ApplyChannelAuthority(const ChannelAuthority* data);
  int IsSingleCamera() const;
  const char* GetChannelAlias(int32_t channel_id);
  // The preset or tour list of channel `index` (position max(index, 0) of the
  // channel list; null when there is no such channel); a single camera keeps
  // its lists on the device record itself, whatever the index.
  HvArrayList<IPCPRESET_s>* GetPresetList(int32_t index);
  HvArrayList<IPCTOUR_s>* GetTourList(int32_t index);
  int IsChannelHidden(int32_t channel, int32_t kind) const;
  int SetChannelHidden(int hidden, int32_t channel, int32_t kind);
  int SetHideInactive(int32_t value, int32_t kind);
  int GetHideInactive(int32_t kind) const;
  void SetHideInactiveWord(int32_t v) { hide_inactive_ = v; }
  int32_t GetHideInactiveWord() const { return hide_inactive_; }
  void SetChannelsHidden(const char* text);
  // Exactly 512 characters, not terminated.
  const char* GetChannelsHidden() const { return channels_hidden_; }

  // ---- load flags ----
  int32_t GetCapabilityFromStore() const { return capability_from_store_; }
  void SetCapabilityFromStore(int32_t v) { capability_from_store_ = v; }
  int32_t GetChannelInfoFromStore() const { return channel_info_from_store_; }
  void SetChannelInfoFromStore(int32_t v) { channel_info_from_store_ = v; }
  int32_t GetCapabilityComplete() const { return capability_complete_; }
  void SetCapabilityComplete(int32_t v) { capability_complete_ = v; }

  // ---- capability blocks (capability_access.cpp) ----
  ModuleSpec* GetDeviceModuleSpec() { return &module_spec_; }
  ModuleSpec* GetCommonModuleSpec() { return &common_module_spec_; }
  ModuleSpec* GetModuleSpec(int32_t channel);
  MotorCapability* GetMotorCapability(int32_t channel);
  PTZCapability* GetPTZCapability(int32_t channel);
  ImageCapability* GetImageCapability(int32_t channel);
  // The device's for channel < 0 and for a single-channel camera, else the
  // channel's (null, logged, when the channel is unknown).
  ImageSwitchConfig* GetImageSwitchConfig(int32_t channel);
  // With the context's reply peeks (device_peek_accessors.cpp): the
  // "verification_change_password" capability (a single-channel device's own;
  // a multi-channel device's own when set, else the channel's, 0 for a
  // negative or unknown channel, the latter logged) and the image-switch
  // setter (the channel's record on a multi-channel device, else the
  // device's; -1 and a log line for an unknown channel).
  int IsSupportVerificationChangePassword(int32_t channel);
  int SetImageSwitchConfig(int32_t channel, const ImageSwitchConfig& config);
  // Copies into a given channel record of this device: an image scene's
  // settings (scene 0..6), the image-switch configuration, the image
  // capability; and the channel's linkage flag word into *word. -1 and a log
  // line for a null record, a record that is not one of this device's
  // channels, a scene out of range or a null word; nothing changes then.
  // Callers hold the device-list lock.
  int SetChannelImageOption(IPCChannel* channel, int32_t scene, const ImageOption& option);
  int SetChannelImageSwitchConfig(IPCChannel* channel, const ImageSwitchConfig& config);
  int SetChannelImageCapability(IPCChannel* channel, const ImageCapability& capability);
  int GetChannelLinkageWord(const IPCChannel* channel, int32_t* word);
  FishEyeCapability* GetFishEyeCapability(int32_t channel);
  AICapability* GetAICapability(int32_t channel);
  SmartDetection* GetSmartDetection(int32_t channel);
  int32_t GetFishEyeModeWord(int32_t channel);
  int32_t GetFishEyeModeCount(int32_t channel);
  int32_t* GetFishEyeTopModes(int32_t channel);
  int32_t GetFishEyeTopModeCount(int32_t channel);
  int32_t* GetFishEyeWallModes(int32_t channel);
  int32_t GetFishEyeWallModeCount(int32_t channel);
  AudioCapability* GetAudioCapability() { return &audio_cap_; }
  ScaleCapability* GetScaleCapability() { return &scale_cap_; }
  int32_t GetScaleCount() const { return scale_count_; }
  // Cut to 0..kScalePairMax.
  void SetScaleCount(int32_t n) { scale_count_ = n < 0 ? 0 : (n > kScalePairMax ? kScalePairMax : n); }
  int32_t GetLinkageSupportType() const { return linkage_support_type_; }
  void SetLinkageSupportType(int32_t v) { linkage_support_type_ = v; }
  CapabilityPresence* GetCapabilityPresence() { return &presence_; }
  void SetFishEyeCapability(const FishEyeCapability& v) { fish_eye_cap_ = v; }
  void SetFishEyeCapabilityFromValues(const int32_t values[20]);
  void SetMotorCapability(const MotorCapability& v) { motor_cap_ = v; }
  void SetPTZCapability(const PTZCapability& v) { ptz_cap_ = v; }
  void SetImageCapability(const ImageCapability& v) { image_cap_ = v; }
  void SetSmartDetection(const SmartDetection& v) { smart_detection_cap_ = v; }
  void SetAICapability(const AICapability& v) { ai_cap_ = v; }
  int SetPlaybackScaleCapability(const char* const* texts, int32_t count);
  void SetAudioCapability(const AudioCapability& caps);
  void SetMultiSensor(int32_t v) { module_spec_.multi_sensor = v; }
  void SetVideoShare(int32_t v) { module_spec_.video_share = v; }

  int32_t GetAIFamilyFaceMax(int32_t channel);
  int HasFaceGalleryVersion(int32_t channel);
  int HasFaceCompareVersion(int32_t channel);
  int HasPeopleGalleryVersion(int32_t channel);
  int HasPeopleEnhance(int32_t mask, int32_t channel);
  int HasVehicleEnhance(int32_t mask, int32_t channel);
  int IsFaceGalleryVersionAbove10() const;

  // Capability tests (0/1 unless stated; force overrides share gating).
  int IsMultiChannel() const { return module_spec_.multi_sensor != 0 ? 1 : 0; }
  int IsSupportMotorPrivate(int force, int32_t channel);
  int32_t IsSupportPTZPrivate(int force, int32_t channel);
  int IsSupportFishEyePrivate(int32_t channel);
  int IsSupportFishEye(int32_t channel);
  int GetLensMaskCapability(int force, int32_t channel);
  int IsSupportCalibrate(int force, int32_t channel);
  int IsSupportPreset(int force, int32_t channel);
  int IsSupportScanTour(int force, int32_t channel);
  int IsSupportMultipointTour(int force, int32_t channel);
  int IsSupportZoom(int force, int32_t channel);
  int IsSupportLocalStorage(int force, int32_t channel_index);
  int IsSupportAudio(int force, int32_t channel_index);
  int HasSpeaker() const { return (module_spec_.audio & MS_AUDIO_SPEAKER) ? 1 : 0; }
  int HasMicrophone() const { return (module_spec_.audio & MS_AUDIO_MICROPHONE) ? 1 : 0; }
  int IsSupportImageCapabilityPrivate(int32_t channel);
  int IsSupportImageListPrivate(int32_t channel);
  int IsSupportExpose(int32_t channel);
  int IsSupportClearLicence(int32_t channel);
  int IsSupportSupplementLamp(int32_t channel);
  int IsSupportSmartWhiteLamp(int32_t channel);
  int IsSupportSupplementLampType0(int32_t channel);
  int IsSupportSupplementLampType1(int32_t channel);
  int IsSupportSmartWhiteLampLevel(int32_t channel);
  int IsSupportVideoShare(int32_t channel);
  int32_t GetShareCapability() const;
  int IsSupportMotionEvent(int32_t channel);
  int IsSupportTamperEvent(int32_t channel);
  int IsSupportTimingRecord(int32_t channel);
  int IsSupportMotionRecord(int32_t channel);
  int IsSupportAnyRecordType(int32_t channel);
  int IsSupportSoundAlarm(int32_t channel);
  int IsSupportLightAlarm(int32_t channel);
  int IsSupportSeparateSoundAlarm(int32_t channel);
  int IsSupportSeparateLightAlarm(int32_t channel);
  int IsSupportAlarmSoundOrLight(int force, int32_t channel);
  int IsSupportMsgAlarm(int32_t channel);
  // The message-push ("msg_push") and device-alarm ("msg_alarm") capability: a
  // single device's own; a multi-channel device's common block when set, else
  // (channel 0 or more) the channel's, 0 for an unknown channel (logged).
  int IsSupportMessagePush(int32_t channel);
  int IsSupportDeviceAlarm(int32_t channel);
  int IsSupportCondenseVideo(int force);
  int IsSupportVideoDownload() const;
  int IsSupportGreeter(int32_t channel);
  int IsCpeVersionAbove9() const;
  int IsCloudServiceVersion2() const;
  int IsCloudStorageVersionAbove10() const;
  int IsStorageModuleVersion2(int32_t channel);
  int IsStorageApiVersion21() const;
  int IsPlaybackVersion1() const;
  int IsSupportHeatMap(int32_t channel);
  int IsSupportPassengerFlow(int32_t channel);
  int IsHeatMapAllowed(int force, int32_t channel);
  int IsPassengerFlowAllowed(int force, int32_t channel);
  int32_t GetArmingScheduleMaxNum(int32_t channel);
  int32_t GetBacklightCoexistence(int32_t channel);
  // Whether wide dynamic range and backlight compensation are separate keys:
  // the module capabilities' word, a multi-channel device's common one first (0 and
  // a log line for a channel the device does not have).
  int32_t IsSupportBacklightCoexistence(int32_t channel);
  // The AI capability's people (vehicle) filter word of the channel ANDed
  // with a detection kind's feature bit (1 motion, 2 line crossing, 4
  // intrusion, 8 region entrance, 16 region exiting, 32 target tracking).
  int32_t IsSupportAI(int32_t feature, int32_t channel);
  int32_t IsSupportAIVehicle(int32_t feature, int32_t channel);
  int IsSupportWirelessHotspot() const;
  int IsSupportSmartCodec(int32_t channel_index);
  int IsChmAddTypeSupported(int32_t value) const;
  int HasExstream(int32_t value) const;
  int HasStreamingVersion(const char* text) const;
  int HasRelayVersion(const char* text) const;
  int HasP2PVersion(const char* text) const;
  int FindSortedName(const char* text) const;
  int FindSortedRelayVersion(const char* text) const;
  int FindSortedP2PVersion(const char* text) const;
  const char* GetMaxStreamingVersion() const;
  const char* GetMaxRelayVersion() const;
  const char* GetMaxP2PVersion() const;
  int IsP2PRelayVersion2() const;
  int CompareSslCerVersion(const char* text) const;
  int32_t GetPlaybackBits() const { return module_spec_.playback; }
  int32_t GetPreviewBits() const { return module_spec_.preview; }
  int32_t GetStreamingVersionCount() const { return module_spec_.streaming_version_count; }
  int32_t* GetAudioRates() { return audio_cap_.rates; }
  int32_t GetAudioRateCount() const { return audio_cap_.rate_count; }
  int32_t* GetAudioEncodeTypes() { return audio_cap_.encode_types; }
  int32_t GetAudioWord0() const { return audio_cap_.device_flag1; }
  int32_t GetAudioWord1() const { return audio_cap_.device_flag2; }
  int32_t GetAudioLibCapability() const { return module_spec_.audio_lib; }
  int32_t GetAudioAlarmClockSpec() const { return module_spec_.audio_alarm_clock; }
  int32_t GetAuthEncrypt() const { return module_spec_.auth_encrypt; }
  int32_t GetMultiUser() const { return module_spec_.multi_user; }
  int32_t GetReonboarding() const { return module_spec_.reonboarding; }
  int32_t GetWeatherForecastCapability() const { return module_spec_.weather_forecast; }
  int32_t GetDeviceControlFlag(int force) const;
  int32_t GetDeviceControlFlag2(int force) const;
  int32_t GetAudioFlag2(int force) const;
  int HasLinkageBit1() const;
  int HasLinkageBit2() const;
  // The camera alarm switch of a group: linkage kind 1 or 2 of a multi-sensor
  // camera, on a channel the device has (below 0: the device itself).
  int HasLinkageSupportType1(int32_t channel);
  int HasLinkageSupportType2(int32_t channel);
  // The video-block switch of a group: the channel's video-block (tamper)
  // alarm configuration word, the common word first; 0 when it has none.
  int32_t GetAlarmConfigCapability(int32_t channel);
  // A camera with one sensor: its switches name no channel.
  int IsSingleChannelCamera() const { return IsSingleCamera(); }
  int32_t GetLinkageMode() const;
  int32_t GetLinkageChannelId();

  // ---- smart-event blocks and settings records (settings_records.cpp) ----
  MotionDetectionInfo* GetMotionDetectionInfo() { return &motion_; }
  void SetMotionWord(int32_t v) { motion_.word = v; }
  RegionSet* GetRegionSet(int32_t event_type);
  // Takes the region sets of src; a set src never made is unmade here too.
  void CopyRegionSetsFrom(const IPCDevice& src) {
    for (size_t i = 0; i < sizeof regions_ / sizeof regions_[0]; ++i) regions_[i].CopyFrom(src.regions_[i]);
  }
  RegionSet* GetIntrusionDetectionInfo() { return GetRegionSet(SMART_EVENT_INTRUSION); }
  RegionSet* GetPeopleDetectionInfo() { return GetRegionSet(SMART_EVENT_PEOPLE); }
  LineSet* GetLineCrossingDetectionInfo() { return &line_crossing_; }
  RegionSet* GetRegionEntranceDetectionInfo() { return GetRegionSet(SMART_EVENT_REGIONENTRANCE); }
  RegionSet* GetRegionExitingDetectionInfo() { return GetRegionSet(SMART_EVENT_REGIONEXITING); }
  RegionSet* GetLoiteringDetectionInfo() { return GetRegionSet(SMART_EVENT_LOITERING); }
  RegionSet* GetGatheringDetectionInfo() { return GetRegionSet(SMART_EVENT_GATHERING); }
  RegionSet* GetFastMovingDetectionInfo() { return GetRegionSet(SMART_EVENT_FASTMOVING); }
  RegionSet* GetParkingDetectionInfo() { return GetRegionSet(SMART_EVENT_PARKING); }
  RegionSet* GetUnattendedBaggageDetectionInfo() { return GetRegionSet(SMART_EVENT_UNATTENDEDBAGGAGE); }
  RegionSet* GetObjectRemoveDetectionInfo() { return GetRegionSet(SMART_EVENT_OBJECTREMOVE); }
  RegionSet* GetAbandonAndTakenDetectionInfo() { return GetRegionSet(SMART_EVENT_ABANDONANDTAKEN); }
  SmartEventInfo* GetFaceDetectionInfo() { return &face_; }
  SmartEventInfo* GetVehicleDetectionInfo() { return &vehicle_; }
  SmartEventInfo* GetSceneChangeDetectionInfo() { return &scene_change_; }
  SmartEventInfo* GetDefocusDetectionInfo() { return &defocus_; }
  SmartEventInfo* GetAudioExceptionDetectionInfo() { return &audio_exception_; }
  SensitivityInfo* GetCryDetectionInfo() { return &cry_; }
  SensitivityInfo* GetTamperDetectionInfo() { return &tamper_; }
  EventAlarmEnable* GetEventAlarmEnableInfo(int32_t kind);
  // The type's settings (0..19); null for another type.
  // Made on first use: a type never asked for costs nothing.
  SmartEventSettings* GetSmartEventSettings(int32_t type) {
    return (type >= 0 && type < kSmartEventTypes) ? smart_event_settings_[type].get() : nullptr;
  }
  // Takes every type's settings of src; a type src never made is unmade here
  // too (both read as zeroes).
  void CopySmartEventSettingsFrom(const IPCDevice& src) {
    for (int32_t t = 0; t < kSmartEventTypes; ++t) smart_event_settings_[t].CopyFrom(src.smart_event_settings_[t]);
  }
  // The message-alarm plan's schedule: seven days, sunday first.
  ArmingDay* GetMsgAlarmPlanSchedule() {
    ArmingWeek* w = msg_alarm_plan_schedule_.get();
    return w != nullptr ? w->days : nullptr;
  }
  void CopyMsgAlarmPlanScheduleFrom(const IPCDevice& src) {
    msg_alarm_plan_schedule_.CopyFrom(src.msg_alarm_plan_schedule_);
  }
  // ---- what the detection and alarm tasks read and write beside the blocks
  // above (device_smart_events.cpp) ----
  MotionRegions* GetMotionRegions() { return motion_regions_.get(); }
  void SetMdRegNum(int32_t v) {
    if (MotionRegions* r = motion_regions_.get()) r->md_reg_num = v;
  }
  // The first min(count, 64) rectangles (none for a negative count or null).
  void SetMotionRegions(const HvWDetectionRect_s* rects, int32_t count);
  // "personalized_audio_alarm": the device's own value, or a multi-channel
  // device's common value, else (channel id 0 or more) the channel's.
  int IsSupportPersonalizedAudioAlarm(int32_t channel_id);
  int IsEventSeparateAudioAlarmSupported() const {
    return alarm_audio_type_.event_separate_audio_alarm_support != 0 ? 1 : 0;
  }
  // The channel's (or the device's) ModuleSpec lists a pan-tilt head or a motor.
  int HasPtzOrMotor(int32_t channel_id);
  // Either end of the channel's (or the device's) zoom range is not 0.
  int HasZoomRange(int32_t channel_id);
  // The sound-info flag of the detection reads: personalised alarm sounds and
  // per-event alarm audio.
  int HasEventSoundInfo(int32_t channel_id) {
    return IsSupportPersonalizedAudioAlarm(channel_id) && IsEventSeparateAudioAlarmSupported();
  }
  int32_t GetMotionSensitivityLevel() const { return sensitivity_level_30_70(motion_.sensitivity); }
  int32_t GetTamperSensitivityLevel() const { return sensitivity_level_30_70(tamper_.sensitivity); }
  int32_t GetCrySensitivityLevel() const { return sensitivity_level_33_66(cry_.sensitivity); }

  // Region-set setters and exporters by event type (the eleven region types);
  // -1 for another type.
  int SetRegions(int32_t event_type, const RegionRecord* regions, int32_t count);
  int ExportRegions(int32_t event_type, RegionRecord out[kRegionMax]);
  void SetIntrusionRegions(const RegionRecord* r, int32_t n) { SetRegions(SMART_EVENT_INTRUSION, r, n); }
  void ExportIntrusionRegions(RegionRecord out[kRegionMax]) { ExportRegions(SMART_EVENT_INTRUSION, out); }
  void SetPeopleRegions(const RegionRecord* r, int32_t n) { SetRegions(SMART_EVENT_PEOPLE, r, n); }
  void ExportPeopleRegions(RegionRecord out[kRegionMax]) { ExportRegions(SMART_EVENT_PEOPLE, out); }
  void SetLineCrossingLines(const LineRecord* lines, int32_t count) { line_set_store(&line_crossing_, lines, count); }

  int SetMsgAlarmPlan(int32_t value, const MsgAlarmPlanEntry* entries, int32_t count);
  // entries holds one 6-entry plan per item.
  int SetMessagePushPlan(const int32_t* values, const MsgAlarmPlanEntry* entries, const int32_t* counts,
                         const int32_t* channel_indexes, int32_t n);
  // Replaces the plans (at most kWeatherPlanMax are kept).
  int SetWeatherForecastPlan(const HvWWeatherPlan_s* entries, int32_t count);
  void SetRecordPlan(const RecordPlan& plan);
  RecordPlan* GetRecordPlan() { return record_plan_.get(); }
  void CopyRecordPlanFrom(const IPCDevice& src) { record_plan_.CopyFrom(src.record_plan_); }
  int32_t GetRecordPlanMode() const { return record_plan_mode(&record_plan_.view()); }
  // day/hour/minute unit texts are the message texts of the current language.
  int GetRecordTimeText(char* out, size_t cap, int32_t index, const char* const units[3]);
  int GetFreeRecordTimeText(char* out, size_t cap, int32_t index, const char* const units[3]);
  int64_t GetStorageCapacity(int32_t index, int which);
  int IsDiskUsable(int32_t index);
  int32_t FindDiskStatus(const char* name) const;
  int IsAnyDiskChanging() const;
  // The SD-card table, made on first use.
  StorageEntry* GetSdCardInfo() { return SdCards(); }
  void CopySdCardTableFrom(const IPCDevice& src) { sd_cards_.CopyFrom(src.sd_cards_); }
  // The recorder disk table, made on first use.
  StorageEntry* GetDiskInfo() { return Disks(); }
  void CopyDiskTableFrom(const IPCDevice& src) { disks_.CopyFrom(src.disks_); }
  void SetSdFormatStatus(int32_t count) { sd_count_ = count; }
  int32_t GetSdCount() const { return sd_count_; }
  void SetDiskCount(int32_t count) { disk_count_ = count; }
  int32_t GetDiskCount() const { return disk_count_; }
  void SetPasswordStatus(int32_t v) { password_status_ = v; }
  int32_t GetPasswordStatus() const { return password_status_; }
  SwitchStatusInfo* GetSwitchStatusInfo() { return switch_status_.get(); }
  void CopySwitchStatusInfoFrom(const IPCDevice& src) { switch_status_.CopyFrom(src.switch_status_); }
  void SetImageWords(int32_t a, int32_t b);
  void SetFaceGallerySwitch(int flag, int32_t value);
  void SetFaceComparisonStatus(int32_t a, int32_t b);
  void SetUpnpPort(int32_t port, int32_t type);
  void SetUpnpOn(int32_t on) { upnp_.mapping_on = on; }
  void SetUpnpStatus(int64_t status) { upnp_.status = status; }
  void SetUpnpcInfo(const UpnpInfo& v) { upnp_ = v; }
  UpnpInfo* GetUpnpInfo() { return &upnp_; }
  void SetSSID(const char* ssid);
  WlanApInfo* GetWlanApInfo() { return &wlan_ap_; }
  void SetFirewallConfig(const FirewallConfig& v) {
    if (FirewallConfig* f = firewall_.get()) *f = v;
  }
  void SetFirewallEntries(const FirewallConfig& v);
  // Made on first use.
  FirewallConfig* GetFirewallConfig() { return firewall_.get(); }
  void CopyFirewallConfigFrom(const IPCDevice& src) { firewall_.CopyFrom(src.firewall_); }
  void SetMulticastConfig(int32_t index, const MulticastConfig& v);
  // Index 0 or 1; null otherwise.
  MulticastConfig* GetMulticastConfig(int32_t index) {
    if (index < 0 || index >= kMulticastConfigCount) return nullptr;
    MulticastTable* t = multicast_.get();
    return t != nullptr ? &t->configs[index] : nullptr;
  }
  void CopyMulticastConfigsFrom(const IPCDevice& src) { multicast_.CopyFrom(src.multicast_); }
  void SetGreeterVolume(int32_t volume);
  void SetGreeterCtrl(int32_t v) { greeter_ctrl_ = v; }
  int32_t GetGreeterCtrl() const { return greeter_ctrl_; }
  void SetGreeterPlan(const GreeterPlan& plan, int32_t mode);
  GreeterPlan* GetGreeterPlan() { return &greeter_plan_; }
  int32_t GetGreeterPlanMode() const { return greeter_plan_mode_; }
  void SetGreeterWord(int32_t v) { greeter_word_ = v; }
  int32_t GetGreeterWord() const { return greeter_word_; }
  // The whole greeter record except its file list.
  void GetGreeterSettings(GreeterSettings* out) const;
  void SetGreeterSettings(const GreeterSettings& v);
  int32_t GetVmsWord() const { return vms_word_; }
  void SetVmsWord(int32_t v) { vms_word_ = v; }
  int32_t GetSubStreamBitrate() const { return sub_stream_bitrate_; }
  void SetSubStreamBitrate(int32_t v) { sub_stream_bitrate_ = v; }
  int32_t GetPreviewWord(int32_t which, int32_t slot) const;
  void SetPreviewWord(int32_t which, int32_t value, int32_t slot);
  void SetOfflineTime(const char* text);
  const char* GetOfflineTime() const { return offline_time_; }
  // Sharing: the account that shared this device to us (kept for the
  // session, not stored), and the cloud service state the cloud named (0
  // none), kept with the device's row in dev.db and copied with the record.
  void SetShareOwner(const char* owner);
  const char* GetShareOwner() const { return share_owner_; }
  void SetCloudServiceState(int32_t state) { cloud_service_state_ = state; }
  int32_t GetCloudServiceState() const { return cloud_service_state_; }
  // The cloud's word on a refused user check of this device: the time until
  // the account may try again (remainTime) and the seconds-left text
  // (secLeft, at most 31 characters). Kept for the session, not stored.
  void SetLoginRemainTime(int32_t v) { login_remain_time_ = v; }
  int32_t GetLoginRemainTime() const { return login_remain_time_; }
  void SetLoginSecLeft(const char* text);
  const char* GetLoginSecLeft() const { return login_sec_left_; }

#define HV_DEVICE_RECORD(Name, Type, member)    \
  void Set##Name(const Type& v) { member = v; } \
  Type* Get##Name() { return &member; }
// A record made on first use (most devices never fill it); the getter makes it,
// Copy<Name>From takes another record's without making an unmade one.
#define HV_DEVICE_GROWN_RECORD(Name, Type, member) \
  void Set##Name(const Type& v) {                  \
    if (Type* r = member.get()) *r = v;            \
  }                                                \
  Type* Get##Name() { return member.get(); }       \
  void Copy##Name##From(const IPCDevice& src) { member.CopyFrom(src.member); }
  HV_DEVICE_RECORD(WifiConnectionInfo, WifiConnectionInfo, wifi_connection_)
  HV_DEVICE_RECORD(FirmwareCheckInfo, FirmwareCheckInfo, firmware_check_)
  HV_DEVICE_GROWN_RECORD(FirmwareUpgradeInfo, FirmwareUpgradeInfo, firmware_upgrade_)
  HV_DEVICE_RECORD(FirmwareDownloadStatus, FirmwareDownloadStatus, firmware_download_)
  HV_DEVICE_RECORD(MotorStatus, MotorStatus, motor_status_)
  HV_DEVICE_RECORD(CoverRegionInfo, CoverRegionInfo, cover_region_)
  HV_DEVICE_RECORD(HzConfig, HzConfig, hz_config_)
  HV_DEVICE_RECORD(ContextRecordA, ContextRecord, context_a_)
  HV_DEVICE_RECORD(ContextRecordB, ContextRecord, context_b_)
  HV_DEVICE_RECORD(ROIRegionInfo, ROIRegionInfo, roi_)
  HV_DEVICE_RECORD(ROIRegionInfo2, ROIRegionInfo, roi2_)
  HV_DEVICE_GROWN_RECORD(OSDInfo, OSDInfo, osd_)
  HV_DEVICE_GROWN_RECORD(OsdCapability, OsdCapability, osd_cap_)
  HV_DEVICE_RECORD(MainStreamInfo, StreamInfo, main_stream_)
  HV_DEVICE_RECORD(SubStreamInfo, StreamInfo, sub_stream_)
  HV_DEVICE_GROWN_RECORD(AvCapability1, AvCapabilityInfo, av_cap_[0])
  HV_DEVICE_GROWN_RECORD(AvCapability2, AvCapabilityInfo, av_cap_[1])
  HV_DEVICE_GROWN_RECORD(AvCapability3, AvCapabilityInfo, av_cap_[2])
  HV_DEVICE_GROWN_RECORD(ClockInfo, ClockInfo, clock_)
  // The timing mode the device last reported (0 ntp, 1 manual), which the
  // clock tasks compare and send back; 0 before any clock was read.
  int32_t GetTimingMode() const { return clock_.peek() != nullptr ? clock_.peek()->timing_mode : 0; }
  HV_DEVICE_RECORD(DstInfo, DstInfo, dst_)
  HV_DEVICE_RECORD(RebootInfo, RebootInfo, reboot_)
  HV_DEVICE_GROWN_RECORD(DeviceLog, DeviceLog, device_log_)
  HV_DEVICE_RECORD(ParkConfig, ParkConfig, park_)
  HV_DEVICE_RECORD(MicAudioConfig, HvWAudioConfig_s, microphone_)
  HV_DEVICE_RECORD(SpeakerAudioConfig, HvWAudioConfig_s, speaker_)
  HV_DEVICE_RECORD(PassengerFlowSetting, PassengerFlowSetting, passenger_flow_)
  HV_DEVICE_RECORD(AlarmAudioTypeCapability, AlarmAudioTypeCapability, alarm_audio_type_)
  HV_DEVICE_RECORD(SmartMsgPushCapability, SmartMsgPushCapability, smart_msg_push_)
  HV_DEVICE_RECORD(DeviceAlarmStatus, DeviceAlarmStatus, alarm_status_)
  HV_DEVICE_RECORD(LinkageCapability, LinkageCapability, linkage_cap_)
  HV_DEVICE_RECORD(GreeterAudio, GreeterAudio, greeter_audio_)
  HV_DEVICE_RECORD(GreeterMute, GreeterMute, greeter_mute_)
  HV_DEVICE_RECORD(GreeterLine, GreeterLine, greeter_line_)
  HV_DEVICE_RECORD(ScanTourInfo, ScanTourInfo, scan_tour_)
  HV_DEVICE_GROWN_RECORD(CpeInfo, CpeInfo, cpe_)
  // The CPE's wireless side and LAN, and its WAN status and "sys".
  void SetCpeWirelessLan(const HvWWdsStatus_s& status, const HvWWdsInfo_s& link, const HvWLanInfo_s& lan) {
    CpeInfo* c = cpe_.get();
    if (c == nullptr) return;
    c->wds_status = status;
    c->wds_link = link;
    c->lan = lan;
  }
  void SetCpeWanSys(const HvWSystemSys_s& sys, const HvWWanStatus_s& wan) {
    CpeInfo* c = cpe_.get();
    if (c == nullptr) return;
    c->sys = sys;
    c->wan_status = wan;
  }
  HV_DEVICE_RECORD(WanStatus, WanStatus, wan_status_)
  HV_DEVICE_GROWN_RECORD(WanConfig, WanConfig, wan_config_)
  HV_DEVICE_GROWN_RECORD(HumsConfig, HumsConfig, hums_)
  HV_DEVICE_RECORD(PortInfo, PortInfo, port_info_)
  HV_DEVICE_RECORD(CondenseVideoInterval, CondenseVideoInterval, condense_interval_)
  HV_DEVICE_RECORD(UnnamedRecord, UnnamedRecord, unnamed_)
#undef HV_DEVICE_RECORD
  // Names the tasks use for some of the records above.
  void SetPlatformBindConfig(const HumsConfig& v) { SetHumsConfig(v); }
  void SetLogInfo(const DeviceLog& v) { SetDeviceLog(v); }
  void SetHeatMapSwitch(int32_t v) {
    if (SwitchStatusInfo* s = switch_status_.get()) s->heat_map_switch = v;
  }
  // Service 0 uhttpd, 1 rtsp, 3 vhttpd; any other stores nothing.
  void SetUpnpExtPort(int32_t port, int32_t service) { SetUpnpPort(port, service); }
  CapabilityPresence* GetCapabilityLoadedFlags() { return &presence_; }
  HvArrayList<HvWChmAddedDevice_s>* GetChmAddedDevices() { return &chm_added_; }
  HvArrayList<HvWChmProbeDevice_s>* GetChmProbeDevices() { return &chm_probed_; }
  // The protocol's region records of a region type (the eleven of SetRegions):
  // at most 4 kept and counted, region 0's position texts copied to the later
  // ones. -1 for another type, or no records with a positive count (nothing
  // stored).
  int SetDetectionRegions(int32_t event_type, const HvWSmartRegion_s* regions, int32_t count);
  int SetIntrusionDetectionRegions(const HvWSmartRegion_s* regions, int32_t count) {
    return SetDetectionRegions(SMART_EVENT_INTRUSION, regions, count);
  }
  void SetLineCrossingDetectionLines(const HvWLineCrossingRegion_s* lines, int32_t count) {
    SetLineCrossingLines(lines, count);
  }
  // The media-encryption switch as last read or set (0 off, 1 on).
  int32_t GetMediaEncryptSwitch() const { return media_encrypt_switch_; }
  void SetMediaEncryptSwitch(int32_t v) { media_encrypt_switch_ = v; }
  SmartMsgPushCapability* GetMsgPushEventTypeInfo() { return &smart_msg_push_; }
  LinkageCapability* GetMsgPushInfo() { return &linkage_cap_; }
  DeviceAlarmStatus* GetDeviceAlarmConfig() { return &alarm_status_; }
  void SetWlanWord(int32_t v) { wlan_word_ = v; }
  int32_t GetWlanWord() const { return wlan_word_; }
  void SetPreviewWordA(int32_t value, int32_t slot) { SetPreviewWord(0, value, slot); }
  void SetPreviewWordB(int32_t value, int32_t slot) { SetPreviewWord(1, value, slot); }
  void SetPreviewWordC(int32_t value, int32_t slot) { SetPreviewWord(2, value, slot); }
  int32_t GetPreviewWordA(int32_t slot) const { return GetPreviewWord(0, slot); }
  int32_t GetPreviewWordB(int32_t slot) const { return GetPreviewWord(1, slot); }
  int32_t GetPreviewWordC(int32_t slot) const { return GetPreviewWord(2, slot); }
  int32_t GetFirmwareUpgradeWord() const { return firmware_upgrade_word_; }
  void SetFirmwareUpgradeWord(int32_t v) { firmware_upgrade_word_ = v; }
  void SetImageOption(int32_t index, const ImageOption& v);
  // Index 0 to 8; null otherwise.
  ImageOption* GetImageOption(int32_t index) {
    if (index < 0 || index >= kImageOptionCount) return nullptr;
    ImageOptionTable* t = image_options_.get();
    return t != nullptr ? &t->options[index] : nullptr;
  }
  void CopyImageOptionsFrom(const IPCDevice& src) { image_options_.CopyFrom(src.image_options_); }
  // Two values in one word (PtzPackPair): pre_record and delay_record; the
  // tour switch and the tour type.
  void SetPlanAdvance(int64_t v) { plan_advance_ = v; }
  int64_t GetPlanAdvance() const { return plan_advance_; }

  // ---- storage and device-control readings (device_storage.cpp) ----
  // Replaces the SD-card table (hard_disks 0, at most 3 rows) or the disk table
  // (at most 32) and its count with the rows read; entries after them are cleared.
  void SetStorageEntries(int hard_disks, const HvWDiskInfo_s* rows, int32_t count);
  void SetStorageLoopStatus(int32_t v) {
    if (SwitchStatusInfo* s = switch_status_.get()) s->storage_loop_status = v;
  }
  int32_t GetStorageLoopStatus() const { return switch_status_.view().storage_loop_status; }
  void SetMicrophoneBitrate(int32_t v) { microphone_bitrate_ = v; }
  int32_t GetMicrophoneBitrate() const { return microphone_bitrate_; }
  // The "led" / "target_track" value of the module capabilities: the device's
  // for a single-channel device, else the common one when set, else the
  // channel's (0, logged, for a channel the list does not hold).
  int IsSupportLED(int32_t channel);
  int IsSupportTargetTrack(int32_t channel);
  // Target tracking switches as last read: enabled, people, vehicle.
  int32_t* GetTargetTrackStatus() { return target_track_; }
  // The cloud binding the device reports: the bound account and the cloud
  // status words (bind 0/1, login 0/1, account 0-2).
  void SetCloudBindUser(const char* user);
  const char* GetCloudBindUser() const { return cloud_bind_user_; }
  void SetCloudStatus(int32_t bind, int32_t login, int32_t account) {
    cloud_status_[0] = bind;
    cloud_status_[1] = login;
    cloud_status_[2] = account;
  }
  const int32_t* GetCloudStatus() const { return cloud_status_; }
  void SetTourInfo(int64_t v) { tour_info_ = v; }
  int64_t GetTourInfo() const { return tour_info_; }
  void SetUnusualDetection(int64_t v) { unusual_detection_ = v; }
  int64_t GetUnusualDetection() const { return unusual_detection_; }
  int32_t GetWideDynamic(int32_t index) const { return (index >= 0 && index < 3) ? wide_dynamic_[index] : 0; }
  void SetWideDynamic(const int32_t words[3]);
  int32_t GetSpareWordA() const { return spare_words_[0]; }
  int32_t GetSpareWordB() const { return spare_words_[1]; }
  void SetSpareWordA(int32_t v) { spare_words_[0] = v; }
  void SetSpareWordB(int32_t v) { spare_words_[1] = v; }

  // ---- member lists (filled and copied by the merge code) ----
  HvArrayList<AudioAlarmClockPlan>* GetAudioAlarmClockPlans() { return &alarm_clock_plans_; }
  HvArrayList<ClientConnection>* GetClientConnectionInfoList() { return &clients_; }
  HvArrayList<PtzPlan>* GetPtzPlanList() { return &ptz_plans_; }
  HvArrayList<LinkageEntry>* GetLinkageListA() { return &linkage_a_; }
  HvArrayList<LinkageEntry>* GetLinkageListB() { return &linkage_b_; }
  // The recorder's channel-management lists: cameras it added, cameras its
  // discovery found (replaced as a whole by a finished discovery).
  HvArrayList<HvWChmAddedDevice_s>* GetChmAddedList() { return &chm_added_; }
  HvArrayList<HvWChmProbeDevice_s>* GetChmProbeList() { return &chm_probed_; }
  int32_t GetAudioAlarmClockCapability() const { return alarm_clock_capability_; }
  void SetAudioAlarmClockCapability(int32_t v) { alarm_clock_capability_ = v; }
  FaceComparisonConfig* GetFaceComparisonConfig() { return &face_comparison_; }
  // The face-comparison group as last read (by the face tasks or for the
  // cloud's active album): the settings of the face-comparison record.
  void SetFaceGroupInfo(const HvWFaceGroupInfo_s& v) { face_comparison_.settings = v; }
  HvWFaceGroupInfo_s* GetFaceGroupInfo() { return &face_comparison_.settings; }
  HvArrayList<FaceEntry>* GetFaceListA() { return &face_comparison_.faces_a; }
  HvArrayList<FaceEntry>* GetFaceListB() { return &face_comparison_.faces_b; }
  HvArrayList<GreeterFile>* GetGreeterFiles() { return &greeter_files_; }
  RingtoneConfig* GetRingtoneConfig() { return &ringtone_; }
  // Ringtones (A) and saver pictures (B).
  HvArrayList<RingtoneEntry>* GetRingtoneListA() { return &ringtone_.ringtones; }
  HvArrayList<HvWSaverPicInfo_s>* GetRingtoneListB() { return &ringtone_.saver_pictures; }
  const char* GetDisplayText() const { return ringtone_.display_text; }
  void SetDisplayText(const char* t);

  // ---- operations on the member lists (device_member_lists.cpp); no lock
  // inside: records of the device list are used under the device-list lock.
  // Appends the plan; the list owns it from then on (also when refused: deleted).
  // A null plan is ignored.
  void AddAudioAlarmClockPlan(AudioAlarmClockPlan* plan);
  // Overwrites the stored plan with the same plan index; nothing when none has it.
  void ModifyAudioAlarmClockPlan(const AudioAlarmClockPlan& plan);
  // Deletes every plan whose index is among ids; the rest keep their order.
  void DeleteAudioAlarmClockPlans(const int32_t* ids, int32_t count);
  // Empties the list, then appends copies of the given plans.
  void SetAudioAlarmClockPlans(HvArrayList<AudioAlarmClockPlan>* plans);

  // Type 1 the first linkage list, 2 the second, null otherwise.
  HvArrayList<LinkageEntry>* GetMultiSensorLinkageList(int32_t type);
  // Types 1, 2: empties that list and appends copies; other types change nothing.
  void SetMultiSensorLinkageList(int32_t type, HvArrayList<LinkageEntry>* list);

  // For each file: overwrite the stored file with the same id, else append a copy.
  // With replace: empties first and appends the nine built-in files made from the
  // texts "name_number_id" (message texts 618-626 of the current language).
  void SetGreeterFileList(const GreeterFile* files, int32_t count, int replace, const char* const* builtin_texts);
  // 1 when id is nonzero and no greeter file has it.
  int IsNewGreeterFileId(int32_t id);
  // Appends a copy of every greeter file to out.
  void CopyGreeterFilesTo(HvArrayList<GreeterFile>* out);
  // Copies the greeter settings (control word included) into out and appends a
  // copy of every greeter file to out_files (either may be null).
  void CopyGreeterConfigTo(GreeterSettings* out, HvArrayList<GreeterFile>* out_files);
  // Zeroes the greeter settings (control word included) and empties the file list.
  void ClearGreeterConfig();

  // Copies the six leading words, the eight settings words and the display text
  // into out and replaces its ringtone and saver-picture lists with copies.
  void CopyRingtoneConfigTo(RingtoneConfig* out);
  // Empties both lists, zeroes the fourteen leading words and the display text.
  void ClearRingtoneConfig();
  // Replaces out's two face lists with copies of the device's elements (a copy the
  // list refuses is deleted) and copies the two counts and the settings.
  void CopyFaceComparisonTo(FaceComparisonConfig* out);

  // ---- merging a freshly found record into this stored one (device_copy.cpp)
  // Merges a freshly found record into the stored one; request carries the list kind
  // the device is being added to. 0; -1 for null arguments.
  int MergeFound(IPCDevice* incoming, const IPCDeviceKey* request);
  // First capability merge step: per list kind 0, 1, 2 the incoming record is a
  // member of, the incoming capabilities win when the stored record is not online
  // in the two other kinds; a shared device keeps its channel share words.
  int MergeCapabilityByPriority(IPCDevice* incoming);
  // Second step: copies each block the incoming record marks present.
  int MergePresentBlocks(IPCDevice* incoming);

 private:
  std::atomic<int32_t> refs_{1};
  void EmptyMemberLists();
  // The groups of records Reset empties.
  void ResetDetectionRecords();
  void ResetStorageAndFirmwareRecords();
  void ResetMediaRecords();
  void ResetNetworkAndSystemRecords();
  void ResetGreeterAndRingtoneRecords();
  // Channel record for a channel-addressed share word, or null (logs nothing).
  IPCChannel* ChannelAtIndex(int32_t index);
  IPCChannel* FindChannelLogged(int32_t channel, const char* what, int test);
  // Share gating of a computed capability value.
  int32_t Gate(int32_t value, int force, int32_t channel, int32_t bit);
  const ModuleSpec* CommonFirst(int32_t channel, size_t offset, int32_t* value, const char* what);
  int32_t KeyCommonFirst(int32_t channel, size_t offset, const char* what);
  int32_t RecorderFallback(int32_t value, int32_t channel, int32_t position);
  StorageEntry* StorageTable(int32_t* count);

  // Base information
  IPCDeviceBaseInfo base_;
  // Channels and the schema handle
  IPCChannelList channels_;
  const CommConfig* schema_ = nullptr;
  // ModuleSpecs
  ModuleSpec module_spec_;
  ModuleSpec common_module_spec_;
  // Smart-event blocks, in record order
  MotionDetectionInfo motion_;
  GrownBlock<RegionSet> regions_[12];  // indexed by the region slot of the event type; made on first use
  LineSet line_crossing_;
  SmartEventInfo face_;
  SmartEventInfo vehicle_;
  SmartEventInfo scene_change_;
  SmartEventInfo defocus_;
  SmartEventInfo audio_exception_;
  SensitivityInfo cry_;
  SensitivityInfo tamper_;
  EventAlarmEnable alarm_enable_[kAlarmEnableKinds];  // kinds 0, 1, 3, 4, 2
  GrownBlock<SmartEventSettings> smart_event_settings_[kSmartEventTypes];
  // The records below marked "made on first use" are filled only for devices
  // whose settings pages or tasks ask for them; a listed device that is never
  // opened keeps none of them.
  struct ArmingWeek {
    ArmingDay days[kWeekDays];
  };
  GrownBlock<ArmingWeek> msg_alarm_plan_schedule_;  // made on first use
  GrownBlock<MotionRegions> motion_regions_;        // made on first use
  // Feature records
  GrownBlock<RecordPlan> record_plan_;  // made on first use
  WifiConnectionInfo wifi_connection_;
  int64_t plan_advance_;
  struct SdCardTable {
    StorageEntry entries[kCameraStorageEntries];
  };
  GrownBlock<SdCardTable> sd_cards_;  // made on first use
  StorageEntry* SdCards() {
    SdCardTable* t = sd_cards_.get();
    return t != nullptr ? t->entries : nullptr;
  }
  struct DiskTable {
    StorageEntry entries[kRecorderDiskEntries];
  };
  GrownBlock<DiskTable> disks_;
  StorageEntry* Disks() {
    DiskTable* t = disks_.get();
    return t != nullptr ? t->entries : nullptr;
  }
  // The table, or zeroes while it was never made.
  const StorageEntry* DisksOrZeroes() const;
  int32_t sd_count_;
  int32_t disk_count_;
  int32_t password_status_;
  FirmwareCheckInfo firmware_check_;
  GrownBlock<FirmwareUpgradeInfo> firmware_upgrade_;
  int32_t firmware_upgrade_word_;
  FirmwareDownloadStatus firmware_download_;
  GrownBlock<SwitchStatusInfo> switch_status_;  // made on first use
  MotorCapability motor_cap_;
  MotorStatus motor_status_;
  PTZCapability ptz_cap_;
  UnnamedRecord unnamed_;
  struct ImageOptionTable {
    ImageOption options[kImageOptionCount];
  };
  GrownBlock<ImageOptionTable> image_options_;  // made on first use
  CoverRegionInfo cover_region_;
  HzConfig hz_config_;
  ContextRecord context_a_;
  ContextRecord context_b_;
  ROIRegionInfo roi_;
  int32_t vms_word_;
  ROIRegionInfo roi2_;
  GrownBlock<OSDInfo> osd_;
  GrownBlock<OsdCapability> osd_cap_;
  StreamInfo main_stream_;
  StreamInfo sub_stream_;
  GrownBlock<AvCapabilityInfo> av_cap_[3];
  GrownBlock<ClockInfo> clock_;
  DstInfo dst_;
  RebootInfo reboot_;
  GrownBlock<DeviceLog> device_log_;
  ParkConfig park_;
  int32_t wide_dynamic_[3];
  WlanApInfo wlan_ap_;
  int32_t wlan_word_;
  CapabilityPresence presence_;
  AudioCapability audio_cap_;
  HvWAudioConfig_s microphone_;
  HvWAudioConfig_s speaker_;
  int32_t spare_words_[2];
  AICapability ai_cap_;
  FaceComparisonConfig face_comparison_;  // its two lists sit with the member lists
  PassengerFlowSetting passenger_flow_;
  int32_t linkage_support_type_;
  int32_t preview_words_[3][2];
  ScaleCapability scale_cap_;
  int32_t scale_count_;
  AlarmAudioTypeCapability alarm_audio_type_;
  FishEyeCapability fish_eye_cap_;
  ImageCapability image_cap_;
  ImageSwitchConfig image_switch_;
  SmartDetection smart_detection_cap_;
  SmartMsgPushCapability smart_msg_push_;
  DeviceAlarmStatus alarm_status_;
  LinkageCapability linkage_cap_;
  int32_t greeter_ctrl_;
  int32_t greeter_plan_mode_;
  GreeterAudio greeter_audio_;
  GreeterMute greeter_mute_;
  GreeterLine greeter_line_;
  GreeterPlan greeter_plan_;
  int32_t greeter_word_;
  int64_t tour_info_;
  ScanTourInfo scan_tour_;
  GrownBlock<CpeInfo> cpe_;  // made on first use
  WanStatus wan_status_;
  GrownBlock<WanConfig> wan_config_;
  int32_t media_encrypt_switch_ = 0;
  int32_t microphone_bitrate_ = 0;
  int32_t target_track_[3] = {};
  char cloud_bind_user_[kCloudBindUserLen] = {};
  int32_t cloud_status_[3] = {};
  GrownBlock<HumsConfig> hums_;  // made on first use
  UpnpInfo upnp_;
  struct MulticastTable {
    MulticastConfig configs[kMulticastConfigCount];
  };
  GrownBlock<MulticastTable> multicast_;  // made on first use
  GrownBlock<FirewallConfig> firewall_;
  PortInfo port_info_;
  int64_t unusual_detection_;
  int32_t sub_stream_bitrate_;
  CondenseVideoInterval condense_interval_;
  char offline_time_[64];
  char share_owner_[64] = {};
  int32_t cloud_service_state_ = 0;
  int32_t login_remain_time_ = 0;
  char login_sec_left_[32] = {};
  // Member lists
  HvArrayList<AudioAlarmClockPlan> alarm_clock_plans_;
  int32_t alarm_clock_capability_;
  HvArrayList<ClientConnection> clients_;
  HvArrayList<PtzPlan> ptz_plans_;
  HvArrayList<IPCPRESET_s> presets_;  // a single camera's own (GetPresetList)
  HvArrayList<IPCTOUR_s> tours_;      // a single camera's own (GetTourList)
  HvArrayList<LinkageEntry> linkage_a_;
  HvArrayList<LinkageEntry> linkage_b_;
  HvArrayList<HvWChmAddedDevice_s> chm_added_;
  HvArrayList<HvWChmProbeDevice_s> chm_probed_;
  HvArrayList<GreeterFile> greeter_files_;
  RingtoneConfig ringtone_;  // its two lists sit with the member lists
  // Display flags
  int32_t hide_inactive_;
  char channels_hidden_[kChannelsHiddenLen];
  // Load flags
  int32_t capability_from_store_;
  int32_t channel_info_from_store_;
  int32_t capability_complete_;
  // Handles
  int32_t handle_word_ = 0;
  int32_t in_use_a_ = 0;
  int32_t handle_word2_ = -1;
  int32_t in_use_b_ = 0;
  HVWCOMMHLIPC* comm_ = nullptr;
  HVWCOMMHL* cloud_comm_ = nullptr;
  HVWCOMMEXECUTOR* comm_executor_ = nullptr;
  int32_t trailing_word_ = 0;
};
