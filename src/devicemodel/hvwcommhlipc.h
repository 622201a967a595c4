// HVWCOMMHLIPC: the request object of one device connection. The device record
// creates and owns it; it owns its engine (device protocol, serial) and borrows
// the cloud engine its requests may pass through. Thread-safety: request methods
// and readers run on any task thread; the share and token texts are guarded by
// the base lock; the identity fields are set before the object is shared.
// Where the members live: the object itself here (hvwcommhlipc.cpp); the
// dispatcher, the template and encoding helpers and every request method in
// src/devicerequests (hvwcommhlipc_<family>.cpp); the readers in src/devicereaders.
// Member files also in: src/devicerequests src/devicereaders
//
// How a request method is written (one builder states what it sends):
//
//   int HVWCOMMHLIPC::SetMotionDetection(int32_t enabled, int32_t sensitivity,
//                                        msgq* queue, IpcRequestTarget target) {
//     IpcRequest r(this, "motion_detection", target);   // new comm id
//     r.Open("motion_det");                 // chn<N>_motion_det where the schema has it
//     r.IntIfGiven("enabled", enabled);     // stored (schema-checked) and named
//     r.IntIfGiven("sensitivity", sensitivity);
//     r.Close();
//     return r.Send(kIpcKindSet, 5000, queue);  // the comm id, or the first refusal
//   }
//
// IpcRequest (devicerequests/internal/ipc_request.h) writes the template from the values
// it stores, so a named key always has its value and a refused value stops the
// request before anything is sent. SendRequest routes it: locally, through a
// recorder channel or wireless bridge ("forward") or through the cloud.
// Index of HVWCOMMHLIPC: each section names the files that define its members.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/hvwcommhl.h"
#include "devicemodel/gallery_records.h"
#include "devicemodel/time_plan.h"

struct msgq;
struct CommMethod;
struct ModuleSpec;
struct HvWSensorChannelInfo_s;
struct HvWRouterWirelessSpec_s;
struct HvWOnboardWifiInfo;
struct HvWScanWifiAp_s;
struct HvWRouterWifiSetting_s;
struct HvWDeviceLogInfo_s;
struct HvWClientConnection_s;
struct HvWAddedDevice_s;
struct HvWMediaFileItem_s;
struct HvWEventItem_s;
struct HvWImageUploadStatus_s;
struct HvWParkConfig_s;
struct HvWDstConfig_s;
struct HvWLogQuery_s;
struct HvWTimingReboot_s;
struct HvWWeatherPlan_s;
// Network, cloud side, service ports and firewall (network_records.h, cloud_side_records.h).
union HvWWanProtocol_s;
struct HvWWanStatus_s;
struct HvWLanInfo_s;
struct HvWNetworkLink_s;
struct HvWWdsInfo_s;
struct HvWWdsStatus_s;
struct HvWDefaultAp_s;
struct HvWServicePorts_s;
struct HvWUpnpcInfo_s;
struct HvWUpnpStatus_s;
struct HvWFirewallEntry_s;
struct HvWFirewallConfig_s;
struct HvWHumsInfo_s;
struct HvWShareEntry_s;
struct HvWCloudClientInfo_s;
struct HvWClockInfo_s;
struct HvWSystemSys_s;
struct HvWIotDeviceInfo_s;
struct HvWDeviceBasicInfo_s;
// Recorder channels and video streams (recorder_channel_records.h, video_stream_records.h).
struct HvWChmNewDevice_s;
struct HvWChmChannelInfo_s;
struct HvWChmAddedDevice_s;
struct HvWChmProbeDevice_s;
struct HvWVideoStream_s;
struct HvWVideoCapability_s;
struct HvWHzInfo_s;
struct SmartDetection;
struct HvWRegionOptions_s;
struct HvWSmartRegion_s;
struct HvWLineCrossingRegion_s;
struct HvWDetectionRect_s;
struct DaySchedule;
struct HvWMsgPushEventTypes_s;
struct HvWLinkageCapability_s;
struct HvWMotionDetection_s;
struct HvWUnusualDetection_s;
struct HvWEventNotifyInfo_s;
struct HvWEventMsgAlarm_s;
struct HvWMsgAlarmInfo_s;
struct HvWAlarmAudioTypeCapability_s;
struct HvWUserDefAudio_s;
struct HvWMultiSensorLinkage_s;
struct HvWNewFirmware_s;
struct HvWUpgradeInfo_s;
struct ImageSwitchConfig;
struct ImageCapability;
struct AICapability;
struct HvWRegionRect_s;
struct HvWImageScene_s;
struct HvWAreaRegionList_s;
struct HvWOsdItem_s;
struct HvWOsdInfo_s;
struct HvWOsdCapability_s;
struct HvWCoverRegionInfo_s;
struct HvWRoiRegionInfo_s;
struct HvWPassengerFlowConfig_s;
struct HvWMulticast_s;
struct HvWAudioAlarmClockPlan_s;
struct HvWAudioConfig_s;
struct HvWSpeakerCapability_s;
struct HvWMicrophoneCapability_s;
struct HvWAudioLibEntry_s;
struct HvWGreeterFile_s;
struct HvWRingTone_s;
struct HvWGreeterAudio_s;
struct HvWGreeterMute_s;
struct HvWGreeterLine_s;
struct HvWGreeterPlan_s;
struct HvWGreeterConfig_s;
// Pan-tilt head, motor and fish eye (ptz_records.h, capability_blocks.h).
struct PTZCapability;
struct MotorCapability;
struct HvWFishEyeCapability_s;
struct HvWScanTour_s;
struct HvWPtzTour_s;
struct HvWPtzTourSummary_s;
struct HvWPtzPreset_s;
struct HvWPTZPLAN_s;
// Storage and galleries (storage_records.h, gallery_records.h).
struct RecordPlan;
using HvWRecordPlan_s = RecordPlan;  // as settings_records.h names it
struct HvWPlaybackScale_s;
struct HvWFaceComparisonFaceInfo_s;
struct HvWFaceGroupInfo_s;
struct HvWFaceInfo_s;
struct HvWVideoClip_s;
struct HvWPeopleInfo_s;
struct HvWPeopleAttr_s;
struct HvWDiskInfo_s;

// Routing record of a device request; field order is fixed.
struct IpcRequestTarget {
  IpcRequestTarget() = default;  // fields left as they are (a plain record)
  IpcRequestTarget(int32_t route_value, int32_t channel_value, int32_t device_type_value);
  // id is copied when it is a non-empty text (cut to 63 characters).
  IpcRequestTarget(int32_t route_value, int32_t channel_value, const char* id_text, int32_t device_type_value);

  int32_t route;        // -1 automatic, 0 local, any other value through the cloud
  int32_t channel;      // 1-based, -1 the device itself
  char id[64];          // carried along, not read by the dispatcher
  int32_t device_type;  // 0 a camera; non-zero: a request with a channel is forwarded
};

enum : uint32_t {
  HVWCOMMHLIPC_PROTOCOL_HTTP = 0x20002,
  HVWCOMMHLIPC_PROTOCOL_HTTPS = 0x40002,
};

enum {
  kIpcShareIdLen = 256,
  kIpcShareSubDeviceLen = 256,
  kIpcTokenTextLen = 256,
};

// Request kinds of the device protocol (the first argument of SendRequest).
enum : int32_t {
  kIpcKindGet = 1,
  kIpcKindSet = 2,
  kIpcKindAdd = 3,
  kIpcKindDelete = 4,
  kIpcKindDo = 5,
  kIpcKindForward = 6,
  kIpcKindNamed = 7,
  kIpcKindFactoryProbe = 8,
};

// Time-outs the request methods pass.
enum : int32_t {
  kIpcTimeoutMs = 15000,
  kIpcShortTimeoutMs = 5000,
  kIpcCloudTimeoutMs = 15000,  // the "timeout" of every cloud passthrough
};

// One share of a shared device (share id and sub-device number as text).
struct IpcShareRecord {
  char share_id[kIpcShareIdLen];
  char sub_device[kIpcShareSubDeviceLen];
};

// The rarely used arguments of SendRequest; the defaults are what almost every
// request method passes.
struct IpcSendOptions {
  CommMethod* nested = nullptr;  // an inner request this one carries (owned by it once sent)
  const IpcShareRecord* share_list = nullptr;
  int32_t share_count = 0;
  int32_t* out_comm_id = nullptr;  // receives the cloud request's id on the cloud route
  int32_t bridge = 0;              // forward to the wireless bridge's peer ("cpe")
  int32_t no_share = 0;            // plain passthrough even for a shared device
  int32_t use_parent = 0;          // cloud path with the parent recorder's number
};

class HVWCOMMHLIPC : public HVWCOMMHL {
 public:
  // Creates the engine: Init(schema, host, port, "") and SetProtocol(protocol,
  // serial 1). passthrough (the cloud engine) may be null.
  HVWCOMMHLIPC(HVWCOMMUNICATION* passthrough, const CommConfig* schema, const char* host, int32_t port,
               uint32_t protocol);
  // Unlinks the requests passing through the cloud engine from this object's
  // engine, so a late cloud reply is not parsed into it; the owner unregisters
  // the engine from the comm executor first.
  ~HVWCOMMHLIPC() override;

  // ---- the object itself (hvwcommhlipc.cpp) ----
  // 1 when the attached cloud engine is logged in, else the own engine's state.
  int GetLoginState() override;
  int SetPassthroughComm(HVWCOMMUNICATION* engine) override;
  HVWCOMMUNICATION* GetPassthroughComm() const { return passthrough_.load(std::memory_order_acquire); }
  // The own schema's text of a device code; when it has none and a cloud engine
  // is attached, the cloud schema's. -1 with "Unknown Error: %d" when neither has it.
  int GetErrorText(int32_t code, char* text, size_t cap, int32_t* level) override;
  // 0 when Init and SetProtocol succeeded, else -1.
  int GetSetupResult() const { return setup_result_; }

  // ---- share info of a device another account shared with this one (hvwcommhlipc.cpp) ----
  // The share id (a null text counts as empty) and the sub-device as decimal text.
  int SetShareInfo(const char* share_id, int32_t sub_device);
  // share_id receives at most cap bytes; the sub-device text read back as a
  // number (0 when empty). -1 for a null buffer.
  int GetShareInfo(char* share_id, size_t cap, int32_t* sub_device);
  int ClearShareInfo();
  // 1 when both the share id and the sub-device are set.
  int HasShareInfo();

  // A text the cloud site tasks keep on the object; a null text changes nothing.
  int SetTokenText(const char* text);
  int GetTokenText(char* out, size_t cap);

  // ---- system, time and device information (devicerequests/hvwcommhlipc_system.cpp) ----
  // Each returns the comm id of its reply, or a negative result with nothing
  // sent: -1 for a missing input, else the first value the schema refuses.
  // Enumerations travel as the label's index (off/on 0/1, ntp/manual 0/1).
  int GetClockStatus(msgq* queue, IpcRequestTarget target);
  // Clock, time settings and time server at once; through the cloud it names
  // the parent recorder when there is one (as GetDstConfig).
  int GetClockInfo(msgq* queue, IpcRequestTarget target);
  int GetDstConfig(msgq* queue, IpcRequestTarget target);
  // Sends every field but synced.
  int SetDstConfig(const HvWDstConfig_s* config, msgq* queue, IpcRequestTarget target);
  int SetDeviceClock(int32_t seconds_from_1970, msgq* queue, IpcRequestTarget target);
  int SetTimeZone(const char* zone_id, const char* time_zone, msgq* queue, IpcRequestTarget target);
  int SetTimingMode(int32_t mode, msgq* queue, IpcRequestTarget target);
  int SetNtpServer(const char* server, msgq* queue, IpcRequestTarget target);
  int GetSystemSys(msgq* queue, IpcRequestTarget target);
  int SetQuicksetDone(int32_t done, msgq* queue, IpcRequestTarget target);
  // selector 0: "dev_alias" of "sys"; 1: "dev_name" of "basic"; any other: -1.
  int SetDeviceName(int32_t selector, const char* name, msgq* queue, IpcRequestTarget target);
  // flag 0: -1, nothing sent.
  int GetSystemBasicInfo(int32_t flag, msgq* queue, IpcRequestTarget target);
  int GetEventInfoUtility(msgq* queue, IpcRequestTarget target);
  int ReadLogs(const HvWLogQuery_s* query, msgq* queue, IpcRequestTarget target);
  // type: 0 all, 1 alarm, 2 abnormal, 3 op, 4 info; any other is refused.
  int DownloadLogs(int32_t start_time, int32_t end_time, int32_t type, msgq* queue, IpcRequestTarget target);
  // Restores one part of the configuration (ConfigPartName of part).
  int RecoverConfig(int32_t part, msgq* queue, IpcRequestTarget target);
  int GetTimingReboot(msgq* queue, IpcRequestTarget target);
  int SetTimingReboot(const HvWTimingReboot_s* reboot, msgq* queue, IpcRequestTarget target);
  // share_list/share_count/out_comm_id as SendRequest's options.
  int GetDeviceBasicInfo(msgq* queue, IpcRequestTarget target, const IpcShareRecord* share_list, int32_t share_count,
                         int32_t* out_comm_id);
  int GetDeviceInfo(msgq* queue, IpcRequestTarget target);
  // selector 0: "info" of "device_info"; 1: "basic" of "system"; any other: -1.
  int GetDeviceInfoSection(int32_t selector, msgq* queue, IpcRequestTarget target);
  int GetModuleSpec(msgq* queue, IpcRequestTarget target);
  int GetModuleSpecForLogin(msgq* queue, IpcRequestTarget target);
  int GetNewModuleSpec(msgq* queue, IpcRequestTarget target);
  // The root account's record, always through the cloud (route 1, the device
  // itself): -1 with nothing sent while no cloud engine is attached.
  int GetRootUser(msgq* queue);
  // The same record from the device by the target's route (get user_management
  // "name" root, 15000 ms).
  int GetUserManagementRoot(msgq* queue, IpcRequestTarget target);
  int GetIotDeviceInfo(msgq* queue, IpcRequestTarget target);
  int GetLedConfig(msgq* queue, IpcRequestTarget target);
  int SetLedEnabled(int32_t enabled, msgq* queue, IpcRequestTarget target);
  int GetWeatherForecastCapability(msgq* queue, IpcRequestTarget target);
  int GetWeatherForecastInfo(msgq* queue, IpcRequestTarget target);
  int GetWeatherForecastPlans(msgq* queue, IpcRequestTarget target);
  int SetWeatherForecastInfo(int32_t enabled, const char* city_id, msgq* queue, IpcRequestTarget target);
  // Rows 0..count-1 of the plan table, each type as decimal text; count 0
  // sends an empty list. -1 for a null array or a negative count.
  int AddWeatherForecastPlans(const HvWWeatherPlan_s* plans, int32_t count, msgq* queue, IpcRequestTarget target);

  // ---- do-actions without parameters (devicerequests/hvwcommhlipc_actions.cpp) ----
  // Each sends {"<module>":{"<action>":"null"}} as a do; the result as above.
  int Reboot(msgq* queue, IpcRequestTarget target);
  int Reset(msgq* queue, IpcRequestTarget target);
  int CleanSyslog(msgq* queue, IpcRequestTarget target);
  // These two name the parent recorder through the cloud when there is one.
  int GetUserId(msgq* queue, IpcRequestTarget target);
  int GetEncryptInfo(msgq* queue, IpcRequestTarget target);
  int CheckFirmwareVersion(msgq* queue, IpcRequestTarget target);
  int DownloadFirmware(msgq* queue, IpcRequestTarget target);
  int UnbindCloud(msgq* queue, IpcRequestTarget target);
  int ChmAutoRefresh(msgq* queue, IpcRequestTarget target);
  int ChmDeviceDiscovery(msgq* queue, IpcRequestTarget target);
  int GetConnectionType(msgq* queue, IpcRequestTarget target);
  int GetDhcpIp(msgq* queue, IpcRequestTarget target);
  int ReleaseStaticIp(msgq* queue, IpcRequestTarget target);

  // ---- dispatch (devicerequests/hvwcommhlipc_dispatch.cpp) ----
  // Sends a request whose values are stored under comm_id (-1: a new id) with
  // the template tmpl of module (null when the template opens every module with
  // "["), by the target's route. Returns the comm id the reply is read with (the
  // inner request's), or -1 with nothing sent: a template naming something the
  // schema lacks, a cloud route without a cloud engine, an inner request that
  // cannot be built, a wrapper that cannot be queued, or cloud values the cloud
  // schema refuses (a shared device's id must have 40 characters). A shared
  // device (share info set or share records given, no_share 0) goes through the
  // cloud's share relay. Once sent, options.nested belongs to the request; on -1
  // it stays with the caller.
  int SendRequest(int32_t kind, const char* tmpl, int32_t timeout_ms, const char* module, msgq* queue, int32_t comm_id,
                  IpcRequestTarget target, const IpcSendOptions& options = IpcSendOptions());

  // ---- templates (devicerequests/hvwcommhlipc_templates.cpp) ----
  // The section name for a channel: "chn<channel>_<base>" (an existing chn<N>_
  // prefix replaced) for a camera (device_type 0) channel 2 and above, else the
  // name unchanged. 0, or -1 for a null name or an output that does not fit.
  static int ChannelSectionName(char* out, size_t cap, const char* section, int32_t channel, int32_t device_type);
  // Appends tmpl to *out with every section renamed for the target's channel
  // (ChannelSectionOf); "[" parts name further modules. Nothing is appended for
  // an empty module or template. 0, or -1 for a null output or a per-channel
  // section the module lacks for the target's channel.
  int ExpandTemplate(std::string* out, const char* module, const char* tmpl, const IpcRequestTarget& target);
  // The name a section of module takes for a channel (what requests and their
  // readers both use): the ChannelSectionName copy where the module has it;
  // the name as given for a section the module keeps without per-channel
  // copies; -1 (logged) for a per-channel section without a copy for this
  // channel (its plain name is channel 1's), or as ChannelSectionName.
  int ChannelSectionOf(char* out, size_t cap, const char* module, const char* section, int32_t channel,
                       int32_t device_type);
  // 1 when the module has a "chn<N>_<base>" copy of the section base for some N.
  int SchemaHasChannelCopies(const char* module, const char* base);
  // 1 when the module has the section, the top-level key, or the section with
  // that key; else 0.
  int SchemaHasSection(const char* module, const char* section);
  int SchemaHasKey(const char* module, const char* key);
  int SchemaHasSectionKey(const char* module, const char* section, const char* key);

  // ---- value encodings (devicerequests/hvwcommhlipc_encodings.cpp) ----
  // One day's list: ["hhmm-hhmm:type",...] / ["hhmm-hhmm",...]; an empty day is
  // ["0000-0000:0"] / ["0000-0000"]. 0, or -1 when it does not fit cap.
  static int FormatWeekSchedule(char* out, size_t cap, const HvWPlan_s* plans, int32_t count);
  static int FormatTimeRanges(char* out, size_t cap, const HvWTimeRange_s* ranges, int32_t count);
  // Reads one day's list into out (room for cap entries; at most 24 ranges, 10
  // typed ones); malformed entries are logged and skipped. The count read.
  static int ParseWeekSchedule(const char* text, HvWTimeRange_s* out, int32_t cap);
  static int ParsePlanSchedule(const char* text, HvWPlan_s* out, int32_t cap);
  // A float value: -65535.0 is "not given" (nothing stored, 0); any other value
  // is stored as "%.6f" text in the section and the key and a blank appended to
  // *tmpl. The setter's result.
  int SetFloatValue(std::string* tmpl, int32_t comm_id, double value, const char* key, const char* section,
                    const char* module);
  // Appends the given keys of two optional ones (blank-separated). -1 when
  // neither is given, else 0.
  static int AppendOptionalKeys(std::string* tmpl, int first_given, int second_given, const char* first_key,
                                const char* second_key);
  // For each 0-based channel (a negative one counts as 0) appends format with its
  // one "%d" replaced by the channel number. 0, or -1 for a format without "%d".
  static int AppendChannelSections(std::string* tmpl, const int32_t* channels, int32_t count, const char* format);
  static int32_t FrameRateToCode(int32_t fps);
  static const char* SceneSectionName(int32_t scene);
  static const char* AreaCompensationSectionName(int32_t scene);
  static const char* ConfigPartName(int32_t part);

  // ---- login and passwords (devicerequests/hvwcommhlipc_login.cpp) ----
  // Each is a do of 5000 ms and returns the comm id of its reply, or a negative
  // result with nothing sent: -1 for a missing text, else the first value the
  // schema refuses (a password of 5 characters gives the too-short code).
  // The login probe: {"method":"do","login":{}}; the device answers with an
  // error and the login parameters (OnGetLoginParams).
  int GetLoginParams(msgq* queue, IpcRequestTarget target);
  // Logs in with the password value as the caller prepared it (LoginPasswordValue)
  // under "password" (with_password set; the value is remembered as the device
  // password) or "passwordNoCheck" (written "password" on the wire). The user
  // name is remembered once the schema took it.
  int LoginWith(const char* user, const char* password, int32_t encrypt_type, int32_t with_password, msgq* queue,
                IpcRequestTarget target);
  int Login(const char* user, const char* password, int32_t encrypt_type, msgq* queue, IpcRequestTarget target);
  // For an account without a password only: the protocol's fixed no-password text.
  int LoginWithoutPassword(const char* user, int32_t encrypt_type, msgq* queue, IpcRequestTarget target);
  // The password-status probe: POST "/factory_default" without a body; the
  // reply's code (OnGetIPCPasswordStatus) is -40405 while the device has no password.
  int GetPasswordStatus(msgq* queue, IpcRequestTarget target);
  // Activation: the first password (scrambled on the wire) with its RSA
  // ciphertext under the activation key. Every text is required.
  int SetPassword(const char* user, const char* password, const char* reset_email, const char* ciphertext, msgq* queue,
                  IpcRequestTarget target);
  // Password change; secname "root" and comment "" when null; reset_email,
  // ciphertext and nonce are sent only when given. A success ends the session
  // (the engine drops its token): log in again.
  int ChangeUserInfo(const char* user, const char* old_password, const char* new_password, const char* secname,
                     const char* comment, const char* ciphertext, const char* nonce, int32_t encrypt_type,
                     const char* reset_email, msgq* queue, IpcRequestTarget target);
  // Checks a user's credentials ("passwdType" "md5" with the md5 flag); through
  // the cloud it names the parent recorder when there is one, and out_comm_id
  // (may be null) receives the cloud request's id.
  int CheckUserInfo(const char* user, const char* password, int32_t encrypt_type, msgq* queue, IpcRequestTarget target,
                    int32_t* out_comm_id, int32_t md5);
  // Checks an onboarding network's password locally by its security type
  // (wifi->auth): 0 the schema's check of the connect password; 1 (WEP) 10 or
  // 26 characters (-11) of 0-9 and A-F (-12); 2 to 4 (WPA) 8 to 63 characters
  // (-9 shorter, -10 longer). 0 when it passes (and for other types); -1 for a
  // null record. error_text (may be null) receives the schema's text of a
  // refusal, except for type 1.
  int CheckWifiPassword(const HvWOnboardWifiInfo* wifi, char* error_text, size_t cap);
  // The encrypt type a login uses, from the probe's offered types (bit t for
  // type t, OnGetLoginParams) and its key: 2 whenever it is offered, then only
  // with a key (-1: offered without a key, the login must fail, never fall back
  // to 1); 1 when 2 is not offered.
  static int32_t ChooseLoginEncryptType(uint32_t offered_types, const char* key);
  // The password value a login sends: type 1 the scrambled password; type 2 the
  // base64 RSA (the device's key, PKCS#1 v1.5) of the scrambled password, ":"
  // and the nonce. 0, or -1 (another type, a missing key or nonce, too long, the
  // encryption failed) with out emptied. Nothing of it is logged.
  static int LoginPasswordValue(int32_t encrypt_type, const char* password, const char* key, const char* nonce,
                                char* out, size_t cap);

  // ---- capabilities (devicerequests/hvwcommhlipc_capability.cpp) ----
  // One get (15000 ms) of the detailed capability sections of the modules the
  // summary lists: mode 0 every applicable section ("cet" for media
  // encryption), mode 1 only playback scale, alarm audio types, fish-eye and
  // media encryption through "media_server", any other mode those four through
  // "cet". msg_push and default_ap allow the message-push and default access
  // point sections. -1 with nothing sent when no section applies.
  int GetCapabilities(int32_t mode, int32_t msg_push, int32_t default_ap, const ModuleSpec* module, msgq* queue,
                      IpcRequestTarget target);
  // The multi-sensor summary: capability, common_module_spec and chn_info of
  // "multi_sensor" (OnGetMultiSensorInfo).
  int GetMultiSensorInfo(msgq* queue, IpcRequestTarget target);

  // ---- network, wireless bridge, access point, onboarding (devicerequests/hvwcommhlipc_network.cpp) ----
  // The result as for the system requests. The bridge requests go to the
  // wireless bridge's peer (a "cpe" forward). Band selectors: non-zero chosen;
  // a multi-band request with neither band chosen is -1 with nothing sent.
  int GetWanStatus(msgq* queue, IpcRequestTarget target);
  int GetLoopback(msgq* queue, IpcRequestTarget target);
  // type 0 pppoe, 1 static, 2 dhcp, any other the "wan" section.
  int GetWanProtocol(int32_t type, msgq* queue, IpcRequestTarget target);
  // Each sends its own wan_type (dhcp 2, pppoe 0, static 1) whatever the record holds.
  int SetWanDhcp(const HvWWanProtocol_s* protocol, msgq* queue, IpcRequestTarget target);
  int SetWanPppoe(const HvWWanProtocol_s* protocol, msgq* queue, IpcRequestTarget target);
  int SetWanStatic(const HvWWanProtocol_s* protocol, msgq* queue, IpcRequestTarget target);
  int SetOnboardStaticIp(int32_t wan_type, int32_t ipaddr, int32_t netmask, msgq* queue, IpcRequestTarget target);
  // operate 0 disconnect, 1 connect.
  int ChangeWanStatus(int32_t operate, msgq* queue, IpcRequestTarget target);
  // The WAN status and "sys" of "system" at once (not through the bridge).
  int GetWanAndSys(msgq* queue, IpcRequestTarget target);
  int GetWdsInfo(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target);
  // band 0: 2.4 GHz (refused: the dictionary's 2.4 GHz section lacks "enable"),
  // non-zero 5 GHz. A password is sent as the key with encryption 1.
  int SetWdsUplink(const HvWOnboardWifiInfo* wifi, int32_t band, msgq* queue, IpcRequestTarget target);
  int SetWdsDistance(int32_t auto_distance, int32_t ack_number, int32_t band_2g, int32_t band_5g, msgq* queue,
                     IpcRequestTarget target);
  int GetMotorSearchResult(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target);
  int GetFreshScanList(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target);
  int StartMotorScan(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target);
  int GetMotorScanList(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target);
  int StartMotorSearch(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target);
  int StopMotorScan(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target);
  // (0, non-zero): "wlan_bs" and "wlan_host_2g"; otherwise "wlan_host_2g".
  int GetWirelessHost(int32_t first, int32_t second, msgq* queue, IpcRequestTarget target);
  int GetApPasswordStatus(msgq* queue, IpcRequestTarget target);
  int GetDefaultAp(msgq* queue, IpcRequestTarget target);
  int SetDefaultApKey(const char* key, msgq* queue, IpcRequestTarget target);
  int SetApStatus(int32_t status, msgq* queue, IpcRequestTarget target);
  int OnboardScan(msgq* queue, IpcRequestTarget target);
  // A static address (ipaddr non-zero) travels with its gateway and netmask
  // (each when non-zero); without one none of the three is sent.
  int OnboardConnect(const HvWOnboardWifiInfo* wifi, msgq* queue, IpcRequestTarget target);
  int GetOnboardConnectStatus(msgq* queue, IpcRequestTarget target);

  // ---- cloud side, firmware, shares and clients (devicerequests/hvwcommhlipc_cloud.cpp) ----
  int GetCloudBind(msgq* queue, IpcRequestTarget target);
  int GetCloudDeviceStatus(msgq* queue, IpcRequestTarget target);
  int GetUpgradeInfo(msgq* queue, IpcRequestTarget target);
  int GetFirmwareCheckStatus(msgq* queue, IpcRequestTarget target);
  int GetCloudClientInfo(msgq* queue, IpcRequestTarget target);
  // selector 1 the local upgrade, any other the online one; type 0.
  int UpgradeFirmware(int32_t selector, msgq* queue, IpcRequestTarget target);
  // selector non-zero: module "hums_config" (the summary reports it), else "cloud_config".
  int GetHumsInfo(msgq* queue, IpcRequestTarget target, uint8_t selector);
  int SetHumsInfo(const HvWHumsInfo_s* info, uint8_t selector, msgq* queue, IpcRequestTarget target);
  // Row i per entry (share_id, seq, mandatory); share_type "halvernId" (0) or
  // "social" (1), none for another selector. out_comm_id as SendRequest's option.
  int UpdateShareInfo(const HvWShareEntry_s* entries, int32_t count, int32_t share_type, int32_t mandatory, msgq* queue,
                      IpcRequestTarget target, int32_t* out_comm_id);
  // start_index < 0: not sent.
  int GetClients(int32_t max_num, int32_t start_index, msgq* queue, IpcRequestTarget target);
  int GetClientCount(msgq* queue, IpcRequestTarget target);

  // ---- media encryption, service ports, UPnP, firewall (devicerequests/hvwcommhlipc_ports.cpp) ----
  // A recorder's channel (parent number set) asks the recorder's "media_server"
  // through the cloud with the parent's number; else "cet".
  int GetMediaEncrypt(msgq* queue, IpcRequestTarget target, int32_t* out_comm_id);
  int SetMediaEncrypt(int32_t enabled, msgq* queue, IpcRequestTarget target);
  // rtsp non-zero: "rtsp" of "cet"; else selector 0 "vhttpd" of "cet", 1 "main"
  // of "media_server", any other -1 with nothing sent.
  int GetServicePort(int32_t selector, int32_t rtsp, msgq* queue, IpcRequestTarget target,
                     const IpcShareRecord* share_list, int32_t share_count, int32_t* out_comm_id);
  int GetCetPorts(msgq* queue, IpcRequestTarget target);
  int SetCetPorts(const HvWServicePorts_s* ports, msgq* queue, IpcRequestTarget target);
  int GetHttpdConfig(msgq* queue, IpcRequestTarget target);
  // https_support 1 sets "listen_https", any other "listen_http".
  int SetHttpdPort(const HvWServicePorts_s* ports, msgq* queue, IpcRequestTarget target);
  int GetUpnpcConfig(msgq* queue, IpcRequestTarget target);
  int GetUpnpStatus(msgq* queue, IpcRequestTarget target);
  int SetUpnpcInfo(HvWUpnpcInfo_s info, msgq* queue, IpcRequestTarget target);
  // service 0 web server, 1 RTSP, 3 video server; any other -1, nothing sent.
  int SetUpnpExternalPort(int32_t ext_port, int32_t service, msgq* queue, IpcRequestTarget target);
  int GetFirewall(msgq* queue, IpcRequestTarget target);
  // The firewall changes return the comm id, or the refused value's code with
  // nothing sent. list: 0 blacklist, 1 whitelist; any other -1.
  int SetFirewallStatus(int32_t enabled, int32_t filter_mode, msgq* queue, IpcRequestTarget target);
  int AddFirewallEntry(int32_t list, int32_t row, const HvWFirewallEntry_s* entry, msgq* queue,
                       IpcRequestTarget target);
  // The row section the entry's name gives ("blacklist_3").
  int SetFirewallEntry(const HvWFirewallEntry_s* entry, msgq* queue, IpcRequestTarget target);
  // At most 16 instance numbers (a list's rows); more are refused.
  int DeleteFirewallEntries(const int32_t* instances, int32_t list, int32_t count, msgq* queue,
                            IpcRequestTarget target);

  // ---- recorder channel management (devicerequests/hvwcommhlipc_recorder.cpp) ----
  // Cameras as channels: per camera its port, protocol, uuid and address with
  // ciphertexts[i] (the camera's password under the recorder's key, "null" for
  // none), user "admin", strength "low", RTSP "auto"; the plain password is
  // never sent. -1 for a null array or ciphertext.
  int AddChmDevices(int32_t count, const HvWChmNewDevice_s* devices, const char* const* ciphertexts, msgq* queue,
                    IpcRequestTarget target);
  int DeleteChmDevices(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target);
  int GetChmAddedDevices(msgq* queue, IpcRequestTarget target);
  int GetChmChannelInfo(msgq* queue, IpcRequestTarget target);
  int GetChmChannelInfoByPage(int32_t index, int32_t count, msgq* queue, IpcRequestTarget target);
  // The name of the target's channel ("chn_info_<channel>", channels 1 to 4 in
  // the dictionary), set in the recorder itself.
  int SetChmChannelName(const char* name, msgq* queue, IpcRequestTarget target);

  // ---- video streams (devicerequests/hvwcommhlipc_video.cpp) ----
  // Requests of a recorder channel's streams ("chn<index+1>_...") go to the
  // recorder itself: the target's channel is not used for routing.
  int GetVideoStreamConfig(msgq* queue, IpcRequestTarget target, int32_t* out_comm_id);
  int GetVideoStreamConf(msgq* queue, IpcRequestTarget target, int32_t* out_comm_id);
  int GetVideoCapability(msgq* queue, IpcRequestTarget target);
  int GetVideoCommon(msgq* queue, IpcRequestTarget target);
  int GetVideoStreamLimits(int32_t channel_index, msgq* queue, IpcRequestTarget target);
  // Both streams; smart_codec is sent with the flag and named without it.
  int SetVideoStreamConfig(const HvWVideoStream_s* main, const HvWVideoStream_s* minor, int32_t with_smart_codec,
                           msgq* queue, IpcRequestTarget target);
  int SetChannelVideoStreams(const HvWVideoStream_s* main, const HvWVideoStream_s* minor, int32_t channel_index,
                             int32_t with_smart_codec, msgq* queue, IpcRequestTarget target);
  int SetSensorFrameRate(const HvWHzInfo_s* hz, msgq* queue, IpcRequestTarget target);
  int ForceIFrame(const char* stream_type, msgq* queue, IpcRequestTarget target);

  // ---- detection state across modules (devicerequests/hvwcommhlipc_detection.cpp) ----
  // One get (15000 ms) of several modules, asking only for what the device's
  // linkage sets, push flags or smart-detection block say it has (templates:
  // devicerequests/internal/detection_templates.h). -1 with nothing sent for a null
  // record, and when nothing is left to ask for (a type outside 0..19, an
  // empty set or block).
  int GetDetectionAlarmInfo(int32_t type, const HvWLinkageCapability_s* linkage, msgq* queue, IpcRequestTarget target);
  // audio: the device has personalised alarm sounds (adds "sound_alarm_info").
  int GetDetectionInfo(int32_t type, int32_t audio, const HvWLinkageCapability_s* linkage,
                       const HvWMsgPushEventTypes_s* push, msgq* queue, IpcRequestTarget target);
  int GetEventNotifyLists(int32_t audio, const HvWLinkageCapability_s* linkage, msgq* queue, IpcRequestTarget target);
  int GetMsgPushEventSwitches(const HvWMsgPushEventTypes_s* push, const HvWLinkageCapability_s* linkage, msgq* queue,
                              IpcRequestTarget target);
  // The first argument is not used.
  int GetSmartDetectionSwitches(int32_t unused, const SmartDetection* block, msgq* queue, IpcRequestTarget target);

  // ---- one detection kind (devicerequests/hvwcommhlipc_detection.cpp) ----
  // Types are the smart event types (0 motion .. 19 cry). Region reads (15000 ms)
  // of the channel's "region_info"; the switch gets 5000 ms.
  int GetIntrusionRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetRegionEntranceRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetRegionExitingRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetLoiteringRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetGatheringRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetFastMovingRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetParkingRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetUnattendedBaggageRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetObjectRemoveRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetAbandonAndTakenRegionInfo(msgq* queue, IpcRequestTarget target);
  int GetRegionEntranceDetection(msgq* queue, IpcRequestTarget target);
  int GetRegionExitingDetection(msgq* queue, IpcRequestTarget target);
  // Types 2..19; any other type sends nothing and returns 0 (no schedule to ask for).
  int GetDetectionArmingSchedule(int32_t type, msgq* queue, IpcRequestTarget target);
  // week: seven days, sunday first (a day's count is capped at 24). -1 with
  // nothing sent for motion, defocus and audio exception (" has no alarming
  // schedule"), and for tamper, another type or a refused day ("plan set value error").
  int SetDetectionArmingSchedule(int32_t type, const DaySchedule* week, msgq* queue, IpcRequestTarget target);
  // The kind's switch (motion_det, tamper_det or detection). -1 with nothing
  // sent for a type outside 0..19.
  int SetDetectionEnabled(int32_t type, int32_t enabled, msgq* queue, IpcRequestTarget target);
  // The kind's notify-list push switch when the kind pushes (its event bit in
  // push_bits, the low 32 bits of msg_push_capability, or its push flag); motion
  // otherwise uses the channel's push switch of "msg_push"; any other kind that
  // does not push gets -1 with nothing sent, as does a null record.
  int SetEventMsgPushEnabled(int32_t enabled, int32_t type, const HvWMsgPushEventTypes_s* push, int32_t push_bits,
                             msgq* queue, IpcRequestTarget target);

  // ---- smart-detection regions (devicerequests/hvwcommhlipc_regions.cpp) ----
  // Each hands the kind's whole list (count entries) to the device as a do: a
  // count of 0 clears the device's list; a null list or a negative count is
  // refused (-1, nothing sent). Values of 0 or less take the kind's defaults;
  // "channel" goes with each row on a camera's channel 2 and up, the pan-tilt
  // position where the capability block lists a motor or pan-tilt head (zoom with the zoom
  // flag). The result: the comm id, or the first refusal with nothing sent.
  int AddMotionRegion(int32_t count, const HvWDetectionRect_s* rects, msgq* queue, IpcRequestTarget target);
  // Also -1 for a count of 0 (the device dictionary offers no tamper regions at all).
  int AddTamperRegion(int32_t count, const HvWDetectionRect_s* rects, msgq* queue, IpcRequestTarget target);
  int AddIntrusionRegion(int32_t count, const HvWRegionOptions_s& options, const HvWSmartRegion_s* regions, msgq* queue,
                         IpcRequestTarget target);
  int AddPeopleRegion(int32_t count, int32_t zoom, const ModuleSpec* module, const HvWSmartRegion_s* regions,
                      msgq* queue, IpcRequestTarget target);
  int AddLineCrossingRegion(int32_t count, int32_t zoom, const ModuleSpec* module, int32_t people_flag,
                            int32_t vehicle_flag, const HvWLineCrossingRegion_s* lines, msgq* queue,
                            IpcRequestTarget target);
  int AddRegionEntranceRegion(int32_t count, const HvWRegionOptions_s& options, const HvWSmartRegion_s* regions,
                              msgq* queue, IpcRequestTarget target);
  int AddRegionExitingRegion(int32_t count, const HvWRegionOptions_s& options, const HvWSmartRegion_s* regions,
                             msgq* queue, IpcRequestTarget target);
  int AddLoiteringRegion(int32_t count, int32_t zoom, const ModuleSpec* module, const HvWSmartRegion_s* regions,
                         msgq* queue, IpcRequestTarget target);
  int AddGatheringRegion(int32_t count, int32_t zoom, const ModuleSpec* module, const HvWSmartRegion_s* regions,
                         msgq* queue, IpcRequestTarget target);
  int AddFastMovingRegion(int32_t count, int32_t zoom, const ModuleSpec* module, const HvWSmartRegion_s* regions,
                          msgq* queue, IpcRequestTarget target);
  int AddParkingRegion(int32_t count, int32_t zoom, const ModuleSpec* module, const HvWSmartRegion_s* regions,
                       msgq* queue, IpcRequestTarget target);
  int AddUnattendedBaggageRegion(int32_t count, int32_t zoom, const ModuleSpec* module, const HvWSmartRegion_s* regions,
                                 msgq* queue, IpcRequestTarget target);
  int AddObjectRemoveRegion(int32_t count, int32_t zoom, const ModuleSpec* module, const HvWSmartRegion_s* regions,
                            msgq* queue, IpcRequestTarget target);
  int AddAbandonAndTakenRegion(int32_t count, int32_t zoom, const ModuleSpec* module, const HvWSmartRegion_s* regions,
                               msgq* queue, IpcRequestTarget target);
  // The adder of a smart event type (2, 3, 5..13); people_bits and
  // vehicle_bits are the AI capability's filter sets (bit 2 intrusion, 3
  // region entrance, 4 region exiting). -1 and a log line for any other type
  // (lines go through AddLineCrossingRegion).
  int AddSmartEventRegion(int32_t count, int32_t zoom, const ModuleSpec* module, int32_t people_bits,
                          int32_t vehicle_bits, int32_t type, const HvWSmartRegion_s* regions, msgq* queue,
                          IpcRequestTarget target);

  // ---- detection switches (devicerequests/hvwcommhlipc_switches.cpp) ----
  // The switch section of one kind (5000 ms), for the target's channel.
  int GetMotionDetection(msgq* queue, IpcRequestTarget target);
  int GetTamperDetection(msgq* queue, IpcRequestTarget target);
  int GetIntrusionDetection(msgq* queue, IpcRequestTarget target);
  int GetPeopleDetection(msgq* queue, IpcRequestTarget target);
  int GetLineCrossingDetection(msgq* queue, IpcRequestTarget target);
  int GetLoiteringDetection(msgq* queue, IpcRequestTarget target);
  int GetGatheringDetection(msgq* queue, IpcRequestTarget target);
  int GetFastMovingDetection(msgq* queue, IpcRequestTarget target);
  int GetParkingDetection(msgq* queue, IpcRequestTarget target);
  int GetUnattendedBaggageDetection(msgq* queue, IpcRequestTarget target);
  int GetObjectRemoveDetection(msgq* queue, IpcRequestTarget target);
  int GetAbandonAndTakenDetection(msgq* queue, IpcRequestTarget target);
  int GetDefocusDetection(msgq* queue, IpcRequestTarget target);
  int GetSceneChangeDetection(msgq* queue, IpcRequestTarget target);
  int GetAudioExceptionDetection(msgq* queue, IpcRequestTarget target);
  int GetFaceDetection(msgq* queue, IpcRequestTarget target);
  int GetVehicleDetection(msgq* queue, IpcRequestTarget target);
  // Only the given keys: enabled and sensitivity when 0 or more, the digital
  // sensitivity when 1..100 (the record's first three fields). -1 for null.
  int SetMotionDetection(const HvWMotionDetection_s* motion, msgq* queue, IpcRequestTarget target);
  // A null pointer leaves its key out; both null: -1.
  int SetMotionPeopleVehicle(const int32_t* people, const int32_t* vehicle, msgq* queue, IpcRequestTarget target);
  int SetTamperDetection(int32_t enabled, int32_t sensitivity, int32_t digital_sensitivity, msgq* queue,
                         IpcRequestTarget target);
  // Types 3 (people) and 19 (cry) only; -1 for another.
  int SetDigitalSensitivity(int32_t value, int32_t type, msgq* queue, IpcRequestTarget target);
  int GetUnusualDetection(msgq* queue, IpcRequestTarget target);
  int SetUnusualDetection(const HvWUnusualDetection_s* detection, msgq* queue, IpcRequestTarget target);
  // One get (15000 ms) of the modules the capability block and the flags say
  // the camera has; linkage_bits: kLinkagePanorama... bits. -1 for a null
  // block, and with nothing to ask for.
  int GetLoadSettings(int32_t cloud_list, const ModuleSpec* module, int32_t storage_v2, int32_t passenger_flow,
                      int32_t heatmap, int32_t greeter, int32_t unused, int32_t face_comparison, int32_t face_gallery,
                      int32_t linkage_bits, msgq* queue, IpcRequestTarget target);

  // ---- notifications and alarms (devicerequests/hvwcommhlipc_notifications.cpp) ----
  // Types 0..18 (cry has no notification section here): -1 for another.
  // The sound and light switches of the kind's notify section, each when its send flag is set.
  int SetEventAlarmEnabled(int32_t sound, int32_t light, int32_t type, int32_t send_sound, int32_t send_light,
                           msgq* queue, IpcRequestTarget target);
  // The switches the linkage sets say the kind can drive (low 32 bits); -1 for a null record.
  int SetSmartEventAlarmMode(int32_t type, int32_t sound, int32_t light, const HvWLinkageCapability_s* linkage,
                             msgq* queue, IpcRequestTarget target);
  // Each value when 0 or more.
  int SetMotionNotifyAppClient(int32_t app, int32_t client, msgq* queue, IpcRequestTarget target);
  // sound_alarm_type with the flag set, else sound_alarm_times (one key per request).
  int SetSoundAlarmInfo(int32_t type, int32_t sound_type_flag, int32_t sound_type, int32_t times, msgq* queue,
                        IpcRequestTarget target);
  int GetMsgAlarmInfo(msgq* queue, IpcRequestTarget target);
  int SetMsgAlarmEnabled(int32_t enabled, msgq* queue, IpcRequestTarget target);
  int SetMsgAlarmInfo(int32_t send_sound, int32_t send_light, int32_t sound, int32_t light, msgq* queue,
                      IpcRequestTarget target);
  // mode_flag 0: alarm_type = value (when types are supported); else alarm_mode
  // from the value's kAlarmMode... bits (when modes are supported).
  int SetMsgAlarmModeOrType(int32_t type_supported, int32_t mode_supported, int32_t mode_flag, int32_t value,
                            msgq* queue, IpcRequestTarget target);
  // action 0 start, 1 stop.
  int ManualMsgAlarm(int32_t action, msgq* queue, IpcRequestTarget target);
  int GetUserDefAudios(msgq* queue, IpcRequestTarget target);
  // A count of 0 or less sends an empty list; a null array with a count: -1.
  int DeleteUserDefAudios(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target);
  int TestUserDefAudio(int32_t id, int32_t force, msgq* queue, IpcRequestTarget target);
  int GetAlarmAudioTypeCapability(msgq* queue, IpcRequestTarget target);
  int GetSmartMsgPushCapability(msgq* queue, IpcRequestTarget target);
  int GetLinkageCapability(msgq* queue, IpcRequestTarget target);

  // ---- push plans, alarm plans, arming schedules (devicerequests/hvwcommhlipc_push_plans.cpp) ----
  // Channels are 0-based indices (-1 the device: "device_..." on a recorder,
  // device_type 1); 1..20 of them, else -1. A request longer than the engine
  // keeps of one module is refused (-1), never cut.
  int GetMsgPushInfo(int32_t device_type, const int32_t* indices, int32_t count, msgq* queue, IpcRequestTarget target);
  int GetMsgPushPlan(int32_t device_type, const int32_t* indices, int32_t count, msgq* queue, IpcRequestTarget target);
  int SetMsgPushInfo(const int32_t* indices, const int32_t* values, int32_t count, int32_t device_type, msgq* queue,
                     IpcRequestTarget target);
  // entries: six per channel (channel i's block starts at 6 * i); counts[i]
  // of them are sent as "hhmm-hhmm,<type>"; a count above 6 is refused.
  int SetMsgPushPlan(const int32_t* indices, const int32_t* values, const HvWPlan_s* entries, const int32_t* counts,
                     int32_t count, int32_t device_type, msgq* queue, IpcRequestTarget target);
  // channel: 1-based.
  int GetMsgAlarmPlan(int32_t channel, msgq* queue, IpcRequestTarget target);
  // At most six entries; more are refused.
  int SetMsgAlarmPlan(int32_t enabled, const HvWPlan_s* entries, int32_t count, msgq* queue, IpcRequestTarget target);
  int GetArmingSchedule(int32_t sound, int32_t light, msgq* queue, IpcRequestTarget target);
  // The flagged weeks (seven days, sunday first); a refused day: -1 and
  // "global schedule set value error".
  int SetArmingSchedule(int32_t sound, int32_t light, const DaySchedule* sound_week, const DaySchedule* light_week,
                        msgq* queue, IpcRequestTarget target);
  // Push switches (push_values) and alarm switches (alarm_values) of the
  // listed channels in one set; either list may be null, not both.
  int SetDefenceConfig(int32_t sound_supported, int32_t light_supported, const int32_t* indices,
                       const int32_t* push_values, const int32_t* alarm_values, int32_t count, int32_t device_type,
                       msgq* queue, IpcRequestTarget target);

  // ---- event push and sensor linkage (devicerequests/hvwcommhlipc_event_push.cpp) ----
  // A null event id asks from the newest.
  int GetEvents(const char* event_id, int32_t max_count, int32_t backward, msgq* queue, IpcRequestTarget target);
  int GetUnreadEventCount(const char* event_id, msgq* queue, IpcRequestTarget target);
  int DeleteAllEvents(const char* start_event, const char* end_event, msgq* queue, IpcRequestTarget target);
  int MarkAllEventsRead(const char* start_event, const char* end_event, msgq* queue, IpcRequestTarget target);
  // slots: count ids of kEventIdSlotLen characters each. A count of 0 sends an
  // empty list; a negative count or a null array with a count: -1.
  int DeleteEvents(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target);
  int MarkEventsRead(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target);
  // Any count below 1 sends an empty list.
  int UploadImages(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target);
  int CheckImagesUploadStatus(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target);
  int CancelImagesUpload(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target);
  // kLinkagePanorama... bits; with neither bit nothing is sent and 0 returned.
  int GetMultiSensorLinkage(int32_t linkage_bits, msgq* queue, IpcRequestTarget target);
  // type 1 close-up, 2 stitching (else -1); sensor 1..4.
  int SetMultiSensorLinkage(int32_t enabled, int32_t type, int32_t sensor, msgq* queue, IpcRequestTarget target);
  int PanoramaCloseupMove(int32_t channel, int32_t x, int32_t y, msgq* queue, IpcRequestTarget target);

  // ---- image settings (devicerequests/hvwcommhlipc_image.cpp) ----
  // Scene types as SceneSectionName. The recorder form (a target of device
  // type non-zero) names "chn<channel>_<section>" and asks the recorder
  // itself; the caller's target is a copy and stays as it was.
  int GetImageSwitch(msgq* queue, IpcRequestTarget target);
  int GetChannelImageSwitch(msgq* queue, IpcRequestTarget target);
  // "chn<channel>_image_list", asked of the device itself.
  int GetImageList(msgq* queue, IpcRequestTarget target);
  // The scene's section, and with region set its area compensation table.
  int GetAreaCompensationRegion(int32_t scene, msgq* queue, IpcRequestTarget target, int32_t region);
  // Rows 0..count-1 (at most kAreaRegionMax; -1 beyond, and for null).
  int AddAreaCompensationRegions(const HvWAreaRegionList_s* list, msgq* queue, IpcRequestTarget target, int32_t scene);
  int SetFlicker(const char* flicker, msgq* queue, IpcRequestTarget target);
  // selector bit 1 flip_type, bit 2 rotate_type.
  int SetImageFlipRotate(const ImageSwitchConfig* config, int32_t selector, msgq* queue, IpcRequestTarget target);
  int SetNightVisionMode(const ImageSwitchConfig* config, msgq* queue, IpcRequestTarget target);
  // main_scene_mode too when image_list_main_scene_mode is 1.
  int SetImageSwitch(const ImageSwitchConfig* config, msgq* queue, IpcRequestTarget target);
  // use_wide_dynamic: "wide_dynamic" = enabled; else "backlight" 2 or 0.
  // wd_gain goes with a non-zero value.
  int SetWideDynamic(int32_t use_wide_dynamic, int32_t enabled, int32_t gain, msgq* queue, IpcRequestTarget target);
  int SetSmartWhiteLight(int32_t mode, int32_t level, int32_t white_light_mode, msgq* queue, IpcRequestTarget target);
  // Each value above 0 into day, night and common.
  int SetImageBasics(int32_t luma, int32_t contrast, int32_t saturation, int32_t sharpness, msgq* queue,
                     IpcRequestTarget target);
  // One parameter (row 0..23) of the scene; rows 6, 8 and 9 without their
  // capability send their stand-in row; rows 10 and above 23 send nothing (0).
  int SetImageSceneParam(const HvWImageScene_s* scene, int32_t param, msgq* queue, IpcRequestTarget target,
                         int32_t scene_type, int32_t exposure_level, int32_t smart_ir);
  int GetDeviceControlInfo(const ModuleSpec* module, msgq* queue, IpcRequestTarget target);
  // 0 with nothing sent when the block has no AI enhance capability.
  int GetAiEnhanceCapability(const ModuleSpec* module, msgq* queue, IpcRequestTarget target);

  // ---- OSD, privacy mask, ROI, lens mask (devicerequests/hvwcommhlipc_osd.cpp) ----
  int GetOsdCapability(msgq* queue, IpcRequestTarget target);
  // camera set: the target's channel index + 1 on a camera; else the
  // recorder's chn<index + 1> sections and its label list.
  int GetOsd(int32_t camera, int32_t index, msgq* queue, IpcRequestTarget target, int32_t* out_comm_id);
  // Stores an item (and a text when given) under comm_id; sends nothing. The
  // OR of the setter results.
  int SetOsdItemValues(int32_t comm_id, const char* section, const HvWOsdItem_s* item, const char* text);
  // label_count 0..3 (else -1).
  int SetOsd(const HvWOsdInfo_s* osd, int32_t camera, int32_t index, msgq* queue, IpcRequestTarget target,
             int32_t label_count);
  int SetOsdLabelText(int32_t channel, const char* text, msgq* queue, IpcRequestTarget target);
  int SetCoverEnabled(int32_t enabled, msgq* queue, IpcRequestTarget target);
  int GetCoverRegions(msgq* queue, IpcRequestTarget target);
  int GetCoverInfo(msgq* queue, IpcRequestTarget target);
  // The dictionary has no ROI section in "cover": -1, nothing sent.
  int GetCoverRoi(msgq* queue, IpcRequestTarget target);
  // count rectangles (none: a camera clears its masks, a recorder sends one
  // "null" row for the channel). -1 for a null array.
  int AddCoverRegions(int32_t count, const HvWRegionRect_s* rects, msgq* queue, IpcRequestTarget target);
  int SetRoiEnabled(int32_t main_enabled, int32_t minor_enabled, msgq* queue, IpcRequestTarget target);
  int GetRoi(msgq* queue, IpcRequestTarget target);
  int AddRoiRegions(int32_t main_count, const HvWRegionRect_s* main_rects, const int32_t* main_levels,
                    int32_t minor_count, const HvWRegionRect_s* minor_rects, const int32_t* minor_levels, msgq* queue,
                    IpcRequestTarget target);
  int GetLensMask(msgq* queue, IpcRequestTarget target);
  int SetLensMask(int32_t enabled, msgq* queue, IpcRequestTarget target);

  // ---- display, heat map, passenger flow, multicast (devicerequests/hvwcommhlipc_display.cpp) ----
  int GetDisplayPolling(msgq* queue, IpcRequestTarget target);
  int SetDisplayPolling(int32_t enable, int32_t interval, msgq* queue, IpcRequestTarget target);
  int GetDisplayScreen(msgq* queue, IpcRequestTarget target);
  int SetDisplayScreen(int32_t brightness, int32_t stretch_mode, msgq* queue, IpcRequestTarget target);
  int GetScreensaver(msgq* queue, IpcRequestTarget target);
  int SetScreensaver(int32_t mode, int32_t enabled, msgq* queue, IpcRequestTarget target);
  int GetSmartAwake(msgq* queue, IpcRequestTarget target);
  int SetSmartAwake(int32_t enable, msgq* queue, IpcRequestTarget target);
  int GetScreensaverPictureInfo(int32_t pic_id, int32_t count, msgq* queue, IpcRequestTarget target);
  // -1 for a null array or a count below 1.
  int DeleteScreensaverPictures(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target);
  int GetHeatmap(int32_t channel, int32_t start_time, int32_t end_time, msgq* queue, IpcRequestTarget target);
  // Channels are 0-based (negative: the first): 1..20 of them, else -1.
  int GetHeatmapConfig(const int32_t* channels, int32_t count, msgq* queue, IpcRequestTarget target);
  int SetHeatmapEnabled(const int32_t* values, const int32_t* channels, int32_t count, msgq* queue,
                        IpcRequestTarget target);
  int GetPassengerFlowConfig(const int32_t* channels, int32_t count, msgq* queue, IpcRequestTarget target);
  // 1..7 channels, else -1.
  int SetPassengerFlowConfig(const HvWPassengerFlowConfig_s* entries, const int32_t* channels, int32_t count,
                             msgq* queue, IpcRequestTarget target);
  // accuracy: 0 month, 1 day, 2 hour.
  int GetPassengerFlow(int32_t channel, int32_t accuracy, int32_t start_time, int32_t end_time, msgq* queue,
                       IpcRequestTarget target);
  // stream 0 main, 1 minor; another stream: 0, nothing sent.
  int GetMulticast(int32_t stream, msgq* queue, IpcRequestTarget target);
  // As GetMulticast; a refused value (a port below 1025) stops the request.
  int SetMulticast(int32_t stream, const HvWMulticast_s* multicast, msgq* queue, IpcRequestTarget target);

  // ---- audio (devicerequests/hvwcommhlipc_audio.cpp) ----
  // Greeter sections are chn<N>_greeter_<part> of the target's channel.
  int GetAudioConfig(msgq* queue, IpcRequestTarget target);
  int SetSpeakerConfig(const HvWAudioConfig_s* config, IpcRequestTarget target, msgq* queue);
  int SetSpeakerVolume(int32_t volume, msgq* queue, IpcRequestTarget target);
  // input_device_type only with input_type set.
  int SetMicrophoneConfig(const HvWAudioConfig_s* config, int32_t input_type, IpcRequestTarget target, msgq* queue);
  int SetMicrophoneVolume(int32_t volume, msgq* queue, IpcRequestTarget target);
  // Neither flag: 0, nothing sent (no reply to wait for).
  int GetAudioCapability(int32_t microphone, int32_t speaker, msgq* queue, IpcRequestTarget target);
  // index: 0-based channel.
  int GetChannelMicrophoneCapability(int32_t index, msgq* queue, IpcRequestTarget target);
  int GetChannelSpeakerCapability(int32_t index, msgq* queue, IpcRequestTarget target);
  int GetAudioLibPresets(msgq* queue, IpcRequestTarget target);
  int GetAudioLibUserAudios(msgq* queue, IpcRequestTarget target);
  // A null id leaves its list position empty.
  int DeleteAudioLibFiles(const int32_t* types, const char* const* ids, int32_t count, msgq* queue,
                          IpcRequestTarget target);
  // A null name leaves its list position empty.
  int RenameAudioLibFiles(const int32_t* ids, const char* const* names, int32_t count, msgq* queue,
                          IpcRequestTarget target);
  int TestAudioLibFile(const char* id, int32_t type, int32_t force, msgq* queue, IpcRequestTarget target);
  int GetAudioAlarmClockCapability(msgq* queue, IpcRequestTarget target);
  int GetAudioAlarmClockPlans(msgq* queue, IpcRequestTarget target);
  // Adds row plan_<index> of the table "plan".
  int AddAudioAlarmClockPlan(const HvWAudioAlarmClockPlan_s* plan, msgq* queue, IpcRequestTarget target);
  // Sets row plan_<index> (a negative index is refused, -1).
  int SetAudioAlarmClockPlan(const HvWAudioAlarmClockPlan_s* plan, msgq* queue, IpcRequestTarget target);
  int DeleteAudioAlarmClockPlans(const int32_t* indexes, int32_t count, msgq* queue, IpcRequestTarget target);
  int GetGreeterCtrl(msgq* queue, IpcRequestTarget target);
  int GetGreeterUserAudios(msgq* queue, IpcRequestTarget target);
  // 1..20 0-based channel indexes (negative: the first), else -1.
  int GetGreeterConfigs(int32_t library, const int32_t* indexes, int32_t count, msgq* queue, IpcRequestTarget target);
  int SetGreeterCtrl(int32_t enabled, msgq* queue, IpcRequestTarget target);
  // Each id when 0 or more; with library set as "<library_type>,<id>" texts.
  int SetGreeterAudio(int32_t library, int32_t library_type, int32_t enter_id, int32_t leave_id, msgq* queue,
                      IpcRequestTarget target);
  int SetGreeterVolume(int32_t volume, msgq* queue, IpcRequestTarget target);
  int SetGreeterMute(const HvWGreeterMute_s* mute, msgq* queue, IpcRequestTarget target);
  int SetGreeterLine(const HvWGreeterLine_s* line, msgq* queue, IpcRequestTarget target);
  // The plan text ("hhmm-hhmm,<type>") only when enabled is above 0.
  int SetGreeterPlan(const HvWGreeterPlan_s* plan, int32_t enabled, msgq* queue, IpcRequestTarget target);
  int DeleteGreeterAudios(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target);
  // greeter set: the greeter's sounds, else the alarm's user sounds.
  int RenameUserAudios(int32_t greeter, const int32_t* ids, const char* const* names, int32_t count, msgq* queue,
                       IpcRequestTarget target);
  int TestGreeterAudio(int32_t id, int32_t force, msgq* queue, IpcRequestTarget target);
  int GetRingtones(msgq* queue, IpcRequestTarget target);
  int SetRingtone(int32_t volume, int32_t selected, msgq* queue, IpcRequestTarget target);
  int TestRingtone(int32_t id, int32_t force, msgq* queue, IpcRequestTarget target);
  int GetVideoMessage(msgq* queue, IpcRequestTarget target);
  int SetVideoMessage(int32_t enabled, msgq* queue, IpcRequestTarget target);
  int GetVoiceControl(msgq* queue, IpcRequestTarget target);
  int SetVoiceControl(int32_t enabled, msgq* queue, IpcRequestTarget target);
  // -1 with no flag set (nothing to ask for).
  int GetStorageNetworkDisplay(int32_t display, int32_t disk, int32_t network, msgq* queue, IpcRequestTarget target);

  // ---- readers ----
  // How every reader behaves (devicereaders/ipc_reply.h): it takes the values
  // of the reply stored under comm_id into the caller's outputs, each value once
  // (a second reader of the same comm id finds nothing); a value the reply
  // lacks leaves its output as the caller set it. The result is 0 when every
  // value was found, else -1, and -1 for a null output, unless a reader says
  // otherwise. Text outputs take their capacity (a longer text is cut to fit).
  // Readers take no lock of their own: call them under the device-list lock or
  // none (the value store locks inside).

  // ---- login replies (devicereaders/hvwcommhlipc_login_readers.cpp) ----
  // The login probe's parameters, or after a login its user group: each output
  // may be null (skipped). encrypt_type: the highest type offered, 1 when none;
  // offered_types: bit t for each type t (1..31) offered. Always 0.
  int OnGetLoginParams(int32_t comm_id, char* user_group, size_t user_group_cap, int32_t* encrypt_type, char* key,
                       size_t key_cap, char* nonce, size_t nonce_cap, int32_t* sec_left,
                       uint32_t* offered_types = nullptr);
  // The encrypt info of "user_management": the highest encrypt type offered (at
  // least 1), the device's key (512 characters) and nonce (64); password_type
  // (may be null) becomes 1 when the reply names a "passwdType"; offered_types
  // (may be null): bit t for each type t (1..31) offered. 0; -1 when one of the
  // first three outputs is null. Key and nonce are never logged.
  int OnGetEncryptInfo(int32_t comm_id, int32_t* encrypt_type, char* key, size_t key_cap, char* nonce, size_t nonce_cap,
                       uint8_t* password_type, uint32_t* offered_types = nullptr);
  // The password-status probe's code (-40405: no password yet). 0, -1 for null.
  int OnGetIPCPasswordStatus(int32_t comm_id, int32_t* status);
  // Top-level "pwd_status" (the access point's password state).
  int OnGetPwdStatus(int32_t comm_id, int32_t* status);

  // ---- do-actions' replies (devicereaders/hvwcommhlipc_actions_readers.cpp) ----
  // "wait_time", else "wati_time" (that read's result).
  int OnGetWaitTime(int32_t comm_id, int32_t* seconds);
  int OnGetUserId(int32_t comm_id, int32_t* user_id);

  // ---- capability summaries (devicereaders/hvwcommhlipc_capability_readers.cpp) ----
  // The module summary of section ("module_spec", "common_module_spec", or
  // "chn_info" with its row; row -1 for a plain section) into summary: with clear
  // set the block is zeroed first; flicker_support_version is zeroed always;
  // list words are ORed into what the block holds. Version, exstream and
  // page lists keep at most 8 (the longer exstream and page lists are logged).
  // The result of the "app_version" read (-1 when the section is missing).
  int OnGetModuleSpec(int32_t comm_id, ModuleSpec* summary, const char* section, int32_t row, int32_t clear);
  // The multi-sensor reply: linkage kinds (kLinkage... bits), sensor count, the
  // common block (cleared first) and one record per chn_info row, appended to
  // sensors: the common block with the row's own keys over it. The OR of the
  // linkage, count, sensor id and type reads.
  int OnGetMultiSensorInfo(int32_t comm_id, int32_t* sensor_count, int32_t* linkage_bits, ModuleSpec* common,
                           std::vector<HvWSensorChannelInfo_s>* sensors);
  // A router's wireless summary from "module_spec" / "new_module_spec" of
  // "function": wlan_bs 1 only for a reported 1; the mode lists replace what
  // the record held. Always 0 (-1 for null).
  int OnGetRouterModuleSpec(int32_t comm_id, HvWRouterWirelessSpec_s* summary);
  int OnGetRouterNewModuleSpec(int32_t comm_id, HvWRouterWirelessSpec_s* summary);

  // ---- system, time and device information (devicereaders/hvwcommhlipc_system_readers.cpp) ----
  int OnGetClockInfo(int32_t comm_id, HvWClockInfo_s* clock);
  int OnGetDstConfig(int32_t comm_id, HvWDstConfig_s* config);
  // dev_alias; with full also is_factory, quickset_done and hostname.
  int OnGetSystemSys(HvWSystemSys_s* sys, int32_t full, int32_t comm_id);
  // Always 0 (-1 for null).
  int OnGetChannelAmount(int32_t comm_id, int32_t* count);
  // "basic_info" / "info" into the block; the alias cut to 64. Always 0 (-1 for null).
  int OnGetDeviceBasicInfo(int32_t comm_id, HvWDeviceBasicInfo_s* info);
  int OnGetDeviceInfo(int32_t comm_id, HvWDeviceBasicInfo_s* info);
  int OnGetIotDeviceInfo(int32_t comm_id, HvWIotDeviceInfo_s* info);
  int OnGetLedConfig(int32_t comm_id, int32_t* enabled);
  // The plan count the device sends as text.
  int OnGetWeatherForecastCapability(int32_t* plan_count, int32_t comm_id);
  int OnGetWeatherForecastInfo(int32_t* enabled, char* city_id, size_t cap, int32_t comm_id);
  // Up to capacity rows; *count the number read.
  int OnGetWeatherForecastPlans(HvWWeatherPlan_s* plans, int32_t capacity, int32_t comm_id, int32_t* count);
  // The device clock in seconds since 1970. Always 0 (-1 for null).
  int OnGetDeviceTime(int32_t comm_id, int32_t* seconds);
  int OnGetRebootInfo(int32_t comm_id, int32_t* enabled, int32_t* day, char* time, size_t cap);
  // "passwd" of "root" of "user_management". Always 0 (-1 for null).
  int OnGetRootPassword(int32_t comm_id, char* password, size_t cap);
  int OnGetLogUrl(int32_t comm_id, char* url, size_t cap);
  // Page `page` (from 1) of the device log: the total and up to 8 entries.
  int OnGetDeviceLog(HvWDeviceLogInfo_s* log, int32_t page, int32_t comm_id);
  // The reply to a set request that carries nothing to read: reads nothing, 0.
  int OnSetDstManual(int32_t comm_id);
  int OnSetTimeZone(int32_t comm_id);

  // ---- cloud side, firmware, shares and clients (devicereaders/hvwcommhlipc_cloud_readers.cpp) ----
  int OnGetCloudClientInfo(int32_t comm_id, HvWCloudClientInfo_s* info);
  // enable changes only for a label index (0 or 1).
  int OnGetHumsInfo(int32_t comm_id, HvWHumsInfo_s* info, uint8_t selector);
  int OnGetFirmwareCheckStatus(int32_t comm_id, int32_t* status);
  int OnGetUploadUrl(int32_t comm_id, char* url, size_t cap);
  int OnGetDeviceStatus(int32_t comm_id, int32_t* bind_status, int32_t* login_status, int32_t* account_status);
  int OnGetBindUser(int32_t comm_id, char* username, size_t cap);
  // Rows 0..count-1 of "client".
  int OnGetClientConnectionInfo(int32_t comm_id, HvWClientConnection_s* clients, int32_t count);
  // The number of clients in the reply (reads nothing).
  int OnGetClientCount(int32_t comm_id);
  int OnGetClientNum(int32_t comm_id, int32_t* count);
  // The notice, and the description only when fw_new_notify is 1 (line
  // breaks in the release log written as escapes become real ones).
  int OnGetUpgradeInfo(int32_t comm_id, HvWNewFirmware_s* notice, HvWUpgradeInfo_s* info);

  // ---- network, wireless bridge, access point, onboarding (devicereaders/hvwcommhlipc_network_readers.cpp) ----
  // Always 0 (-1 for null): the WAN status, the WAN protocol of type (0 pppoe,
  // 1 static, 2 dhcp, other wan), the DHCP address, the link.
  int OnGetWanStatus(int32_t comm_id, HvWWanStatus_s* status);
  int OnGetWanProtocol(int32_t comm_id, HvWWanProtocol_s* protocol, int32_t type);
  int OnGetDhcpIp(HvWWanProtocol_s* protocol, int32_t comm_id);
  int OnGetLanInfo(HvWLanInfo_s* lan, int32_t comm_id);
  int OnGetNetworkLink(int32_t comm_id, HvWNetworkLink_s* link);
  int OnGetWdsInfo(HvWWdsInfo_s* info, int32_t band, int32_t comm_id);
  // The 2.4 GHz section's "status" is its connection status.
  int OnGetWdsStatus(HvWWdsStatus_s* status, int32_t band, int32_t comm_id);
  // Rows 0..count-1 of a motor scan (motor_scan set) or refreshed list; a
  // missing ssid does not count against the result.
  int OnGetBridgeScanList(HvWOnboardWifiInfo* list, int32_t count, int32_t motor_scan, int32_t band_2g,
                          int32_t comm_id);
  int OnGetDefaultAp(int32_t comm_id, HvWDefaultAp_s* ap);
  int OnConnectWifi(int32_t comm_id, int32_t* seconds);
  int OnCpeScanWifi(int32_t comm_id, int32_t* seconds);
  int OnScanWifi(int32_t comm_id, int32_t* seconds);
  int OnGetMotorSearchResult(int32_t comm_id, int32_t* result, int32_t band_5g);
  int OnGetConnectStatus(int32_t comm_id, int32_t* status);
  int OnGetOnboardInfo(int32_t comm_id, int32_t* connect_time, int32_t* support_ap, int64_t* mac);
  // Up to max rows of "ap_list"; *count (stored first) the number read.
  int OnGetScanWifiList(int32_t comm_id, HvWScanWifiAp_s* aps, int32_t max, int32_t* count);
  // 0 as soon as one of the nine values was found.
  int OnGetRouterWifiSetting(int32_t comm_id, HvWRouterWifiSetting_s* setting);

  // ---- media encryption, service ports, UPnP, firewall (devicereaders/hvwcommhlipc_ports_readers.cpp) ----
  int OnGetCetPorts(int32_t comm_id, HvWServicePorts_s* ports);
  // "listen_https" when https_support was read non-zero, else "listen_http";
  // that read's result.
  int OnGetHttpdPort(int32_t comm_id, HvWServicePorts_s* ports);
  int OnGetUpnpcInfo(int32_t comm_id, HvWUpnpcInfo_s* info);
  // Slots from rows 0, 1 and 3 (row 2 is not a service of the mapping).
  int OnGetUpnpStatus(int32_t comm_id, HvWUpnpStatus_s* status);
  // Up to 16 rows per list; the OR of the row reads.
  int OnGetFirewall(int32_t comm_id, HvWFirewallConfig_s* config);
  // The RTSP port (rtsp set), else the media port (kind 1) or the vhttpd port
  // (kind 0); -1 for another kind.
  int OnGetVideoPort(int32_t comm_id, int32_t* port, int32_t kind, int32_t rtsp);
  // The reply to a set request that carries nothing to read: reads nothing, 0.
  int OnSetCetPorts(int32_t comm_id);
  int OnSetUhttpdListen(int32_t comm_id);
  // From "media_server" when the object has a parent recorder, else "cet".
  int OnGetMediaEncrypt(int32_t comm_id, int32_t* enabled);

  // ---- recorder channel management (devicereaders/hvwcommhlipc_recorder_readers.cpp) ----
  // Row `row` of the channel table; a row without its id takes the number its
  // name ends with. Always 0 (-1 for null).
  int OnGetChmChannelInfo(int32_t comm_id, int32_t row, HvWChmChannelInfo_s* info);
  // error_code of the first result row, then (when it was there) chn_id and ip
  // (may be null); that read's result, else the OR of the other two.
  int OnGetChmAddResult(int32_t comm_id, int32_t* error_code, int32_t* channel_id, char* ip, size_t ip_cap);
  // Either array may be null (that list is skipped); -1 when both are.
  int OnGetChmDeviceLists(int32_t comm_id, HvWChmAddedDevice_s* added, int32_t added_count, HvWChmProbeDevice_s* probed,
                          int32_t probe_count);
  int OnGetChmDiscoverState(int32_t comm_id, int32_t* bandwidth, int32_t* finished);
  // Always 0 (-1 for null).
  int OnGetAddedDevice(int32_t comm_id, int32_t row, HvWAddedDevice_s* device);

  // ---- video streams (devicereaders/hvwcommhlipc_video_readers.cpp) ----
  // stream_type: 1 minor, 2 third, any other main. Encode type texts "H265" /
  // "h265" give 2, any other 1.
  // "chn<index+1>_<stream>"; the OR of all but smart_codec.
  int OnGetVideoStream(int32_t comm_id, HvWVideoStream_s* stream, int32_t stream_type, int32_t channel_index);
  // The stream of the section the request named for the target (per-channel
  // copy where the schema has one): the OR of all but smart_codec.
  int OnGetTargetVideoStream(int32_t comm_id, HvWVideoStream_s* stream, int32_t stream_type, IpcRequestTarget target);
  // Always 0 (-1 for null).
  int OnGetVideoStreamSection(int32_t comm_id, HvWVideoStream_s* stream, const char* section);
  int OnGetSensorFrameRate(int32_t comm_id, HvWHzInfo_s* hz);
  // Up to 16 of each list. Always 0 (-1 for null).
  int OnGetVideoCapability(int32_t comm_id, HvWVideoCapability_s* capability, int32_t stream_type,
                           IpcRequestTarget target);
  // A recorder channel's limits as lists: the frame rates 1, 2, 4, 5, 8, 10,
  // 15, 20, 25, 30 and the bitrates 64..8192 within them, H.264 (and H.265 when
  // supported), the resolution rows named for this channel and stream in order.
  int OnGetVideoStreamLimits(int32_t comm_id, HvWVideoCapability_s* capability, int32_t stream_type,
                             int32_t channel_index);
  // A camera's stream configuration: "<w>*<h>" resolutions, the frame rates 1,
  // 2, 5, 4, 8, 10, 15, 20, 25 and the bitrates within its limits.
  int OnGetVideoStreamConf(int32_t comm_id, HvWVideoCapability_s* capability, int32_t stream_type,
                           IpcRequestTarget target);
  // The reply to a set request that carries nothing to read: reads nothing, 0.
  int OnSetSensorFramerate(int32_t comm_id);

  // ---- smart-detection regions (devicereaders/hvwcommhlipc_regions_readers.cpp) ----
  // At most four entries of the channel's "region_info" into regions and their
  // number into *count (stored first). The result is that of id and the
  // corners (line crossing: also sensitivity and direction); the kind's other
  // keys are read without counting, and a missing people_enabled or
  // vehicle_enabled gives 0, a missing threshold -1, in that entry. The
  // position texts are left as they are. -1 for a null output.
  int OnGetIntrusionRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetPeopleRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetRegionEntranceRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetRegionExitingRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetLoiteringRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetParkingRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetUnattendedBaggageRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetObjectRemoveRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetAbandonAndTakenRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetFastMovingRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetGatheringRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count, IpcRequestTarget target);
  int OnGetLineCrossingRegion(int32_t comm_id, HvWLineCrossingRegion_s* lines, int32_t* count, IpcRequestTarget target);
  // One rectangle of the channel's motion regions. Always 0 (-1 for null).
  int OnGetMotionRegion(int32_t comm_id, int32_t index, HvWDetectionRect_s* rect, IpcRequestTarget target);
  // Motion switch, region count (of the channel's "region_info", where the
  // request asked for them) and notify list of camera channel `channel`; the
  // last two outputs may be null. Always 0 (-1 when another output is null).
  int OnGetMotionDetectionInfo(int32_t comm_id, int32_t* enabled, int32_t* sensitivity, int32_t* region_count,
                               int32_t* client_enabled, int32_t* app_enabled, int32_t* msg_push_enabled,
                               int32_t* sound_alarm_enabled, int32_t* light_alarm_enabled, int32_t channel);

  // ---- detection schedule, alarm and capability (devicereaders/hvwcommhlipc_detection_readers.cpp) ----
  // Seven days, sunday first: each day the reply has is parsed into its record
  // (count and ranges); a missing day keeps its record. Types outside 2..19
  // read nothing. Always 0 (-1 for null).
  int OnGetDetectionArmingSchedule(int32_t comm_id, int32_t type, DaySchedule* week, IpcRequestTarget target);
  // Either output may be null. -1 for a type outside 0..19, else 0.
  int OnGetSoundAlarmInfo(int32_t comm_id, int32_t type, int32_t* sound_alarm_type, int32_t* sound_alarm_times,
                          IpcRequestTarget target);
  // The eighteen flags of the channel's capability. Always 0 (-1 for null).
  int OnGetSmartDetectionCapability(int32_t comm_id, SmartDetection* block, int32_t channel, int32_t device_type);
  int OnGetRegionEntranceDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetRegionExitingDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  // The result of the msg_push_enabled read (the two alarm keys may be missing).
  int OnGetRegionEntranceNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                    int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetRegionExitingNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                   int32_t* light_alarm_enabled, IpcRequestTarget target);
  // The reply to a set request that carries nothing to read: reads nothing, 0.
  int OnSetUnusualDetection(int32_t comm_id);

  // ---- detection switches and notify lists (devicereaders/hvwcommhlipc_detection_readers.cpp) ----
  // "enabled" of the kind's "detection" section for the target (the read's result).
  int OnGetIntrusionDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetPeopleDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetLineCrossingDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetLoiteringDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetGatheringDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetFastMovingDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetParkingDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetUnattendedBaggageDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetObjectRemoveDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetAbandonAndTakenDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  int OnGetAudioExceptionDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  // The sensitivity too; the result is that of "enabled" alone.
  int OnGetDefocusDetection(int32_t comm_id, int32_t* enabled, int32_t* sensitivity, IpcRequestTarget target);
  int OnGetFaceDetection(int32_t comm_id, int32_t* enabled, int32_t* sensitivity, IpcRequestTarget target);
  int OnGetSceneChangeDetection(int32_t comm_id, int32_t* enabled, int32_t* sensitivity, IpcRequestTarget target);
  int OnGetVehicleDetection(int32_t comm_id, int32_t* enabled, int32_t* sensitivity, IpcRequestTarget target);
  // The kind's notify section: the result is that of msg_push_enabled alone
  // (the sound and light keys may be missing). Outputs required.
  int OnGetIntrusionNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                               int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetPeopleNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                            int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetLineCrossingNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                  int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetLoiteringNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                               int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetGatheringNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                               int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetFastMovingNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetParkingNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                             int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetUnattendedBaggageNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                       int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetObjectRemoveNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                  int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetAbandonAndTakenNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                     int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetDefocusNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                             int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetSceneChangeNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                 int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetAudioExceptionNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                    int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetFaceNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                          int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetVehicleNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                             int32_t* light_alarm_enabled, IpcRequestTarget target);
  // Null outputs are skipped; the OR of the reads made (0 when none).
  int OnGetCryDetection(int32_t comm_id, int32_t* enabled, int32_t* digital_sensitivity, IpcRequestTarget target);
  // Null outputs are skipped; the result of msg_push_enabled (0 when skipped).
  int OnGetCryNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                         int32_t* light_alarm_enabled, IpcRequestTarget target);
  int OnGetPeopleDigitalSensitivity(int32_t comm_id, int32_t* digital_sensitivity, IpcRequestTarget target);
  // The motion switch of camera channel `channel` (1-based). Always 0 (-1 for null).
  int OnGetMotionDetection(int32_t comm_id, HvWMotionDetection_s* motion, int32_t channel);
  // Null outputs are skipped; the result of msg_push_enabled (0 when skipped).
  int OnGetMotionNotifyList(int32_t comm_id, int32_t* client_enabled, int32_t* app_enabled, int32_t* msg_push_enabled,
                            int32_t* sound_alarm_enabled, int32_t* light_alarm_enabled, IpcRequestTarget target);
  // Always 0 (-1 when an output is null).
  int OnGetTamperDetection(int32_t comm_id, int32_t* enabled, int32_t* sensitivity, int32_t* digital_sensitivity,
                           IpcRequestTarget target);
  // msg_push_enabled required; the other two may be null.
  int OnGetTamperNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                            int32_t* light_alarm_enabled, IpcRequestTarget target);
  // The kind's notify section of camera channel `channel` (1-based, -1 the
  // device; types outside 0..19 read none) and that channel's message alarm.
  // Always 0 (-1 for a null record).
  int OnGetEventAlarmInfo(int32_t comm_id, int32_t channel, int32_t type, HvWEventNotifyInfo_s* notify,
                          HvWEventMsgAlarm_s* alarm);
  // mode_flags 0 or less: "enabled" (its result); else the sound (bit 1) and
  // light (bit 2) switches (the OR of those reads). alarm_mode words are ORed
  // into info->alarm_mode as kAlarmMode... bits.
  int OnGetMsgAlarmInfo(int32_t mode_flags, HvWMsgAlarmInfo_s* info, int32_t comm_id, IpcRequestTarget target);
  int OnGetMsgAlarmTimer(int32_t comm_id, int32_t* seconds);
  // Always 0 (-1 for null).
  int OnGetUnusualDetection(int32_t comm_id, HvWUnusualDetection_s* detection);

  // ---- push plans, alarm plans, arming schedules (devicereaders/hvwcommhlipc_push_plans_readers.cpp) ----
  // Six entries ("hhmm-hhmm,<type>"; one that does not parse keeps its plan),
  // count (entries whose type is non-zero) and enabled; the last two may be
  // null. Always 0 (-1 for null plans).
  int OnGetMsgAlarmPlan(int32_t comm_id, int32_t channel, HvWPlan_s* plans, int32_t* count, int32_t* enabled);
  // The flagged weeks (a missing day keeps its record). Always 0 (-1 for null).
  int OnGetWeekSchedule(int32_t comm_id, int32_t sound, int32_t light, DaySchedule* sound_week, DaySchedule* light_week,
                        IpcRequestTarget target);
  // Sections as GetMsgPushInfo / GetMsgPushPlan named them for the same indices.
  int OnGetMsgPushInfo(int32_t* enabled, int32_t comm_id, int32_t device_type, const int32_t* indices, int32_t count);
  // Six plans, a count and a switch per channel. Always 0 (-1 for null).
  int OnGetMsgPushPlan(HvWPlan_s* plans, int32_t* counts, int32_t* enabled, int32_t device_type, int32_t comm_id,
                       const int32_t* indices, int32_t count);

  // ---- linkage and alarm-audio capabilities, user audios (devicereaders/hvwcommhlipc_notifications_readers.cpp) ----
  // The flagged sets from their "0"/"1" texts (last character bit 0; positions
  // from 64 on are ignored). The OR of the reads made.
  int OnGetLinkageCapability(int32_t comm_id, int32_t msg_push, int32_t sound, int32_t light,
                             HvWLinkageCapability_s* linkage);
  // Sets the flag of each support code listed (never clears). Always 0 (-1 for null).
  int OnGetSmartMsgPushCapability(int32_t comm_id, HvWMsgPushEventTypes_s* flags, IpcRequestTarget target);
  // At most 13 alarm types; a supported user audio with max 0 reads as 3. The
  // OR of the alarm_type reads.
  int OnGetAlarmAudioTypeCapability(int32_t comm_id, HvWAlarmAudioTypeCapability_s* capability);
  // At most cap rows into entries, *count the number stored (a longer list
  // is logged). The OR of the id reads.
  int OnGetUserDefAudios(int32_t comm_id, HvWUserDefAudio_s* entries, int32_t cap, int32_t* count);

  // ---- event push and uploads (devicereaders/hvwcommhlipc_event_push_readers.cpp) ----
  int OnGetEventCount(int32_t comm_id, int32_t* count);
  int OnGetEventItem(int32_t comm_id, int32_t row, HvWEventItem_s* event);
  // The OR of the event id and status reads.
  int OnCheckImagesUploadStatus(int32_t comm_id, int32_t row, HvWImageUploadStatus_s* status);
  // The rows of type 1 (close-up) or 2 (stitching), appended to list; at most
  // four sensors per row (a longer list is logged). -1 for another type.
  int OnGetMultiSensorLinkage(int32_t type, std::vector<HvWMultiSensorLinkage_s>* list, int32_t comm_id);

  // ---- image settings (devicereaders/hvwcommhlipc_image_readers.cpp) ----
  int OnGetFlicker(int32_t comm_id, char* flicker, size_t cap);
  // main_scene_mode of "chn<channel>_image_list" into image_list_main_scene_mode. Always 0 (-1 for null).
  int OnGetImageList(int32_t comm_id, ImageSwitchConfig* config, int32_t channel);
  // The OR of the first five reads (switch, rotate, flip, schedule).
  int OnGetImageSwitch(int32_t comm_id, ImageSwitchConfig* config, int32_t channel, int32_t recorder);
  // The scene's settings and its first area region (region_count: as
  // reported). Always 0 (-1 for null).
  int OnGetAreaCompensationRegion(int32_t comm_id, int32_t scene_type, HvWImageScene_s* scene, IpcRequestTarget target);
  // Lamps (supplement_lamp_type0 infrared, type1 white), night vision bits
  // (ORed in), clear-licence and smart-white-lamp support as flagged.
  int OnGetImageCapability(int32_t comm_id, ImageCapability* capability, int32_t lamp, int32_t clear_licence,
                           int32_t smart_white_lamp, int32_t channel, int32_t device_type);
  // Clears the block first; a missing family_face_max_num reads as 5 (not
  // valid). Always 0.
  int OnGetAiEnhanceCapability(int32_t comm_id, AICapability* capability, int32_t channel, int32_t device_type);
  // The reply to a set request that carries nothing to read: reads nothing, 0.
  int OnSetImageFlicker(int32_t comm_id);

  // ---- OSD, privacy mask, ROI (devicereaders/hvwcommhlipc_osd_readers.cpp) ----
  int OnGetOsdItem(int32_t comm_id, HvWOsdItem_s* item, const char* section);
  // At most three labels; a recorder's label texts are decoded into their
  // 128-byte fields, cut when longer.
  int OnGetOsd(int32_t comm_id, HvWOsdInfo_s* osd, int32_t camera, int32_t index, int32_t label_count);
  // The channel's capability where the request asked for it; 0 without
  // reading when flag is clear.
  int OnGetOsdCapability(int32_t comm_id, HvWOsdCapability_s* capability, int32_t flag, IpcRequestTarget target);
  // At most four regions (region_count: as reported).
  int OnGetCoverRegions(int32_t comm_id, HvWCoverRegionInfo_s* info, IpcRequestTarget target);
  int OnGetCoverInfo(int32_t* enabled, int32_t comm_id, int32_t row);
  // "cover" has no ROI section in the dictionary, so no reply holds one: -1.
  int OnGetCoverRoi(int32_t* enabled, int32_t comm_id, int32_t row);
  // One rectangle per stream.
  int OnGetRoi(int32_t comm_id, HvWRoiRegionInfo_s* main_roi, HvWRoiRegionInfo_s* minor_roi);

  // ---- display, heat map, passenger flow, multicast (devicereaders/hvwcommhlipc_display_readers.cpp) ----
  int OnGetHeatmap(int32_t* channel, int32_t* height, int32_t* width, int32_t comm_id);
  // Elements 0..cap-1 (a shorter reply gives a negative result).
  int OnGetHeatmapValues(int32_t* values, int32_t cap, int32_t* has_values, int32_t* origin_max, int32_t comm_id);
  int OnGetHeatmapConfig(int32_t* enabled, const int32_t* channels, int32_t count, int32_t comm_id);
  int OnGetPassengerFlowConfig(HvWPassengerFlowConfig_s* entries, const int32_t* channels, int32_t count,
                               int32_t comm_id);
  int OnGetPassengerFlowCount(int64_t* in, int64_t* out, int32_t row, int32_t comm_id);
  // Always 0 (-1 for null; 0 without reading for another stream).
  int OnGetMulticast(int32_t comm_id, HvWMulticast_s* multicast, int32_t stream);
  int OnGetDisplayPolling(int32_t comm_id, int32_t* enable, int32_t* interval);
  int OnGetDisplayScreen(int32_t comm_id, int32_t* brightness, int32_t* stretch_mode);
  int OnGetScreensaver(int32_t comm_id, int32_t* mode, int32_t* enabled, int32_t* base_pic_id, int32_t* pic_total_count,
                       int32_t* pic_free_size, int32_t* pic_total_size);
  int OnGetSmartAwake(int32_t comm_id, int32_t* enable);
  // pairs[i] = {pic_id, pic_size} of rows 0..count-1.
  int OnGetScreensaverPictureInfo(int32_t comm_id, char* path, size_t path_cap, int32_t (*pairs)[2], int32_t count,
                                  int32_t* next_pic_id);

  // ---- lens mask (devicereaders/hvwcommhlipc_osd_readers.cpp) ----
  int OnGetLensMask(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);

  // ---- audio (devicereaders/hvwcommhlipc_audio_readers.cpp) ----
  // Either output may be null. Always 0.
  int OnGetAudioConfig(int32_t comm_id, HvWAudioConfig_s* speaker, HvWAudioConfig_s* microphone);
  // Lists capped at their fields (5 rates, 10 codecs, 4 bitrates); the
  // speaker record is zeroed first. Either may be null. Always 0.
  int OnGetAudioCapability(int32_t comm_id, HvWSpeakerCapability_s* speaker, HvWMicrophoneCapability_s* microphone);
  int OnGetChannelMicrophoneCapability(int32_t comm_id, HvWAudioConfig_s* config, int32_t index);
  int OnGetChannelSpeakerCapability(int32_t comm_id, HvWAudioConfig_s* config, int32_t index);
  int OnGetAudioAlarmClockCapability(int32_t* plan_num, int32_t comm_id);
  int OnGetAudioAlarmClockPlanCount(int32_t* count, int32_t comm_id);
  // count records appended to plans, index from the row name (plan_<n>).
  int OnGetAudioAlarmClockPlans(std::vector<HvWAudioAlarmClockPlan_s>* plans, int32_t count, int32_t comm_id);
  // count entries (the caller counted the reply's "id" values; at most its array).
  int OnGetAudioLibPresets(HvWAudioLibEntry_s* entries, int32_t count, int32_t comm_id);
  int OnGetAudioLibUserAudios(HvWAudioLibEntry_s* entries, int32_t count, int32_t comm_id);
  int OnGetGreeterPresets(HvWGreeterFile_s* files, int32_t count, int32_t comm_id);
  int OnGetGreeterUserAudios(HvWGreeterFile_s* files, int32_t count, int32_t comm_id);
  int OnGetGreeterCtrl(int32_t* enabled, int32_t comm_id, IpcRequestTarget target);
  // With library set the ids are "<type>,<id>" texts; one without both
  // numbers gives -1.
  int OnGetGreeterAudio(int32_t library, HvWGreeterAudio_s* audio, int32_t comm_id, IpcRequestTarget target);
  int OnGetGreeterMute(HvWGreeterMute_s* mute, int32_t comm_id, IpcRequestTarget target);
  int OnGetGreeterLine(HvWGreeterLine_s* line, int32_t comm_id, IpcRequestTarget target);
  int OnGetGreeterPlan(HvWGreeterPlan_s* plan, int32_t* enabled, int32_t comm_id, IpcRequestTarget target);
  // The channel's greeter settings and, when files is given, count built-in sounds.
  int OnGetGreeterConfig(int32_t library, HvWGreeterConfig_s* config, HvWGreeterFile_s* files, int32_t count,
                         int32_t comm_id, IpcRequestTarget target);
  int OnGetRingtones(int32_t comm_id, int32_t* volume, int32_t* selected, HvWRingTone_s* tones, int32_t count);
  int OnGetVideoMessage(int32_t* enabled, int32_t comm_id);
  int OnGetVoiceControl(int32_t comm_id, int32_t* enabled);

  // ---- pan-tilt head, presets, tours (devicerequests/hvwcommhlipc_ptz.cpp) ----
  // Each returns the comm id of its reply, or a negative result with nothing
  // sent: -1 for a missing input, else the first value the schema refuses.
  // Channel key: on channel 2 and up of a camera an action also carries
  // "channel"; a recorder's channel is reached by a forward instead.
  // Floats of moves are "%.6f" text, -65535 leaving the key out; the speeds of
  // the goto actions leave the key out for any negative value.
  int GetPtzCapability(msgq* queue, IpcRequestTarget target);
  int GetPtzStatus(msgq* queue, IpcRequestTarget target);
  int AbsoluteMove(double position_pan, double position_tilt, double position_zoom, double speed_pan, double speed_tilt,
                   double speed_zoom, msgq* queue, IpcRequestTarget target);
  // out_comm_id (may be null) receives the cloud request's id on the cloud route.
  int RelativeMove(double translation_pan, double translation_tilt, double translation_zoom, double speed_pan,
                   double speed_tilt, double speed_zoom, msgq* queue, IpcRequestTarget target, int32_t* out_comm_id);
  // run_time_s -1: no "timeout".
  int ContinuousMove(double velocity_pan, double velocity_tilt, double velocity_zoom, int32_t run_time_s, msgq* queue,
                     IpcRequestTarget target, int32_t* out_comm_id);
  int PtzStop(int32_t pan, int32_t tilt, int32_t zoom, msgq* queue, IpcRequestTarget target);
  // area: start pan, start tilt, end pan, end tilt, each 0..10000.
  int Position3D(const int32_t* area, msgq* queue, IpcRequestTarget target);
  int PtzManualCalibrate(msgq* queue, IpcRequestTarget target);
  // type 0 "default", 1 "current".
  int SetHomePosition(int32_t type, msgq* queue, IpcRequestTarget target);
  int GotoHomePosition(double speed_pan, double speed_tilt, double speed_zoom, msgq* queue, IpcRequestTarget target);
  int GetParkConfig(msgq* queue, IpcRequestTarget target);
  int SetParkConfig(const HvWParkConfig_s* config, msgq* queue, IpcRequestTarget target);
  // The dictionary has no "reset_park_config": refused (-1), nothing sent.
  int ResetParkConfig(msgq* queue, IpcRequestTarget target);
  int GetPresets(msgq* queue, IpcRequestTarget target);
  int GetPresetPage(int32_t start_id, int32_t count, msgq* queue, IpcRequestTarget target);
  // id only when > 0, name only when given, save_ptz only when >= 0.
  int SetPreset(int32_t id, const char* name, int32_t save_position, msgq* queue, IpcRequestTarget target);
  // id only when >= 1; never a channel key.
  int SetPresetIndex(int32_t id, int32_t index, msgq* queue, IpcRequestTarget target);
  int SetPresetConfig(int32_t image_freeze_enabled, double speed, msgq* queue, IpcRequestTarget target);
  int GotoPreset(int32_t id, double speed_pan, double speed_tilt, double speed_zoom, msgq* queue,
                 IpcRequestTarget target);
  // One request for all ids (a count of 0 sends none); -1 for a null array with a count.
  int RemovePresets(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target);
  int ClearPresets(msgq* queue, IpcRequestTarget target);
  int GetTours(msgq* queue, IpcRequestTarget target);
  // The rows <tour section>_<id> (chn<N>_tour_<id> on channel N of a camera).
  int GetSpecificTours(const int32_t* tour_ids, int32_t count, msgq* queue, IpcRequestTarget target);
  int GetTourInfo(msgq* queue, IpcRequestTarget target);
  int GetScanTour(msgq* queue, IpcRequestTarget target);
  // tour_info always; the scan tour and the weekday plan on request.
  int GetTourSettings(int32_t scan_tour, int32_t plan, msgq* queue, IpcRequestTarget target);
  // name (may be null) at row list_position of the tour table.
  int AddTour(const char* name, int32_t list_position, msgq* queue, IpcRequestTarget target);
  // The spots as {"id":["5",...],"stay_time":["10",...]}; -1 for a spot count outside 0..32.
  int ModifyTour(const HvWPtzTour_s* tour, msgq* queue, IpcRequestTarget target);
  // tour_<id> of each; the channel form is refused (-1): the dictionary has no
  // module-level "channel" in "tour".
  int DeleteTours(const int32_t* tour_ids, int32_t count, msgq* queue, IpcRequestTarget target);
  int ClearTours(msgq* queue, IpcRequestTarget target);
  // action 0 "start", 1 "stop", 2 "pause".
  int OperateTour(int32_t id, int32_t action, msgq* queue, IpcRequestTarget target);
  // The dictionary has no "quick_tour": refused (-1), nothing sent.
  int QuickTour(msgq* queue, IpcRequestTarget target);
  // enabled 0 "off", 1 "on"; tour_type 0, 1, 2.
  int SetTourInfo(int32_t enabled, int32_t tour_type, msgq* queue, IpcRequestTarget target);
  int SetScanTour(const HvWScanTour_s* tour, msgq* queue, IpcRequestTarget target);
  // The dictionary has no "tour_config": refused (-1), nothing sent.
  int SetTourConfig(int32_t recurring_times, int32_t recurring_duration, int32_t stay_time, msgq* queue,
                    IpcRequestTarget target);

  // ---- motor, pan-tilt plan, tracking, record advance, fish eye (devicerequests/hvwcommhlipc_motor.cpp) ----
  // Motor actions always name "channel" last; its value is stored only on
  // channel 2 and up of a camera.
  int GetMotorCapability(msgq* queue, IpcRequestTarget target);
  int GetMotorStatus(msgq* queue, IpcRequestTarget target);
  int MotorMove(int32_t x, int32_t y, msgq* queue, IpcRequestTarget target, int32_t* out_comm_id);
  int MotorMoveStep(int32_t direction, msgq* queue, IpcRequestTarget target, int32_t* out_comm_id);
  int MotorMoveTo(int32_t x, int32_t y, msgq* queue, IpcRequestTarget target);
  int SetMotorConfig(int32_t x_speed, int32_t y_speed, int32_t sustain, msgq* queue, IpcRequestTarget target);
  int MotorStop(msgq* queue, IpcRequestTarget target);
  int MotorManualCalibrate(msgq* queue, IpcRequestTarget target);
  // The days whose bit is set (kPtzPlanSunday ...); -1 with nothing sent when none is.
  int GetPtzPlan(int32_t weekday_bits, msgq* queue, IpcRequestTarget target);
  // Each entry goes to the first day of its bits, at row entry.position; an
  // entry without a day bit is skipped. -1 for a null array with a count.
  int SetPtzPlan(const HvWPTZPLAN_s* entries, int32_t count, msgq* queue, IpcRequestTarget target);
  int GetFishEyeCapability(msgq* queue, IpcRequestTarget target);
  int GetTargetTrack(msgq* queue, IpcRequestTarget target);
  // Only the switches given (null: unchanged); -1 when none is given.
  int SetTargetTrack(const int32_t* enabled, const int32_t* people_enabled, const int32_t* vehicle_enabled, msgq* queue,
                     IpcRequestTarget target);
  int GetPlanAdvance(msgq* queue, IpcRequestTarget target);
  // values: pre_record (5..30), delay_record (0..600).
  int SetPlanAdvance(const int32_t* values, msgq* queue, IpcRequestTarget target);

  // ---- pan-tilt, motor and fish-eye readers (devicereaders/hvwcommhlipc_ptz_readers.cpp) ----
  // Required: both pan and tilt range values, the pan and tilt speed maxima and
  // home_position_mode; the rest fills what the reply has. Park modes are ORed
  // into the caller's bits.
  int OnGetPtzCapability(PTZCapability* block, int32_t comm_id, int32_t channel, int32_t device_type);
  // Required: x_coord_min ... simultaneous.
  int OnGetMotorCapability(int32_t comm_id, MotorCapability* block, int32_t channel, int32_t device_type);
  int OnGetMotorStatus(int32_t comm_id, int32_t* x_coord, int32_t* y_coord, int32_t* x_speed, int32_t* y_speed,
                       IpcRequestTarget target);
  // Mode lists capped at 2, 5, 3; a missing center_calibration counts as 1
  // (then invalid_pixel is required, else the circle).
  int OnGetFishEyeConfig(int32_t comm_id, HvWFishEyeCapability_s* capability, int32_t channel, int32_t device_type);
  // Texts of kPtzStatusTextLen bytes; zoom only with with_zoom set.
  int OnGetPtzStatus(int32_t comm_id, int32_t with_zoom, char* pan, char* tilt, char* zoom);
  // At most kPtzPresetMax entries; count (may be null) receives how many. The
  // target names the list's section as the request did (chn<N>_preset).
  int OnGetPresets(int32_t comm_id, HvWPtzPreset_s* presets, int32_t* count,
                   IpcRequestTarget target = IpcRequestTarget(0, -1, 0));
  // At most kPtzTourMax entries, id from the row name (tour_3 gives 3). Each
  // row's name and status are required: a list with a row short of either
  // reads negative, the entries read so far keeping their values.
  int OnGetTours(int32_t comm_id, HvWPtzTourSummary_s* tours, int32_t* count,
                 IpcRequestTarget target = IpcRequestTarget(0, -1, 0));
  // One entry per requested id, in order; the id from ".name" only when it is
  // "tour_<digits>" (else 0). 0 at once for a count of 0 or less.
  int OnGetSpecificTours(int32_t comm_id, HvWPtzTour_s* tours, const int32_t* tour_ids, int32_t count,
                         IpcRequestTarget target);
  int OnGetTourInfo(int32_t* enabled, int32_t* tour_type, int32_t comm_id, IpcRequestTarget target);
  int OnGetScanTour(HvWScanTour_s* tour, int32_t comm_id, IpcRequestTarget target);
  // people_enabled and vehicle_enabled may be null; only enabled counts.
  int OnGetTargetTrack(int32_t* enabled, int32_t* people_enabled, int32_t* vehicle_enabled, int32_t comm_id,
                       IpcRequestTarget target);
  // values: pre_record, delay_record.
  int OnGetPlanAdvance(int32_t comm_id, int32_t* values, IpcRequestTarget target);
  // Row `position` of day_section (the caller counted its start_time values);
  // entry->position from the row's name, weekday_bits untouched.
  int OnGetPtzPlanEntry(HvWPTZPLAN_s* entry, int32_t position, const char* day_section, int32_t comm_id);
  // Values of "ptz": one real text; list elements 0 and 1.
  int ReadPtzFloat(float* out, const char* key, const char* section, int32_t comm_id);
  int ReadPtzIntPair(int32_t* out, const char* key, const char* section, int32_t comm_id);
  int ReadPtzFloatPair(float* out, const char* key, const char* section, int32_t comm_id);
  // The name the device gave a new tour.
  int OnAddTour(int32_t comm_id, char* name, size_t cap);
  int OnSetPreset(int32_t comm_id, int32_t* id, char* name, size_t cap);
  int OnGetParkConfig(int32_t comm_id, HvWParkConfig_s* config, IpcRequestTarget target);

  // ---- storage, record plans, playback (devicerequests/hvwcommhlipc_storage.cpp) ----
  // Each returns the comm id of its reply, or a negative result with nothing
  // sent: -1 for a missing input, else the first value the schema refuses.
  // Channels are 0-based (the record plan section of channel c is chn<c+1>_channel).
  int FormatHardDisk(const char* disk_name, msgq* queue, IpcRequestTarget target);
  int FormatSdCard(const char* disk_name, msgq* queue, IpcRequestTarget target);
  int GetFormatStatus(const char* disk_name, msgq* queue, IpcRequestTarget target);
  int GetHardDiskInfo(msgq* queue, IpcRequestTarget target);
  int GetSdCardInfo(msgq* queue, IpcRequestTarget target);
  int GetHardDiskLoop(msgq* queue, IpcRequestTarget target);
  int GetSdCardLoop(msgq* queue, IpcRequestTarget target);
  int SetHardDiskLoop(int32_t loop, msgq* queue, IpcRequestTarget target);
  int SetSdCardLoop(int32_t loop, msgq* queue, IpcRequestTarget target);
  // The hard disk when hard_disk is set or camera is not, else the SD card.
  int SetStorageLoop(int32_t loop, int32_t hard_disk, int32_t camera, msgq* queue, IpcRequestTarget target);
  // -1 with nothing sent when storage is 0 (nothing to ask for).
  int GetStorageInfo(int32_t storage, int32_t hard_disk, msgq* queue, IpcRequestTarget target);
  int GetStorageAssistantInfo(int32_t hard_disk, int32_t own_video, int32_t first_video, msgq* queue,
                              IpcRequestTarget target);
  // A negative channel names chn1_channel; -1 when the channel list would not
  // fit one module's template (511 characters).
  int GetRecordPlan(const int32_t* channels, int32_t count, msgq* queue, IpcRequestTarget target);
  // plans[i] for channels[i]; a day refused logs "plan set value error" and
  // gives -1 (a channel outside 0..3 names a section the dictionary lacks).
  int SetRecordPlan(const HvWRecordPlan_s* plans, const int32_t* channels, int32_t count, msgq* queue,
                    IpcRequestTarget target);
  int GetUploadStrategy(msgq* queue, IpcRequestTarget target);
  // idle_hours: seven slots, their types ignored.
  int SetUploadStrategy(const HvWPlan_s* idle_hours, int32_t upload_mode, const int32_t* channels, int32_t count,
                        msgq* queue, IpcRequestTarget target);
  int GetCondenseVideo(msgq* queue, IpcRequestTarget target);
  int GetMediaList(int32_t user_id, int64_t start_time, int64_t end_time, int32_t start_index, int32_t max_num,
                   const int32_t* channels, int32_t channel_count, const int32_t* event_types, int32_t event_count,
                   const int32_t* media_types, int32_t media_count, msgq* queue, IpcRequestTarget target);
  int GetEventList(const char* client_id, int32_t start_time, int32_t end_time, const int32_t* channels,
                   int32_t channel_count, int32_t start_index, int32_t max_num, msgq* queue, IpcRequestTarget target,
                   int32_t* out_comm_id);
  // day: a time value; its local calendar date is sent. 10000 ms.
  int SearchVideoOfDay(int32_t id, int64_t day, int32_t channel, int32_t start_index, int32_t end_index, msgq* queue,
                       IpcRequestTarget target, int32_t* out_comm_id);
  // A count of 0 sends no channel.
  int SearchVideoDates(const int32_t* channels, int32_t count, int64_t start_time, int64_t end_time, msgq* queue,
                       IpcRequestTarget target);
  int GetScaleCapability(msgq* queue, IpcRequestTarget target);
  int SuspendPlayback(int32_t suspend, const char* id, msgq* queue, IpcRequestTarget target);
  int PlaybackSeconds(int32_t seconds, const int32_t* channels, int32_t count, int32_t type, const char* id,
                      msgq* queue, IpcRequestTarget target);

  // ---- face and people galleries (devicerequests/hvwcommhlipc_gallery.cpp) ----
  // white selects the white list (group_info_white), else the black list
  // (group_info_black_0).
  int GetFaceComparison(msgq* queue, IpcRequestTarget target);
  int SetFaceComparisonAlarmSource(int32_t alarm_source, msgq* queue, IpcRequestTarget target);
  int SetFaceComparisonEnabled(int32_t enabled, msgq* queue, IpcRequestTarget target);
  int SetFaceComparisonMode(int32_t mode, msgq* queue, IpcRequestTarget target);
  // Face i is a family face (family_face_<n>) where family_flags[i] is set,
  // else a strange face (its id as text); each kind's list keeps face order.
  int AddComparisonFaces(int32_t white, const char* name, const char* age, const char* gender, int32_t force_add,
                         const int32_t* family_flags, const int32_t* face_numbers, int32_t count, msgq* queue,
                         IpcRequestTarget target);
  int DeleteComparisonFaces(int32_t white, const int32_t* face_numbers, int32_t count, msgq* queue,
                            IpcRequestTarget target);
  int GetGroupFaces(int32_t white, msgq* queue, IpcRequestTarget target);
  int GetFaceGroupInfo(int32_t white, msgq* queue, IpcRequestTarget target);
  // Each switch only when its flag is set.
  int SetFaceGroupAlarms(int32_t white, int32_t sound, int32_t light, int32_t sound_value, int32_t light_value,
                         msgq* queue, IpcRequestTarget target);
  int SetFaceGroupMsgPush(int32_t white, int32_t value, msgq* queue, IpcRequestTarget target);
  int GetFaceGallery(msgq* queue, IpcRequestTarget target);
  int SetFaceGallerySwitch(int32_t cloud, int32_t value, msgq* queue, IpcRequestTarget target);
  // With range: faces 1..end_index (a do); without: the family_face table.
  int GetFamilyFaces(int32_t range, int32_t end_index, msgq* queue, IpcRequestTarget target);
  int GetFamilyFace(int32_t face_number, msgq* queue, IpcRequestTarget target);
  int SetFamilyFaceComment(int32_t face_number, const char* comment, msgq* queue, IpcRequestTarget target);
  int DeleteFamilyFaces(const int32_t* face_numbers, int32_t count, msgq* queue, IpcRequestTarget target);
  int GetStrangeFaces(int32_t start_index, int32_t end_index, msgq* queue, IpcRequestTarget target);
  int GetStrangeFaceById(int32_t stranger_face_id, msgq* queue, IpcRequestTarget target);
  int SetStrangeComment(int32_t stranger_face_id, const char* comment, msgq* queue, IpcRequestTarget target);
  int StrangeToFamily(const int32_t* stranger_face_ids, int32_t count, int32_t force_add, int32_t with_maximum,
                      msgq* queue, IpcRequestTarget target);
  int GetFaceVideoList(int32_t start_index, int32_t max_num, int64_t start_time, int64_t end_time, msgq* queue,
                       IpcRequestTarget target);
  int GetFaceVideoListOfFace(int32_t family, int32_t face_number, int32_t start_index, int32_t max_num,
                             int64_t start_time, int64_t end_time, msgq* queue, IpcRequestTarget target);
  int GetPeopleGallery(msgq* queue, IpcRequestTarget target);
  int SetPeopleGallerySwitch(int32_t enabled, msgq* queue, IpcRequestTarget target);
  int GetPeopleAttrCapability(msgq* queue, IpcRequestTarget target);
  int GetLatestDay(msgq* queue, IpcRequestTarget target);
  int GetDateByPeopleDetected(int64_t start_date, int64_t end_date, int32_t start_index, int32_t max_num, msgq* queue,
                              IpcRequestTarget target);
  int GetDateByPeopleId(int64_t start_date, int64_t end_date, const char* people_id, int32_t start_index,
                        int32_t max_num, msgq* queue, IpcRequestTarget target);
  int GetPeopleById(int64_t start_time, int64_t end_time, const char* people_id, int32_t start_index, int32_t max_num,
                    msgq* queue, IpcRequestTarget target);
  // filter may be null; each attribute list sends its first count values.
  int GetPeopleListByAttr(const HvWPeopleAttr_s* filter, int64_t start_time, int64_t end_time, int32_t start_index,
                          int32_t max_num, msgq* queue, IpcRequestTarget target);
  int MergeVideoListById(const char* const* people_ids, int32_t count, msgq* queue, IpcRequestTarget target);

  // ---- storage, record plan and playback readers (devicereaders/hvwcommhlipc_storage_readers.cpp) ----
  // At most three rows (count first); the video space texts copy the plain ones.
  int OnGetSdCardInfo(int32_t comm_id, HvWDiskInfo_s* records, int32_t* count);
  // The local disks packed from record 0, at most capacity; a row missing a
  // required value ends the list (the rows before it stay). Always 0 (-1 for null).
  int OnGetHardDiskInfo(int32_t comm_id, HvWDiskInfo_s* records, int32_t* count, int32_t capacity = 3);
  // A disk format's state: "result" (0 waiting, 1 success, 2 failed) and "percent".
  int OnGetFormatStatus(int32_t comm_id, int32_t* result, int32_t* percent);
  int OnGetHardDiskInfoByIndex(int32_t comm_id, int32_t row, HvWDiskInfo_s* record);
  // records[i] for channels[i]; a day the reply lacks keeps the caller's slots.
  // Always 0.
  int OnGetRecordPlan(int32_t comm_id, const int32_t* channels, int32_t count, HvWRecordPlan_s* records);
  // modes[c] and, for a non-zero mode, schedules[7c .. 7c+6]; at most capacity instances.
  int OnGetUploadStrategy(int32_t* modes, HvWPlan_s* schedules, int32_t comm_id, int32_t capacity = 256);
  // At most six intervals; *count (when given) the number read.
  int OnGetCondenseVideo(int32_t* intervals, int32_t comm_id, int32_t* count = nullptr);
  // At most kPlaybackScaleMax entries (count first).
  int OnGetScaleCapability(int32_t comm_id, HvWPlaybackScale_s* entries, int32_t* count);
  // Reads both; the result is that of the "result" read.
  int OnGetFormatProgress(int32_t comm_id, int32_t* percent, int32_t* result);
  int OnGetHardDiskLoop(int32_t comm_id, int32_t* loop);
  int OnGetSdLoop(int32_t comm_id, int32_t* loop);
  // Always 0 (-1 for null).
  int OnGetMediaFileItem(int32_t comm_id, int32_t row, HvWMediaFileItem_s* item);
  int OnGetRestNum(int32_t comm_id, int32_t* count);
  int OnGetTotalNum(int32_t comm_id, int32_t* count);
  // Always 0 (-1 for a null output).
  int OnGetEventListItem(int32_t comm_id, int32_t row, int32_t* start_time, int32_t* end_time, int32_t* event_type,
                         int32_t* channel);
  // Always 0 (-1 for a null output).
  int OnGetSearchVideoResult(int32_t comm_id, int32_t row, int32_t* start_time, int32_t* end_time, int32_t* video_type);
  // The row's date ("YYYYMMDD", a local calendar day) as the time of 12:00:00
  // local time with daylight saving off. Always 0 (-1 for null).
  int OnGetSearchResultDate(int32_t comm_id, int32_t row, int64_t* time);

  // ---- face and people gallery readers (devicereaders/hvwcommhlipc_gallery_readers.cpp) ----
  // Lists counted from the reply fill at most capacity entries.
  // Only enabled and mode count.
  int OnGetFaceComparison(int32_t comm_id, int32_t* enabled, int32_t* mode, int32_t* alarm_source);
  int OnGetTotalFaceNum(int32_t comm_id, int32_t* count);
  // The list's JSON text (at most kFaceListJsonMax bytes): at most capacity
  // faces, texts percent-decoded. Always 0.
  int OnGetGroupFaces(int32_t comm_id, int32_t white, int32_t capacity, HvWFaceComparisonFaceInfo_s* faces);
  // Always 0 (-1 for null).
  int OnGetFaceGroupInfo(int32_t white, HvWFaceGroupInfo_s* group, int32_t comm_id);
  int OnGetFaceGallery(int32_t* cloud_enabled, int32_t* enabled, int32_t comm_id);
  // Rows 0..count-1 (the caller counted them); numbers from the row names. Always 0.
  int OnGetFamilyFaces(HvWFaceInfo_s* faces, int32_t count, int32_t comm_id);
  int OnGetFamilyFace(int32_t face_number, HvWFaceInfo_s* face, int32_t comm_id);
  // Only stranger_face_id and path count.
  int OnGetStrangeFaces(HvWFaceInfo_s* faces, int32_t count, int32_t comm_id);
  int OnGetStrangeFaceInfo(HvWFaceInfo_s* face, int32_t comm_id);
  int OnGetFaceVideoList(int32_t* rest, HvWVideoClip_s* clips, int32_t comm_id, int32_t capacity);
  // The clips, then the faces of face_list: family_face_<n> into family, a
  // plain number into strange (each at most capacity), anything else skipped.
  int OnGetFaceMedia(int32_t* family_count, int32_t* strange_count, int32_t* rest, HvWVideoClip_s* clips,
                     HvWFaceInfo_s* family, HvWFaceInfo_s* strange, int32_t comm_id, int32_t capacity);
  int OnGetFaceMediaDates(char (*dates)[kGalleryDateTextLen], int32_t count, int32_t comm_id);
  // strange set: stranger_face_id values; else the n of family_face_<n>, -1 at
  // the first value of another form.
  int OnGetFaceIds(int32_t comm_id, int32_t* ids, int32_t count, int32_t strange);
  int OnGetPeopleGallery(int32_t* enabled, int32_t comm_id);
  int OnGetPeopleAttrCapability(HvWPeopleAttr_s* attr, int32_t comm_id);
  // A total of 0 or less returns 0 and leaves day.
  int OnGetLatestDay(char* day, size_t cap, int32_t* total, int32_t comm_id);
  int OnGetPeopleDateList(char (*dates)[kGalleryDateTextLen], int32_t capacity, int32_t* total, int32_t* rest,
                          int32_t comm_id);
  int OnGetPeopleList(HvWPeopleInfo_s* people, int32_t capacity, int32_t comm_id);
  int OnGetMergedPeopleInfo(HvWPeopleInfo_s* person, int32_t comm_id);
  // Times of any width (int64).
  int OnGetPeopleVideoList(HvWVideoClip_s* clips, int32_t capacity, int32_t* total, int32_t* rest, int32_t comm_id);

 private:
  // ---- the routes of SendRequest (devicerequests/hvwcommhlipc_dispatch.cpp) ----
  int SendLocal(int32_t kind, const std::string& tmpl, int32_t timeout_ms, const char* module, msgq* queue,
                int32_t comm_id, CommMethod* nested);
  int SendForward(int32_t kind, const char* tmpl, int32_t timeout_ms, const char* module, msgq* queue, int32_t comm_id,
                  const IpcRequestTarget& target, const IpcSendOptions& options);
  int SendThroughCloud(HVWCOMMUNICATION* cloud, int32_t kind, const std::string& tmpl, int32_t timeout_ms,
                       const char* module, msgq* queue, int32_t comm_id, const IpcSendOptions& options);
  int ExpandForRoute(std::string* out, const char* module, const char* tmpl, const IpcRequestTarget& target);

  std::atomic<HVWCOMMUNICATION*> passthrough_{nullptr};
  int setup_result_ = -1;
  char share_id_[kIpcShareIdLen] = {};                // base lock
  char share_subdevice_[kIpcShareSubDeviceLen] = {};  // base lock
  char token_text_[kIpcTokenTextLen] = {};            // base lock
};
