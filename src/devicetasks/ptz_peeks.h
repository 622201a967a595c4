// The pan-tilt reply peeks: a finished reply (by its comm id, in the device's
// request object) read with the pan-tilt readers and stored into the device
// model. Each is called with the device-list lock held (the engine's value
// store locks inside each read) and returns the reader's result: 0, or
// negative with the model unchanged. Counts the device sends are cut to what
// the model's lists and the readers' records hold.
#pragma once
#include <cstdint>
#include <vector>

#include "devicemodel/device.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicemodel/ptz_records.h"

// The channel's (0-based, -1 the first) preset list replaced by the reply's
// presets: display mode -1, no display parameters. count (may be null)
// receives how many were stored. -1 when the device has no such list, or when
// the reply sent the preset module or its list in another form (a reply that
// leaves them out has no presets).
int PeekPresetsLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                      const IpcRequestTarget& target, int32_t* count);
// The reply's presets added at the end of the channel's list, the list held to
// max_total entries. count receives how many were added; the ids the device
// marks read-only are added to read_only (may be null).
int AppendPresetsLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                        const IpcRequestTarget& target, int32_t max_total, int32_t* count,
                        std::vector<int32_t>* read_only);
// The first n presets read (n cut to kPtzPresetMax and to what max_total
// leaves) added at the end of list, numbered in list order.
int AddPresetsLocked(HvArrayList<IPCPRESET_s>* list, const HvWPtzPreset_s* read, int32_t n, int32_t max_total,
                     int32_t* count, std::vector<int32_t>* read_only);
// The channel's tour list replaced by the reply's tours (id, name, status),
// in reply order; count (may be null) tells how many. -1 when the reply sent
// the tour module or its table in another form (a reply that leaves them out
// has no tours).
int PeekToursLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                    const IpcRequestTarget& target, int32_t* count);
// The tours of the ids asked for, each replacing the tour of its id (whose
// status stays) or placed, idle, before the first tour with a larger id. At
// most kPtzTourMax ids.
int PeekSpecificToursLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                            const int32_t* tour_ids, int32_t count, const IpcRequestTarget& target);
// The device's pan-tilt plan list: emptied, then filled with the rows of the
// first weekday, Sunday first, that has any (each entry's day bit set). At
// most kPtzPlanRowMax rows. Always 0.
enum { kPtzPlanRowMax = 24 };
int PeekPtzPlanLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id);
// The device's park settings.
int PeekParkConfigLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, const IpcRequestTarget& target);
// The device's three tracking switches.
int PeekTargetTrackLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, const IpcRequestTarget& target);

// Places tour into the list before the first tour with a larger id, or
// replaces the tour of the same id, which keeps its status. 0, or -1 when no
// memory.
int PlaceTourById(HvArrayList<IPCTOUR_s>* list, const IPCTOUR_s& tour);
