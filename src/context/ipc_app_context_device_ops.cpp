// The context's synchronous device operations: each sends one request on the
// device's request object with the reply to internal-commout, waits for it in
// the calling thread (up to 15000 looks) and, on success, reads or stores
// what the operation names. The device-list lock is held only to send and to
// store, never while waiting; a record that left the list meanwhile is not
// touched (-6), and one that leaves every list during the wait ends it at once
// (-13: no reply comes from it). Each operation holds a reference to the caller's record from
// its start, so the record cannot be freed (and its address reused) between
// its steps' checks.
#include <cstring>
#include <vector>

#include "context/internal/ipc_app_context_device_peeks.h"
#include "devicemodel/device_access.h"
#include "devicemodel/audio_records.h"
#include "devicemodel/cloud_side_records.h"
#include "devicemodel/gallery_records.h"
#include "devicemodel/notification_records.h"
#include "devicemodel/smart_event_blocks.h"
#include "devicetasks/gallery_tasks.h"
#include "tasks/device_reply_wait.h"

namespace {

// Every operation here is a chain keyed by the request id: SendAndWait obtains it and waits on it,
// and the later read step or peek uses the same id to find the reply. A step runs only when the
// one before it gave 0. Two outcomes travel side by side: the returned result tells which step
// failed, while the local error carries the device's code or a failing read's code and is copied
// to the caller's error_code at the end. Between steps the lock is free, so each step looks the
// record up again and never relies on an earlier check.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// The device session is no longer valid: it stays listed but offline.
constexpr int32_t kDeviceSessionExpired = -2500;
// The stored password field of the device record (65 characters).
constexpr size_t kStoredPasswordLen = 65;

// The caller's record held while it is listed (an empty handle otherwise:
// every step then answers -6).
IPCDeviceRef HoldListed(IPCAppContext* ctx, IPCDevice* device) {
  IPCDeviceListContext* list = ctx->GetDeviceListContext();
  if (device == nullptr || list == nullptr) return IPCDeviceRef();
  // The temporary access object lives until the end of this statement, so Hold takes its reference
  // before the access is given up. Splitting the two would open a gap in which the record could
  // go.
  return IPCDeviceAccess(list, [&] { return list->IsListedRecord(device) != 0 ? device : nullptr; }).Hold();
}

// work(device, comm) under the device-list lock while device is listed, else
// -6. The record is compared by address before it is read.
template <class Work>
int WithListedDevice(IPCAppContext* ctx, IPCDevice* device, Work work) {
  IPCDeviceListContext* list = ctx->GetDeviceListContext();
  // A null record or a context without a list gives -1 here, not -6, so SendAndWait logs it like a
  // request that could not be sent.
  if (device == nullptr || list == nullptr) return HV_RESULT_FAILED;
  // The access object has to outlive the call of work, because it is what keeps the list locked.
  // The return value is computed before it is destroyed, so work must not wait for a reply or call
  // anything that waits.
  const IPCDeviceAccess access(list, [&] { return ctx->IsListedDeviceLocked(device) ? device : nullptr; });
  return access.device() != nullptr ? work(device, access.comm()) : static_cast<int>(HV_RESULT_NO_DEVICE);
}

// The common road: send(comm, replies, target) under the lock, then the
// wait. *comm_id receives the request's id. The wait's result (device code
// into *error_code); -1 with failed_text logged when nothing was sent.
template <class Send>
int SendAndWait(IPCAppContext* ctx, IPCDevice* device, int32_t list_kind, int32_t* error_code, const char* failed_text,
                int32_t* comm_id, Send send) {
  *error_code = -1;
  // The queue is fetched once, so that the request names the very queue the wait below reads from.
  msgq* replies = ctx->ReplyQueue();
  int32_t id = 0;
  // Two things come back from this step: r says whether a send was attempted at all, and id says
  // whether it was accepted. Both are tested below, since an attempted send can still leave an id
  // below 1.
  const int r = WithListedDevice(ctx, device, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    if (comm == nullptr) return static_cast<int>(HV_RESULT_FAILED);
    // Route and type are read from the record here because this is the only moment the lock is
    // held before the wait. The target is const; an operation that needs to change it takes its
    // own copy, as DoGetImageOption does.
    const IpcRequestTarget target(d->IsCloudRoute(list_kind, 0), -1, d->GetType());
    id = send(d, comm, replies, target);
    return 0;
  });
  // A record that is no longer listed is passed on as -6 without a log line, and *error_code keeps
  // the -1 set at the start.
  if (r == HV_RESULT_NO_DEVICE) return r;
  // Only ids from 1 up name a request that can be waited for. A send that gives 0, for example,
  // ends here with -1, and *comm_id is left as the caller set it.
  if (r != 0 || id < 1) {
    if (failed_text != nullptr) hvwlog_print(kLogModule, HVLOG_ERROR, "%s", failed_text);
    return HV_RESULT_FAILED;
  }
  *comm_id = id;
  // The wait runs outside the lock. Its last argument is a test that takes the lock for its own
  // duration only and answers true when the record is gone, which is what ends the wait early.
  return WaitForDeviceReply(error_code, id, kSyncWaitLooks, nullptr, replies, [ctx, device] {
    const IPCDeviceAccess access(ctx->GetDeviceListContext(), [&] {
      // The order matters: the address is matched against the list first, and IsInList reads the
      // record only when that succeeded. A record that is still listed but belongs to no list kind
      // also counts as gone.
      return ctx->IsListedDeviceLocked(device) && device->IsInList(kDeviceListKindAny) ? device : nullptr;
    });
    return !access;
  });
}

// A read step after a successful reply: a failing read puts its result into
// *error_code, logs failed_text and gives -1.
template <class Read>
int ReadStep(IPCAppContext* ctx, IPCDevice* device, int32_t* error_code, const char* failed_text, Read read) {
  // read runs under the lock with the record and the request object, so it may store into the
  // record directly, but it must be short and must not wait.
  const int rc = WithListedDevice(ctx, device, read);
  // The record left the list after the reply came. *error_code then still holds what the wait put
  // there, so callers have to look at the result to see that nothing was read.
  if (rc == HV_RESULT_NO_DEVICE) return rc;
  // The read's own code replaces the device's code, while the result is flattened to -1. A read
  // giving 5, for example, ends as *error_code 5 and result -1.
  if (rc != 0) {
    *error_code = rc;
    if (failed_text != nullptr) hvwlog_print(kLogModule, HVLOG_ERROR, "%s", failed_text);
    return HV_RESULT_FAILED;
  }
  return 0;
}

void MarkMemberOffline(IPCAppContext* ctx, IPCDevice* device, int32_t list_kind) {
  // The result is dropped on purpose: when the record has left the list there is no state to set,
  // and the caller already has its own result to return.
  WithListedDevice(ctx, device, [&](IPCDevice* d, HVWCOMMHLIPC*) {
    d->SetListState(0, list_kind);
    return 0;
  });
}

// A null key stands for list kind 1. DoChangeUserInfo does not use this fallback; it refuses a
// null key instead.
int32_t ListKind(const IPCDeviceKey* key) { return key != nullptr ? key->list_kind : 1; }

}  // namespace

// The caller must already hold the device-list lock, since both the search by address and the
// lookup by id walk the shared list. It is meant to be used inside an access object's lookup, as
// WithListedDevice does.
bool IPCAppContext::IsListedDeviceLocked(IPCDevice* device) {
  // The pointer may name a record freed since the caller found it: it is
  // compared with the list's records before anything is read through it.
  if (device == nullptr || device_list_ == nullptr || device_list_->GetDeviceList()->indexOf(device) < 0) return false;
  // The address is known to be in the list now, so the id can be read. The lookup by that id over
  // all list kinds must lead back to the same record; if another record answers for the id, this
  // one counts as not listed.
  const IPCDeviceKey any{device->GetDeviceId(), kDeviceListKindAny, -1};
  return device_list_->FindDeviceById(nullptr, any, 1) == device;
}

// ---------------------------------------------------------------- passwords

int IPCAppContext::DoChangeUserInfo(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key,
                                    const DeviceUserChange& change) {
  // Besides guarding the checks, this reference is handed to DeviceLogin further down, so it has
  // to last until the end of the operation.
  const IPCDeviceRef held = HoldListed(this, device);
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: DoChangeUserInfo\n");
  static const char kFailed[] = "IPCAppContext:: Failed to change userinfo\n";
  int32_t error = -1;
  // A password the record cannot hold whole is refused before anything is
  // sent: a cut one would lock the next login out.
  if (key == nullptr || change.user == nullptr || change.old_wire == nullptr || change.new_wire == nullptr ||
      change.new_password == nullptr || strnlen(change.new_password, kStoredPasswordLen) >= kStoredPasswordLen) {
    // Reached when the key or one of the required texts is missing, or when the new password is
    // too long. strnlen stops at 65, so 64 characters pass and 65 or more are refused, which
    // leaves one place in the field for the terminator.
    hvwlog_print(kLogModule, HVLOG_ERROR, "%s", kFailed);
    if (error_code != nullptr) *error_code = error;
    return HV_RESULT_FAILED;
  }
  const int32_t kind = key->list_kind;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, kind, &error, kFailed, &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& target) {
                             return comm->ChangeUserInfo(change.user, change.old_wire, change.new_wire, change.secname,
                                                         change.comment, change.ciphertext, change.nonce,
                                                         change.encrypt_type, change.reset_email, replies, target);
                           });
  if (result == 0) {
    int direct = 0;
    // The user name is copied out while the lock is held, because the login below is sent after
    // the lock has been released and must not read the record's own text.
    char user[sizeof(IPCDeviceBaseInfo::Username)] = "";
    result = WithListedDevice(this, device, [&](IPCDevice* d, HVWCOMMHLIPC*) {
      // The device was sent old_wire and new_wire, but the record keeps new_password, the same
      // text the login below uses. It is stored only after the device accepted the change, so a
      // refused change leaves the old password in place.
      d->SetPassword(change.new_password);
      // Kind 0 stays online for now. Any other kind is set offline until the login below succeeds:
      // for kind 1 this is SetListState(0, 1), followed later by SetListState(1, 1) when the login
      // gives 0.
      d->SetListState(kind == 0 ? 1 : 0, kind);
      direct = d->GetBaseInfo()->LanReachable != 0 ? 1 : 0;
      str_copy_field(user, d->GetUsername());
      return 0;
    });
    // Only kind 0 on a device not marked LAN reachable skips the login; it keeps the online state
    // set above and returns 0. Kind 0 with LanReachable set, and each other kind, logs in again.
    if (result == 0 && (kind != 0 || direct)) {
      // The change ended the device session: log in again with the new password.
      int32_t login_id = 0;
      int posted = DeviceLogin(&login_id, held, kind, user, change.new_password, 1, 1, 0);
      HVMESSAGE reply{};
      if (posted == 0) {
        // This wait differs from the one in SendAndWait: the login's outcome comes as a message on
        // the application's out queue, matched by login_id, and not on the reply queue.
        posted = IPCUtils::WaitForResult(static_cast<uint32_t>(login_id), kSyncWaitLooks, &reply, GetAppOutQueue(1));
      }
      // A login that could not be posted and one whose wait failed both leave their code in
      // posted, and that code stands in for the missing answer.
      const int32_t code = posted == 0 ? reply.code : posted;
      // Only an answered login has a message to take the device's code from. Otherwise error keeps
      // the code of the password change itself.
      if (posted == 0) error = static_cast<int32_t>(reply.extra);
      if (code != 0) hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: change userinfo reconnect error\n");
      // The state follows the login, not the password change. Should the record have left the list
      // by now, the call does nothing and its -6 is not reported.
      WithListedDevice(this, device, [&](IPCDevice* d, HVWCOMMHLIPC*) {
        d->SetListState(code == 0 ? 1 : 0, kind);
        return 0;
      });
      // From here on the result is the login's. A non-zero value therefore does not mean that the
      // device refused the change: the new password is already in the record.
      result = code;
    }
  }
  // The expired session may have been reported by the change or by the login after it. Either way
  // the entry goes offline and the result becomes the server-code one, whatever it was before.
  if (error == kDeviceSessionExpired) {
    MarkMemberOffline(this, device, kind);
    result = HV_RESULT_SERVER_CODE;
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetEncryptInfo(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key,
                                    int32_t* encrypt_type, char* key_text, size_t key_cap, char* nonce,
                                    size_t nonce_cap, int32_t* password_type) {
  const IPCDeviceRef held = HoldListed(this, device);
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: DoGetEncryptInfo\n");
  static const char kFailed[] = "IPCAppContext:: Failed to get encrypt info\n";
  // Only the outputs are checked: a null key is accepted through ListKind, and password_type may
  // be null. This early return leaves *error_code untouched, unlike the refusal in
  // DoChangeUserInfo.
  if (encrypt_type == nullptr || key_text == nullptr || key_cap == 0 || nonce == nullptr || nonce_cap == 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "%s", kFailed);
    return HV_RESULT_FAILED;
  }
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error, kFailed, &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& target) {
                             return comm->GetEncryptInfo(replies, target);
                           });
  if (result == 0) {
    result = ReadStep(this, device, &error, kFailed, [&](IPCDevice*, HVWCOMMHLIPC* comm) {
      int32_t highest = 1;
      uint8_t named = 0;
      uint32_t offered = 0;
      // Both buffers are emptied before the read so that the test for a missing key below sees
      // only what this reply brought. They are touched only after a successful reply; a failed
      // send or wait leaves the caller's contents alone.
      key_text[0] = '\0';
      nonce[0] = '\0';
      const int rc = comm->OnGetEncryptInfo(comm_id, &highest, key_text, key_cap, nonce, nonce_cap, &named, &offered);
      if (rc != 0) return rc;
      if (highest == 2 && key_text[0] == '\0') {
        // Type 2 needs the device's key; without it only type 1 is usable,
        // and only when the device offers it.
        if (offered != 0 && (offered & (1u << 1)) == 0) return -1;
        highest = 1;
      }
      *encrypt_type = highest;
      // The types are written only after every check has passed, so on a failure the caller's
      // variables keep their old values.
      if (password_type != nullptr) *password_type = named;
      return 0;
    });
  }
  // Here the expired session only marks the entry offline; the result stays what the failing step
  // gave, unlike in DoChangeUserInfo.
  if (error == kDeviceSessionExpired) MarkMemberOffline(this, device, ListKind(key));
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoSetMediaEncryptSwitch(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key,
                                           int32_t enabled) {
  const IPCDeviceRef held = HoldListed(this, device);
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: DoSetMediaEncryptSwitch\n");
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error, "IPCAppContext:: Failed to set media encrypt switch\n",
                           &comm_id, [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             return comm->SetMediaEncrypt(enabled, replies, t);
                           });
  if (result == 0) {
    // Nothing has to be read from the reply, so the sent value is stored as it is. If the record
    // is gone by now the result is -6, although the device has already accepted the switch.
    result = WithListedDevice(this, device, [&](IPCDevice* d, HVWCOMMHLIPC*) {
      d->SetMediaEncryptSwitch(enabled);
      return 0;
    });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

// ---------------------------------------------------------------- firmware

int IPCAppContext::DoCheckFirmwareVersion(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  // There is no read step: a result of 0 tells only that the device answered the request with
  // success. DoGetFirmwareCheckStatus and DoGetUpgradeInfo send their own requests and read the
  // details.
  const int result =
      SendAndWait(this, device, ListKind(key), &error, "IPCAppContext:: Failed to check firmware version\n", &comm_id,
                  [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                    return comm->CheckFirmwareVersion(replies, t);
                  });
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoStartFirmwareDownload(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key,
                                           int32_t* wait_time) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error, "IPCAppContext:: Failed to start download firmware\n",
                           &comm_id, [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             return comm->DownloadFirmware(replies, t);
                           });
  if (result == 0) {
    result = ReadStep(this, device, &error, "IPCAppContext:: Failed to peek download firmware waittime\n",
                      [&](IPCDevice*, HVWCOMMHLIPC* comm) {
                        int32_t seconds = 0;
                        const int rc = comm->OnGetWaitTime(comm_id, &seconds);
                        // The caller's variable is written only when the read succeeded. A failure
                        // here gives -1 even though the device has already accepted the download
                        // request.
                        if (rc == 0 && wait_time != nullptr) *wait_time = seconds;
                        return rc;
                      });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetFirmwareCheckStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key,
                                            int32_t* status) {
  const IPCDeviceRef held = HoldListed(this, device);
  // Cleared before anything can fail, so a failed call leaves 0 here. Callers have to check the
  // result before taking 0 as the device's answer.
  if (status != nullptr) *status = 0;
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error,
                           "IPCAppContext:: Failed to checking firmware version action status\n", &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             return comm->GetFirmwareCheckStatus(replies, t);
                           });
  if (result == 0) {
    result = ReadStep(this, device, &error, "IPCAppContext:: Failed to peek checking firmware version action status\n",
                      [&](IPCDevice*, HVWCOMMHLIPC* comm) {
                        int32_t action = 0;
                        const int rc = comm->OnGetFirmwareCheckStatus(comm_id, &action);
                        if (rc == 0 && status != nullptr) *status = action;
                        return rc;
                      });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetUpgradeInfo(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  int result =
      SendAndWait(this, device, ListKind(key), &error, "IPCAppContext:: Failed to check firmware version result\n",
                  &comm_id, [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                    return comm->GetUpgradeInfo(replies, t);
                  });
  if (result == 0) {
    result = ReadStep(this, device, &error, "IPCAppContext:: Failed to peek check firmware version result\n",
                      [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                        // One read fills both local records, and they are stored only when it
                        // succeeded. The two parts kept in the device record thus come from the
                        // same reply, never one new and one old.
                        HvWNewFirmware_s notice{};
                        HvWUpgradeInfo_s info{};
                        const int rc = comm->OnGetUpgradeInfo(comm_id, &notice, &info);
                        if (rc != 0) return rc;
                        d->SetFirmwareCheckInfo(notice);
                        d->SetFirmwareUpgradeInfo(info);
                        return 0;
                      });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetFirmwareDownloadStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key,
                                               int32_t* download_status, int32_t* progress) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  int result =
      SendAndWait(this, device, ListKind(key), &error, "IPCAppContext:: Failed to get firmware download status\n",
                  &comm_id, [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                    // Download state has no request of its own here: it is part of the cloud
                    // client information, from which the read step below picks the status and the
                    // progress.
                    return comm->GetCloudClientInfo(replies, t);
                  });
  if (result == 0) {
    result = ReadStep(this, device, &error, "IPCAppContext:: Failed to peek get firmware download status\n",
                      [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                        HvWCloudClientInfo_s info{};
                        const int rc = comm->OnGetCloudClientInfo(comm_id, &info);
                        if (rc != 0) return rc;
                        // The whole record is stored even when the caller passes null for both
                        // outputs, so the operation can also be used just to refresh the device
                        // record.
                        d->SetFirmwareDownloadStatus(info);
                        if (download_status != nullptr) *download_status = info.fw_download_status;
                        if (progress != nullptr) *progress = info.fw_download_progress;
                        return 0;
                      });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

// ---------------------------------------------------------------- settings

int IPCAppContext::DoGetAudioConfig(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error, nullptr, &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             return comm->GetAudioConfig(replies, t);
                           });
  if (result == 0) {
    result = ReadStep(this, device, &error, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
      HvWAudioConfig_s microphone{};
      // The current bitrate goes in first, so that if the reader leaves the field alone, storing
      // it afterwards changes nothing.
      microphone.bitrate = d->GetMicrophoneBitrate();
      // The null argument leaves out the other half of the audio settings; only the microphone
      // part of the reply is asked for.
      const int rc = comm->OnGetAudioConfig(comm_id, nullptr, &microphone);
      if (rc == 0) d->SetMicrophoneBitrate(microphone.bitrate);
      return rc;
    });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetGroupFaces(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t white) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  // Any non-zero value becomes 1, so a white of 5 still selects list 1. The same normalized number
  // then goes into the request, the read and the choice of the list to replace, which keeps the
  // three in step.
  const int32_t list = white != 0 ? 1 : 0;
  int result = SendAndWait(this, device, ListKind(key), &error, nullptr, &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             return comm->GetGroupFaces(list, replies, t);
                           });
  if (result == 0) {
    result = ReadStep(this, device, &error, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
      int32_t total = 0;
      // A negative count has to be stopped here: cast to size_t for the vector below, -1 would
      // turn into an enormous size.
      if (comm->OnGetTotalFaceNum(comm_id, &total) != 0 || total < 0) return -1;
      // The count the device sends sizes nothing beyond what the list keeps.
      if (total > kComparisonListMax) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: a comparison list of %d faces keeps its first %d\n",
                     static_cast<int>(total), static_cast<int>(kComparisonListMax));
        total = kComparisonListMax;
      }
      std::vector<HvWFaceComparisonFaceInfo_s> faces(static_cast<size_t>(total));
      // With a count of 0 there are no rows to read and the call is skipped, yet the code goes on,
      // so an empty answer from the device empties the kept list.
      if (total > 0 && comm->OnGetGroupFaces(comm_id, list, total, faces.data()) != 0) return -1;
      HvArrayList<FaceEntry>* kept = list != 0 ? d->GetFaceListA() : d->GetFaceListB();
      // The old entries are dropped only once the new rows are in memory; a failing count or read
      // returns earlier and leaves the list as it was.
      kept->deleteAllItems();
      for (const HvWFaceComparisonFaceInfo_s& face : faces) {
        if (kept->addCopy(face) < 0) return -1;
      }
      // The counts are indexed the other way round from the list number: list 1 is counted in
      // counts[0] and list 0 in counts[1]. The value is the one after the cut, so it matches the
      // number of entries added above.
      d->GetFaceComparisonConfig()->counts[list != 0 ? 0 : 1] = total;
      return 0;
    });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetWanStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error, nullptr, &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             return comm->GetWanStatus(replies, t);
                           });
  // The peek takes over the role of the read step. It gets the same error variable as the wait,
  // and it may run only after the wait gave 0, when comm_id names a reply that has arrived.
  if (result == 0) result = PeekWanAddress(&error, device, comm_id);
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetLedStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error, nullptr, &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             return comm->GetLedConfig(replies, t);
                           });
  if (result == 0) {
    result = ReadStep(this, device, &error, "IPCAppContext:: Failed to peek led status\n",
                      [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                        int32_t enabled = 0;
                        const int rc = comm->OnGetLedConfig(comm_id, &enabled);
                        // A failing read skips the store, so the record keeps the last LED state
                        // that was read successfully.
                        if (rc == 0) d->GetSwitchStatusInfo()->led_switch = enabled;
                        return rc;
                      });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetStorageInfo(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error, nullptr, &comm_id,
                           [&](IPCDevice* d, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             // The storage module version decides which request fits, and it is
                             // read from the record, so the choice is made inside the send step
                             // under the lock. The replies of both requests go to the same peek
                             // below.
                             return d->IsStorageModuleVersion2(-1) ? comm->GetHardDiskInfo(replies, t)
                                                                   : comm->GetSdCardInfo(replies, t);
                           });
  if (result == 0) result = PeekSdInfo(&error, device, comm_id);
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetDefaultAp(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error, nullptr, &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             return comm->GetDefaultAp(replies, t);
                           });
  if (result == 0) result = PeekDefaultAp(&error, device, comm_id);
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetApPasswordStatus(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key) {
  const IPCDeviceRef held = HoldListed(this, device);
  static const char kFailed[] = "IPCAppContext:: Failed to get ap password status\n";
  int32_t error = -1;
  int32_t comm_id = 0;
  int result = SendAndWait(this, device, ListKind(key), &error, kFailed, &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             return comm->GetApPasswordStatus(replies, t);
                           });
  if (result == 0) {
    // The send and the read share one log text, so the log alone does not tell which of them
    // failed.
    result = ReadStep(this, device, &error, kFailed, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
      int32_t status = 0;
      const int rc = comm->OnGetPwdStatus(comm_id, &status);
      if (rc == 0) d->GetWlanApInfo()->word = status;
      return rc;
    });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoSetMotionDetection(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key,
                                        int32_t enabled, int32_t sensitivity, int32_t digital_sensitivity) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  // The request is filled in two parts: the caller's three values here, and the people and vehicle
  // switches in the send step, where the record may be read.
  HvWMotionDetection_s motion{};
  motion.enabled = enabled;
  motion.sensitivity = sensitivity;
  motion.digital_sensitivity = digital_sensitivity;
  int result = SendAndWait(this, device, ListKind(key), &error, nullptr, &comm_id,
                           [&](IPCDevice* d, HVWCOMMHLIPC* comm, msgq* replies, const IpcRequestTarget& t) {
                             // The request carries these two switches along with the caller's
                             // values. Without copying them from the record they would go out as
                             // the zeros motion started with.
                             const SmartEventSettings* s = d->GetSmartEventSettings(SMART_EVENT_MOTION);
                             motion.people_enabled = s->people_enabled;
                             motion.vehicle_enabled = s->vehicle_enabled;
                             return comm->SetMotionDetection(&motion, replies, t);
                           });
  if (result == 0) {
    result = WithListedDevice(this, device, [&](IPCDevice* d, HVWCOMMHLIPC*) {
      // The record keeps motion settings in two places. Both are updated under one lock, and only
      // after the device accepted them, so readers of either see the same switch and sensitivity;
      // the digital sensitivity is kept only here.
      SmartEventSettings* s = d->GetSmartEventSettings(SMART_EVENT_MOTION);
      s->enabled = enabled;
      s->sensitivity = sensitivity;
      s->digital_sensitivity = digital_sensitivity;
      d->GetMotionDetectionInfo()->enabled = enabled;
      d->GetMotionDetectionInfo()->sensitivity = sensitivity;
      return 0;
    });
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::DoGetImageOption(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t channel) {
  const IPCDeviceRef held = HoldListed(this, device);
  int32_t error = -1;
  int32_t comm_id = 0;
  // The target is taken by value, unlike in the other operations, because the channel has to be
  // filled in; the one in SendAndWait is const.
  int result = SendAndWait(this, device, ListKind(key), &error, nullptr, &comm_id,
                           [&](IPCDevice*, HVWCOMMHLIPC* comm, msgq* replies, IpcRequestTarget t) {
                             // The common scene with its area-compensation table, of the channel.
                             t.channel = ChannelIdToNumber(channel);
                             return comm->GetAreaCompensationRegion(0, replies, t, 1);
                           });
  // The peek gets the caller's channel id as it came, while the request above carried the number
  // converted from it. Passing the converted number here would name another channel wherever the
  // two differ.
  if (result == 0) result = PeekImageOption(&error, device, comm_id, channel);
  if (error_code != nullptr) *error_code = error;
  return result;
}
