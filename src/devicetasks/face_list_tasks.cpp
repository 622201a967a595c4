// Lock order: the device-list lock alone (taken around each send and read).
#include "devicetasks/face_list_tasks.h"

#include "devicetasks/gallery_tasks.h"

namespace {

enum : int32_t {
  kStepGroup = 11,
  kStepBlack = 12,
  kStepWhite = 13,
  kStepFamily = 11,
  kStepStrange = 12,
};

}  // namespace

IPCAPPDevGetFaceComparisonGroupInfoTask::IPCAPPDevGetFaceComparisonGroupInfoTask(int32_t* id_out, TaskHost* context,
                                                                                 IPCDevice* device, int32_t list_kind,
                                                                                 int32_t selector)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), selector_(selector) {
  step_ = kStepGroup;
}

int32_t IPCAPPDevGetFaceComparisonGroupInfoTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    if (step == kStepGroup) return comm->GetFaceGroupInfo(selector_ != 0 ? 1 : 0, ReplyQueue(), DeviceTarget(device));
    return comm->GetGroupFaces(step == kStepWhite ? 1 : 0, ReplyQueue(), DeviceTarget(device));
  });
}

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
    error_code_ = r;
    result_ = HV_RESULT_FAILED;
    return;
  }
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
    const int32_t ranged = ai != nullptr && ai->family_face_max_num_valid != 0 ? 1 : 0;
    return comm->GetFamilyFaces(ranged, ranged ? ai->family_face_max_num : 0, ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAPPDevGetAllFaceListTask::OnResponse(int32_t step) {
  // The face lists are the caller's to read from the reply: nothing is stored,
  // and an answered family list goes on to the strange faces.
  GoToStep(result_ == 0 && step == kStepFamily ? kStepStrange : -1);
}
