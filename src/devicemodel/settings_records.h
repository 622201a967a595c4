// Settings records of devices and channels as the device tasks last read them
// (record plan, storage, push plans, streams, audio, ...), plus the element
// types of the record's member lists. Plain data, in memory only; guarded by
// the device-list lock. Inner layouts beyond the named fields belong to the
// tasks that fill them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devicemodel/time_plan.h"

enum {
  kRecordPlanDays = 7,
  kRecordPlanSegments = 10,
  kPlanEntryMax = 6,
  kWeatherPlanMax = 4,
  kCameraStorageEntries = 3,
  kRecorderDiskEntries = 32,
  kStorageTextLen = 64,
  kStorageSizeTextLen = 32,
  kFirewallEntries = 256,
  kUpnpMappings = 3,
  kChannelPlanMax = 7,
};

// A fixed-width record whose fields belong to the task that fills it; the
// device and channel records only store and copy it.
template <size_t Words, int Tag>
struct OpaqueRecord {
  int32_t words[Words];
};

// ---- record plan ----
// One slot of a day: the device protocol's typed slot (type 1 timing, 2 motion).
using RecordPlanSegment = HvWPlan_s;
struct RecordPlanDay {
  int32_t count;
  RecordPlanSegment segments[kRecordPlanSegments];
};
struct RecordPlan {
  int32_t enabled;
  RecordPlanDay days[kRecordPlanDays];
};
// The record plan as the record-plan requests and readers name it.
using HvWRecordPlan_s = RecordPlan;
static_assert(sizeof(HvWRecordPlan_s) == 1432, "HvWRecordPlan_s size");
// 0 timing all day, 1 motion all day, 2 timing, 3 motion, 4 both, 5 none.
int32_t record_plan_mode(const RecordPlan* plan);

// ---- storage ----
struct StorageEntry {
  char name[kStorageTextLen];
  char text2[kStorageTextLen];
  char text3[kStorageTextLen];
  char total_capacity[kStorageSizeTextLen];
  char free_capacity[kStorageSizeTextLen];
  int32_t word;
  int32_t status;
};

// Remaining recording days for a capacity size text and the two bitrates:
// x = size / 1024 * 8, days = (x/(0.3a+b) + x/(a+b)) / 86400 * 0.5. Returns 0
// with days written, or -1 when the size or the bitrates cannot give a finite
// positive divisor (days 0).
int record_days_for(int64_t capacity_bytes, int64_t main_bitrate, int32_t sub_bitrate, double* days);
// Writes "%.1f%s" with days, hours or minutes and the unit text (message
// texts 530, 531, 532 by way of the unit texts given).
int record_time_text(double days, const char* day_unit, const char* hour_unit, const char* minute_unit, char* out,
                     size_t cap);

// ---- push, alarm and weather plans ----
struct MsgPlanEntry {
  int32_t start_time;
  int32_t end_time;
  int32_t week_mask;
  int32_t enabled;
};
struct MsgPlan {
  MsgPlanEntry entries[kPlanEntryMax];
  int32_t count;
  int32_t value;
};

// The device's WeChat push binding as the message-alarm cloud reports it.
struct WeChatBinding {
  int32_t push_on;
  int32_t follower;
  int32_t authorised;
  char union_id[128];
  char public_account_name[128];
  char public_account_qrcode_url[512];
  char public_account_head_image_url[512];
  char nickname[128];
  char head_image_url[512];
};

struct SwitchStatusInfo {
  MsgPlan push_plan;
  MsgPlan alarm_plan;
  int32_t heat_map_switch;
  int32_t storage_loop_status;
  int32_t video_message_switch;
  int32_t media_encrypt_switch;
  int32_t face_gallery_switch[2];
  int32_t face_comparison_status[2];
  int32_t face_comparison_alarm_source;
  int32_t people_gallery_switch;
  int32_t weather_forecast_switch;
  char location[128];
  MsgPlanEntry weather_plans[kWeatherPlanMax];
  int32_t weather_plan_count;
  int32_t image_words[2];
  WeChatBinding wechat;
  int32_t message_push;  // the device's message push: 1 on, 0 off
};

// ---- streams and audio ----
struct StreamInfo {
  int64_t bitrate;
  int32_t codec;
  int32_t width;
  int32_t height;
  int32_t frame_rate;
  int32_t quality;
  int32_t words[9];
};
struct SpeakerInfo {
  int32_t words[12];  // the VMS device list overwrites words 0-2
};
struct MicrophoneInfo {
  int32_t words[16];  // the VMS device list overwrites words 0-7
};
enum { kSpeakerVmsWords = 3, kMicrophoneVmsWords = 8 };

// ---- records stored whole (their tasks own the inner fields) ----
using WifiConnectionInfo = OpaqueRecord<80, 1>;
using FirmwareCheckInfo = OpaqueRecord<200, 2>;
using FirmwareUpgradeInfo = OpaqueRecord<200, 3>;
using FirmwareDownloadStatus = OpaqueRecord<8, 4>;
using MotorStatus = OpaqueRecord<8, 5>;
using ImageOption = OpaqueRecord<16, 6>;
using CoverRegionInfo = OpaqueRecord<40, 7>;
using HzConfig = OpaqueRecord<4, 8>;
using ContextRecord = OpaqueRecord<16, 9>;
using ROIRegionInfo = OpaqueRecord<48, 10>;
using OSDInfo = OpaqueRecord<160, 11>;
using AvCapabilityInfo = OpaqueRecord<64, 12>;
using ClockInfo = OpaqueRecord<48, 13>;
using DstInfo = OpaqueRecord<24, 14>;
using RebootInfo = OpaqueRecord<8, 15>;
using DeviceLog = OpaqueRecord<16, 16>;
using ParkConfig = OpaqueRecord<8, 17>;
using PassengerFlowSetting = OpaqueRecord<16, 18>;
using AlarmAudioTypeCapability = OpaqueRecord<8, 19>;  // words[0] read by the message-alarm tasks
using SmartMsgPushCapability = OpaqueRecord<32, 20>;
using DeviceAlarmStatus = OpaqueRecord<16, 21>;
using LinkageCapability = OpaqueRecord<32, 22>;
using ScanTourInfo = OpaqueRecord<16, 23>;
using CpeInfo = OpaqueRecord<64, 24>;
using HumsConfig = OpaqueRecord<64, 25>;
using MulticastConfig = OpaqueRecord<16, 26>;
using PortInfo = OpaqueRecord<16, 27>;
using CondenseVideoInterval = OpaqueRecord<4, 28>;
using SpareRecord = OpaqueRecord<16, 29>;
using UpgradeStatus = OpaqueRecord<4, 30>;  // 64-bit progress and a word
using CoverRegion = OpaqueRecord<42, 31>;   // four region areas and a 64-bit float
using WanStatusRecord = OpaqueRecord<32, 32>;
using FirewallEntry = OpaqueRecord<8, 33>;
using UnnamedRecord = OpaqueRecord<16, 34>;

struct WlanApInfo {
  char ssid[256];
  int32_t access_point;
  int32_t word;
};

struct WanStatus {
  int32_t words[14];
  int64_t value;
  WanStatusRecord status;
};

struct UpnpMapping {
  int32_t internal_port;
  int32_t external_port;
  int32_t protocol;
  int32_t status;
};
struct UpnpInfo {
  int64_t status;
  UpnpMapping mappings[kUpnpMappings];
  int32_t mapping_on;
};

struct FirewallConfig {
  int32_t enabled;
  int32_t mode;
  int32_t entry_count;
  FirewallEntry entries[kFirewallEntries];
};

struct GreeterAudio {
  int32_t enter_audio_id;
  int32_t enter_volume;
  int32_t leave_audio_id;
  int32_t leave_volume;
  int32_t words[2];
};
using GreeterMute = OpaqueRecord<8, 40>;
using GreeterLine = OpaqueRecord<12, 41>;
using GreeterPlan = OpaqueRecord<40, 42>;

// ---- element types of the member lists ----
using AudioAlarmClockPlan = OpaqueRecord<16, 50>;
using ClientConnection = OpaqueRecord<40, 51>;
using PtzPlan = OpaqueRecord<16, 52>;
using LinkageEntry = OpaqueRecord<8, 53>;
using ChmDevice = OpaqueRecord<64, 54>;
using FaceEntry = OpaqueRecord<80, 55>;
using GreeterFile = OpaqueRecord<80, 56>;
using RingtoneEntry = OpaqueRecord<80, 57>;
