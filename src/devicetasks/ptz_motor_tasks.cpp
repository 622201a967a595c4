// Lock order: the device-list lock alone (held by the base around the build
// and the read).
#include "devicetasks/ptz_motor_tasks.h"

#include "devicemodel/capability_blocks.h"
#include "devicetasks/internal/ptz_values.h"
#include "platform/result.h"
#include "tasks/ipc_thread_task.h"

namespace {

// Send refused because the device cannot zoom.
constexpr int32_t kNotSupported = -14;

// Reduces the capability to 0 or 1 for the Build methods below, which use it to choose between the
// two request families.
int PtzPrivate(IPCDevice* device, int32_t channel) { return device->IsSupportPTZPrivate(1, channel) != 0 ? 1 : 0; }

}  // namespace

// ---------------------------------------------------------------- motor reads

IPCAPPGETDEVMOTORCAPABILITYTASK::IPCAPPGETDEVMOTORCAPABILITYTASK(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgGetMotorPropsOk, kMsgGetMotorPropsFailed, kMsgGetMotorPropsTimeout) {
  // The request channel is the key's own, the same channel whose capability block Apply fills.
  channel_ = key.channel_id;
}

int32_t IPCAPPGETDEVMOTORCAPABILITYTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetMotorCapability(replies, SendTarget(device));
}

void IPCAPPGETDEVMOTORCAPABILITYTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The reply is read into a local, so a failed read leaves the model's block as it was.
  MotorCapability read{};
  const int rc = comm->OnGetMotorCapability(comm_id_, &read, sent_.channel, sent_.device_type);
  if (rc != 0) {
    ReaderFailed(rc, "motor capability");
    return;
  }
  // A channel may have no capability block. The values read are then dropped without an error
  // report.
  MotorCapability* block = device->GetMotorCapability(key_.channel_id);
  if (block != nullptr) *block = read;
}

IPCAPPGETDEVMOTORSTATUSTASK::IPCAPPGETDEVMOTORSTATUSTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgGetMotorStatusOk, kMsgGetMotorStatusFailed, kMsgGetMotorStatusTimeout) {}

int32_t IPCAPPGETDEVMOTORSTATUSTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetMotorStatus(replies, SendTarget(device));
}

void IPCAPPGETDEVMOTORSTATUSTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  MotorStatus status{};
  // The reader gets the target kept in sent_, so the reply is read for the same channel and device
  // type that the request went to.
  const int rc =
      comm->OnGetMotorStatus(comm_id_, &status.x_coord, &status.y_coord, &status.x_speed, &status.y_speed, sent_);
  if (rc != 0) {
    ReaderFailed(rc, "motor status");
    return;
  }
  // The status is stored in one piece and only after a successful read. No channel is passed, so
  // the model is not told which channel the reading belongs to.
  device->SetMotorStatus(status);
}

IPCAPPSETDEVMOTORCONFIGTASK::IPCAPPSETDEVMOTORCONFIGTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSetMotorParamsOk, kMsgSetMotorParamsFailed, kMsgSetMotorParamsTimeout) {}

// Call this before the task runs, or Build sends zeros. The values go out as given, with no range
// check here or in Build.
void IPCAPPSETDEVMOTORCONFIGTASK::Fill(int32_t x_speed, int32_t y_speed, int32_t sustain) {
  x_speed_ = x_speed;
  y_speed_ = y_speed;
  sustain_ = sustain;
}

int32_t IPCAPPSETDEVMOTORCONFIGTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // This task has no Apply of its own, so it does not itself copy the speeds into the device
  // model.
  return comm->SetMotorConfig(x_speed_, y_speed_, sustain_, replies, SendTarget(device));
}

// ---------------------------------------------------------------- moves

IPCAPPDEVMOTORMOVETOTASK::IPCAPPDEVMOTORMOVETOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgMotorMoveToOk, kMsgMotorMoveToFailed, kMsgMotorMoveToTimeout) {}

void IPCAPPDEVMOTORMOVETOTASK::Fill(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
}

// Sends x and y unchanged to the motor module, or converts them to axis positions for a private
// pan-tilt head. Callers therefore use the same degrees for both kinds of device.
int32_t IPCAPPDEVMOTORMOVETOTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = SendTarget(device);
  if (!PtzPrivate(device, channel_)) return comm->MotorMoveTo(x_, y_, replies, target);
  const PTZCapability* cap = device->GetPTZCapability(channel_);
  // Returning before the send is what refuses the move. The null test must come first, since the
  // ranges below are read from the same record.
  if (cap == nullptr || cap->absolute_move_supported == 0) return HV_RESULT_FAILED;
  // Each axis is mapped with its own range, so the same number of degrees can give different
  // values for pan and tilt.
  const double pan = PtzNormalisedAxis(x_, cap->position_pan_range[0], cap->position_pan_range[1]);
  const double tilt = PtzNormalisedAxis(y_, cap->position_tilt_range[0], cap->position_tilt_range[1]);
  // The four slots after pan and tilt carry the not-set marker, so this request gives values for
  // those two axes only.
  return comm->AbsoluteMove(pan, tilt, kPtzValueNotSet, kPtzValueNotSet, kPtzValueNotSet, kPtzValueNotSet, replies,
                            target);
}

IPCAPPDEVMOTORMOVEBYTASK::IPCAPPDEVMOTORMOVEBYTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgMotorMoveByOk, kMsgMotorMoveByFailed, kMsgMotorMoveByTimeout,
                    kResultKindText) {}

void IPCAPPDEVMOTORMOVEBYTASK::Fill(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
}

int32_t IPCAPPDEVMOTORMOVEBYTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = SendTarget(device);
  if (!PtzPrivate(device, channel_)) return comm->MotorMove(x_, y_, replies, target, &word_);
  const PTZCapability* cap = device->GetPTZCapability(channel_);
  // Relative moves have their own capability flag. A head that accepts an absolute move can still
  // be refused here, and the other way round.
  if (cap == nullptr || cap->relative_move_supported == 0) return HV_RESULT_FAILED;
  const double pan = PtzNormalisedAxis(x_, cap->position_pan_range[0], cap->position_pan_range[1]);
  const double tilt = PtzNormalisedAxis(y_, cap->position_tilt_range[0], cap->position_tilt_range[1]);
  // The address of word_ is handed over here and on the motor path above, so both kinds of device
  // take part in the cloud address report that OnResponse makes.
  return comm->RelativeMove(pan, tilt, kPtzValueNotSet, kPtzValueNotSet, kPtzValueNotSet, kPtzValueNotSet, replies,
                            target, &word_);
}

// The base handles the response first, then the cloud address is fetched for the text result that
// the constructor asked for with kResultKindText. Without the base call the ordinary response
// handling would be lost.
void IPCAPPDEVMOTORMOVEBYTASK::OnResponse() {
  PtzRemoteTask::OnResponse();
  FetchMoveCloudIP();
}

IPCAPPDEVMOTORMOVESTEPTASK::IPCAPPDEVMOTORMOVESTEPTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgMotorStepOk, kMsgMotorStepFailed, kMsgMotorStepTimeout, kResultKindText) {
}

void IPCAPPDEVMOTORMOVESTEPTASK::Fill(int32_t direction, int32_t speed, int32_t timeout_s) {
  direction_ = direction;
  speed_ = speed;
  timeout_s_ = timeout_s;
}

int32_t IPCAPPDEVMOTORMOVESTEPTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = SendTarget(device);
  // The motor module takes the direction alone. After Fill(90, 5, 3) it is sent 90, and the speed
  // 5 and time-out 3 are not used; a private head gets a velocity made from 90 and 5, with the
  // time-out 3.
  if (!PtzPrivate(device, channel_)) return comm->MotorMoveStep(direction_, replies, target, &word_);
  const PtzVelocity v = PtzStepVelocity(direction_, speed_);
  return comm->ContinuousMove(v.pan, v.tilt, kPtzValueNotSet, timeout_s_, replies, target, &word_);
}

void IPCAPPDEVMOTORMOVESTEPTASK::OnResponse() {
  PtzRemoteTask::OnResponse();
  FetchMoveCloudIP();
}

IPCAPPDEVMOTORSTOPTASK::IPCAPPDEVMOTORSTOPTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgMotorStopOk, kMsgMotorStopFailed, kMsgMotorStopTimeout) {}

// No capability record is consulted, so this method has no refusal of its own. A stop goes out
// even to a head whose absolute or relative moves are refused.
int32_t IPCAPPDEVMOTORSTOPTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = SendTarget(device);
  if (!PtzPrivate(device, channel_)) return comm->MotorStop(replies, target);
  return comm->PtzStop(1, 1, 1, replies, target);
}

IPCAPPDEVMOTORZOOMTASK::IPCAPPDEVMOTORZOOMTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDEVMOTORZOOMTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = SendTarget(device);
  // The code differs from the HV_RESULT_FAILED that refused moves return, so a caller can tell a
  // device without zoom from a failed request.
  if (!PtzPrivate(device, channel_)) return kNotSupported;
  const PtzVelocity v = PtzZoomVelocity(zoom_speed_);
  // The -1 is the time-out slot and means none, so the zoom request sets no end to the movement.
  // Pan and tilt come from the same velocity helper as the zoom.
  return comm->ContinuousMove(v.pan, v.tilt, v.zoom, -1, replies, target, nullptr);
}

IPCAPPDEVMANUALCALIBRATETASK::IPCAPPDEVMANUALCALIBRATETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgResetPtzOk, kMsgResetPtzFailed, kMsgResetPtzTimeout) {
  // Replaces the key's channel, so Build asks for private pan-tilt support on channel 0 whichever
  // channel the key names.
  channel_ = 0;
}

int32_t IPCAPPDEVMANUALCALIBRATETASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = SendTarget(device);
  if (!PtzPrivate(device, channel_)) return comm->MotorManualCalibrate(replies, target);
  return comm->PtzManualCalibrate(replies, target);
}

IPCAPPDEVDO3DPOSITIONTASK::IPCAPPDEVDO3DPOSITIONTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgCallPresetOk, kMsgCallPresetFailed, kMsgCallPresetTimeout) {}

int32_t IPCAPPDEVDO3DPOSITIONTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The order is start pan, start tilt, end pan, end tilt. The request gets a bare array, so a
  // swapped pair would pass unnoticed by the compiler. The numbers are not normalised, and private
  // heads are not treated differently.
  const int32_t area[4] = {area_.start_position_pan, area_.start_position_tilt, area_.end_position_pan,
                           area_.end_position_tilt};
  return comm->Position3D(area, replies, SendTarget(device));
}

IPCAppDevSetPanoramaCloseUpAbsoluteMoveTask::IPCAppDevSetPanoramaCloseUpAbsoluteMoveTask(int32_t* id_out,
                                                                                         TaskHost* context,
                                                                                         const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

void IPCAppDevSetPanoramaCloseUpAbsoluteMoveTask::Fill(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
}

int32_t IPCAppDevSetPanoramaCloseUpAbsoluteMoveTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The target is set by hand because this method does not go through SendTarget as the other
  // tasks here do. Assigning sent_ keeps the record of where the request went.
  sent_ = DeviceWide(device);
  return comm->PanoramaCloseupMove(channel_, x_, y_, replies, sent_);
}

IPCAPPDEVSETLENSMASKTASK::IPCAPPDEVSETLENSMASKTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgPrivacyMaskCallOk, kMsgPrivacyMaskCallFailed,
                    kMsgPrivacyMaskCallTimeout) {
  // The mask request uses channel 0 whichever channel the key names, as calibration does.
  channel_ = 0;
}

int32_t IPCAPPDEVSETLENSMASKTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The flag goes out as Fill received it; without a call to Fill it is 0.
  return comm->SetLensMask(enabled_, replies, SendTarget(device));
}
