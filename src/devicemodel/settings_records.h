// Settings records of devices and channels as the device tasks last read them
// (record plan, storage, push plans, streams, audio, ...), plus the element
// types of the record's member lists. Plain data, in memory only; guarded by
// the device-list lock. Inner layouts beyond the named fields belong to the
// tasks that fill them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devicemodel/image_records.h"
#include "devicemodel/system_records.h"
#include "devicemodel/time_plan.h"
#include "devicemodel/video_stream_records.h"

enum {
  kRecordPlanDays = 7,
  kRecordPlanSegments = 10,
  kPlanEntryMax = 6,
  kWeatherPlanMax = 4,
  kCameraStorageEntries = 3,
  kRecorderDiskEntries = 32,
  kStorageTextLen = 64,
  kStorageSizeTextLen = 32,
  kUpnpMappings = 3,
  kChannelPlanMax = 7,
  kUsrDefAudioKept = 3,
};

// The device protocol's records that the settings below are kept as.
#include "devicemodel/audio_records.h"
#include "devicemodel/cloud_side_records.h"
#include "devicemodel/detection_records.h"
#include "devicemodel/gallery_records.h"
#include "devicemodel/image_records.h"
#include "devicemodel/network_records.h"
#include "devicemodel/notification_records.h"
#include "devicemodel/ptz_records.h"
#include "devicemodel/status_records.h"
#include "devicemodel/system_records.h"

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
// One push or alarm plan entry: start and end hour and minute, and the days
// (a non-zero value: the entry is in use), as the plan texts carry them.
using MsgAlarmPlanEntry = HvWPlan_s;
struct MsgPlan {
  MsgAlarmPlanEntry entries[kPlanEntryMax];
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
  HvWWeatherPlan_s weather_plans[kWeatherPlanMax];
  int32_t weather_plan_count;
  int32_t image_words[2];
  WeChatBinding wechat;
  int32_t message_push;  // the device's message push: 1 on, 0 off
  int32_t led_switch;    // the indicator LED
  int32_t smart_white_light_mode;
  int32_t smart_white_light_level;
  // The user-defined alarm sounds as last listed (the first kUsrDefAudioKept).
  HvWUserDefAudio_s usr_def_audios[kUsrDefAudioKept];
  int32_t usr_def_audio_count;
  // Smart tracking: any target, people (the people filter), vehicles (1 on, 0 off).
  int32_t target_tracking;
  int32_t target_track_people;
  int32_t vehicle_tracking;
  // The alarms of the face comparison groups as last set.
  int32_t face_group_msg_push;
  int32_t face_group_sound_alarm;
  int32_t face_group_light_alarm;
};

// ---- streams and audio ----
// One video stream as the stream requests send it and the readers read it.
using StreamInfo = HvWVideoStream_s;
struct SpeakerInfo {
  int32_t words[12];  // the VMS device list overwrites words 0-2
};
struct MicrophoneInfo {
  int32_t words[16];  // the VMS device list overwrites words 0-7
};
enum { kSpeakerVmsWords = 3, kMicrophoneVmsWords = 8 };

// ---- records stored whole (their tasks own the inner fields) ----
using WifiConnectionInfo = HvWNetworkLink_s;
using FirmwareCheckInfo = HvWNewFirmware_s;
using FirmwareUpgradeInfo = HvWUpgradeInfo_s;
using FirmwareDownloadStatus = HvWCloudClientInfo_s;
// The motor's position and speed as last read.
struct MotorStatus {
  int32_t x_coord;
  int32_t y_coord;
  int32_t x_speed;
  int32_t y_speed;
};
// One image scene (common, autoday, autonight, shedday, shednight) as read.
using ImageOption = HvWImageScene_s;
// The privacy mask (cover) of a device, or of a recorder channel, as last read or set.
using CoverRegionInfo = HvWCoverRegionInfo_s;
// The anti-flicker frequency and the sensor frame rate as last read or set.
using HzConfig = HvWHzInfo_s;
using ContextRecord = OpaqueRecord<16, 9>;
// One ROI record (main or minor stream) as last read or set.
using ROIRegionInfo = HvWRoiRegionInfo_s;
using OSDInfo = HvWOsdInfo_s;
// The OSD capability of a camera as last read.
using OsdCapability = HvWOsdCapability_s;
// What one stream (main, minor, third) can be set to, as last read: the
// protocol's stream capability record (frame rates as the protocol's codes).
using AvCapabilityInfo = HvWVideoCapability_s;
using ClockInfo = HvWClockInfo_s;
using DstInfo = HvWDstConfig_s;
using RebootInfo = HvWTimingReboot_s;
using DeviceLog = HvWDeviceLogInfo_s;
using ParkConfig = HvWParkConfig_s;
using PassengerFlowSetting = HvWPassengerFlowConfig_s;
// The device's alarm-sound types as the protocol reads them (the VMS rows carry it whole).
using AlarmAudioTypeCapability = HvWAlarmAudioTypeCapability_s;
// The message-push event-type flags and the three linkage capability masks.
using SmartMsgPushCapability = HvWMsgPushEventTypes_s;
// The device alarm (message alarm) as last read or set.
using DeviceAlarmStatus = HvWMsgAlarmInfo_s;
// The sound-alarm, light-alarm and message-push masks of the smart events.
using LinkageCapability = HvWLinkageCapability_s;
using ScanTourInfo = HvWScanTour_s;
// A wireless bridge (CPE) as its information task last read it: the 5 GHz WDS
// link and its status, the LAN, the WAN status and "sys" of "system".
struct CpeInfo {
  HvWWdsStatus_s wds_status;
  HvWWdsInfo_s wds_link;
  HvWLanInfo_s lan;
  HvWWanStatus_s wan_status;
  HvWSystemSys_s sys;
};
using HumsConfig = HvWHumsInfo_s;
using MulticastConfig = HvWMulticast_s;
// The service ports as the port task last read them (HTTP or HTTPS, RTSP, vhttpd, HTTPS support).
using PortInfo = HvWServicePorts_s;
// The condensed-video intervals the device offers (at most six).
enum { kCondenseIntervalMax = 6 };
struct CondenseVideoInterval {
  int32_t count;
  int32_t values[kCondenseIntervalMax];
};
using SpareRecord = OpaqueRecord<16, 29>;
// A channel's firmware check result.
using UpgradeStatus = HvWNewFirmware_s;
using CoverRegion = HvWCoverRegionInfo_s;
using UnnamedRecord = OpaqueRecord<16, 34>;

struct WlanApInfo {
  char ssid[256];
  int32_t access_point;
  int32_t word;
};

using WanStatus = HvWWanStatus_s;
// The WAN configuration last read: the section of the type it was read as.
using WanConfig = HvWWanProtocol_s;

// status: the UPnP switch as one value (enabled in the low half, mode in the
// high half); mappings: the web server, RTSP and video server slots.
using UpnpMapping = HvWUpnpSlot_s;
struct UpnpInfo {
  int64_t status;
  UpnpMapping mappings[kUpnpMappings];
  int32_t mapping_on;
};

using FirewallConfig = HvWFirewallConfig_s;

using GreeterAudio = HvWGreeterAudio_s;
using GreeterMute = HvWGreeterMute_s;
using GreeterLine = HvWGreeterLine_s;
using GreeterPlan = HvWGreeterPlan_s;

// ---- element types of the member lists ----
using AudioAlarmClockPlan = HvWAudioAlarmClockPlan_s;
// A client connected to the device, with the place its address belongs to.
using ClientConnection = HvWClientConnection_s;
using PtzPlan = HvWPTZPLAN_s;
// One multi-sensor linkage row of the device (close-up or stitching).
using LinkageEntry = HvWMultiSensorLinkage_s;
using FaceEntry = HvWFaceComparisonFaceInfo_s;
using GreeterFile = HvWGreeterFile_s;
using RingtoneEntry = OpaqueRecord<80, 57>;
