// The context's pan-tilt reply peeks: each reads a finished reply of the
// device's request object (by comm id) and stores it into the device model
// under the device-list lock, through the pan-tilt peeks the tasks use. The
// record is the caller's, found under the same lock (a device that left the
// list meanwhile is not touched: -6).
// Lock order: the device-list lock, then the engine's value store.
#include "context/ipc_app_context.h"
#include "devicetasks/ptz_peeks.h"

template <class Peek>
int IPCAppContext::PeekListedDevice(IPCDevice* device, Peek peek) {
  if (device == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  device_list_->Lock();
  const int r = IsListedDeviceLocked(device) ? peek(device, device->GetComm()) : static_cast<int>(HV_RESULT_NO_DEVICE);
  device_list_->Unlock();
  return r;
}

namespace {

// The reader target of a channel feature: route automatic, the channel
// number, the device's type.
IpcRequestTarget ReaderTarget(const IPCDevice* device, int32_t channel) {
  return IpcRequestTarget(-1, ChannelIdToNumber(channel), device->GetType());
}

int MinusOneOnFailure(int32_t* error_code, int reader_result) {
  if (error_code != nullptr) *error_code = reader_result;
  return reader_result == 0 ? 0 : HV_RESULT_FAILED;
}

}  // namespace

int IPCAppContext::PeekPresets(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel,
                               int32_t* count) {
  return PeekListedDevice(device, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return MinusOneOnFailure(error_code, PeekPresetsLocked(d, comm, comm_id, channel, ReaderTarget(d, channel), count));
  });
}

int IPCAppContext::PeekTours(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel, int32_t* count) {
  return PeekListedDevice(device, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return MinusOneOnFailure(error_code, PeekToursLocked(d, comm, comm_id, channel, ReaderTarget(d, channel), count));
  });
}

int IPCAppContext::PeekTourSpots(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel,
                                 const int32_t* tour_ids, int32_t count) {
  return PeekListedDevice(device, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return MinusOneOnFailure(
        error_code, PeekSpecificToursLocked(d, comm, comm_id, channel, tour_ids, count, ReaderTarget(d, channel)));
  });
}

int IPCAppContext::PeekPtzPlan(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  if (error_code != nullptr) *error_code = 0;
  const int r =
      PeekListedDevice(device, [&](IPCDevice* d, HVWCOMMHLIPC* comm) { return PeekPtzPlanLocked(d, comm, comm_id); });
  return r == HV_RESULT_NO_DEVICE || r == HV_RESULT_FAILED ? r : 0;
}

int IPCAppContext::PeekParkConfig(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  const int32_t incoming = error_code != nullptr ? *error_code : 0;
  return PeekListedDevice(device, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    const int rc = PeekParkConfigLocked(d, comm, comm_id, ReaderTarget(d, channel));
    if (error_code != nullptr) *error_code = rc;
    return (rc | incoming) != 0 ? static_cast<int>(HV_RESULT_FAILED) : 0;
  });
}

int IPCAppContext::PeekTargetTrack(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekListedDevice(device, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return MinusOneOnFailure(error_code, PeekTargetTrackLocked(d, comm, comm_id, ReaderTarget(d, channel)));
  });
}
