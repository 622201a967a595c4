// The VMS device password members: the cloud reset of a listed device's
// password (stored in the record only after a reply that says it worked) and
// the update of the password the VMS keeps for a device. Both wipe the
// password they hold when they end.
#include <cinttypes>
#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "util/secret_wipe.h"
#include "cloudtasks/vms_tasks.h"
#include "devicemodel/device_list_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kAnyList = 5;

// Refuses a null password or one that does not fit with its terminator, instead of cutting it: a
// shortened password would be a different one. The field is taken by array reference so that
// sizeof gives its full size and not that of a pointer.
int SetPasswordField(char (&field)[kVmsDeviceTextLen], const char* password) {
  if (password == nullptr || std::strlen(password) >= sizeof field) return -1;
  str_copy_field(field, password);
  return 0;
}

}  // namespace

IPCAppVMSResetDevicePasswordTask::IPCAppVMSResetDevicePasswordTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

IPCAppVMSResetDevicePasswordTask::~IPCAppVMSResetDevicePasswordTask() { secret_wipe(password_, sizeof password_); }

int IPCAppVMSResetDevicePasswordTask::SetInputs(int64_t device_id, const char* password) {
  // The password is tested first, so a refused call leaves the earlier target and password
  // unchanged.
  if (SetPasswordField(password_, password) != 0) return -1;
  target_id_ = device_id;
  return 0;
}

int32_t IPCAppVMSResetDevicePasswordTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return HV_RESULT_FAILED;
  // The VMS id and site id are copied while the list is locked, since the device pointer must not
  // be used after Unlock. The request then goes out without holding the list's lock.
  char vms_id[kVmsTaskIdLen] = {};
  int64_t site_id = 0;
  bool found = false;
  list->Lock();
  IPCDevice* device = list->FindDeviceById(nullptr, IPCDeviceKey{target_id_, kAnyList, -1}, 1);
  if (device != nullptr) {
    // A separate flag is needed because an empty VMS id or a site id of 0 does not show whether
    // the device was found.
    found = true;
    str_copy_field(vms_id, device->GetVmsId());
    site_id = device->GetVmsDeviceId();  // the VMS site the device-row conversion stores
  }
  list->Unlock();
  if (!found) {
    // Nothing would ever make the device appear within the task's time-out.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: reset password: device %" PRId64 " is not listed\n",
                 target_id_);
    result_ = HV_RESULT_NO_DEVICE;
    SetNextStep(-1);
    return kCommIdNotSent;
  }
  const int32_t id = cloud->ResetDevicePassword(vms_id, site_id, target_id_, password_, host_->ReplyQueue());
  // A negative id is logged here and still goes through Sent, like any other id.
  if (id < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "******** Failed to send request to checkUserInfo device %" PRId64 "  ********\n", target_id_);
  }
  return Sent(id);
}

void IPCAppVMSResetDevicePasswordTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (cloud == nullptr) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  // Starts as a failure value, so only a reader that sets it to 0 can lead to the password being
  // stored.
  int32_t code = -1;
  const int read = cloud->OnResetDevicePassword(comm_id_, reply_message_, sizeof reply_message_, &code);
  // The server's code is taken over only from a reply that was read.
  if (read == 0) error_code_ = code;
  // The password changed on the device only when the reply was read and says
  // so; anything else (time-out, unreadable reply, a refusal) keeps the old one.
  if (result_ != 0 || read != 0 || code != 0) {
    // An error set before this call is kept. Otherwise an unreadable reply gives HV_RESULT_FAILED
    // and a refusal by the server gives HV_RESULT_SERVER_CODE.
    if (result_ == 0) result_ = read != 0 ? HV_RESULT_FAILED : HV_RESULT_SERVER_CODE;
    return;
  }
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return;
  list->Lock();
  // The device is looked up again by id, as it may have left the list while the request was under
  // way. In that case nothing is stored and the result stays a success.
  IPCDevice* device = list->FindDeviceById(nullptr, IPCDeviceKey{target_id_, kAnyList, -1}, 1);
  if (device != nullptr) device->SetPassword(password_);
  list->Unlock();
}

void IPCAppVMSResetDevicePasswordTask::OnStop() {
  // Passes on the message text that OnResponse had the reader write into reply_message_.
  PostResult(reply_message_, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

IPCAppVMSUpdateDevicePasswordTask::IPCAppVMSUpdateDevicePasswordTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

IPCAppVMSUpdateDevicePasswordTask::~IPCAppVMSUpdateDevicePasswordTask() { secret_wipe(password_, sizeof password_); }

// Unlike the reset, this task gets the site id from its caller and never looks the device up in
// the list.
int IPCAppVMSUpdateDevicePasswordTask::SetInputs(int64_t device_id, int64_t site_id, const char* password) {
  if (SetPasswordField(password_, password) != 0) return -1;
  target_id_ = device_id;
  site_id_ = site_id;
  return 0;
}

int32_t IPCAppVMSUpdateDevicePasswordTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  const int32_t id = cloud->UpdateDevicePassword(vms_id_, site_id_, target_id_, password_, host_->ReplyQueue());
  if (id < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "******** Failed to send request to update device password for device %" PRId64
                 " of  organization %s site %" PRId64 " ********\n",
                 target_id_, vms_id_, site_id_);
  }
  return Sent(id);
}

void IPCAppVMSUpdateDevicePasswordTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  // The list is required as well as the cloud object, because the outcome is kept in the list's
  // password result.
  if (cloud == nullptr || list == nullptr) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  VmsResultMessage_s reply;
  const int read = cloud->OnUpdateDevicePassword(comm_id_, &reply, vms_id_, target_id_);
  // The reply has already been read, so this lock covers only the clearing and the writing of the
  // result. Other users of the lock see either the old outcome or the complete new one.
  list->LockPasswordResult();
  list->ClearPlayingDeviceInfo();
  KeepReaderCode(read);
  if (read != 0) {
    list->SetPasswordResultError();
  } else {
    // The record is reset before its fields are filled, and its pointer is used only until the
    // unlock below.
    list->ResetPasswordResult();
    IPCVmsResult* record = list->GetPasswordResult();
    record->code = reply.errorCode;
    str_copy_bounded_n(record->text, sizeof record->text, reply.message, kVmsDeviceTextLen);
  }
  list->UnlockPasswordResult();
}
