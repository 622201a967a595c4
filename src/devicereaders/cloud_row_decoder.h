// CloudRowDecoder: the capability decoders of the cloud's device rows. A row of
// getDeviceDetails ("result") or getIpcPage ("content") carries capability
// members whose text values hold JSON documents shaped like the matching
// section of a device's own reply; each decoder parses one member and fills the
// row's capability block with the keys the device readers use, so a device
// learned through the cloud carries the same bytes as one asked directly.
// The cloud readers call DecodeRow once per row (HVWCOMMHLCLOUD::SetRowDecoder).
// Stateless: one object may serve every cloud request object on any thread; the
// row is the caller's and the engine's value store locks inside.
//
// Every decoder takes (engine, comm id, row, group, comm, row index; -1 for the
// single row of getDeviceDetails), clears its target, sets its defaults, and
// returns 0 when its member was in the row, -1 when not (the target then holds
// its cleared state and defaults) and -1 at once for a null row or engine. A
// member that is no JSON, or not a JSON text in the row (an object is stored
// as an empty text), leaves the target cleared with result 0. Members are read
// whole, however long. Numbers sent as text are read whole (a text that is no
// number gives 0); words compare exactly, member names ignore letter case.
#pragma once
#include <cstdint>

#include "cloudapi/vms_row_decoder.h"

class HVWCOMMUNICATION;
struct HvWRegionDevice_s;

class CloudRowDecoder : public VmsRowDecoder {
 public:
  // The fourteen decoders in the order below (module capabilities cleared first).
  void DecodeRow(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group, const char* comm,
                 int32_t index, int is_channel) override;

  // "device_info": basic_info/... and info/... into caps.deviceInfo. The MAC
  // is a decimal number or the device's "AA-BB-CC-DD-EE-FF" text; the alias is
  // taken from basic_info/device_alias (at most 64 characters).
  static int DecodeDeviceInfo(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                              const char* comm, int32_t index);
  // "module_spec" into caps.moduleSpec: clear 1 zeroes the block first;
  // flicker_support_version is zeroed always; list fields are rebuilt. For a
  // recorder channel (is_channel 1) playback_scale is 1 and playback 7, and a
  // channel whose audio list names a word gets audio_capability 1.
  static int DecodeModuleSpec(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                              const char* comm, int32_t index, int32_t clear, int32_t is_channel);
  // "audio_capability": device_speaker and device_microphone; lists longer than
  // their tables keep the first entries and count what was kept.
  static int DecodeAudioCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                                   const char* comm, int32_t index);
  static int DecodeMotorCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                                   const char* comm, int32_t index);
  static int DecodePtzCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                                 const char* comm, int32_t index);
  // "msg_push": msgPushEnabled from the last child of chn1_msg_push_info (off 0,
  // on 1, another word -1); not cleared.
  static int DecodeMsgPush(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                           const char* comm, int32_t index);
  static int DecodeImageCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                                   const char* comm, int32_t index);
  static int DecodeSmartDetection(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                                  const char* comm, int32_t index);
  // family_face_max_num 5 (valid 0) unless the document gives it.
  static int DecodeAiEnhanceCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                       const char* group, const char* comm, int32_t index);
  // "switch" (the cloud schemas do not declare it: the block stays zero).
  // Enumerations come as numbers or as the device's words (their positions).
  static int DecodeImageSwitch(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                               const char* comm, int32_t index);
  // "alarm_audio_type_capability" (not declared either).
  static int DecodeAlarmAudioTypeCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                            const char* group, const char* comm, int32_t index);
  // "nvr_scale_capability" for a recorder channel, else "playback": at most 16
  // speeds, each value percent-decoded.
  static int DecodeNvrScaleCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                      const char* group, const char* comm, int32_t index, int32_t is_channel);
  // center_calibration 1 unless the document gives it.
  static int DecodeFishEyeCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                     const char* group, const char* comm, int32_t index);
  // "cet": mediaEncrypt from the first child of media_encrypt; not cleared.
  static int DecodeMediaEncrypt(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                                const char* comm, int32_t index);
};
