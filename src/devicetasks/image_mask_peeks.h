// The reply peeks of a channel's masks and capabilities: a finished reply (by
// its comm id, in the device's request object) read with its reader and
// stored into the device model. Shared by the context's peeks and the tasks
// that read the same replies. Each is called with the device-list lock held
// (the engine's value store locks inside each read) and returns the reader's
// result: 0, or nonzero with the model unchanged. A channel id (0-based, -1
// the device) the device does not have stores nothing and gives 0.
#pragma once
#include <cstdint>

#include "devicemodel/device.h"
#include "devicemodel/hvwcommhlipc.h"

// The pan-tilt capability, read whole into a zeroed record: into a recorder
// channel's block where that channel has private pan-tilt control, else the
// device's. target carries the channel number and the device type.
int PeekPtzCapabilityLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                            const IpcRequestTarget& target);
// A camera's OSD capability; other devices store nothing.
int PeekOsdCapabilityLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, const IpcRequestTarget& target);
// The privacy-mask regions: into the channel of a device that is not a camera,
// else the device. Where the reply carries no switch (any device but a
// camera) the stored switch stays.
int PeekCoverRegionsLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                           const IpcRequestTarget& target);
// The privacy-mask switch of the channel's row of cover_info. A failed read
// keeps the stored switch.
int PeekCoverEnabledLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel);
// Both ROI records (main and minor, each with its switch and region), placed as
// the privacy-mask regions are.
int PeekRoiRegionsLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel);
// A recorder channel's ROI switch (the cover module's ROI row of the channel)
// into its main ROI record. A failed read keeps the stored switch.
int PeekRoiEnabledLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel);
// Face comparison's switch, mode and alarm source, read whole (a value the
// reply lacks is stored as 0).
int PeekFaceComparisonLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id);
// A camera's three stream capability records (main, minor, third): from a
// video_capability reply (conf 0: each list as given) or from the stream
// configuration (conf 1: its limits as lists, frame rates as the protocol's
// codes). A stream the reply lacks leaves its record empty; a configuration
// without main or minor fails. Other devices store nothing.
int PeekCameraStreamCapabilityLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t conf,
                                     const IpcRequestTarget& target);
