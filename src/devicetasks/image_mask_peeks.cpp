// Lock order: the caller holds the device-list lock; the engine's value store
// locks inside each read.
#include "devicetasks/image_mask_peeks.h"

#include "devicemodel/capability_blocks.h"
#include "devicemodel/channel.h"
#include "devicemodel/settings_records.h"

namespace {

// Where a region read of the channel goes: *channel_out the channel record of a
// device that is not a camera (null for the device itself). false when the
// device has no such channel (nothing is stored).
bool RegionHolder(IPCDevice* device, int32_t channel, IPCChannel** channel_out) {
  *channel_out = nullptr;
  // A camera keeps these records on the device itself, so its channel id is ignored; an id below 0
  // means the device too. Both give true with *channel_out null, which callers read as "use the
  // device's record". A recorder asked for channel 3 gets the record FindById returns.
  if (device->GetType() == DEVICE_TYPE_CAMERA || channel < 0) return true;
  *channel_out = device->GetChannelList()->FindById(channel);
  // On false the callers return 0 before calling a reader, so a channel id missing from the list
  // counts as nothing to do and not as a failed read.
  return *channel_out != nullptr;
}

// The row of a channel in the per-channel tables of the cover module.
int32_t ChannelRow(int32_t channel) { return channel < 0 ? 0 : channel; }

}  // namespace

int PeekPtzCapabilityLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                            const IpcRequestTarget& target) {
  if (device == nullptr || comm == nullptr) return -1;
  // Read into a local first: when the reader fails, whatever it left here is dropped and the
  // stored block stays as it was.
  PTZCapability read{};
  const int rc = comm->OnGetPtzCapability(&read, comm_id, target.channel, target.device_type);
  if (rc != 0) return rc;
  // c stays null for anything but a recorder with an id of 0 or above, so the private pan-tilt
  // question below is put only for a channel that was found.
  IPCChannel* c =
      device->GetType() == DEVICE_TYPE_RECORDER && channel >= 0 ? device->GetChannelList()->FindById(channel) : nullptr;
  if (c != nullptr && device->IsSupportPTZPrivate(0, channel) != 0) {
    *c->GetPTZCapability() = read;
  } else {
    device->SetPTZCapability(read);
  }
  return 0;
}

int PeekOsdCapabilityLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, const IpcRequestTarget& target) {
  if (device == nullptr || comm == nullptr) return -1;
  if (device->GetType() != DEVICE_TYPE_CAMERA) return 0;
  OsdCapability read{};
  const int rc = comm->OnGetOsdCapability(comm_id, &read, 1, target);
  if (rc == 0) device->SetOsdCapability(read);
  return rc;
}

int PeekCoverRegionsLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                           const IpcRequestTarget& target) {
  if (device == nullptr || comm == nullptr) return -1;
  IPCChannel* c = nullptr;
  if (!RegionHolder(device, channel, &c)) return 0;
  CoverRegionInfo read{};
  const int rc = comm->OnGetCoverRegions(comm_id, &read, target);
  if (rc != 0) return rc;
  CoverRegionInfo* held = c != nullptr ? c->GetCoverRegionInfo() : device->GetCoverRegionInfo();
  // The whole record is replaced next, so the stored switch has to be carried over first. If
  // held->enabled is 1 and a recorder's reply leaves read.enabled at 0, the store without this
  // line would switch the mask off in the model on each region read.
  if (target.device_type != DEVICE_TYPE_CAMERA) read.enabled = held->enabled;
  *held = read;
  return 0;
}

int PeekCoverEnabledLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel) {
  if (device == nullptr || comm == nullptr) return -1;
  IPCChannel* c = nullptr;
  if (!RegionHolder(device, channel, &c)) return 0;
  int32_t enabled = 0;
  // A device asked with -1 reads row 0 of the table, channel 3 reads row 3.
  const int rc = comm->OnGetCoverInfo(&enabled, comm_id, ChannelRow(channel));
  if (rc != 0) return rc;
  (c != nullptr ? c->GetCoverRegionInfo() : device->GetCoverRegionInfo())->enabled = enabled;
  return 0;
}

int PeekRoiRegionsLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel) {
  if (device == nullptr || comm == nullptr) return -1;
  IPCChannel* c = nullptr;
  if (!RegionHolder(device, channel, &c)) return 0;
  ROIRegionInfo main_roi{};
  ROIRegionInfo minor_roi{};
  // One call fills both records before either is stored, so a failure cannot leave a new main
  // record beside an old minor one.
  const int rc = comm->OnGetRoi(comm_id, &main_roi, &minor_roi);
  if (rc != 0) return rc;
  if (c != nullptr) {
    c->SetROIRegionInfo(main_roi);
    c->SetROIRegionInfo2(minor_roi);
  } else {
    device->SetROIRegionInfo(main_roi);
    device->SetROIRegionInfo2(minor_roi);
  }
  return 0;
}

int PeekRoiEnabledLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel) {
  if (device == nullptr || comm == nullptr) return -1;
  IPCChannel* c = nullptr;
  if (!RegionHolder(device, channel, &c)) return 0;
  int32_t enabled = 0;
  // Only the main record's switch is taken from this row; the minor record keeps what the region
  // read stored.
  const int rc = comm->OnGetCoverRoi(&enabled, comm_id, ChannelRow(channel));
  if (rc != 0) return rc;
  (c != nullptr ? c->GetROIRegionInfo() : device->GetROIRegionInfo())->enabled = enabled;
  return 0;
}

int PeekFaceComparisonLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id) {
  if (device == nullptr || comm == nullptr) return -1;
  int32_t enabled = 0;
  int32_t mode = 0;
  int32_t source = 0;
  const int rc = comm->OnGetFaceComparison(comm_id, &enabled, &mode, &source);
  if (rc != 0) return rc;
  // The reply's values go to two places: switch and mode through this setter, the alarm source
  // into the switch status record. Both writes follow the check of rc, so the three values change
  // together.
  device->SetFaceComparisonStatus(enabled, mode);
  device->GetSwitchStatusInfo()->face_comparison_alarm_source = source;
  return 0;
}

int PeekCameraStreamCapabilityLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t conf,
                                     const IpcRequestTarget& target) {
  if (device == nullptr || comm == nullptr) return -1;
  if (device->GetType() != DEVICE_TYPE_CAMERA) return 0;
  constexpr int32_t kStreams = 3;  // main, minor, third
  constexpr int32_t kThird = 2;
  // Filled stream by stream and stored only after the loop, so a failure at index 0 or 1 returns
  // with the three stored records untouched.
  AvCapabilityInfo read[kStreams] = {};
  for (int32_t s = 0; s < kStreams; ++s) {
    const int rc = conf != 0 ? comm->OnGetVideoStreamConf(comm_id, &read[s], s, target)
                             : comm->OnGetVideoCapability(comm_id, &read[s], s, target);
    if (rc == 0) continue;
    // A camera without a third stream sends none: its record stays empty.
    if (s != kThird) return rc;
    // Clears whatever the failed read put there. Reader results of 0, 0 and -1 thus store main,
    // minor and an empty third record, and the peek still gives 0.
    read[s] = AvCapabilityInfo{};
  }
  device->SetAvCapability1(read[0]);
  device->SetAvCapability2(read[1]);
  device->SetAvCapability3(read[kThird]);
  return 0;
}
