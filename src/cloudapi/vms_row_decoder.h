// The capability decoders of the VMS device rows, as the device readers call
// them: once per row, after the row's plain fields, to fill the row's capability
// blocks from its capability members (device information, module summary,
// audio, motor, PTZ, message push, image, smart detection, AI enhancement, image
// switch, alarm audio type, recorder scale, fish-eye, media encryption, in that
// order). The object is the caller's; the readers only call it, on their thread.
#pragma once
#include <cstdint>

class HVWCOMMUNICATION;
struct HvWRegionDevice_s;

class VmsRowDecoder {
 public:
  virtual ~VmsRowDecoder() = default;
  // The row's members are in the engine's store under commId, in `group` of
  // `comm`, at `index` (-1 for a single row). isChannel: the row is a channel of a
  // recorder (its parentId is above 0).
  virtual void DecodeRow(HVWCOMMUNICATION* engine, int32_t commId, HvWRegionDevice_s* row, const char* group,
                         const char* comm, int32_t index, int isChannel) = 0;
};
