// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/device_password_tasks.h"

#include <cstring>
#include <new>

#include "devicemodel/device_list_context.h"
#include "devicemodel/hvwcommhlipc.h"
#include "tasks/device_reply_wait.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"
#include "util/scramble.h"
#include "util/secret_wipe.h"

namespace {

// Handler tasks that change device passwords and switch media encryption, blocking in Run for each
// reply. Listed devices are looked up again by key for every access through SendLocked, so no
// device pointer is kept across a wait and a device removed meanwhile shows up as
// HV_RESULT_NO_DEVICE. The batch change runs ChangeOne per key: encrypt info, wire forms, request,
// then AfterChange for the record and the new login. The single password task works on a temporary
// record it creates and deletes itself. The not-offered tasks send nothing and report failure.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Shared by the wait for the media-encryption reply and the wait for the new login in AfterChange.
constexpr int32_t kReplyLooks = 15000;
constexpr int32_t kSessionExpired = -2500;

// The route a key's list kind takes to the device itself.
IpcRequestTarget DeviceTarget(const IPCDevice* device, int32_t list_kind) {
  return IpcRequestTarget(device->IsCloudRoute(list_kind, 0), -1, -1);
}

// Calls send(device, comm) under the device-list lock; -6 when the key finds
// no listed device with a request object.
template <class Send>
int32_t SendLocked(TaskHost* host, const IPCDeviceKey& key, Send send) {
  // The lock spans the lookup and the callback, so the pointers given to send are valid only
  // inside it; callers copy values out through captured variables. The callback's return value is
  // passed on, which is why callbacks that only touch the record return 0.
  IPCDeviceListContext* list = host->GetDeviceListContext();
  if (list == nullptr) return HV_RESULT_NO_DEVICE;
  list->Lock();
  IPCDevice* device = list->FindDeviceById(nullptr, key, 0);
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  // A record without a request object counts as missing, even for callbacks that ignore comm.
  const int32_t id = comm != nullptr ? send(device, comm) : HV_RESULT_NO_DEVICE;
  list->Unlock();
  return id;
}

constexpr int32_t kPasswordChanged = -66802;

// The text ids of a batch report: success, failure, time-out, some failed.
struct BatchTexts {
  int32_t ok, fail, timeout, partly;
};

// The summary of a batch: 0 when every key succeeded, -11 when some did, -1
// when none did; its text into text.
int32_t BatchSummary(TaskHost* host, int32_t succeeded, size_t total, int32_t error_code, const BatchTexts& ids,
                     char (&text)[kResultTextLen]) {
  // With 3 keys, 3 successes give 0, 2 give -11 and none gives -1. An empty batch compares 0 with
  // 0 and so yields 0.
  const int32_t result = static_cast<size_t>(succeeded) == total ? 0
                         : succeeded > 0                         ? static_cast<int32_t>(kBatchPartly)
                                                                 : static_cast<int32_t>(HV_RESULT_FAILED);
  // The partial result has a text id of its own that GetResultMessage is not given, so its text is
  // fetched directly.
  if (result == kBatchPartly) {
    IPCUtils::GetMessageText(text, sizeof text, ids.partly);
  } else {
    host->GetResultMessage(text, result, error_code, ids.ok, ids.fail, ids.timeout, 0);
  }
  return result;
}

// Sets the key's media-encryption switch and waits for the reply; on success
// the record keeps the switch, on -66802 it loses its stored password. The
// result (error code in *error_code).
int32_t SetMediaEncryptAndWait(TaskHost* host, const IPCDeviceKey& key, int32_t value, int32_t* error_code) {
  *error_code = 0;
  msgq* replies = host->ReplyQueue();
  const int32_t id = SendLocked(host, key, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetMediaEncrypt(value, replies, DeviceTarget(device, key.list_kind));
  });
  // Only the missing device keeps its own code; any other failure to send becomes
  // HV_RESULT_FAILED, and no wait is started without a positive id.
  if (id <= 0) return id == HV_RESULT_NO_DEVICE ? HV_RESULT_NO_DEVICE : HV_RESULT_FAILED;
  const int32_t result = WaitForDeviceReply(error_code, id, kReplyLooks, nullptr, replies,
                                            DeviceKeyLeft(host->GetDeviceListContext(), key));
  // The wait ran without the device-list lock, so the record may be gone by now. SendLocked then
  // skips the update, its return value is ignored, and the device's answer remains the result.
  SendLocked(host, key, [&](IPCDevice* device, HVWCOMMHLIPC*) {
    if (result == 0) device->SetMediaEncryptSwitch(value);
    if (result == HV_RESULT_SERVER_CODE && *error_code == kPasswordChanged) device->SetPassword("");
    return 0;
  });
  return result;
}

// The wire forms of a password change: with encrypt type 2 the scrambled old
// password joined with the device's nonce, and the scrambled new one, each
// under the device's key; with type 1 the scrambled passwords themselves.
// 0, or -1 when a ciphertext could not be made.
int MakeChangeForms(int32_t type, const char* old_scrambled, const char* new_scrambled, const char* nonce,
                    const char* device_key, char (&old_form)[kWireFormLen], char (&new_form)[kWireFormLen]) {
  if (type != 2) {
    str_copy_field(old_form, old_scrambled);
    str_copy_field(new_form, new_scrambled);
    return 0;
  }
  // For an old form abc and a nonce 123 the plaintext is abc:123. The buffer holds at most
  // kRsaMaxPlain characters and the terminator; a failed format stops the chain before anything is
  // encrypted. The new password is encrypted without the nonce.
  char joined[kRsaMaxPlain + 1];
  const int rc =
      str_format_bounded(joined, sizeof joined, "%s:%s", old_scrambled, nonce) == 0 &&
              rsa_public_encrypt_b64(device_key, joined, static_cast<int>(strlen(joined)), old_form) > 0 &&
              rsa_public_encrypt_b64(device_key, new_scrambled, static_cast<int>(strlen(new_scrambled)), new_form) > 0
          ? 0
          : -1;
  // Reached on success and failure alike, because rc is worked out first; the buffer holds the
  // scrambled old password.
  secret_wipe(joined, sizeof joined);
  return rc;
}

}  // namespace

// ---------------------------------------------------------------- password of a device not yet listed

IPCAPPDEVICESETPASSWORDTASK::IPCAPPDEVICESETPASSWORDTASK(int32_t* id_out, TaskHost* context)
    : IPCBaseHandlerTask(id_out, context) {}

// Send leaves the passwords, their scrambled forms and the token in place, so they are cleared
// here, also for a task that was never run. The nonce is wiped in Send, right after its use.
IPCAPPDEVICESETPASSWORDTASK::~IPCAPPDEVICESETPASSWORDTASK() {
  secret_wipe(old_password_, sizeof old_password_);
  secret_wipe(new_password_, sizeof new_password_);
  secret_wipe(old_scrambled_, sizeof old_scrambled_);
  secret_wipe(new_scrambled_, sizeof new_scrambled_);
  secret_wipe(token_, sizeof token_);
}

// Copies everything into the task's own buffers, with null counting as empty. Two inputs steer
// Send later: a token that is not empty selects ChangeUserInfo instead of SetPassword, and
// key_selector picks the key that encrypts the new password.
void IPCAPPDEVICESETPASSWORDTASK::Fill(int32_t key_selector, const char* ip, int32_t http_port, int32_t https_support,
                                       const char* user, const char* old_password, const char* new_password,
                                       const char* reset_short, const char* reset_email, const char* token) {
  key_selector_ = key_selector;
  http_port_ = http_port;
  https_support_ = https_support;
  str_copy_field(ip_, ip != nullptr ? ip : "");
  str_copy_field(user_, user != nullptr ? user : "");
  str_copy_field(old_password_, old_password != nullptr ? old_password : "");
  str_copy_field(new_password_, new_password != nullptr ? new_password : "");
  str_copy_field(reset_short_, reset_short != nullptr ? reset_short : "");
  str_copy_field(reset_email_, reset_email != nullptr ? reset_email : "");
  str_copy_field(token_, token != nullptr ? token : "");
}

// Asks the device what encryption it offers and blocks for the answer. Returns a positive type, or
// a negative result on failure. On success device_key_ and nonce_ are filled for MakeChangeForms.
// The wait leaves its outcome in result_, so result_ can be 0 here before the password request has
// even gone out.
int32_t IPCAPPDEVICESETPASSWORDTASK::ReadEncryptType(HVWCOMMHLIPC* comm) {
  const int32_t id = comm->GetEncryptInfo(context_->ReplyQueue(), IpcRequestTarget(0, -1, -1));
  if (id <= 0) return HV_RESULT_FAILED;
  WaitCommReply(id);
  // A device that does not know the question has no encryption of its own to offer.
  if (result_ == HV_RESULT_SERVER_CODE) return 1;
  // A positive result_ must not be returned as it is: the caller would take a 2, for instance, for
  // encrypt type 2.
  if (result_ != 0) return result_ < 0 ? result_ : HV_RESULT_FAILED;
  uint32_t offered = 0;
  int32_t highest = 1;
  comm->OnGetEncryptInfo(id, &highest, device_key_, sizeof device_key_, nonce_, sizeof nonce_, nullptr, &offered);
  // Offered without its key: refused, never answered with the weaker form.
  const int32_t type = HVWCOMMHLIPC::ChooseLoginEncryptType(offered, device_key_);
  return type > 0 ? type : HV_RESULT_FAILED;
}

// Returns the id of the password request, or a value of 0 or less when it was not sent. The
// ciphertext of the new password is made first because both paths below carry it; without it
// neither path is tried.
int32_t IPCAPPDEVICESETPASSWORDTASK::Send(IPCDevice* device) {
  char cipher[kRsaB64Size] = {};
  const int length = static_cast<int>(strlen(new_password_));
  const int encrypted = key_selector_ != 0 ? IPCUtils::EncryptPasswordKey2(new_password_, length, cipher)
                                           : IPCUtils::EncryptPasswordKey1(new_password_, length, cipher);
  if (encrypted <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: set password not sent: no device-password key\n");
    return HV_RESULT_FAILED;
  }
  HVWCOMMHLIPC* comm = device->GetComm();
  msgq* replies = context_->ReplyQueue();
  const IpcRequestTarget local(0, -1, -1);
  int32_t id = HV_RESULT_FAILED;
  if (comm != nullptr && token_[0] != '\0') {
    // A device with a session: the change carries the wire forms of both
    // passwords, under the device's own key whenever it offers one.
    comm->SetToken(token_);
    // The token and the login state are set before ReadEncryptType, so that both requests of this
    // path, the encrypt question and the change, go out with them in place.
    comm->SetLoginState(1);
    const int32_t type = ReadEncryptType(comm);
    device_password_scramble(old_password_, old_scrambled_);
    device_password_scramble(new_password_, new_scrambled_);
    char old_form[kWireFormLen] = {};
    char new_form[kWireFormLen] = {};
    // The order of the tests matters: a type of 0 or less is an error code, and MakeChangeForms
    // would treat it as type 1.
    if (type > 0 &&
        MakeChangeForms(type, old_scrambled_, new_scrambled_, nonce_, device_key_, old_form, new_form) == 0) {
      // The nonce goes along only with type 2, where the old password's ciphertext was built from
      // it.
      id = comm->ChangeUserInfo(user_, old_form, new_form, "root", "", cipher, type == 2 ? nonce_ : nullptr, type,
                                reset_short_, replies, local);
    } else {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: set password not sent: no encrypt form (%d)\n",
                   static_cast<int>(type));
      // A specific code such as a time-out of the encrypt question is passed on for Run to report.
      // A usable type whose wire forms could not be made ends as HV_RESULT_FAILED.
      id = type < 0 && type != HV_RESULT_FAILED ? type : HV_RESULT_FAILED;
    }
    // With type 1 these buffers hold the scrambled passwords themselves, so they are cleared
    // whether or not the request went out.
    secret_wipe(old_form, sizeof old_form);
    secret_wipe(new_form, sizeof new_form);
    secret_wipe(nonce_, sizeof nonce_);
  } else if (comm != nullptr) {
    // Without a token no encrypt question is asked. If the record has no request object, neither
    // branch runs and id keeps HV_RESULT_FAILED.
    id = comm->SetPassword(user_, new_password_, reset_email_, cipher, replies, local);
  }
  secret_wipe(cipher, sizeof cipher);
  return id;
}

int IPCAPPDEVICESETPASSWORDTASK::Run() {
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  IPCDevice* device = new (std::nothrow) IPCDevice();
  // Failure is the starting value, so a failed allocation, a missing list context or a failed
  // PrepareNewDevice is reported as such without a branch of its own.
  result_ = HV_RESULT_FAILED;
  if (device != nullptr && list != nullptr) {
    IPCFoundDevice found{};
    found.http_port = http_port_;
    found.https_support = https_support_;
    str_copy_field(found.ip, ip_);
    str_copy_field(found.username, user_);
    str_copy_field(found.password, new_password_);
    if (list->PrepareNewDevice(device, &found, IPCDeviceKey{0, 0, -1}) == 0) {
      comm_id_ = Send(device);
      // The other branch has to set result_ anew: the encrypt question inside Send may have
      // succeeded and left 0 there although the change itself was never sent.
      if (comm_id_ > 0) {
        WaitCommReply(comm_id_);
      } else {
        // Nothing went out: a time-out of the encrypt question stays one.
        result_ = comm_id_ == HV_RESULT_TIMEOUT ? HV_RESULT_TIMEOUT : HV_RESULT_FAILED;
      }
    }
    secret_wipe(found.password, sizeof found.password);
  }
  // The record goes only after the wait, since the request was made through its comm object. After
  // a failed allocation this deletes null, which does nothing.
  delete device;
  char text[kResultTextLen] = {};
  context_->GetResultMessage(text, result_, error_code_, kMsgSetPasswordOk, kMsgSetPasswordFailed,
                             kMsgSetPasswordDisconnected, 0);
  return PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

// ---------------------------------------------------------------- media encryption of listed devices

IPCAPPDevSetMediaEncryptSwitchTask::IPCAPPDevSetMediaEncryptSwitchTask(int32_t* id_out, TaskHost* context)
    : IPCBaseHandlerTask(id_out, context) {}

// Keys beyond kBatchKeysMax are dropped without notice; null keys or a count of 0 or less leave
// the list empty.
void IPCAPPDevSetMediaEncryptSwitchTask::Fill(const IPCDeviceKey* keys, int32_t count, int32_t value,
                                              int32_t batch_report) {
  keys_.clear();
  for (int32_t i = 0; keys != nullptr && i < count && i < kBatchKeysMax; ++i) keys_.push_back(keys[i]);
  value_ = value;
  batch_report_ = batch_report;
}

// Handles the keys one after another and goes on after a failure. Without batch_report the result
// of the last key is what Report sees; with it the number of successes decides.
int IPCAPPDevSetMediaEncryptSwitchTask::Run() {
  int32_t succeeded = 0;
  for (const IPCDeviceKey& key : keys_) {
    result_ = SetMediaEncryptAndWait(context_, key, value_, &error_code_);
    // A device missing from the list is reported like any other failure.
    if (result_ == HV_RESULT_NO_DEVICE) result_ = HV_RESULT_FAILED;
    if (result_ == 0) ++succeeded;
  }
  if (!batch_report_) {
    Report();
    return 0;
  }
  char text[kResultTextLen] = {};
  result_ =
      BatchSummary(context_, succeeded, keys_.size(), error_code_, {ok_text_, fail_text_, timeout_text_, 547}, text);
  return PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

// ---------------------------------------------------------------- batch password change

IPCAPPDEVBATCHSETPWDTASK::IPCAPPDEVBATCHSETPWDTASK(int32_t* id_out, TaskHost* context)
    : IPCBaseHandlerTask(id_out, context) {
  // These ids serve the plain report; the batch report in Run passes four ids of its own.
  SetTexts(kMsgChangePasswordOk, kMsgChangePasswordFailed, kMsgChangePasswordDisconnected);
}

// Covers a task that is destroyed without having run; after a finished Run the buffers are already
// cleared and are simply wiped again.
IPCAPPDEVBATCHSETPWDTASK::~IPCAPPDEVBATCHSETPWDTASK() { Wipe(); }

void IPCAPPDEVBATCHSETPWDTASK::Wipe() {
  secret_wipe(old_password_, sizeof old_password_);
  secret_wipe(new_password_, sizeof new_password_);
  secret_wipe(old_scrambled_, sizeof old_scrambled_);
  secret_wipe(new_scrambled_, sizeof new_scrambled_);
  secret_wipe(nonce_, sizeof nonce_);
}

// Copies the inputs, with null texts as empty and the keys cut at kBatchKeysMax. The scrambled
// forms are not made here but at the start of Run.
void IPCAPPDEVBATCHSETPWDTASK::Fill(const IPCDeviceKey* keys, int32_t count, const char* user, const char* old_password,
                                    const char* new_password, const char* reset_email, int32_t batch_report) {
  keys_.clear();
  for (int32_t i = 0; keys != nullptr && i < count && i < kBatchKeysMax; ++i) keys_.push_back(keys[i]);
  str_copy_field(user_, user != nullptr ? user : "");
  str_copy_field(old_password_, old_password != nullptr ? old_password : "");
  str_copy_field(new_password_, new_password != nullptr ? new_password : "");
  str_copy_field(reset_email_, reset_email != nullptr ? reset_email : "");
  batch_report_ = batch_report;
}

void IPCAPPDEVBATCHSETPWDTASK::MarkExpired(const IPCDeviceKey& key) {
  // Looks at the error code, not at result_: only an expired session puts the device offline,
  // while a refusal such as a wrong old password leaves its list state alone.
  if (error_code_ == kSessionExpired) MarkDeviceOffline(key);
}

// Fetches the encrypt type, key and nonce of a listed device into *type, device_key_ and nonce_.
// Unlike ReadEncryptType, a server error is returned as a failure and not taken as type 1, because
// ChangeOne asks only devices whose record has the auth-encrypt flag.
int IPCAPPDEVBATCHSETPWDTASK::ReadEncryptInfo(const IPCDeviceKey& key, int32_t* type) {
  msgq* replies = context_->ReplyQueue();
  const int32_t id = SendLocked(context_, key, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetEncryptInfo(replies, DeviceTarget(device, key.list_kind));
  });
  if (id <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to get encrypt info\n");
    return id == HV_RESULT_NO_DEVICE ? HV_RESULT_FAILED : id;
  }
  // Result and error code land in result_ and error_code_, which MarkExpired and the final report
  // read.
  WaitCommReply(id, DeviceKeyLeft(context_->GetDeviceListContext(), key));
  if (result_ != 0) {
    MarkExpired(key);
    return result_;
  }
  uint32_t offered = 0;
  int32_t highest = 1;
  SendLocked(context_, key, [&](IPCDevice*, HVWCOMMHLIPC* comm) {
    return comm->OnGetEncryptInfo(id, &highest, device_key_, sizeof device_key_, nonce_, sizeof nonce_, nullptr,
                                  &offered);
  });
  // A device that offers its own encryption without a key is refused, never
  // answered with the weaker scramble.
  *type = HVWCOMMHLIPC::ChooseLoginEncryptType(offered, device_key_);
  return *type > 0 ? 0 : HV_RESULT_FAILED;
}

// Changes the password on one device and returns 0 only when every step worked. Run must have
// filled the scrambled forms and reset result_ and error_code_ before. A kMediaEncryptFailed means
// that the password was changed, but media encryption could not be switched on afterwards.
int IPCAPPDEVBATCHSETPWDTASK::ChangeOne(const IPCDeviceKey& key) {
  int32_t device_type = -1;
  int32_t auth_encrypt = 0;
  // Both values are copied out because the device pointer may not be used after the unlock. The
  // callback returns 0, so anything else means the key found no usable record.
  if (SendLocked(context_, key, [&](IPCDevice* device, HVWCOMMHLIPC*) {
        device_type = device->GetType();
        auth_encrypt = device->GetAuthEncrypt();
        return 0;
      }) != 0) {
    return HV_RESULT_FAILED;
  }
  int32_t type = 1;
  // The key and nonce are members shared by the whole batch. Without this reset, values read from
  // the previous device could end up in the wire forms for this one.
  device_key_[0] = '\0';
  nonce_[0] = '\0';
  // A device without the flag is not asked and stays with type 1, the scrambled passwords.
  if (auth_encrypt != 0) {
    const int r = ReadEncryptInfo(key, &type);
    if (r != 0) return r;
  }
  // The wire forms: with type 2 the old password goes with the device's nonce,
  // both under the device's key; with type 1 the scrambled passwords.
  char old_form[kWireFormLen] = {};
  char new_form[kWireFormLen] = {};
  // Stays empty for anything but a camera, and ChangeUserInfo is then given null in its place.
  char cipher[kRsaB64Size] = {};
  int rc = MakeChangeForms(type, old_scrambled_, new_scrambled_, nonce_, device_key_, old_form, new_form);
  // Only a camera takes the ciphertext of the new password.
  if (rc == 0 && device_type == DEVICE_TYPE_CAMERA &&
      IPCUtils::EncryptPasswordKey1(new_password_, static_cast<int>(strlen(new_password_)), cipher) <= 0)
    rc = -1;
  // If the forms or the ciphertext failed, no request is sent and this value leads into the common
  // failure exit below.
  int32_t id = HV_RESULT_FAILED;
  if (rc == 0) {
    msgq* replies = context_->ReplyQueue();
    id = SendLocked(context_, key, [&](IPCDevice* device, HVWCOMMHLIPC* comm) {
      return comm->ChangeUserInfo(user_, old_form, new_form, "root", "", cipher[0] != '\0' ? cipher : nullptr,
                                  type == 2 ? nonce_ : nullptr, type, reset_email_[0] != '\0' ? reset_email_ : nullptr,
                                  replies, DeviceTarget(device, key.list_kind));
    });
  }
  // Wiped before id is examined, so the early return below leaves no copies on the stack.
  secret_wipe(old_form, sizeof old_form);
  secret_wipe(new_form, sizeof new_form);
  secret_wipe(cipher, sizeof cipher);
  if (id <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to change userinfo\n");
    return HV_RESULT_FAILED;
  }
  WaitCommReply(id, DeviceKeyLeft(context_->GetDeviceListContext(), key));
  if (result_ != 0) {
    MarkExpired(key);
    return result_;
  }
  // Has to come before the media request: the change ended the session, and AfterChange logs in
  // again. Whether that login worked is not returned, so the media step is tried either way.
  AfterChange(key);
  // A device that encrypts its media keeps it encrypted under the new password.
  int32_t media = 0;
  int32_t media_on = 0;
  SendLocked(context_, key, [&](IPCDevice* device, HVWCOMMHLIPC*) {
    media = device->GetDeviceModuleSpec()->media_encrypt;
    media_on = device->GetMediaEncryptSwitch();
    return 0;
  });
  // A device that supports media encryption with its switch at 0 gets the request; with the switch
  // at 1 nothing is sent. If the record vanished, both values are still 0 and the step is skipped.
  // The error code goes into a local, so error_code_ keeps that of the password change.
  if (media != 0 && media_on == 0) {
    int32_t code = 0;
    if (SetMediaEncryptAndWait(context_, key, 1, &code) != 0) return kMediaEncryptFailed;
  }
  return 0;
}

// Brings the record in line with the password the device has just accepted, then renews the
// session where that applies. Failures in here are logged but not returned, because the password
// on the device has changed regardless.
void IPCAPPDEVBATCHSETPWDTASK::AfterChange(const IPCDeviceKey& key) {
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  int relogin = 0;
  SendLocked(context_, key, [&](IPCDevice* device, HVWCOMMHLIPC*) {
    device->SetUsername(user_);
    device->SetPassword(new_password_);
    // A provisional state: kind 0 is set to 1, every other kind to 0 until the login below has
    // been answered.
    device->SetListState(key.list_kind == 0 ? 1 : 0, key.list_kind);
    // If saving fails, the record in memory still holds the new account and the login goes ahead
    // with it.
    if (list->SaveDevice(device) != 0)
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: set password update datebase error\n");
    // The condition groups as (kind is not 0, or LAN reachable is 1). So a device of kind 2 always
    // logs in again, while one of kind 0 does so only when reachable on the LAN; otherwise it
    // keeps state 1 without a login.
    relogin = key.list_kind != 0 || device->GetLanReachable() == 1 ? 1 : 0;
    return 0;
  });
  if (!relogin) return;
  // The change ended the device's session: log in with the new password.
  int32_t login = 0;
  // The device counts as online only if the login was started, its result message arrived and that
  // message carries code 0. The tests stop at the first failure, so there is no wait for a login
  // that never began.
  HVMESSAGE m{};
  int online =
      context_->DeviceLogin(&login, key, user_, new_password_, 1, 1) == 0 &&
      IPCUtils::WaitForResult(static_cast<uint32_t>(login), kReplyLooks, &m, context_->GetAppOutQueue(1)) == 0 &&
      m.code == 0;
  if (!online) hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: change userinfo reconnect error\n");
  // Replaces the provisional state with the outcome of the login. The lock was free during the
  // wait, hence the new lookup by key.
  SendLocked(context_, key, [&](IPCDevice* device, HVWCOMMHLIPC*) {
    device->SetListState(online ? 1 : 0, key.list_kind);
    return 0;
  });
}

int IPCAPPDEVBATCHSETPWDTASK::Run() {
  // All keys share the same old and new password, so one scramble of each serves the whole batch.
  device_password_scramble(old_password_, old_scrambled_);
  device_password_scramble(new_password_, new_scrambled_);
  int32_t succeeded = 0;
  int32_t last = 0;
  for (const IPCDeviceKey& key : keys_) {
    // Reset for each key, since ChangeOne can return before any wait has set them; otherwise the
    // codes of the previous device would be reported for this one.
    result_ = 0;
    error_code_ = 0;
    last = ChangeOne(key);
    if (last == 0) ++succeeded;
  }
  // The plain report speaks for the last key; the batch report below replaces this value with the
  // summary.
  result_ = last;
  // Only possible once the loop is done, as ChangeOne and AfterChange use these buffers for every
  // key.
  Wipe();
  if (!batch_report_) {
    // The general failure text replaces the one for a failed password change, because in this case
    // the password did change.
    if (result_ == kMediaEncryptFailed) fail_text_ = kMsgFailed;
    Report();
    return 0;
  }
  char text[kResultTextLen] = {};
  result_ = BatchSummary(
      context_, succeeded, keys_.size(), error_code_,
      {kMsgBatchPasswordOk, kMsgBatchPasswordFailed, kMsgBatchPasswordTimeout, kMsgBatchPasswordPartly}, text);
  return PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

// ---------------------------------------------------------------- operations this build does not offer

IPCAppNotOfferedTask::IPCAppNotOfferedTask(int32_t* id_out, TaskHost* context, const char* what)
    : IPCBaseHandlerTask(id_out, context), what_(what) {}

// Report picks its text from the ids the subclass constructors set. what_ is printed here, long
// after construction, so it has to outlive the task; the subclasses pass string literals.
int IPCAppNotOfferedTask::Run() {
  // Nothing was done, so nothing may be reported as done.
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: %s is not supported, nothing sent\n", what_);
  result_ = HV_RESULT_FAILED;
  Report();
  return 0;
}

IPCAPPDEVBATCHSETNETCONFIGTASK::IPCAPPDEVBATCHSETNETCONFIGTASK(int32_t* id_out, TaskHost* context, int32_t mac_count)
    : IPCAppNotOfferedTask(id_out, context, "network set-up") {
  // Two or more addresses select the batch texts; a count of 1 or less uses those for a single
  // device.
  if (mac_count > 1) {
    SetTexts(kMsgBatchNetworkOk, kMsgBatchNetworkFailed, kMsgBatchNetworkTimeout);
  } else {
    SetTexts(kMsgSetNetworkOk, kMsgSetNetworkFailed, kMsgSetNetworkTimeout);
  }
}

IPCAPPDEVICESETPASSWORDBYONVIFTASK::IPCAPPDEVICESETPASSWORDBYONVIFTASK(int32_t* id_out, TaskHost* context)
    : IPCAppNotOfferedTask(id_out, context, "password change over ONVIF") {
  // The same texts as IPCAPPDEVICESETPASSWORDTASK, so both ways of setting a password report
  // alike.
  SetTexts(kMsgSetPasswordOk, kMsgSetPasswordFailed, kMsgSetPasswordDisconnected);
}

IPCAPPDEVVERIFYDEVICEBYONVIFTASK::IPCAPPDEVVERIFYDEVICEBYONVIFTASK(int32_t* id_out, TaskHost* context)
    : IPCAppNotOfferedTask(id_out, context, "device check over ONVIF") {
  // A device check is reported with the connect texts, and since Run sets HV_RESULT_FAILED it ends
  // as a failed connection.
  SetTexts(kMsgConnectDeviceOk, kMsgConnectDeviceFailed, kMsgConnectDeviceTimeout);
}
