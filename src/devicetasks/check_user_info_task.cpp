// Lock order: the device-list lock, inside it the device database's store mutex.
#include "devicetasks/check_user_info_task.h"

#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "devicemodel/device_list_context.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/secret_wipe.h"

namespace {
// Has the cloud check a user name and password for one device, and keeps the password in the
// device record when the check succeeds. Run finds the device, calls Send, waits for the reply,
// saves the password, and then lets Read collect the codes and the message. The device is looked
// up afresh under the lock at each stage, because it may go away during the wait.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr size_t kMessageLen = 512;
constexpr size_t kSecLeftLen = 32;
constexpr size_t kIdLen = 128;
}  // namespace

IPCAPPDevCheckUserInfoTask::IPCAPPDevCheckUserInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCBaseDeviceTask(id_out, context, key) {}

// Covers the ways out that skip the wipe in Run, such as a device that is not found or a task that
// never runs.
IPCAPPDevCheckUserInfoTask::~IPCAPPDevCheckUserInfoTask() { secret_wipe(password_, sizeof password_); }

void IPCAPPDevCheckUserInfoTask::SetAccount(const char* user, const char* password) {
  str_copy_field(user_, user != nullptr ? user : "");
  str_copy_field(password_, password != nullptr ? password : "");
}

int32_t IPCAPPDevCheckUserInfoTask::Send() {
  auto* cloud = static_cast<HVWCOMMHLCLOUD*>(context_->GetCloudCommByDevice(nullptr));
  // The path names the VMS project of a device a VMS list gave us, else the
  // device's cloud id; the device is named by its id and its site.
  char project[kIdLen] = {};
  int64_t device_id = 0;
  int64_t site_id = 0;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* d = access.device();
  if (d != nullptr) {
    str_copy_field(project, d->GetVmsId()[0] != '\0' ? d->GetVmsId() : d->GetCloudDeviceId());
    device_id = d->GetDeviceId();
    site_id = d->GetVmsSiteId();
  }
  access.Release();
  // After the release d is only compared with null; everything the request needs was copied out
  // under the lock.
  if (d == nullptr || cloud == nullptr) return -1;
  return cloud->CheckUserInfo(project, site_id, device_id, user_, password_, context_->ReplyQueue());
}

void IPCAPPDevCheckUserInfoTask::Read(int32_t comm_id, char* message, size_t cap) {
  auto* cloud = static_cast<HVWCOMMHLCLOUD*>(context_->GetCloudCommByDevice(nullptr));
  int32_t code = 0;
  int32_t remain = 0;
  char sec_left[kSecLeftLen] = {};
  int32_t remain_read = -1;
  int32_t sec_left_read = -1;
  const int rc = comm_id > 0 && cloud != nullptr
                     ? cloud->OnCheckUserInfo(comm_id, message, cap, &code, &remain, sec_left, sizeof sec_left,
                                              &remain_read, &sec_left_read)
                     : 0;
  if (comm_id > 0 && cloud != nullptr) cloud->GetSuccessMessage(comm_id, nullptr, 0, cloud_ip_, sizeof cloud_ip_);
  // A reply that cannot be read leaves error_code_ as the wait set it.
  if (rc != 0) return;
  error_code_ = comm_id > 0 ? code : 0;
  if (cloud == nullptr || cloud->GetRegionState() != 1) return;
  // Each extra value needs both its own refusal code and a read result of 0. The read results
  // start at -1, so a value the reader did not report never overwrites the record.
  const bool keep_remain = code == kAccountLocked && remain_read == 0;
  const bool keep_sec_left = code == kTooManyTries && sec_left_read == 0;
  if (!keep_remain && !keep_sec_left) return;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* d = access.device();
  if (d != nullptr && keep_remain) d->SetLoginRemainTime(remain);
  if (d != nullptr && keep_sec_left) d->SetLoginSecLeft(sec_left);
}

int IPCAPPDevCheckUserInfoTask::Run() {
  char message[kMessageLen] = {};
  if (FindDevice() != 0) {
    result_ = HV_RESULT_NO_DEVICE;
    Report();
    return 0;
  }
  const int32_t comm_id = Send();
  if (comm_id <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: Failed to check user info\n");
    result_ = HV_RESULT_FAILED;
  } else {
    WaitCommReply(comm_id);
    if (result_ == 0) {
      IPCDeviceListContext* list = context_->GetDeviceListContext();
      IPCDeviceAccess access = AccessDevice();
      IPCDevice* d = access.device();
      if (d != nullptr) {
        d->SetPassword(password_);
        // A failed save is only logged: the check itself succeeded, so result_ stays 0 and the
        // record in memory keeps the new password.
        if (list->SaveDevice(d) != 0) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: checked password not saved\n");
        }
      }
    }
  }
  // Held across Read and put back, so the posted result is that of the send and the wait. Read is
  // also called when nothing was sent; it then sets error_code_ to 0 and leaves the message empty,
  // which leads to Report below.
  const int32_t result = result_;
  Read(comm_id, message, sizeof message);
  result_ = result;
  // Must come after SetPassword above, which still needs the text.
  secret_wipe(password_, sizeof password_);
  // The cloud's own words when it gave any; the usual texts otherwise.
  if (message[0] == '\0') {
    Report();
    return 0;
  }
  return PostResult(message, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}
