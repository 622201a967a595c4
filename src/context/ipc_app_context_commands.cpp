// The context's request methods of the cloud command tasks (device groups,
// device status and codes, WeChat binding). They run on the caller's thread;
// the tasks' request helpers refuse texts that do not fit before any task is made.
#include <climits>
#include <cstring>

#include "cloudtasks/account_change_tasks.h"
#include "cloudtasks/app_config_task.h"
#include "cloudtasks/account_command_tasks.h"
#include "cloudapi/hvwcommhlipcfindpwd.h"
#include "cloudtasks/cloud_command_tasks.h"
#include "cloudtasks/find_password_tasks.h"
#include "cloudtasks/group_command_tasks.h"
#include "cloudtasks/platform_info_task.h"
#include "context/ipc_app_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The one integer the cloud takes for the program's version: the shell's
// "major.minor.patch" text packed as major * 10000 + minor * 100 + patch
// ("1.2.3" is 10203, "2.10.0" is 21000), so a later version always has the
// larger code; minor and patch are therefore below 100. A text of one plain
// number is that number. 0, or -1 for a text of another form or a code
// below 1 (the request then carries 0, which the cloud's schema refuses).
int VersionCodeOfText(const char* text, int32_t* code) {
  static const int64_t kPlaces[] = {10000, 100, 1};
  // The limit for major is INT32_MAX / 10000 - 1 = 214747. The largest code is then 214747 * 10000
  // + 99 * 100 + 99 = 2147479999, which fits in int32_t. Without the - 1, 214748.99.99 would give
  // 2147489999 and overflow the cast at the end.
  static const int64_t kPartMax[] = {INT32_MAX / 10000 - 1, 99, 99};
  if (text == nullptr || code == nullptr) return -1;
  const char* dot = std::strchr(text, '.');
  // Without a dot the text is taken as a ready code and not as a major number: "7" gives 7 and not
  // 70000.
  if (dot == nullptr) {
    int32_t plain = 0;
    // The range starts at 1, so a plain "0" is refused just as "0.0.0" is below.
    if (num_parse_i32_text(text, 1, INT32_MAX, &plain) != NUM_PARSE_OK) return -1;
    *code = plain;
    return 0;
  }
  int64_t total = 0;
  const char* part = text;
  for (int i = 0; i < 3; ++i) {
    const char* end = i < 2 ? std::strchr(part, '.') : part + std::strlen(part);
    // A missing second dot ends here: "1.2" finds no dot after the 2 and is refused, not read as
    // 1.2.0.
    if (end == nullptr) return -1;
    uint64_t value = 0;
    // The length is passed because the first two parts end at a dot and not at a zero. The limit
    // of 99 keeps parts from running into each other: "1.100.0" would otherwise get 20000, the
    // code of "2.0.0".
    if (num_parse_u64(part, static_cast<size_t>(end - part), static_cast<uint64_t>(kPartMax[i]), &value) !=
        NUM_PARSE_OK) {
      return -1;
    }
    // For "1.2.3" the total goes 10000, 10200, 10203.
    total += static_cast<int64_t>(value) * kPlaces[i];
    // Steps over the dot. After the third part it points just past the closing zero, but the loop
    // has ended and it is not read.
    part = end + 1;
  }
  // "0.0.0" passes the part limits with a total of 0 and is stopped here. The output is written
  // only after this test, so it keeps its old value on each failure.
  if (total < 1) return -1;
  *code = static_cast<int32_t>(total);
  return 0;
}

}  // namespace

int IPCAppContext::AddDeviceGroup(int32_t* id_out, const char* name) { return PostAddDeviceGroup(this, id_out, name); }

int IPCAppContext::DeleteDeviceGroup(int32_t* id_out, const char* group_id) {
  return PostDeleteDeviceGroup(this, id_out, group_id);
}

int IPCAppContext::SetDeviceGroupName(int32_t* id_out, const char* group_id, const char* name) {
  return PostSetDeviceGroupName(this, id_out, group_id, name);
}

// A null source is let through on purpose, since CloudMoveDevicesFromMultiGroup uses it to ask for
// a move without a single source group. A null check added here would break that request.
int IPCAppContext::MoveDevicesBetweenGroups(int32_t* id_out, const char* source, const char* destination,
                                            const HvWDeviceGroupMember_s* records, int32_t count) {
  return PostMoveDevices(this, id_out, source, destination, records, count);
}

int IPCAppContext::UpdateModeForDeviceGroup(int32_t* id_out, const char* group_id, int32_t mode) {
  return PostUpdateModeForDeviceGroup(this, id_out, group_id, mode);
}

int IPCAppContext::UpdateDeviceAlarmConfig(int32_t* id_out, const char* group_id, int32_t mode, int32_t switch_set,
                                           const HvWDeviceGroupMember_s* records, int32_t count) {
  return PostUpdateDeviceAlarmConfig(this, id_out, group_id, mode, switch_set, records, count);
}

int IPCAppContext::GetDeviceStatus(int32_t* id_out, const char* code, int32_t qr_code) {
  return PostGetDeviceStatus(this, id_out, code, qr_code);
}

int IPCAppContext::GetQrcodeByDeviceId(int32_t* id_out, const char* cloud_device_id) {
  return PostGetQrcodeByDeviceId(this, id_out, cloud_device_id);
}

// The WeChat methods share PostWeChat, and the WeChatOp value decides which request is made.
// Arguments that an operation does not have are passed as null or 0.
int IPCAppContext::BindWeChat(int32_t* id_out, const char* cloud_device_id, const char* union_id) {
  return PostWeChat(this, id_out, WeChatOp::kBind, cloud_device_id, union_id, 0);
}

int IPCAppContext::GetWeChatBindStatus(int32_t* id_out, const char* cloud_device_id) {
  return PostWeChat(this, id_out, WeChatOp::kBindStatus, cloud_device_id, nullptr, 0);
}

// The only one of the WeChat methods that puts a caller's value in the last place; the others pass
// 0 there.
int IPCAppContext::UpdateWeChatPushOnOff(int32_t* id_out, const char* cloud_device_id, const char* union_id,
                                         int32_t on) {
  return PostWeChat(this, id_out, WeChatOp::kPushOnOff, cloud_device_id, union_id, on);
}

int IPCAppContext::GetWeChatUserInfo(int32_t* id_out, const char* cloud_device_id, const char* union_id) {
  return PostWeChat(this, id_out, WeChatOp::kUserInfo, cloud_device_id, union_id, 0);
}

int IPCAppContext::UnbindWeChat(int32_t* id_out, const char* cloud_device_id, const char* union_id) {
  return PostWeChat(this, id_out, WeChatOp::kUnbind, cloud_device_id, union_id, 0);
}

int IPCAppContext::GetWeChatPublicAccountInfo(int32_t* id_out, const char* cloud_device_id) {
  return PostWeChat(this, id_out, WeChatOp::kPublicAccount, cloud_device_id, nullptr, 0);
}

// Sending a register or reset code also hands over the app id and terminal id. The matching check
// methods pass null for both and supply the code the user typed instead.
int IPCAppContext::SendRegisterVerifyCode(int32_t* id_out, const char* account) {
  return PostAccountCommand(this, id_out, AccountOp::kSendRegisterCode, account, nullptr, nullptr, GetAppId(),
                            GetTerminalId());
}

int IPCAppContext::CheckRegisterVerifyCode(int32_t* id_out, const char* account, const char* code) {
  return PostAccountCommand(this, id_out, AccountOp::kCheckRegisterCode, account, code, nullptr, nullptr, nullptr);
}

int IPCAppContext::SendResetPwdVerifyCode(int32_t* id_out, const char* account) {
  return PostAccountCommand(this, id_out, AccountOp::kSendResetCode, account, nullptr, nullptr, GetAppId(),
                            GetTerminalId());
}

int IPCAppContext::CheckResetPwdVerifyCode(int32_t* id_out, const char* account, const char* code) {
  return PostAccountCommand(this, id_out, AccountOp::kCheckResetCode, account, code, nullptr, nullptr, nullptr);
}

// No account is passed, only the operation, so the post function gets nothing from this method
// that names an account.
int IPCAppContext::SendModifyDevPwdVerifyCode(int32_t* id_out) {
  return PostAccountCommand(this, id_out, AccountOp::kSendModifyDevPwdCode, nullptr, nullptr, nullptr, nullptr,
                            nullptr);
}

// The argument places of PostAccountCommand are reused: the secret code goes where other
// operations put the account, the encrypted email where they put the code, and the locale in the
// third text, which the others leave null.
int IPCAppContext::GetResetDeviceLocalPwdVC(int32_t* id_out, const char* secret_code, const char* encrypted_email,
                                            const char* locale) {
  return PostAccountCommand(this, id_out, AccountOp::kResetDeviceLocalPwdCode, secret_code, encrypted_email, locale,
                            nullptr, nullptr);
}

int IPCAppContext::GetResetPasswordEmail(int32_t* id_out, const char* email) {
  return PostAccountCommand(this, id_out, AccountOp::kResetPasswordEmail, email, nullptr, nullptr, nullptr, nullptr);
}

int IPCAppContext::ResendRegisterEmail(int32_t* id_out, const char* email) {
  return PostAccountCommand(this, id_out, AccountOp::kResendEmail, email, nullptr, nullptr, nullptr, nullptr);
}

int IPCAppContext::GetAccountStatus(int32_t* id_out, const char* account) {
  return PostAccountCommand(this, id_out, AccountOp::kAccountStatus, account, nullptr, nullptr, nullptr, nullptr);
}

int IPCAppContext::UploadFeedback(int32_t* id_out, const char* app_name, const char* message, const char* platform,
                                  const char* platform_version, const char* app_version, const char* phone) {
  return PostUploadFeedback(this, id_out, app_name, message, platform, platform_version, app_version, phone);
}

int IPCAppContext::RequestAppConfig(int32_t* id_out) {
  char ospf[kAppConfigOspfLen] = {};
  // Joins name and version with one blank in a local buffer. The size given is that of the buffer,
  // so its length limits the text.
  str_format_bounded(ospf, sizeof ospf, "%s %s", client_.os_name, client_.os_version);
  int32_t code = 0;
  if (VersionCodeOfText(client_.app_version, &code) != 0) {
    // The task still runs so its caller gets a result: the cloud's schema
    // refuses code 0 before anything is sent, and the task fails.
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppContext:: app version \"%s\" is no version code, no app config asked\n", client_.app_version);
    // VersionCodeOfText does not write its output on failure, so this keeps the value at 0 even if
    // that should change.
    code = 0;
  }
  return PostGetAppConfig(this, id_out, ospf, code);
}

// The meaning of the texts after the account depends on the AccountChange value. Here they are the
// old password and then the new one; in RequestResetCloudPassword they are the new password and
// then the code. The final number is logout here but login for register and reset.
int IPCAppContext::RequestModifyCloudPassword(int32_t* id_out, const char* account, const char* old_password,
                                              const char* new_password, int32_t logout) {
  return PostAccountChange(this, id_out, AccountChange::kModifyPassword, account, old_password, new_password, nullptr,
                           logout);
}

// The third text is null and the country has a place of its own after it. Exchanging the two would
// compile and pass the country as a password or code.
int IPCAppContext::RequestRegisterCloudAccount(int32_t* id_out, const char* email, const char* password,
                                               const char* country, int32_t login) {
  return PostAccountChange(this, id_out, AccountChange::kRegister, email, password, nullptr, country, login);
}

int IPCAppContext::RequestResetCloudPassword(int32_t* id_out, const char* account, const char* new_password,
                                             const char* code, int32_t login) {
  return PostAccountChange(this, id_out, AccountChange::kResetPassword, account, new_password, code, nullptr, login);
}

// Verifying and switching accounts differ only in the AccountChange value, as both pass one
// password and a final 0.
int IPCAppContext::RequestVerifyCloudPassword(int32_t* id_out, const char* account, const char* password) {
  return PostAccountChange(this, id_out, AccountChange::kVerifyPassword, account, password, nullptr, nullptr, 0);
}

int IPCAppContext::RequestSwitchLoginAccount(int32_t* id_out, const char* account, const char* password) {
  return PostAccountChange(this, id_out, AccountChange::kSwitchAccount, account, password, nullptr, nullptr, 0);
}

int IPCAppContext::FindPasswordRequestReset(int32_t* id_out, const char* phone) {
  return PostFindPassword(this, id_out, FindPwdOp::kRequestReset, phone, nullptr, nullptr, nullptr, nullptr);
}

int IPCAppContext::FindPasswordSendVerifyCode(int32_t* id_out, const char* phone) {
  return PostFindPassword(this, id_out, FindPwdOp::kSendCode, phone, nullptr, nullptr, nullptr, nullptr);
}

int IPCAppContext::FindPasswordCheckVerifyCode(int32_t* id_out, const char* phone, const char* code) {
  return PostFindPassword(this, id_out, FindPwdOp::kVerify, phone, code, nullptr, nullptr, nullptr);
}

// The security code takes the place in which FindPasswordCheckVerifyCode passes the code the user
// entered, so the FindPwdOp value decides how it is read.
int IPCAppContext::FindPasswordResetPassword(int32_t* id_out, const char* phone, const char* security_code) {
  return PostFindPassword(this, id_out, FindPwdOp::kResetPassword, phone, security_code, nullptr, nullptr, nullptr);
}

int IPCAppContext::FindPasswordRegister(int32_t* id_out, const char* phone, const char* name, const char* address,
                                        const char* type, const char* company) {
  // company moves forward: the method takes name, address, type, company, but PostFindPassword is
  // given name, company, address, type. All are const char*, so the compiler does not guard the
  // order.
  return PostFindPassword(this, id_out, FindPwdOp::kRegister, phone, name, company, address, type);
}

int IPCAppContext::GetResetPassword(char* out, size_t cap, int32_t comm_id) {
  // The dynamic_cast gives null both for an empty slot and for an object of another type, so one
  // test covers the two cases.
  auto* fp = dynamic_cast<HVWCOMMHLIPCFINDPWD*>(comms_[kCommFindPwd]);
  if (fp == nullptr || out == nullptr || cap == 0 || comm_id <= 0) return HV_RESULT_FAILED;
  // out is looked at only after OnResetPass has returned 0. A reply read without error but with an
  // empty password still counts as failed, so success means there is a text to use.
  return fp->OnResetPass(out, cap, comm_id) == 0 && out[0] != '\0' ? 0 : HV_RESULT_FAILED;
}

int IPCAppContext::CheckFindPasswordValue(const char* value, const char* key, const char* comm, char* message,
                                          size_t cap) {
  HVWCOMMHL* fp = comms_[kCommFindPwd];
  // message and cap go to the check as given. CheckOn in the cloud request methods puts in a
  // buffer of its own when there is none, but this method does not.
  return fp != nullptr ? fp->CheckValue(value, key, comm, message, cap) : HV_RESULT_FAILED;
}

int IPCAppContext::IsGroupNameUsed(const char* name, int32_t list_kind) {
  // With no device list or no name the answer is 0, the same as for an unused name, so 0 alone
  // does not prove that a list was searched.
  if (device_list_ == nullptr || name == nullptr) return 0;
  // The lock spans both fetching the tree and searching it, because the node pointers refer to the
  // shared tree. There must be no return between lock and unlock.
  device_list_->LockGroups();
  IPCGroupTreeNode* root = device_list_->GetGroupTree(list_kind);
  // The found node is reduced to 0 or 1 while the lock is held, so no node pointer outlives it.
  // Once unlocked, the answer can be outdated by a change from another thread.
  const int used = root != nullptr && root->FindGroupByName(name) != nullptr ? 1 : 0;
  device_list_->UnlockGroups();
  return used;
}

int IPCAppContext::RequestPlatformInfo(int32_t* id_out, const char* cloud_device_id) {
  return PostGetPlatformInfo(this, id_out, cloud_device_id);
}

// Returns a copy made while the lock is still held. A reference would let the caller read the keys
// while StorePlatformInfo is replacing them.
PlatformAppKeys_s IPCAppContext::GetPlatformInfo() const {
  SemGuard guard(&records_lock_);
  return platform_keys_;
}

void IPCAppContext::StorePlatformInfo(const PlatformAppKeys_s& keys) {
  SemGuard guard(&records_lock_);
  // Replaces the whole record under the lock that GetPlatformInfo takes, so a reader gets either
  // the old set of keys or the new one, not a mixture.
  platform_keys_ = keys;
}
