// Reading a camera's message-alarm plan replies into its record, shared by the
// tasks that ask for the plan. Callers hold the device-list lock for the
// record and its request object; nothing here keeps either.
#pragma once
#include <cstdint>

#include "devicemodel/device.h"
#include "devicemodel/hvwcommhlipc.h"

// The plan section a channel id asks: the device itself and channel 0 are both
// the first section.
inline int32_t MsgAlarmPlanSection(int32_t channel_id) { return channel_id < 0 ? 1 : channel_id + 1; }

// The separate sound and light weeks of the reply comm_id into the device's
// message-alarm plan schedule: where both have a day the light one wins, a day
// neither has is kept. The reader's result.
int StoreMsgAlarmWeek(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t sound, int32_t light,
                      IpcRequestTarget target);

// The plan entries and switch of section in the reply comm_id, stored on a
// good read. The reader's result.
int StoreMsgAlarmPlan(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t section);
