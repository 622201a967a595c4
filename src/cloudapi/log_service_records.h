// Records of the playback-connection log service: the event switches the log
// server sends, the client facts each upload carries, and an activity (one
// playback or live view of some devices) with the one event it may hold. Plain
// values; the log service context guards them.
#pragma once
#include <cstdint>
#include <vector>

enum {
  kLogDeviceRowsMax = 32,
  kLogEventTypeLen = 20,  // the event type text at the record's start, terminated within it
  kLogEventBytesMax = 280,
  kLogActivityTextLen = 21,
};

// 1 on, 0 off; all on until the server says otherwise.
struct LogServiceSwitches {
  int32_t firstPlayTime = 1;
  int32_t finish = 1;
  int32_t punch = 1;
  int32_t p2p = 1;
  int32_t relay = 1;
  int32_t cloudStorage = 1;
  int32_t changeType = 1;
  int32_t networkChange = 1;
};

// The codec facts of one kind the server recommends; read 1 when all five came.
struct LogCodecEntry {
  int32_t read = 0;
  int32_t supported = 0;
  int32_t maxSupportedWidth = 0;
  int32_t maxSupportedHeight = 0;
  int32_t minUnsupportedWidth = 0;
  int32_t minUnsupportedHeight = 0;
};

struct LogMobileInfo {
  int32_t audioOutGain = 180;
  LogCodecEntry h264Decode;
  LogCodecEntry h265Decode;
  LogCodecEntry h264Encode;
};

struct LogClientInfo {
  char systemModel[31] = "";
  char systemVersion[21] = "";
  char buildNumber[257] = "";
  char appId[65] = "";
  char appCategory[65] = "";
};

struct LogDeviceRow {
  char devId[65] = "";
  char firmwareVersion[129] = "";
  char devModel[65] = "";
};

struct IPCAPPLOGSERVICEACTIVITY {
  uint64_t startTick = 0;  // ms, the clock of the events' ticks
  int32_t eventCount = 0;  // 0 or 1
  int32_t firstSend = 1;
  int32_t deviceCount = 0;  // at most kLogDeviceRowsMax
  int32_t sendCount = 0;    // sends of the stored event
  int32_t finished = 0;
  int64_t activityId = 0;
  char userType[kLogActivityTextLen] = "";
  char activityType[kLogActivityTextLen] = "";
  LogDeviceRow devices[kLogDeviceRowsMax];
  std::vector<uint8_t> event;  // the stored event's kept bytes, empty when none
};
