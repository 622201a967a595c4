// IPCDevice: the motion rectangles and the capability tests the detection and
// alarm tasks use. Callers hold the device-list lock.
#include "devicemodel/device.h"

#include <cstddef>
#include <cstring>

void IPCDevice::SetMotionRegions(const HvWDetectionRect_s* rects, int32_t count) {
  // Null rects or a negative count clears the regions; rectangles past kMotionRectMax are dropped.
  int32_t n = (rects == nullptr || count < 0) ? 0 : (count > kMotionRectMax ? kMotionRectMax : count);
  MotionRegions* regions = motion_regions_.get();
  if (regions == nullptr) return;
  // Clears the old rectangles so that none remain behind a smaller count.
  memset(regions->rects, 0, sizeof(regions->rects));
  for (int32_t i = 0; i < n; ++i) regions->rects[i] = rects[i];
  regions->count = n;
}

int IPCDevice::IsSupportPersonalizedAudioAlarm(int32_t channel_id) {
  // The field is picked by its byte offset in ModuleSpec, and any nonzero answer is reduced to 1.
  return KeyCommonFirst(channel_id, offsetof(ModuleSpec, personalized_audio_alarm), "PersonalizedAudioAlarm") != 0 ? 1
                                                                                                                   : 0;
}

int IPCDevice::HasPtzOrMotor(int32_t channel_id) {
  const ModuleSpec* ms = GetModuleSpec(channel_id);
  // Either capability is enough; a channel without a spec gives 0.
  return (ms != nullptr && (ms->ptz != 0 || ms->motor != 0)) ? 1 : 0;
}

int IPCDevice::HasZoomRange(int32_t channel_id) {
  const PTZCapability* p = GetPTZCapability(channel_id);
  // One nonzero end is enough, so a range from 0 to 30 counts while 0 to 0 means no zoom range.
  return (p != nullptr && (p->position_zoom_range[0] != 0.0f || p->position_zoom_range[1] != 0.0f)) ? 1 : 0;
}
