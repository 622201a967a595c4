// Records the device's status and list readers fill: a page of the device log,
// a client connected to the device, a camera a recorder has added, a media file
// of a file list, an event of the event list, an image upload's state, and the
// park setting of a pan-tilt head. Plain fixed-width records owned by the
// caller, who zeroes them before a read (a value the reply lacks is not written).
#pragma once
#include <cstdint>

enum {
  kDeviceLogEntriesPerPage = 8,
  kDeviceLogTextLen = 128,
};

// One page of the device log: the query it answers, the log's total and the
// page's entries (the number before the entry's tag, and its text).
struct HvWDeviceLogEntry_s {
  int32_t time;
  char text[kDeviceLogTextLen];
};
struct HvWDeviceLogInfo_s {
  int32_t start_time;
  int32_t end_time;
  int32_t page_num;
  int32_t logs_per_page;
  int32_t type;  // 0 all, 1 alarm, 2 abnormal, 3 op, 4 info
  int32_t total;
  HvWDeviceLogEntry_s entries[kDeviceLogEntriesPerPage];
};

// A client connected to the device (a row of "client" of "client_info").
struct HvWClientConnection_s {
  int32_t connect_type;  // index of "local", "p2p", "relay", "rtsp"
  char ip[48];
  char model[256];
  char location[256];  // from the cloud's address look-up, not the device
};

// A camera a recorder has added (a row of "added_dev" of "chm").
struct HvWAddedDevice_s {
  int32_t id;
  int32_t ip;  // IPv4, first octet most significant
  int32_t port;
  int64_t mac;
  int32_t vender;
  int32_t online;
  int32_t passwd_strength;
  char connect_prot[256];
  char name[256];
  char preview_policy[256];
  char manufacturers[256];
};

// A file of the device's media list (one row of the top-level lists of "media").
struct HvWMediaFileItem_s {
  char file_id[64];
  int64_t start_time;  // seconds since 1970
  int64_t end_time;
  int32_t size;
  int32_t event_type;
  int32_t media_type;
  int32_t channel;
  int32_t index;
};

// An event of the device's event list (a row of "events" of "event_push").
struct HvWEventItem_s {
  char event_id[65];
  int32_t event_time;
  int32_t event_type;
  int32_t if_read;
};

// The upload state of an event's images (a row of "images" of "event_push").
struct HvWImageUploadStatus_s {
  char event_id[65];
  int32_t status;  // 0..3
  char url[257];
  int32_t progress;  // 0..100
};

// Where a pan-tilt head goes by itself after a spell without commands
// ("park_config" of "ptz").
struct HvWParkConfig_s {
  int32_t enabled;    // 0 or 1
  int32_t park_time;  // idle seconds before parking, 5 and up
  char action_mode[256];
  int32_t action_id;  // the preset or tour of the action, 1..64
};

// One storage medium of the device (sd_info rows of "sd_manage").
struct HvWDiskInfo_s {
  char disk_name[32];
  int32_t rw_attr;  // index in rw, r, w
  char free_space[16];
  char total_space[16];
  char video_free_space[16];
  char video_total_space[16];
  int32_t status;         // index of the medium's state
  int32_t detect_status;  // index of the detection state
  int32_t type;           // 0 local, 1 remote
  int64_t record_duration;
  int64_t record_free_duration;
  int64_t record_start_time;
  int32_t loop_record_status;
  int32_t write_protect;
};
static_assert(sizeof(HvWDiskInfo_s) == 144, "HvWDiskInfo_s size");
