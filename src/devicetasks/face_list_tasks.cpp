// Lock order: the device-list lock alone (taken around each send and read).
#include "devicetasks/face_list_tasks.h"

#include "cloudtasks/cloud_task_host.h"
#include "cloudtasks/face_album_task.h"
#include "devicetasks/gallery_task_host.h"
#include "devicetasks/gallery_tasks.h"
#include "devicetasks/image_mask_peeks.h"
#include "devicetasks/reply_sections.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// The steps of three tasks share these numbers: 11 is the group read, the family read or the
// source write, so a step means something only inside its own task. The source task walks from 12
// to 15 by adding one, which is why its read steps must stay consecutive and kStepSourceWhite must
// stay the last of them.
enum : int32_t {
  kStepGroup = 11,
  kStepBlack = 12,
  kStepWhite = 13,
  kStepFamily = 11,
  kStepStrange = 12,
  kStepSource = 11,
  kStepSourceRead = 12,
  kStepSourceGroup = 13,
  kStepSourceBlack = 14,
  kStepSourceWhite = 15,
  kStepCloudAlbum = 16,
};

}  // namespace

IPCAPPDevGetFaceComparisonGroupInfoTask::IPCAPPDevGetFaceComparisonGroupInfoTask(int32_t* id_out, TaskHost* context,
                                                                                 IPCDevice* device, int32_t list_kind,
                                                                                 int32_t selector)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), selector_(selector) {
  step_ = kStepGroup;
}

// Steps 12 and 13 differ only in the flag passed to GetGroupFaces: 0 for the black list, 1 for the
// white one. Any nonzero selector is sent as 1, and OnResponse turns it the same way so that the
// reply is read as the group it was asked for.
int32_t IPCAPPDevGetFaceComparisonGroupInfoTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    if (step == kStepGroup) return comm->GetFaceGroupInfo(selector_ != 0 ? 1 : 0, ReplyQueue(), DeviceTarget(device));
    return comm->GetGroupFaces(step == kStepWhite ? 1 : 0, ReplyQueue(), DeviceTarget(device));
  });
}

// The end of the task is chosen first and a further step only after a good read, so each early
// return ends the task. GoToStep keeps the comm id, which the reads below still need.
void IPCAPPDevGetFaceComparisonGroupInfoTask::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) return;
  int32_t cloud_compares = 0;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    if (step != kStepGroup) {
      StoreComparisonFaces(device, comm, comm_id_, step == kStepWhite ? 1 : 0);
      return 0;
    }
    FaceComparisonSettings group{};
    const int read = comm->OnGetFaceGroupInfo(selector_ != 0 ? 1 : 0, &group, comm_id_);
    if (read == 0) device->GetFaceComparisonConfig()->settings = group;
    cloud_compares = device->GetSwitchStatusInfo()->face_comparison_alarm_source != 0 ? 1 : 0;
    return read;
  });
  if (r != 0) {
    ReadFailed(r);
    return;
  }
  // Both tests look at the step that was answered, not at the one just chosen; otherwise 11 would
  // run on to 13 and leave out the black list.
  if (step == kStepGroup && !cloud_compares) GoToStep(kStepBlack);
  if (step == kStepBlack) GoToStep(kStepWhite);
}

IPCAPPDevGetAllFaceListTask::IPCAPPDevGetAllFaceListTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                         int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  step_ = kStepFamily;
}

int32_t IPCAPPDevGetAllFaceListTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    if (step == kStepStrange) return comm->GetStrangeFaces(0, 0, ReplyQueue(), DeviceTarget(device));
    const AICapability* ai = device->GetAICapability(-1);
    // Without an AI capability record, or with its maximum not marked valid, the request goes out
    // unranged with a maximum of 0; a valid maximum of 500 gives the pair 1 and 500.
    const int32_t ranged = ai != nullptr && ai->family_face_max_num_valid != 0 ? 1 : 0;
    return comm->GetFamilyFaces(ranged, ranged ? ai->family_face_max_num : 0, ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAPPDevGetAllFaceListTask::OnResponse(int32_t step) {
  // The host's gallery peek reads the list; nothing reaches the model or the
  // result message. A reply that holds its list in another form fails the
  // task; an answered family list goes on to the strange faces.
  if (result_ == 0) {
    GalleryTaskHost* host = GalleryHostOf(context_);
    IPCDevice* device = AccessTaskDevice().device();  // the task's held record: valid past the lock
    int32_t error = 0;
    // Failure is assumed until a peek has run, so a missing host or a device that left the list
    // ends the task with HV_RESULT_FAILED instead of a good result.
    int peeked = HV_RESULT_FAILED;
    if (host != nullptr && device != nullptr) {
      peeked = step == kStepFamily ? host->PeekFamilyFaces(&error, device, comm_id_, nullptr)
                                   : host->PeekStrangeFaces(&error, device, comm_id_, nullptr);
      error_code_ = error;
    }
    if (peeked != 0) result_ = peeked;
  }
  GoToStep(result_ == 0 && step == kStepFamily ? kStepStrange : -1);
}

IPCAPPDevSetFaceComparisonAlarmSourceTask::IPCAPPDevSetFaceComparisonAlarmSourceTask(int32_t* id_out, TaskHost* context,
                                                                                     IPCDevice* device,
                                                                                     int32_t list_kind, int32_t channel,
                                                                                     int32_t alarm_source)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel), alarm_source_(alarm_source) {
  step_ = kStepSource;
}

// Starts the cloud's task and returns kCommIdNotSent in both outcomes, since no device request is
// made: after a good start the wait hangs on sub_request_id_, after a failed one the task has
// already ended. The cloud id is copied out under the lock because posting happens outside it.
int32_t IPCAPPDevSetFaceComparisonAlarmSourceTask::PostCloudAlbum() {
  char cloud_id[sizeof(IPCDeviceBaseInfo::CloudDeviceID)] = "";
  const int listed = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    str_copy_field(cloud_id, device->GetCloudDeviceId());
    return 0;
  });
  auto* host = dynamic_cast<CloudTaskHost*>(context_);
  int32_t id = kCommIdNotSent;
  int r = HV_RESULT_FAILED;
  if (listed != 0) {
    r = HV_RESULT_NO_DEVICE;
  } else if (host != nullptr && cloud_id[0] != '\0') {
    r = PostCloudGetCloudFaceAlbumComparisonInfo(host, &id, cloud_id, IPCDeviceKey{device_id_, list_kind_, channel_},
                                                 1);
  }
  // A post that reports success but leaves no usable id counts as failed too, as there would be no
  // reply to wait for; r is then 0, so HV_RESULT_FAILED takes its place.
  if (r != 0 || id == kCommIdNotSent || id == 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppExecutorDev:: cloud face album comparison not started\n");
    result_ = r != 0 ? r : HV_RESULT_FAILED;
    GoToStep(-1);
    return kCommIdNotSent;
  }
  sub_request_id_ = id;
  return kCommIdNotSent;
}

int32_t IPCAPPDevSetFaceComparisonAlarmSourceTask::SendRequest(int32_t step) {
  if (step == kStepCloudAlbum) return PostCloudAlbum();
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = DeviceTarget(device);
    switch (step) {
      case kStepSource:
        return comm->SetFaceComparisonAlarmSource(alarm_source_, ReplyQueue(), target);
      case kStepSourceRead:
        return comm->GetFaceComparison(ReplyQueue(), target);
      case kStepSourceGroup:
        // The group asked for follows the comparison mode that step 12 has just read back, so this
        // step has to come after it. OnResponse takes the same field again to name the group it
        // reads.
        return comm->GetFaceGroupInfo(device->GetSwitchStatusInfo()->face_comparison_status[1] != 0 ? 1 : 0,
                                      ReplyQueue(), target);
      default:
        return comm->GetGroupFaces(step == kStepSourceWhite ? 1 : 0, ReplyQueue(), target);
    }
  });
}

void IPCAPPDevSetFaceComparisonAlarmSourceTask::OnResponse(int32_t step) {
  GoToStep(-1);
  // The cloud's album task ended: its result (already the task's) is all there is.
  if (result_ != 0 || step == kStepCloudAlbum) return;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    switch (step) {
      case kStepSource:
        // The model takes the new source only once the device has accepted it.
        device->GetSwitchStatusInfo()->face_comparison_alarm_source = alarm_source_;
        return 0;
      case kStepSourceRead: {
        const int read = PeekFaceComparisonLocked(device, comm, comm_id_);
        return read != 0 ? IPCUtils::MapCommResult(read) : 0;
      }
      case kStepSourceGroup: {
        const int32_t white = device->GetSwitchStatusInfo()->face_comparison_status[1] != 0 ? 1 : 0;
        FaceComparisonSettings group{};
        const int read = comm->OnGetFaceGroupInfo(white, &group, comm_id_);
        if (read == 0) device->GetFaceComparisonConfig()->settings = group;
        return read;
      }
      default:
        StoreComparisonFaces(device, comm, comm_id_, step == kStepSourceWhite ? 1 : 0);
        return 0;
    }
  });
  if (r != 0) {
    result_ = r < 0 ? r : HV_RESULT_FAILED;
    return;
  }
  // Source 1 leaves the device's own lists unread and hands over to the cloud task. Other sources
  // step through 12, 13, 14 and 15; at 15 neither branch applies and the end chosen above stands.
  if (step == kStepSource && alarm_source_ == 1) {
    GoToStep(kStepCloudAlbum);
  } else if (step < kStepSourceWhite) {
    GoToStep(step + 1);
  }
}
