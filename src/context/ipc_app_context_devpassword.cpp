// The request methods of device passwords and set-up: the batch password
// change, the user check (a device login for devices reached directly) and
// the set-up operations this build does not offer.
// Lock order: the device-list lock alone, never held while posting.
#include "context/ipc_app_context.h"

#include <cstring>
#include <new>

#include "devicetasks/check_user_info_task.h"
#include "devicetasks/device_connection_tasks.h"
#include "devicetasks/device_password_tasks.h"
#include "devicetasks/message_push_plan_task.h"
#include "util/hvwlog.h"

namespace {

// Checks the arguments of password, encryption, user-check and push-plan requests on the caller's
// thread, then fills a task and posts it to the handler. Ranges and text lengths are checked
// before a task is created, so a refused request leaves nothing to undo. CheckUserInfo alone looks
// at the device list first, and may turn into a device login instead of a task.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kToHandler = 0;

// A text must leave room for its terminator: with a field of 32, 31 characters pass and 32 do not.
// Null passes as an omitted text, so a required one needs its own null check. The scan stops at
// the field size, however long the text is.
bool Fits(const char* text, size_t field) { return text == nullptr || strnlen(text, field) < field; }

}  // namespace

int IPCAppContext::DevBatchSetPwd(int32_t* id_out, const IPCDeviceKey* keys, int32_t count, const char* user,
                                  const char* old_password, const char* new_password, const char* reset_email, int32_t,
                                  int32_t batch_report) {
  // A count of 0 is accepted even with null keys; null keys are refused only when there is
  // something to read from them.
  if (count < 0 || count > kBatchKeysMax || (count > 0 && keys == nullptr) || !Fits(user, kBatchTextLen) ||
      !Fits(old_password, kBatchTextLen) || !Fits(new_password, kBatchTextLen) || !Fits(reset_email, kBatchTextLen)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: DevBatchSetPwd refused: too many keys or a text too long\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCAPPDEVBATCHSETPWDTASK(id_out, this);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->Fill(keys, count, user, old_password, new_password, reset_email, batch_report);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DeviceSetPassword(int32_t* id_out, int32_t key_selector, const char* ip, int32_t http_port,
                                     const char* user, const char* old_password, const char* new_password,
                                     const char* reset_short, int32_t, const char* reset_email, int32_t https_support,
                                     const char* token) {
  // The address is the one text that must be present, hence the separate null test before Fits,
  // which would let null through.
  if (ip == nullptr || !Fits(ip, kDeviceIpTextLen) || !Fits(user, kBatchTextLen) ||
      !Fits(old_password, kBatchTextLen) || !Fits(new_password, kBatchTextLen) || !Fits(reset_short, kResetShortLen) ||
      !Fits(reset_email, kBatchTextLen) || !Fits(token, kSessionTokenLen)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: DeviceSetPassword refused: a text too long\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCAPPDEVICESETPASSWORDTASK(id_out, this);
  if (task == nullptr) return HV_RESULT_FAILED;
  // The order differs from this method's own signature: https_support moves up next to the port,
  // and the unnamed integer is not passed on. Check both lists when adding a parameter.
  task->Fill(key_selector, ip, http_port, https_support, user, old_password, new_password, reset_short, reset_email,
             token);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DevSetMediaEncryptSwitch(int32_t* id_out, const IPCDeviceKey* keys, int32_t value, int32_t count,
                                            int32_t batch_report) {
  if (count < 0 || count > kBatchKeysMax || (count > 0 && keys == nullptr)) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCAPPDevSetMediaEncryptSwitchTask(id_out, this);
  if (task == nullptr) return HV_RESULT_FAILED;
  // Fill takes the count before the value, the reverse of this method's parameters. Both are
  // int32_t, so a swap would compile.
  task->Fill(keys, count, value, batch_report);
  return PostTask(task, kToHandler);
}

int IPCAppContext::CheckUserInfo(int32_t* id_out, const IPCDeviceKey* key, const char* user, const char* password,
                                 int reply_internal, int session_reset, int32_t event_id) {
  if (key == nullptr || device_list_ == nullptr) return HV_RESULT_NO_DEVICE;
  if (!Fits(user, kDeviceUserLen) || !Fits(password, kDevicePasswordLen)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: CheckUserInfo refused: a text too long\n");
    return HV_RESULT_FAILED;
  }
  // The key is copied so that the lookup, the login and the task all work from the same value.
  const IPCDeviceKey copy = *key;
  device_list_->Lock();
  IPCDevice* device = device_list_->FindDeviceById(nullptr, copy, 0);
  const int found = device != nullptr ? 1 : 0;
  // A list kind other than 0 goes direct without asking about reachability; kind 0 does so only
  // when GetLanReachable is 1. So kind 0 with reachability 0 takes the task path.
  const int direct = found && (copy.list_kind != 0 || device->GetLanReachable() == 1) ? 1 : 0;
  // From here on only the two flags are used, not the device pointer, which is good only under the
  // lock.
  device_list_->Unlock();
  if (!found) return HV_RESULT_NO_DEVICE;
  // Only this path uses session_reset; event_id and the result queue chosen by reply_internal are
  // set on the task below.
  if (direct) return DeviceLoginByKey(id_out, &copy, user, password, reply_internal, session_reset);
  auto* task = new (std::nothrow) IPCAPPDevCheckUserInfoTask(id_out, this, copy);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetAccount(user, password);
  task->SetResultQueue(GetAppOutQueue(reply_internal));
  if (event_id != 0) task->SetStatisticsEvent(event_id, 0, "CheckUserInfo", 0);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DevSetMessagePushPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled,
                                         const HvWPlan_s* plan, int32_t plan_count, int32_t channel_index) {
  // The by-value parameters serve as arrays of one entry, so their addresses are good only until
  // this call returns. A null plan is accepted only with a plan_count of 0.
  return DevSetMessagePushPlans(id_out, key, &enabled, plan, &plan_count, &channel_index, 1);
}

int IPCAppContext::DevSetMessagePushPlans(int32_t* id_out, const IPCDeviceKey* key, const int32_t* enabled,
                                          const HvWPlan_s* plans, const int32_t* plan_counts,
                                          const int32_t* channel_indexes, int32_t count) {
  // The count and array pointers are settled first, because the loop below reads plan_counts and
  // must not start with a bad count or a null array. This check also covers the key, which is
  // dereferenced when the task is built.
  bool ok = key != nullptr && count >= 0 && count <= kPushPlanEntriesMax &&
            (count == 0 || (enabled != nullptr && plan_counts != nullptr && channel_indexes != nullptr));
  for (int32_t i = 0; ok && i < count; ++i) {
    // The first bad entry ends the loop, and the whole request is refused before any entry is
    // added. Null plans are fine as long as no entry claims a plan.
    ok = plan_counts[i] >= 0 && plan_counts[i] <= kPushPlanSlots && (plan_counts[i] == 0 || plans != nullptr);
  }
  if (!ok) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: message push plans refused: bad entries\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCAPPDEVSETMESSAGEPUSHPLANTASK(id_out, this, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  // One entry is one plan record of its own; several come six records apart.
  for (int32_t i = 0; i < count; ++i) {
    // The step between entries is fixed, whatever the individual counts are: entry 2 starts at
    // record 12 even if entries 0 and 1 use one plan each. The null test keeps the offset from
    // being added to a null pointer.
    task->AddEntry(enabled[i], plans != nullptr ? plans + static_cast<size_t>(i) * kPushPlanSlots : nullptr,
                   plan_counts[i], channel_indexes[i]);
  }
  return PostTask(task, kToHandler);
}

// Only the count is checked and reaches the task; the unnamed texts are not read.
int IPCAppContext::DevBatchSetNetConfig(int32_t* id_out, const char*, int32_t count, const char*, const char*,
                                        const char*) {
  if (count < 0 || count > kBatchKeysMax) return HV_RESULT_FAILED;
  return PostTask(new (std::nothrow) IPCAPPDEVBATCHSETNETCONFIGTASK(id_out, this, count), kToHandler);
}

// None of the device arguments reach the task, which gets just the id slot and the context.
int IPCAppContext::DeviceSetPasswordByOnvif(int32_t* id_out, int32_t, const char*, const char*, const char*,
                                            const char*) {
  return PostTask(new (std::nothrow) IPCAPPDEVICESETPASSWORDBYONVIFTASK(id_out, this), kToHandler);
}

int IPCAppContext::DevVerifyDeviceByOnvif(int32_t* id_out, const char*, const char*, const char*) {
  return PostTask(new (std::nothrow) IPCAPPDEVVERIFYDEVICEBYONVIFTASK(id_out, this), kToHandler);
}
