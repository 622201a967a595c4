// Lock order: the device-list lock, inside it the request object's engine lock
// (a request handed over or a reply read back) or, when an accepted account is
// saved, the device database's store mutex and then the settings store's lock.
#include "devicetasks/device_connection_tasks.h"

#include <cctype>
#include <cinttypes>
#include <cstring>

#include "devicemodel/device_list_context.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"
#include "util/secret_wipe.h"
#include "util/time_util.h"

namespace {

// Carries out the exchanges that connect to a device and keep its record current: password status,
// login, activation, clock, root password and video port, plus a count over a whole list. The
// tasks share one pattern: SendRequest acts on the current step, OnResponse reads the reply by
// comm_id_, and step -1 ends the work. The login is the longest path: SetCredentials picks the
// first step, the probe supplies key and nonce, the login uses the value made from them, and
// OnStop stores the accepted password and posts the result. Passwords and values made from them
// are wiped once they have served.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kRootGroup[] = "root";
constexpr size_t kUserGroupLen = 32;
// Clocks that differ by more than this many seconds either way are set.
constexpr int32_t kClockSlackS = 300;
// Text ids of the update-time report.
// No value read yet (a clock never holds it).
constexpr int32_t kUnsetSeconds = INT32_MIN;

// The account the device accepted goes into the record (user null: the
// record's stays); when it changed the record is saved, so the encrypted
// credential vault behind the device database keeps it across restarts. The
// caller holds the device-list lock.
void KeepCredentials(TaskHost* host, IPCDevice* device, const char* user, const char* password) {
  // The comparison has to come before the setters, which overwrite the old account; after them
  // nothing would ever count as changed.
  const bool changed = std::strcmp(device->GetPassword(), password) != 0 ||
                       (user != nullptr && std::strcmp(device->GetUsername(), user) != 0);
  if (user != nullptr) device->SetUsername(user);
  device->SetPassword(password);
  // Logging in again with the same account ends here and causes no write to the database.
  if (!changed) return;
  IPCDeviceListContext* list = host != nullptr ? host->GetDeviceListContext() : nullptr;
  // A failed save is only logged. The record in memory has the new account already, so it serves
  // until the program ends.
  if (list != nullptr && list->SaveDevice(device) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: device account not saved\n");
  }
}

// The ModuleSpec that speaks for the whole device.
const ModuleSpec* WholeDeviceSpec(IPCDevice* device) {
  // A device with several channels keeps its device-wide capabilities in the common spec, a single
  // one in its own.
  return device->IsMultiChannel() ? device->GetCommonModuleSpec() : device->GetDeviceModuleSpec();
}

// Case-insensitive order of two texts of at most n bytes (as strncasecmp).
int CompareNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    const int ca = tolower(static_cast<unsigned char>(a[i]));
    const int cb = tolower(static_cast<unsigned char>(b[i]));
    // Equal characters go on to the next place, unless both are the terminator: then the texts are
    // equal and the difference returned is 0.
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

// 1 when the module capabilities list a streaming version of "2.0" or one sorting after it.
int StreamsFromRtsp(const ModuleSpec* modules) {
  for (int i = 0; i < kModuleSpecVersionCount; ++i) {
    const char* v = modules->streaming_support_versions[i];
    // Unused places are empty and are skipped. "2.1" differs from "2.0" at the third character by
    // 1 and counts; "1.9" differs at the first by -1 and does not.
    if (v[0] != '\0' && CompareNoCase(v, "2.0", kModuleSpecVersionLen) >= 0) return 1;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- password status

IPCAPPDEVICEGETPWDSTATUSTASK::IPCAPPDEVICEGETPWDSTATUSTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                           int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  GoToStep(11);
}

int32_t IPCAPPDEVICEGETPWDSTATUSTASK::SendRequest(int32_t) {
  return SendToDevice([this](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetPasswordStatus(ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAPPDEVICEGETPWDSTATUSTASK::OnResponse(int32_t) {
  GoToStep(-1);
  // The flag is written whatever the request's result: only a probe code that
  // says "no password yet" clears it.
  int32_t status = 0;
  const int reader = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    int r = comm->OnGetIPCPasswordStatus(comm_id_, &status);
    device->SetPasswordStatus(status != kDeviceNoPasswordYet ? 1 : 0);
    return r;
  });
  // The flag in the record has been set by now, also for a failed request. Only the reader's own
  // code is left out, so that it does not replace the error of the request.
  if (result_ != 0) return;  // the failure is reported as the request's
  error_code_ = reader;
  if (error_code_ != 0) result_ = HV_RESULT_FAILED;
}

// ---------------------------------------------------------------- login

IPCAPPDEVICELOGINTASK::IPCAPPDEVICELOGINTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  // This start holds only until SetCredentials is called, which chooses the step again from the
  // password.
  GoToStep(kStepProbe);
}

IPCAPPDEVICELOGINTASK::~IPCAPPDEVICELOGINTASK() { Wipe(); }

// Called at the end of OnStop and again by the destructor, which covers a task that is destroyed
// without having stopped in the normal way.
void IPCAPPDEVICELOGINTASK::Wipe() {
  secret_wipe(password_, sizeof password_);
  secret_wipe(value_, sizeof value_);
  secret_wipe(nonce_, sizeof nonce_);
}

// Null texts count as empty. A nonzero ready says that the password is already scrambled, so
// ReadProbe does not scramble it again for types 1 and 2 and OnStop does not store it in the
// record.
void IPCAPPDEVICELOGINTASK::SetCredentials(const char* user, const char* password, int32_t ready) {
  str_copy_field(user_, user != nullptr ? user : "");
  str_copy_field(password_, password != nullptr ? password : "");
  password_ready_ = ready;
  // Without a password the no-password login goes out at once; the device's
  // answer to it is the login's result.
  without_password_ = password_[0] == '\0' ? 1 : 0;
  // A starting value only; ReadProbe replaces it with the type chosen from the device's offer
  // before a login with a password is sent.
  encrypt_type_ = 1;
  GoToStep(without_password_ ? kStepLogin : kStepProbe);
}

IPCDevice* IPCAPPDEVICELOGINTASK::TaskDeviceLocked() {
  // The device being set up is held by the context and is looked up there, so this case comes
  // before any use of the list.
  if (onboard_) return context_ != nullptr ? context_->GetOnboardDevice() : nullptr;
  IPCDeviceListContext* list = context_ != nullptr ? context_->GetDeviceListContext() : nullptr;
  // Null means there is no record to work with. The pointer returned is good only while the caller
  // holds the device-list lock.
  if (list == nullptr || !has_device_) return nullptr;
  // The record the task was made for, in whichever list it is, while listed.
  if (record_) return list->IsListedRecord(record_.get()) != 0 ? record_.get() : nullptr;
  // Without a record of its own the task finds its device by key each time, so it never keeps a
  // pointer between steps.
  return list->FindDeviceById(nullptr, GetDeviceKey(), 1);
}

// Returns 1 when the task may go on. Only a task made for a particular record can fail here, once
// that record has left the lists; it is then cancelled and set to done.
int IPCAPPDEVICELOGINTASK::DeviceCheck() {
  if (onboard_ || !record_) return 1;
  if (AccessTaskDevice().device() != nullptr) return 1;
  result_ = HV_RESULT_CANCELLED;
  SetState(kStateDone);
  return 0;
}

int32_t IPCAPPDEVICELOGINTASK::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) -> int32_t {
    const IpcRequestTarget target = DeviceTarget(device);
    switch (step) {
      case kStepProbe:
        return comm->GetLoginParams(ReplyQueue(), target);
      case kStepLogin: {
        int32_t id = without_password_ ? comm->LoginWithoutPassword(user_, 1, ReplyQueue(), target)
                                       : comm->Login(user_, value_, encrypt_type_, ReplyQueue(), target);
        // The value is wiped as soon as the call has returned, whether or not the request went
        // out. Another login has to begin with the probe, which makes a new value from a new
        // nonce.
        secret_wipe(value_, sizeof value_);
        return id;
      }
      default:
        return HV_RESULT_FAILED;
    }
  });
}

void IPCAPPDEVICELOGINTASK::OnResponse(int32_t step) {
  switch (step) {
    case kStepProbe:
      ReadProbe();
      break;
    case kStepLogin:
      ReadLogin();
      break;
    default:
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      break;
  }
}

void IPCAPPDEVICELOGINTASK::ReadProbe() {
  GoToStep(-1);
  // The probe answers with an error code and its parameters.
  if (!ReplyArrived()) return;
  // The error code that comes with the probe's answer is its normal form and no failure, so both
  // codes are cleared before the parameters are read.
  result_ = 0;
  error_code_ = 0;
  uint32_t offered = 0;
  WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) {
    // Only the key, the nonce and the offered types are wanted here; the other outputs are passed
    // as null.
    return comm->OnGetLoginParams(comm_id_, nullptr, 0, nullptr, key_, sizeof key_, nonce_, sizeof nonce_, nullptr,
                                  &offered);
  });
  encrypt_type_ = HVWCOMMHLIPC::ChooseLoginEncryptType(offered, key_);
  // Stays -1 when no branch below applies, so an encrypt type of 0 or less ends as a failure.
  int rc = -1;
  if (encrypt_type_ == 1 && password_ready_) {
    // A ready password is the login value for type 1 as it stands.
    rc = str_copy_field(value_, password_) == 0 ? 0 : -1;
  } else if (encrypt_type_ == 2 && password_ready_) {
    // The password is already scrambled: only the nonce goes with it.
    char joined[kRsaMaxPlain + 1];
    // For password "abc" and nonce "123" the encrypted text is "abc:123". The buffer holds
    // kRsaMaxPlain characters and the terminator, the most that one encryption takes.
    if (str_format_bounded(joined, sizeof joined, "%s:%s", password_, nonce_) == 0 &&
        rsa_public_encrypt_b64(key_, joined, static_cast<int>(strlen(joined)), value_) > 0)
      rc = 0;
    // Runs after success and failure alike, since the buffer may hold the password in both cases.
    secret_wipe(joined, sizeof joined);
  } else if (encrypt_type_ > 0) {
    // A password that is not ready is scrambled here by the rules of the chosen type.
    rc = HVWCOMMHLIPC::LoginPasswordValue(encrypt_type_, password_, key_, nonce_, value_, sizeof value_);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: dev login value not made, encrypt type %d\n",
                 static_cast<int>(encrypt_type_));
    result_ = HV_RESULT_FAILED;
    // The step is still -1, so no login goes out without a value.
    return;
  }
  GoToStep(kStepLogin);
}

void IPCAPPDEVICELOGINTASK::ReadLogin() {
  GoToStep(-1);
  if (result_ == 0) {
    char group[kUserGroupLen] = {};
    WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) {
      return comm->OnGetLoginParams(comm_id_, group, sizeof group, nullptr, nullptr, 0, nullptr, 0, nullptr);
    });
    // A login the device accepted still fails for an account outside the root group. If the group
    // cannot be read, the buffer stays empty, does not match and gives the same result.
    if (strcmp(group, kRootGroup) != 0) result_ = HV_RESULT_NO_PERMISSION;
    return;
  }
  if (result_ == HV_RESULT_SERVER_CODE && error_code_ == kDeviceSessionExpired) {
    // The session-expired code can cover a more exact one inside the login part of the reply. That
    // one is taken when it is not 0; otherwise the first code stays.
    int32_t code = WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->GetDataCode(comm_id_, "login"); });
    if (code != 0) error_code_ = code;
  }
}

void IPCAPPDEVICELOGINTASK::OnStop() {
  int64_t has_password = 0;
  if (result_ == HV_RESULT_SERVER_CODE) {
    // A stale nonce is reported under the session-expired code, so the receiver has one code to
    // handle for both.
    if (error_code_ == kDeviceSessionExpired || error_code_ == kDeviceNonceStale) error_code_ = kDeviceSessionExpired;
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: dev login failed! iRval: %d\n",
                 static_cast<int>(error_code_));
  } else if (result_ != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: dev login failed! iError: %d\n",
                 static_cast<int>(result_));
  } else {
    has_password = password_[0] != '\0' ? 1 : 0;
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: dev login success! bHasPwd: %d\n",
                 static_cast<int>(has_password));
    WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
      device->SetPasswordStatus(static_cast<int32_t>(has_password));
      // A ready password is in scrambled form and must not replace the record's own, so only one
      // given in plain form is stored.
      if (has_password && !password_ready_) {
        // The device being set up gets the account in memory only; a listed one goes through
        // KeepCredentials, which also saves it. Null there keeps the user name of the record.
        if (onboard_) {
          device->SetUsername(user_);
          device->SetPassword(password_);
        } else {
          KeepCredentials(context_, device, nullptr, password_);
        }
      }
      return 0;
    });
  }
  // Wiping comes after the password was stored. The message needs only has_password, a local
  // number that was worked out before.
  Wipe();
  PostResultMessage(kMsgOk, kMsgFailed, kMsgTimeout, kResultKindValue64, 0xFFFFFFFFu, has_password, nullptr);
}

// ---------------------------------------------------------------- activation

IPCAPPDEVICEACTIVATETASK::IPCAPPDEVICEACTIVATETASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                   int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  GoToStep(11);
}

IPCAPPDEVICEACTIVATETASK::~IPCAPPDEVICEACTIVATETASK() { secret_wipe(password_, sizeof password_); }

// Null texts become empty ones. The strings are copied, so the caller's buffers are not needed
// after the call.
void IPCAPPDEVICEACTIVATETASK::SetAccount(const char* user, const char* password, const char* reset_email) {
  str_copy_field(user_, user != nullptr ? user : "");
  str_copy_field(password_, password != nullptr ? password : "");
  str_copy_field(reset_email_, reset_email != nullptr ? reset_email : "");
}

int32_t IPCAPPDEVICEACTIVATETASK::SendRequest(int32_t) {
  char cipher[kRsaB64Size] = {};
  // The encrypted form is made before the request. A result of 0 or less means there is none, and
  // the task ends as failed with nothing sent to the device.
  if (IPCUtils::EncryptPasswordKey1(password_, static_cast<int>(strlen(password_)), cipher) <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: activation not sent: no device-password key\n");
    result_ = HV_RESULT_FAILED;
    GoToStep(-1);
    return kCommIdNotSent;
  }
  int32_t id = SendToDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) {
    // Always to the device itself, never through the cloud.
    return comm->SetPassword(user_, password_, reset_email_, cipher, ReplyQueue(), IpcRequestTarget(0, -1, -1));
  });
  // The call has returned by now, so the local copy has no further use.
  secret_wipe(cipher, sizeof cipher);
  return id;
}

void IPCAPPDEVICEACTIVATETASK::OnResponse(int32_t) {
  GoToStep(-1);
  // A refused password must not become the one later logins use.
  if (result_ != 0) return;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    // The device has accepted the account, so user name and password go into the record together
    // and are saved if either is new. The status then says that a password is set.
    KeepCredentials(context_, device, user_, password_);
    device->SetPasswordStatus(1);
    return 0;
  });
}

// ---------------------------------------------------------------- update time

IPCAppDeviceUpdateTimeTask::IPCAppDeviceUpdateTimeTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                       int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  SetTexts(kMsgUpdateDeviceInfoOk, kMsgUpdateDeviceInfoFailed, kMsgUpdateDeviceInfoTimeout);
}

void IPCAppDeviceUpdateTimeTask::OnStart() {
  // These flags carry decisions from one step to the next: step 11 sets the first two, and the
  // reply to step 12 sets the last.
  check_clock_ = 0;
  set_timing_mode_ = 0;
  clock_differs_ = 0;
  GoToStep(11);
}

int32_t IPCAppDeviceUpdateTimeTask::SendRequest(int32_t step) {
  switch (step) {
    case 11:
      WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
        const int32_t type = device->GetType();
        // With any other type, or list kind 0, the flags stay 0 and the task ends at step 12
        // without a request and without an error.
        if (list_kind_ != 0 && (type == DEVICE_TYPE_CAMERA || type == DEVICE_TYPE_RECORDER)) {
          check_clock_ = 1;
          // The timing mode is sent only to a device whose spec shows no local storage; for the
          // others step 13 passes straight on to 14.
          set_timing_mode_ = WholeDeviceSpec(device)->local_storage == 0 ? 1 : 0;
        }
        return 0;
      });
      // Step 11 only looks at the record. Naming the next step and returning kCommIdNotSent moves
      // on without waiting for a reply.
      GoToStep(12);
      return kCommIdNotSent;
    case 12:
      if (!check_clock_) break;
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->GetClockStatus(ReplyQueue(), DeviceTarget(device));
      });
    case 13:
      if (!set_timing_mode_) {
        GoToStep(14);
        return kCommIdNotSent;
      }
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        // The device keeps its timing mode as the first word of its clock record.
        return comm->SetTimingMode(device->GetTimingMode(), ReplyQueue(), DeviceTarget(device));
      });
    case 14:
      if (!clock_differs_) break;
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        // The time is read when the request is made, not taken from the earlier comparison, so the
        // delay of the steps between does not go into the device's clock.
        return comm->SetDeviceClock(static_cast<int32_t>(time_now()), ReplyQueue(), DeviceTarget(device));
      });
    default:
      result_ = HV_RESULT_FAILED;
      break;
  }
  // Reached by each step that has nothing to send, with result_ unchanged, and by an unknown step,
  // which has just set it to failed.
  GoToStep(-1);
  return kCommIdNotSent;
}

void IPCAppDeviceUpdateTimeTask::OnResponse(int32_t step) {
  GoToStep(-1);
  if (step == 12) {
    // Only a clock the device really reported is compared.
    if (result_ != 0) return;
    const int64_t local = time_now();
    // The start value shows whether the reader wrote a time at all, so the check below does not
    // need its return code.
    int32_t device_s = kUnsetSeconds;
    WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetDeviceTime(comm_id_, &device_s); });
    if (device_s == kUnsetSeconds) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to peek get date\n");
      result_ = HV_RESULT_FAILED;
      return;
    }
    const uint32_t gap = static_cast<uint32_t>(static_cast<int32_t>(local) - device_s);
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: Get date time second = %d, curSecond = %d %d\n",
                 static_cast<int>(device_s), static_cast<int>(local), static_cast<int>(gap));
    // One unsigned comparison tests both directions. A gap of 300 gives 600 and passes, 301 gives
    // 601 and does not; -300 wraps round to 0 and passes, while -301 wraps to 4294967295 and does
    // not.
    if (gap + static_cast<uint32_t>(kClockSlackS) > static_cast<uint32_t>(2 * kClockSlackS)) {
      clock_differs_ = 1;
      GoToStep(13);
    }
  } else if (step == 13) {
    if (result_ != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Dev set timing mode failed\n");
      // The step is already -1, so a refused timing mode also leaves the clock unset.
      return;
    }
    GoToStep(14);
  }
}

// ---------------------------------------------------------------- root password

IPCAppDeviceGetUserManagementRootTask::IPCAppDeviceGetUserManagementRootTask(int32_t* id_out, TaskHost* context,
                                                                             IPCDevice* device, int32_t list_kind,
                                                                             char* out, size_t out_size)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), out_(out), out_size_(out_size) {
  step_ = 11;  // state 0: OnStart, then this step
}

IPCAppDeviceGetUserManagementRootTask::~IPCAppDeviceGetUserManagementRootTask() { secret_wipe(root_, sizeof root_); }

int32_t IPCAppDeviceGetUserManagementRootTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetUserManagementRoot(ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppDeviceGetUserManagementRootTask::OnResponse(int32_t) {
  GoToStep(-1);
  // With no buffer to fill, the password is not even read from the reply.
  if (result_ != 0 || out_ == nullptr || out_size_ == 0) return;
  WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetRootPassword(comm_id_, root_, sizeof root_); });
  if (str_copy_bounded(out_, out_size_, root_) != 0) {
    // Cut in the caller's buffer would be a wrong password: hand out none.
    secret_wipe(out_, out_size_);
    result_ = HV_RESULT_FAILED;
  }
  // The task's copy goes as soon as the caller has its own; the destructor wipes it once more.
  secret_wipe(root_, sizeof root_);
}

// ---------------------------------------------------------------- video port

IPCAPPDEVICEGETVIDEOPORTTASK::IPCAPPDEVICEGETVIDEOPORTTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                           int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  SetTexts(kMsgGetVideoPortOk, kMsgGetVideoPortFailed, kMsgGetVideoPortTimeout);
  // The result is sent to the context's output queue 1, which is set here and needs a context.
  if (context != nullptr) SetResultQueue(context->GetAppOutQueue(1));
  step_ = 11;  // state 0: OnStart, then this step
}

void IPCAPPDEVICEGETVIDEOPORTTASK::SetShareRecords(const IpcShareRecord* records, int32_t count) {
  // Clearing first makes a second call replace the earlier records; null or a count of 0 or less
  // leaves none.
  shares_.clear();
  if (records != nullptr && count > 0) shares_.assign(records, records + count);
}

int32_t IPCAPPDEVICEGETVIDEOPORTTASK::SendRequest(int32_t) {
  int32_t id = SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // Both values are kept in the task because OnResponse has to read the port with the same
    // selector and the same RTSP choice the request was made with.
    rtsp_ = StreamsFromRtsp(WholeDeviceSpec(device));
    // A camera gives 0, a recorder 1 and any other type -1.
    selector_ = device->GetType() == DEVICE_TYPE_CAMERA ? 0 : device->GetType() == DEVICE_TYPE_RECORDER ? 1 : -1;
    return comm->GetServicePort(selector_, rtsp_, ReplyQueue(), DeviceTarget(device),
                                shares_.empty() ? nullptr : shares_.data(), static_cast<int32_t>(shares_.size()),
                                nullptr);
  });
  // The records serve this one request and are dropped even if it could not be sent.
  shares_.clear();
  return id;
}

void IPCAPPDEVICEGETVIDEOPORTTASK::OnResponse(int32_t) {
  GoToStep(-1);
  if (result_ != 0) return;
  int32_t port = 0;
  error_code_ = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    int r = comm->OnGetVideoPort(comm_id_, &port, selector_, rtsp_);
    // The record keeps its old port unless a new one was really read.
    if (r == 0) device->SetVideoPort(port);
    return r;
  });
  if (error_code_ != 0) result_ = HV_RESULT_FAILED;
}

// ---------------------------------------------------------------- reconnecting a list

IPCAPPUPDATEDEVICELISTTASK::IPCAPPUPDATEDEVICELISTTASK(int32_t* id_out, TaskHost* context, int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, nullptr, list_kind) {}

int32_t IPCAPPUPDATEDEVICELISTTASK::SendRequest(int32_t) {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: ##### update device list start\n");
  IPCDeviceListContext* list = context_ != nullptr ? context_->GetDeviceListContext() : nullptr;
  if (list != nullptr) {
    // Held over the whole loop, so that the count, the places and the records looked at belong to
    // one state of the list.
    list->Lock();
    IPCDEVICELIST* devices = list->GetDeviceList();
    for (int32_t i = 0; i < devices->count(); ++i) {
      IPCDevice* d = devices->get(i);
      if (d == nullptr || !d->IsInList(list_kind_)) continue;
      // Of the records in this list, one counts when it is online there or has add mode 1; one for
      // which both hold still counts once.
      if (d->IsOnlineInList(list_kind_) || d->GetAddMode() == 1) ++handled_;
    }
    list->Unlock();
  }
  // Nothing was sent. The task goes to the wait state by itself, and OnResponse then ends it.
  SetState(kStateWait);
  return kCommIdNotSent;
}

void IPCAPPUPDATEDEVICELISTTASK::OnResponse(int32_t) { GoToStep(-1); }

void IPCAPPUPDATEDEVICELISTTASK::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: ##### update device list end\n");
  // The longest 32-bit number, -2147483648, takes 11 characters and the terminator, so 16 bytes
  // are enough. The count is posted as text.
  char count[16] = {};
  str_format_bounded(count, sizeof count, "%" PRId32, handled_);
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindText, 0xFFFFFFFFu, -1, count);
}
