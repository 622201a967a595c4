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
// IpcRequest (devicerequests/ipc_request.h) writes the template from the values
// it stores, so a named key always has its value and a refused value stops the
// request before anything is sent. SendRequest routes it: locally, through a
// recorder channel or wireless bridge ("forward") or through the cloud.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/hvwcommhl.h"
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

// Routing record of a device request; field order is fixed.
struct IpcRequestTarget {
  IpcRequestTarget() = default;  // fields left as they are (a plain record)
  IpcRequestTarget(int32_t route_value, int32_t channel_value, int32_t device_type_value);
  // id is copied when it is a non-empty text (cut to 63 characters).
  IpcRequestTarget(int32_t route_value, int32_t channel_value, const char* id_text, int32_t device_type_value);

  int32_t route;    // -1 automatic, 0 local, any other value through the cloud
  int32_t channel;  // 1-based, -1 the device itself
  char id[64];      // carried along, not read by the dispatcher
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

  // 1 when the attached cloud engine is logged in, else the own engine's state.
  int GetLoginState() override;
  int SetPassthroughComm(HVWCOMMUNICATION* engine) override;
  HVWCOMMUNICATION* GetPassthroughComm() const { return passthrough_.load(std::memory_order_acquire); }
  // The own schema's text of a device code; when it has none and a cloud engine
  // is attached, the cloud schema's. -1 with "Unknown Error: %d" when neither has it.
  int GetErrorText(int32_t code, char* text, size_t cap, int32_t* level) override;
  // 0 when Init and SetProtocol succeeded, else -1.
  int GetSetupResult() const { return setup_result_; }

  // ---- share info (of a device another account shared with this one) ----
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
  int GetDeviceBasicInfo(msgq* queue, IpcRequestTarget target, const IpcShareRecord* share_list,
                         int32_t share_count, int32_t* out_comm_id);
  int GetDeviceInfo(msgq* queue, IpcRequestTarget target);
  // selector 0: "info" of "device_info"; 1: "basic" of "system"; any other: -1.
  int GetDeviceInfoSection(int32_t selector, msgq* queue, IpcRequestTarget target);
  int GetModuleSpec(msgq* queue, IpcRequestTarget target);
  int GetModuleSpecForLogin(msgq* queue, IpcRequestTarget target);
  int GetNewModuleSpec(msgq* queue, IpcRequestTarget target);
  // The root account's record, always through the cloud (route 1, the device
  // itself): -1 with nothing sent while no cloud engine is attached.
  int GetRootUser(msgq* queue);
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
  // cannot be built, a wrapper that cannot be queued, or a shared device through
  // the cloud (that relay is not offered). Once sent, options.nested belongs to
  // the request; on -1 it stays with the caller.
  int SendRequest(int32_t kind, const char* tmpl, int32_t timeout_ms, const char* module, msgq* queue,
                  int32_t comm_id, IpcRequestTarget target, const IpcSendOptions& options = IpcSendOptions());

  // ---- templates (devicerequests/hvwcommhlipc_templates.cpp) ----
  // The section name for a channel: "chn<channel>_<base>" (an existing chn<N>_
  // prefix replaced) for a camera (device_type 0) channel 2 and above, else the
  // name unchanged. 0, or -1 for a null name or an output that does not fit.
  static int ChannelSectionName(char* out, size_t cap, const char* section, int32_t channel, int32_t device_type);
  // Appends tmpl to *out with every section renamed for the target's channel
  // where the module has that per-channel section; "[" parts name further
  // modules. Nothing is appended for an empty module or template. 0, or -1 for
  // a null output.
  int ExpandTemplate(std::string* out, const char* module, const char* tmpl, const IpcRequestTarget& target);
  // The name a per-channel section of module takes for a channel: the
  // ChannelSectionName copy where the module has it, else the name as given
  // (what requests and their readers both use). 0, or -1 as ChannelSectionName.
  int ChannelSectionOf(char* out, size_t cap, const char* module, const char* section, int32_t channel,
                       int32_t device_type);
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
  int SetPassword(const char* user, const char* password, const char* reset_email, const char* ciphertext,
                  msgq* queue, IpcRequestTarget target);
  // Password change; secname "root" and comment "" when null; reset_email,
  // ciphertext and nonce are sent only when given. A success ends the session
  // (the engine drops its token): log in again.
  int ChangeUserInfo(const char* user, const char* old_password, const char* new_password, const char* secname,
                     const char* comment, const char* ciphertext, const char* nonce, int32_t encrypt_type,
                     const char* reset_email, msgq* queue, IpcRequestTarget target);
  // Checks a user's credentials ("passwdType" "md5" with the md5 flag); through
  // the cloud it names the parent recorder when there is one, and out_comm_id
  // (may be null) receives the cloud request's id.
  int CheckUserInfo(const char* user, const char* password, int32_t encrypt_type, msgq* queue,
                    IpcRequestTarget target, int32_t* out_comm_id, int32_t md5);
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
  // The password-status probe's code (-40405: no password yet). 0, -1 for null.
  int OnGetIPCPasswordStatus(int32_t comm_id, int32_t* status);
  // Top-level "pwd_status" (the access point's password state).
  int OnGetPwdStatus(int32_t comm_id, int32_t* status);

  // ---- wait times, status and list rows (devicereaders/hvwcommhlipc_status_readers.cpp) ----
  // "wait_time", else "wati_time" (that read's result).
  int OnGetWaitTime(int32_t comm_id, int32_t* seconds);
  int OnConnectWifi(int32_t comm_id, int32_t* seconds);
  int OnCpeScanWifi(int32_t comm_id, int32_t* seconds);
  int OnScanWifi(int32_t comm_id, int32_t* seconds);
  // The name the device gave a new tour.
  int OnAddTour(int32_t comm_id, char* name, size_t cap);
  int OnGetMotorSearchResult(int32_t comm_id, int32_t* result, int32_t band_5g);
  // The OR of the event id and status reads.
  int OnCheckImagesUploadStatus(int32_t comm_id, int32_t row, HvWImageUploadStatus_s* status);
  // Always 0 (-1 for null).
  int OnGetAddedDevice(int32_t comm_id, int32_t row, HvWAddedDevice_s* device);
  int OnGetFirmwareCheckStatus(int32_t comm_id, int32_t* status);
  // Rows 0..count-1 of "client".
  int OnGetClientConnectionInfo(int32_t comm_id, HvWClientConnection_s* clients, int32_t count);
  // The number of clients in the reply (reads nothing).
  int OnGetClientCount(int32_t comm_id);
  int OnGetClientNum(int32_t comm_id, int32_t* count);
  int OnGetConnectStatus(int32_t comm_id, int32_t* status);
  // The device clock in seconds since 1970. Always 0 (-1 for null).
  int OnGetDeviceTime(int32_t comm_id, int32_t* seconds);
  int OnGetDeviceStatus(int32_t comm_id, int32_t* bind_status, int32_t* login_status, int32_t* account_status);
  // Page `page` (from 1) of the device log: the total and up to 8 entries.
  int OnGetDeviceLog(HvWDeviceLogInfo_s* log, int32_t page, int32_t comm_id);
  // The RTSP port (rtsp set), else the media port (kind 1) or the vhttpd port
  // (kind 0); -1 for another kind.
  int OnGetVideoPort(int32_t comm_id, int32_t* port, int32_t kind, int32_t rtsp);
  // Always 0 (-1 for a null output).
  int OnGetEventListItem(int32_t comm_id, int32_t row, int32_t* start_time, int32_t* end_time, int32_t* event_type,
                         int32_t* channel);
  int OnGetEventItem(int32_t comm_id, int32_t row, HvWEventItem_s* event);
  int OnGetUploadUrl(int32_t comm_id, char* url, size_t cap);
  // Reads both; the result is that of the "result" read.
  int OnGetFormatProgress(int32_t comm_id, int32_t* percent, int32_t* result);
  int OnGetHardDiskLoop(int32_t comm_id, int32_t* loop);
  int OnGetSdLoop(int32_t comm_id, int32_t* loop);
  int OnGetLensMask(int32_t comm_id, int32_t* enabled, IpcRequestTarget target);
  // Always 0 (-1 for null).
  int OnGetMediaFileItem(int32_t comm_id, int32_t row, HvWMediaFileItem_s* item);
  int OnGetRestNum(int32_t comm_id, int32_t* count);
  int OnGetTotalNum(int32_t comm_id, int32_t* count);
  int OnGetParkConfig(int32_t comm_id, HvWParkConfig_s* config, IpcRequestTarget target);
  int OnGetRebootInfo(int32_t comm_id, int32_t* enabled, int32_t* day, char* time, size_t cap);
  int OnGetEventCount(int32_t comm_id, int32_t* count);
  int OnGetUserId(int32_t comm_id, int32_t* user_id);
  // 0 as soon as one of the nine values was found.
  int OnGetRouterWifiSetting(int32_t comm_id, HvWRouterWifiSetting_s* setting);
  // Up to max rows of "ap_list"; *count (stored first) the number read.
  int OnGetScanWifiList(int32_t comm_id, HvWScanWifiAp_s* aps, int32_t max, int32_t* count);
  // Always 0 (-1 for a null output).
  int OnGetSearchVideoResult(int32_t comm_id, int32_t row, int32_t* start_time, int32_t* end_time,
                             int32_t* video_type);
  // The row's date ("YYYYMMDD", a local calendar day) as the time of 12:00:00
  // local time with daylight saving off. Always 0 (-1 for null).
  int OnGetSearchResultDate(int32_t comm_id, int32_t row, int64_t* time);
  int OnGetOnboardInfo(int32_t comm_id, int32_t* connect_time, int32_t* support_ap, int64_t* mac);
  int OnSetPreset(int32_t comm_id, int32_t* id, char* name, size_t cap);
  int OnGetBindUser(int32_t comm_id, char* username, size_t cap);
  int OnGetLogUrl(int32_t comm_id, char* url, size_t cap);
  // "passwd" of "root" of "user_management". Always 0 (-1 for null).
  int OnGetRootPassword(int32_t comm_id, char* password, size_t cap);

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

  // ---- acknowledgements (devicereaders/hvwcommhlipc_ack_readers.cpp) ----
  // Set requests whose reply carries nothing to read: each reads nothing and
  // returns 0.
  int OnSetDstManual(int32_t comm_id);
  int OnSetImageFlicker(int32_t comm_id);
  int OnSetSensorFramerate(int32_t comm_id);
  int OnSetCetPorts(int32_t comm_id);
  int OnSetUhttpdListen(int32_t comm_id);
  int OnSetTimeZone(int32_t comm_id);
  int OnSetUnusualDetection(int32_t comm_id);

 private:
  // The routes of SendRequest.
  int SendLocal(int32_t kind, const std::string& tmpl, int32_t timeout_ms, const char* module, msgq* queue,
                int32_t comm_id, CommMethod* nested);
  int SendForward(int32_t kind, const char* tmpl, int32_t timeout_ms, const char* module, msgq* queue,
                  int32_t comm_id, const IpcRequestTarget& target, const IpcSendOptions& options);
  int SendThroughCloud(HVWCOMMUNICATION* cloud, int32_t kind, const std::string& tmpl, int32_t timeout_ms,
                       const char* module, msgq* queue, int32_t comm_id, const IpcSendOptions& options);
  int ExpandForRoute(std::string* out, const char* module, const char* tmpl, const IpcRequestTarget& target);

  std::atomic<HVWCOMMUNICATION*> passthrough_{nullptr};
  int setup_result_ = -1;
  char share_id_[kIpcShareIdLen] = {};             // base lock
  char share_subdevice_[kIpcShareSubDeviceLen] = {};  // base lock
  char token_text_[kIpcTokenTextLen] = {};         // base lock
};
