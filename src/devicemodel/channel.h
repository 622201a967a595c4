// IPCChannel: one recorder channel or camera sensor (base info, capability
// blocks, per-channel settings, preset/tour/plan lists); IPCChannelList: the
// owning list of a device's channels. Records are guarded by the owner's
// device-list lock; the list's own semaphore additionally guards FindById and
// the source side of CopyChannels. The list owns its channels, a channel its lists.
#pragma once
#include <cstdint>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/grown_block.h"
#include "devicemodel/settings_records.h"
#include "devicemodel/time_plan.h"
#include "util/hv_array_list.h"
#include "util/sem.h"

// One preset of a channel; DisplayParamsSize counts the valid bytes of
// DisplayParams (at most kPresetDisplayParamsLen).
enum { kPresetNameLen = 36, kPresetDisplayParamsLen = 256 };
// The image scenes a recorder channel keeps settings for.
enum { kChannelImageScenes = 7 };
struct IPCPRESET_s {
  int32_t PresetID;
  int32_t IDOrder;
  int32_t reserved;
  char PresetName[kPresetNameLen];
  int32_t DisplayMode;
  int32_t DisplayParamsSize;
  uint8_t DisplayParams[kPresetDisplayParamsLen];
};

// One tour of a channel; status as the tour list read it (kPtzTourIdle ...
// kPtzTourPaused of ptz_records.h; a zeroed record is an idle tour).
struct IPCTOUR_s {
  int32_t id;
  char name[64];
  int32_t status;
  int32_t spot_count;
  int32_t spots[32];
};

using ChannelReservedRecord = OpaqueRecord<8, 60>;

class IPCChannel {
 public:
  IPCChannel();
  ~IPCChannel();
  IPCChannel(const IPCChannel&) = delete;
  IPCChannel& operator=(const IPCChannel&) = delete;

  void Reset();
  static void CopyFrom(const IPCChannel* source, IPCChannel* destination);
  static void CopyBlocks(const IPCChannel* source, IPCChannel* destination);

  // ---- value getters ----
  int32_t GetChannelId() const { return base_.channel_id; }
  int32_t IsOnline() const { return base_.online; }
  int32_t IsEnabled() const { return base_.in_use; }
  int32_t GetShareState() const { return base_.share_state; }
  int32_t GetShareMode() const { return base_.share_mode; }
  int32_t GetSharePermission() const { return base_.share_permission; }
  int32_t GetShareTimeAllowed() const { return base_.share_time_allowed; }
  int32_t GetShareValue() const { return base_.share_value; }
  int32_t IsGroupApplied() const { return base_.group_applied; }
  int32_t GetLinkageWord() const { return base_.linkage_word; }
  int32_t GetMessagePushSwitch() const { return push_switch_; }
  int32_t GetPlanEntryCount() const { return plan_entry_count_[0]; }
  int32_t GetPlanEntryCount2() const { return plan_entry_count_[1]; }
  int32_t GetPlanCount() const { return plan_count_; }
  int32_t GetSpareWord() const { return spare_word_; }
  int32_t GetValueA(int32_t kind) const { return base_.value_a[kind == 1 ? 0 : 1]; }
  int32_t GetValueB(int32_t kind) const { return base_.value_b[kind == 1 ? 0 : 1]; }
  int32_t GetValueC(int32_t kind) const { return base_.value_c[kind == 1 ? 0 : 1]; }

  // ---- address getters (valid while the channel exists) ----
  ChannelBaseInfo* GetBaseInfo() { return &base_; }
  char* GetName() { return base_.name; }
  char* GetAlias() { return base_.alias; }
  char* GetDisplayName() { return base_.display_name; }
  char* GetCapabilityFlags() { return base_.capability_flags; }
  ModuleSpec* GetModuleSpec() { return &module_spec_; }
  char* GetModelText() { return model_text_; }
  char* GetSpareText() { return spare_text_; }
  MsgAlarmPlanEntry* GetMessagePushPlans() { return &push_plans_[0][0]; }
  HvArrayList<IPCPRESET_s>* GetPresetList() { return &presets_; }
  HvArrayList<IPCTOUR_s>* GetTourList() { return &tours_; }
  // Made on first use, as the AV capability records: most channels never hold one.
  FirmwareUpgradeInfo* GetUpgradeInfo() { return upgrade_info_.get(); }
  UpgradeStatus* GetUpgradeStatus() { return &upgrade_status_; }
  char* GetSwVersion() { return sw_version_; }
  HvArrayList<HvWPlan_s>* GetPlanList() { return &plans_; }
  CoverRegion* GetCoverRegionInfo() { return &cover_region_; }
  ROIRegionInfo* GetROIRegionInfo() { return &roi_[0]; }
  ROIRegionInfo* GetROIRegionInfo2() { return &roi_[1]; }
  OSDInfo* GetOSDInfo() { return osd_.get(); }  // made on first use
  SpareRecord* GetSpareRecord() { return &spare_record_; }
  AvCapabilityInfo* GetAVCapability() { return av_cap_[0].get(); }
  AvCapabilityInfo* GetAVCapability2() { return av_cap_[1].get(); }
  StreamInfo* GetMainStreamInfo() { return &main_stream_; }
  StreamInfo* GetSubStreamInfo() { return &sub_stream_; }
  SpeakerInfo* GetSpeakerInfo() { return &speaker_; }
  MicrophoneInfo* GetMicrophoneInfo() { return &microphone_; }
  MicrophoneInfo* GetMicrophoneCopy() { return &microphone_copy_; }
  // Capability blocks of the channel (persisted).
  MotorCapability* GetMotorCapability() { return &motor_; }
  PTZCapability* GetPTZCapability() { return &ptz_; }
  ImageSwitchConfig* GetImageSwitchConfig() { return &image_switch_; }
  AICapability* GetAICapability() { return &ai_; }
  FishEyeCapability* GetFishEyeCapability() { return &fish_eye_; }
  ImageCapability* GetImageCapability() { return &image_; }
  SmartDetection* GetSmartDetection() { return &smart_detection_; }

  // ---- value setters ----
  void SetChannelId(int32_t v) { base_.channel_id = v; }
  void SetOnline(int32_t v) { base_.online = v; }
  void SetEnabled(int32_t v) { base_.in_use = v; }
  void SetShareState(int32_t v) { base_.share_state = v; }
  void SetShareMode(int32_t v) { base_.share_mode = v; }
  void SetSharePermission(int32_t v) { base_.share_permission = v; }
  void SetShareTimeAllowed(int32_t v) { base_.share_time_allowed = v; }
  void SetShareValue(int32_t v) { base_.share_value = v; }
  void SetGroupApplied(int32_t v) { base_.group_applied = v; }
  void SetLinkageWord(int32_t v) { base_.linkage_word = v; }
  void SetMessagePushSwitch(int32_t v) { push_switch_ = v; }
  void SetPlanEntryCount(int32_t v) { plan_entry_count_[0] = v; }
  void SetPlanEntryCount2(int32_t v) { plan_entry_count_[1] = v; }
  void SetPlanCount(int32_t v) { plan_count_ = v; }
  void SetSpareWord(int32_t v) { spare_word_ = v; }
  void SetValueA(int32_t value, int32_t kind) { base_.value_a[kind == 1 ? 0 : 1] = value; }
  void SetValueB(int32_t value, int32_t kind) { base_.value_b[kind == 1 ? 0 : 1] = value; }
  void SetValueC(int32_t value, int32_t kind) { base_.value_c[kind == 1 ? 0 : 1] = value; }
  // Base-info texts, cut to their widths.
  void SetName(const char* text);
  void SetAlias(const char* text);
  void SetDisplayName(const char* text);
  // 256 characters '0'/'1' (a shorter text fills the start, the rest stays).
  void SetCapabilityFlags(const char* text);
  // Character N (1-256) of the capability flags is '1'; other N give 0.
  int32_t HasCapabilityFlag(int32_t n) const;
  void ClearCapabilityFlags();

  // ---- what a recorder's channel table says of the camera behind the channel ----
  // The MAC is the identifier the recorder reports for the camera; the device
  // type (0 to 4, -1 unknown) sits in the base block's last word.
  int64_t GetMac() const { return base_.device_identifier; }
  void SetMac(int64_t v) { base_.device_identifier = v; }
  int32_t GetDeviceType() const { return base_.spare_word; }
  void SetDeviceType(int32_t v) { base_.spare_word = v; }
  // The camera's manufacturer: the first text of the base block.
  char* GetManufacturer() { return base_.name; }
  // The password the camera was added with (64 characters), held in the
  // channel's model text: in memory only, never copied with the channel and
  // wiped when the channel is reset.
  const char* GetPassword() const { return model_text_; }
  void SetPassword(const char* text) { SetModelText(text); }

  // ---- text and record setters ----
  void SetModelText(const char* text);
  void SetSpareText(const char* text);
  void SetSwVersion(const char* text);
  void SetCoverRegionInfo(const CoverRegion& v) { cover_region_ = v; }
  // A recorder channel's image settings by scene (0 common ... 6 shednight); null otherwise.
  // Made on first use.
  ImageOption* GetImageOption(int32_t scene) {
    if (scene < 0 || scene >= kChannelImageScenes) return nullptr;
    ImageOptionTable* t = image_options_.get();
    return t != nullptr ? &t->options[scene] : nullptr;
  }
  void SetImageOption(int32_t scene, const ImageOption& v) {
    if (ImageOption* mine = GetImageOption(scene)) *mine = v;
  }
  void SetROIRegionInfo(const ROIRegionInfo& v) { roi_[0] = v; }
  void SetROIRegionInfo2(const ROIRegionInfo& v) { roi_[1] = v; }
  void SetOSDInfo(const OSDInfo& v) {
    if (OSDInfo* mine = osd_.get()) *mine = v;
  }
  void SetSpareRecord(const SpareRecord& v) { spare_record_ = v; }
  void SetAVCapability(const AvCapabilityInfo& v) {
    if (AvCapabilityInfo* a = av_cap_[0].get()) *a = v;
  }
  void SetAVCapability2(const AvCapabilityInfo& v) {
    if (AvCapabilityInfo* a = av_cap_[1].get()) *a = v;
  }
  void SetMainStreamInfo(const StreamInfo& v) { main_stream_ = v; }
  void SetSubStreamInfo(const StreamInfo& v) { sub_stream_ = v; }
  void SetSpeakerInfo(const SpeakerInfo& v) { speaker_ = v; }
  void SetMicrophoneInfo(const MicrophoneInfo& v) { microphone_ = v; }
  void SetMicrophoneCopy(const MicrophoneInfo& v) { microphone_copy_ = v; }
  void SetUpgradeInfo(const FirmwareUpgradeInfo& v) {
    if (FirmwareUpgradeInfo* u = upgrade_info_.get()) *u = v;
  }
  void SetUpgradeStatus(const UpgradeStatus& v) { upgrade_status_ = v; }

  // ---- derived setters ----
  void SetSpeakerFromVms(const int32_t words[kSpeakerVmsWords]);
  void SetMicrophoneFromVms(const int32_t words[kMicrophoneVmsWords]);
  void KeepMicrophoneCopy() { microphone_copy_ = microphone_; }
  // Replaces the plans by copies of the first 7 entries of the list.
  void SetPlans(HvArrayList<HvWPlan_s>* plans);
  // Cloud-storage upload: the mode and the seven idle-hour plans (the plan list).
  void SetCloudUploadMode(int32_t v) { upload_mode_ = v; }
  int32_t GetCloudUploadMode() const { return upload_mode_; }
  // Replaces the plan list by copies of seven plans.
  void SetCloudUploadPlans(const HvWPlan_s* seven);
  // Fills the FishEyeCapability from the 20 reply values.
  void SetFishEyeCapability(const int32_t values[20]);
  // Writes push plan 0 of the channel: min(count, 6) entries, the count and
  // the value (the message-push switch).
  void SetMessagePushPlan(int32_t value, const MsgAlarmPlanEntry* entries, int32_t count);

 private:
  // Persisted blocks first, as the columns of the channel table.
  ChannelBaseInfo base_;
  ModuleSpec module_spec_;
  char model_text_[65];
  char spare_text_[175];
  int32_t push_switch_;
  MsgAlarmPlanEntry push_plans_[2][kPlanEntryMax];
  int32_t plan_entry_count_[2];
  HvArrayList<IPCPRESET_s> presets_;
  HvArrayList<IPCTOUR_s> tours_;
  GrownBlock<FirmwareUpgradeInfo> upgrade_info_;
  UpgradeStatus upgrade_status_;
  char sw_version_[132];
  int32_t plan_count_;
  HvArrayList<HvWPlan_s> plans_;
  int32_t upload_mode_ = 0;
  CoverRegion cover_region_;
  // A recorder channel's image settings and OSD are asked for only on its
  // settings pages: a listed channel holds neither until then.
  struct ImageOptionTable {
    ImageOption options[kChannelImageScenes];
  };
  GrownBlock<ImageOptionTable> image_options_;
  ROIRegionInfo roi_[2];
  GrownBlock<OSDInfo> osd_;
  SpareRecord spare_record_;
  int32_t spare_word_;
  GrownBlock<AvCapabilityInfo> av_cap_[2];
  StreamInfo main_stream_;
  StreamInfo sub_stream_;
  SpeakerInfo speaker_;
  MicrophoneInfo microphone_;
  MicrophoneInfo microphone_copy_;
  MotorCapability motor_;
  PTZCapability ptz_;
  ImageSwitchConfig image_switch_;
  ChannelReservedRecord reserved_;
  AICapability ai_;
  FishEyeCapability fish_eye_;
  ImageCapability image_;
  SmartDetection smart_detection_;
};

class IPCChannelList : public HvArrayList<IPCChannel> {
 public:
  IPCChannelList();
  ~IPCChannelList() override;

  // The first channel with the id, or null; holds the list's semaphore.
  IPCChannel* FindById(int32_t channel_id);
  // 1 when the channel exists and its in-use flag is set, else 0.
  int32_t IsChannelInUse(int32_t channel_id);
  // Rebuilds destination from source; with replace 0 channels whose id the
  // destination already had keep their capability blocks. 0, -1 for null lists.
  static int CopyChannels(IPCChannelList* source, IPCChannelList* destination, int replace);
  // Copies blocks into channels with a matching id, appends copies of the others.
  static int MergeChannels(IPCChannelList* source, IPCChannelList* destination);

 private:
  HVSEM sem_ = nullptr;
};
