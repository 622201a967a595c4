/*
 * Walks one fixed chain of steps, 10 to 13, in which SendRequest starts a step and OnResponse or a
 * failure picks the next, -1 ending the chain. The cloud's answer, active_type_, goes to the store
 * and also decides white_, the group asked of the device. The device's reply is copied onto its
 * record, and two visitor-list sub-tasks follow. The device is looked up again for each use
 * because it can leave its list between steps, so no device pointer is held across an unlock.
 */
#include "cloudtasks/face_album_task.h"

#include <new>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/internal/send_refusal.h"
#include "cloudtasks/visitor_tasks.h"
#include "devicemodel/device_list_context.h"
#include "util/hvwlog.h"

namespace {

// SendRequest returns this when it leaves no request of its own to wait for: a sub-task was
// posted, or the next step has already been set to -1.
constexpr int32_t kNotSent = static_cast<int32_t>(0x80000000u);
constexpr int32_t kStepActiveAlbum = 10;
constexpr int32_t kStepDeviceGroup = 11;
constexpr int32_t kStepAlbum1 = 12;
constexpr int32_t kStepAlbum0 = 13;
constexpr int32_t kFaceService = 0;

// The key's channel_id is left out of the lookup and -1 passed instead. The caller holds the
// list's lock and stops using the pointer once it unlocks.
IPCDevice* FindKeyed(CloudTaskHost* host, const IPCDeviceKey& key) {
  IPCDeviceListContext* list = host->GetDeviceListContext();
  return list != nullptr ? list->FindDeviceById(nullptr, IPCDeviceKey{key.device_id, key.list_kind, -1}, 0) : nullptr;
}

}  // namespace

IPCCloudGetCloudFaceAlbumComparisonInfoTask::IPCCloudGetCloudFaceAlbumComparisonInfoTask(int32_t* id_out,
                                                                                         CloudTaskHost* host,
                                                                                         const char* device_id,
                                                                                         const IPCDeviceKey& key)
    : CloudServiceMemberTask(id_out, host, device_id, key.channel_id), key_(key) {
  IPCDeviceListContext* list = host != nullptr ? host->GetDeviceListContext() : nullptr;
  if (list != nullptr) {
    list->Lock();
    // Only the fact is kept, not the pointer. SendToDevice uses it to tell a device that was
    // absent from the start, which ends the task without an error, from one that left later, which
    // is HV_RESULT_NO_DEVICE.
    device_found_ = FindKeyed(host, key_) != nullptr ? 1 : 0;
    list->Unlock();
  }
}

void IPCCloudGetCloudFaceAlbumComparisonInfoTask::OnStart() { SetNextStep(kStepActiveAlbum); }

int32_t IPCCloudGetCloudFaceAlbumComparisonInfoTask::SendRequest(int32_t step) {
  switch (step) {
    case kStepActiveAlbum: {
      HvWCommHLCloudService* cs = Service();
      if (cs == nullptr) return HV_RESULT_FAILED;
      return RefusedAsFailure(cs->GetComparisonType(cloud_device_id_, channel_, ReplyQueue()));
    }
    case kStepDeviceGroup:
      return SendToDevice();
    default: {
      // The album's visitor list as a sub-task; its result decides the next step.
      const int32_t type = step == kStepAlbum1 ? 1 : 0;
      const int r =
          PostCloudGetVisitorListForType(host_, &sub_request_id_, type, cloud_device_id_, channel_, kFaceService, 1);
      // A sub-task that could not be posted will send no result, so the chain has to be ended here
      // with the post's own code.
      if (r != 0) {
        sub_request_id_ = kNotSent;
        result_ = r;
        SetNextStep(-1);
      }
      return kNotSent;
    }
  }
}

int32_t IPCCloudGetCloudFaceAlbumComparisonInfoTask::SendToDevice() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (!device_found_ || list == nullptr) {
    SetNextStep(-1);  // no device: the cloud's answer is all there is
    return kNotSent;
  }
  // The flag is the inverse of the album type: type 0 gives 1, type 1 or any other value gives 0.
  // It stays in a member because ReadGroup must read the reply with the same flag.
  white_ = active_type_ == 0 ? 1 : 0;
  int32_t id = kNotSent;
  list->Lock();
  IPCDevice* d = FindKeyed(host_, key_);
  HVWCOMMHLIPC* comm = d != nullptr ? d->GetComm() : nullptr;
  if (comm != nullptr) {
    IpcRequestTarget target(d->IsCloudRoute(key_.list_kind, 0), -1, -1);
    id = comm->GetFaceGroupInfo(white_, host_->ReplyQueue(), target);
  }
  list->Unlock();
  if (d == nullptr) {
    // The device left its list since the task began.
    result_ = HV_RESULT_NO_DEVICE;
    SetNextStep(-1);
    return kNotSent;
  }
  // The device is there but has no comm, or its comm sent nothing. That is a failure, unlike the
  // kNotSent returns above.
  return id == kNotSent ? HV_RESULT_FAILED : RefusedAsFailure(id);
}

void IPCCloudGetCloudFaceAlbumComparisonInfoTask::ReadGroup() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  HvWFaceGroupInfo_s group{};
  list->Lock();
  IPCDevice* d = FindKeyed(host_, key_);
  HVWCOMMHLIPC* comm = d != nullptr ? d->GetComm() : nullptr;
  // Without a comm r stays HV_RESULT_FAILED, so r == 0 also proves that d is not null on the next
  // line.
  const int r = comm != nullptr ? comm->OnGetFaceGroupInfo(white_, &group, comm_id_) : HV_RESULT_FAILED;
  if (r == 0) d->SetFaceGroupInfo(group);
  list->Unlock();
  // After the unlock d is only compared with null, never followed.
  if (d == nullptr) {
    result_ = HV_RESULT_NO_DEVICE;
  } else if (r != 0) {
    result_ = HV_RESULT_FAILED;
  }
}

void IPCCloudGetCloudFaceAlbumComparisonInfoTask::OnResponse(int32_t step) {
  if (EndedByReply()) return;
  switch (step) {
    case kStepActiveAlbum: {
      const int r = Service()->OnGetComparisonType(comm_id_, &active_type_);
      auto store = Store();
      // The cloud's own code is kept when there is one; a missing store becomes HV_RESULT_FAILED.
      if (r != 0 || store == nullptr) return ReadFailed(r != 0 ? r : HV_RESULT_FAILED);
      store->Lock();
      store->SetFaceAlbumState(active_type_);
      store->Unlock();
      SetNextStep(kStepDeviceGroup);
      return;
    }
    case kStepDeviceGroup:
      ReadGroup();
      SetNextStep(result_ == 0 ? kStepAlbum1 : -1);
      return;
    case kStepAlbum1:
      SetNextStep(kStepAlbum0);
      return;
    default:
      SetNextStep(-1);
      return;
  }
}

int PostCloudGetCloudFaceAlbumComparisonInfo(CloudTaskHost* host, int32_t* id_out, const char* device_id,
                                             const IPCDeviceKey& key, int internal) {
  if (host == nullptr || !CsTextFits(device_id, kCsDeviceIdMax)) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCCloudGetCloudFaceAlbumComparisonInfoTask(id_out, host, device_id, key);
  if (task == nullptr) return HV_RESULT_FAILED;
  return PostCloudServiceMember(host, task, internal);
}
