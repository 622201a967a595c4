// The context's cloud account, device-group and cloud-device request methods
// under their public names, and the two small helpers that read a reply or
// check a value without a task. Each method runs on the caller's thread and
// goes through the request method that makes, fills and posts its task, so its
// argument checks are the same.
#include "cloudapi/hvwcommhlcloud.h"
#include "context/ipc_app_context.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The schema check of one request object; -1 when there is none.
int CheckOn(HVWCOMMHL* comm_object, const char* value, const char* key, const char* group, const char* comm, char* text,
            size_t cap) {
  // group is left out of this test on purpose: a null group is a valid call and selects the check
  // without a group further down. On this early return the caller's text buffer has not been
  // touched.
  if (comm_object == nullptr || value == nullptr || key == nullptr || comm == nullptr) return HV_RESULT_FAILED;
  // Stands in when the caller wants no message, so the check always gets a writable buffer of
  // non-zero size. What is written into it is lost on return.
  char scratch[512] = {};
  char* out = text != nullptr && cap > 0 ? text : scratch;
  // Uses the same condition as the line before, so buffer and size always belong together. A text
  // with cap 64 gives 64, while a null text with cap 64 gives the 512 of scratch and not 64.
  const size_t out_cap = text != nullptr && cap > 0 ? cap : sizeof scratch;
  // Lets the caller read an empty message if the check writes none, instead of whatever the buffer
  // held before.
  out[0] = '\0';
  // Only a null group takes the second branch. An empty group string is not null and goes to
  // CheckValueInGroup.
  return group != nullptr ? comm_object->CheckValueInGroup(value, key, group, comm, out, out_cap)
                          : comm_object->CheckValue(value, key, comm, out, out_cap);
}

}  // namespace

int IPCAppContext::CloudLogin(int32_t* id_out, const char* user, const char* password, int32_t a, int32_t b, int32_t c,
                              int32_t d) {
  return RequestCloudLogin(id_out, user, password, a, b, c, d);
}

int IPCAppContext::CloudLogout(int32_t* id_out) { return RequestCloudLogout(id_out); }

// The last number arrives in RequestRegisterCloudAccount as its login argument. The name flag is
// shared with CloudModifyPwd, where it means something else.
int IPCAppContext::CloudRegister(int32_t* id_out, const char* email, const char* password, const char* country,
                                 int32_t flag) {
  return RequestRegisterCloudAccount(id_out, email, password, country, flag);
}

// Here flag arrives as logout in RequestModifyCloudPassword, while in CloudRegister and
// CloudResetPwd it arrives as login. The same value therefore asks for different things in these
// methods.
int IPCAppContext::CloudModifyPwd(int32_t* id_out, const char* user, const char* old_password, const char* new_password,
                                  int32_t flag) {
  return RequestModifyCloudPassword(id_out, user, old_password, new_password, flag);
}

// new_password comes before code, and flag is passed on as login. The three texts have one type,
// so their order is not checked by the compiler.
int IPCAppContext::CloudResetPwd(int32_t* id_out, const char* user, const char* new_password, const char* code,
                                 int32_t flag) {
  return RequestResetCloudPassword(id_out, user, new_password, code, flag);
}

int IPCAppContext::CloudVerifyPwd(int32_t* id_out, const char* user, const char* password) {
  return RequestVerifyCloudPassword(id_out, user, password);
}

int IPCAppContext::CloudSwitchLoginAccount(int32_t* id_out, const char* user, const char* password) {
  return RequestSwitchLoginAccount(id_out, user, password);
}

int IPCAppContext::CloudGetAccountStatus(int32_t* id_out, const char* user) { return GetAccountStatus(id_out, user); }

int IPCAppContext::CloudSendRegisterVerifyCode(int32_t* id_out, const char* user) {
  return SendRegisterVerifyCode(id_out, user);
}

int IPCAppContext::CloudCheckRegisterVerifyCode(int32_t* id_out, const char* user, const char* code) {
  return CheckRegisterVerifyCode(id_out, user, code);
}

int IPCAppContext::CloudSendResetPwdVerifyCode(int32_t* id_out, const char* user) {
  return SendResetPwdVerifyCode(id_out, user);
}

int IPCAppContext::CloudCheckResetPwdVerifyCode(int32_t* id_out, const char* user, const char* code) {
  return CheckResetPwdVerifyCode(id_out, user, code);
}

int IPCAppContext::CloudResendEmail(int32_t* id_out, const char* email) { return ResendRegisterEmail(id_out, email); }

int IPCAppContext::CloudGetResetPasswordEmail(int32_t* id_out, const char* user) {
  return GetResetPasswordEmail(id_out, user);
}

int IPCAppContext::CloudGetResetDeviceLocalPwdVC(int32_t* id_out, const char* secret_code, const char* encrypted_email,
                                                 const char* locale) {
  return GetResetDeviceLocalPwdVC(id_out, secret_code, encrypted_email, locale);
}

int IPCAppContext::CloudSendModifyDevPwdVerifyCode(int32_t* id_out) { return SendModifyDevPwdVerifyCode(id_out); }

int IPCAppContext::CloudUploadFeedback(int32_t* id_out, const char* app_name, const char* message, const char* phone,
                                       const char* platform, const char* platform_version, const char* app_version) {
  // The phone changes place: it is third among the texts of the public method but last in
  // UploadFeedback. All six are const char*, so a call copied straight across would compile and
  // send the phone as the platform.
  return UploadFeedback(id_out, app_name, message, platform, platform_version, app_version, phone);
}

int IPCAppContext::CloudBindWeChat(int32_t* id_out, const char* cloud_device_id, const char* union_id) {
  return BindWeChat(id_out, cloud_device_id, union_id);
}

int IPCAppContext::CloudUnbindWeChat(int32_t* id_out, const char* cloud_device_id, const char* union_id) {
  return UnbindWeChat(id_out, cloud_device_id, union_id);
}

int IPCAppContext::CloudGetBindStatus(int32_t* id_out, const char* cloud_device_id) {
  return GetWeChatBindStatus(id_out, cloud_device_id);
}

int IPCAppContext::CloudGetWeChatUserInfo(int32_t* id_out, const char* cloud_device_id, const char* union_id) {
  return GetWeChatUserInfo(id_out, cloud_device_id, union_id);
}

int IPCAppContext::CloudUpdatePushOnOff(int32_t* id_out, const char* cloud_device_id, const char* union_id,
                                        int32_t push_on) {
  return UpdateWeChatPushOnOff(id_out, cloud_device_id, union_id, push_on);
}

// text is passed on in the place where GetWeChatPublicAccountInfo takes its cloud_device_id.
int IPCAppContext::CloudGetPublicAccountInfo(int32_t* id_out, const char* text) {
  return GetWeChatPublicAccountInfo(id_out, text);
}

int IPCAppContext::CloudAddDeviceGroup(int32_t* id_out, const char* name) { return AddDeviceGroup(id_out, name); }

int IPCAppContext::CloudDeleteDeviceGroup(int32_t* id_out, const char* group_id) {
  return DeleteDeviceGroup(id_out, group_id);
}

int IPCAppContext::CloudSetDeviceGroupName(int32_t* id_out, const char* group_id, const char* name) {
  return SetDeviceGroupName(id_out, group_id, name);
}

int IPCAppContext::CloudUpdateModeForDeviceGroup(int32_t* id_out, const char* group_id, int32_t mode) {
  return UpdateModeForDeviceGroup(id_out, group_id, mode);
}

int IPCAppContext::CloudMoveDeviceBetweenDeviceGroup(int32_t* id_out, const HvWDeviceGroupMember_s* records,
                                                     int32_t count, const char* source, const char* destination) {
  // A null source would turn this into the multi-group move.
  if (source == nullptr) {
    // Returns before a task is made, so id_out is not written. Only a null source is caught here;
    // an empty string goes on to the move request.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: group move without a source group refused\n");
    return HV_RESULT_FAILED;
  }
  // The groups go before the records in the inner method, the reverse of the public order. Source
  // stands before destination in both.
  return MoveDevicesBetweenGroups(id_out, source, destination, records, count);
}

int IPCAppContext::CloudMoveDevicesFromMultiGroup(int32_t* id_out, const HvWDeviceGroupMember_s* records, int32_t count,
                                                  const char* destination) {
  // The null takes the source place and marks the move as one without a single source group.
  // CloudMoveDeviceBetweenDeviceGroup refuses a null so that a caller cannot land in this form by
  // accident.
  return MoveDevicesBetweenGroups(id_out, nullptr, destination, records, count);
}

int IPCAppContext::CloudGetDeviceAlarmConfigByPage(int32_t* id_out, const char* group_id, int32_t mode,
                                                   int32_t to_internal) {
  return GetDeviceAlarmConfigByPage(id_out, group_id, mode, to_internal);
}

// switch_mask is passed on unchanged and arrives as switch_set in UpdateDeviceAlarmConfig. No
// check of records against count is made at this level.
int IPCAppContext::CloudUpdateDeviceAlarmConfig(int32_t* id_out, const char* group_id, int32_t mode,
                                                int32_t switch_mask, const HvWDeviceGroupMember_s* records,
                                                int32_t count) {
  return UpdateDeviceAlarmConfig(id_out, group_id, mode, switch_mask, records, count);
}

int IPCAppContext::GetDeviceInfoByServerUrlFromCloud(int32_t* id_out, const char* cloud_device_id, IPCDevice* device) {
  return GetDeviceInfoByServerUrl(id_out, cloud_device_id, device);
}

int IPCAppContext::CloudGetQrcodeByDeviceID(int32_t* id_out, const char* cloud_device_id) {
  return GetQrcodeByDeviceId(id_out, cloud_device_id);
}

// kind becomes the qr_code argument of GetDeviceStatus, so it says how the code text is to be
// taken.
int IPCAppContext::CloudGetDeviceStatus(int32_t* id_out, const char* code, int32_t kind) {
  return GetDeviceStatus(id_out, code, kind);
}

int IPCAppContext::CloudCheckFutureSupportCloudStorage(int32_t* id_out, const IPCDeviceKey* key) {
  return CheckFutureSupportCloudStorage(id_out, key);
}

int IPCAppContext::PeekDeviceStatus(int32_t* online, int32_t* bind_status, int32_t comm_id) {
  // The cast is not checked at run time. It holds only as long as the kCommCloud slot contains an
  // HVWCOMMHLCLOUD or null, so another type must never be stored there.
  auto* cloud = static_cast<HVWCOMMHLCLOUD*>(comms_[kCommCloud]);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  int32_t on = 0;
  int32_t bound = 0;
  // The values are read into locals first, so a failed read leaves the caller's online and
  // bind_status as they were.
  const int read = cloud->OnGetDeviceStatus(comm_id, &on, &bound, nullptr, 0, nullptr);
  if (read == 0) {
    // Each output may be null on its own, so a caller can ask for just one of the two values.
    if (online != nullptr) *online = on;
    if (bind_status != nullptr) *bind_status = bound;
  }
  // The raw result is used for the test above and mapped only here, so callers must compare with
  // the mapped codes and not with those of OnGetDeviceStatus.
  return IPCUtils::MapCommResult(read);
}

// This and the two checks below differ only in the slot of comms_, which decides whose schema
// judges the value. An empty slot is not an error in itself: CheckOn then returns
// HV_RESULT_FAILED, the same as for a missing value, key or comm.
int IPCAppContext::CheckCloudValue(const char* value, const char* key, const char* group, const char* comm, char* text,
                                   size_t cap) {
  return CheckOn(comms_[kCommCloud], value, key, group, comm, text, cap);
}

int IPCAppContext::CheckCloudServiceValue(const char* value, const char* key, const char* group, const char* comm,
                                          char* text, size_t cap) {
  return CheckOn(comms_[kCommCloudService], value, key, group, comm, text, cap);
}

// Uses the device-management object, so a key known to the cloud object's schema must not be
// assumed to be known here.
int IPCAppContext::CheckDeviceManageValue(const char* value, const char* key, const char* group, const char* comm,
                                          char* text, size_t cap) {
  return CheckOn(comms_[kCommDeviceManage], value, key, group, comm, text, cap);
}
