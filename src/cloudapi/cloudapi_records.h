// Records the cloud request readers fill for their callers. Plain values, copied
// freely; no locking of their own.
#pragma once
#include <cstdint>
#include <vector>

enum {
  APP_VERSION_TEXT_LEN = 257,
  APP_VERSION_DIGEST_LEN = 65,  // 64 hex digits (SHA-256) and the terminator
  APP_UPGRADE_LEVEL_OPTIONAL = 1000,
  APP_UPGRADE_LEVEL_FORCED = 2000,
};

// The device network-search settings the local back end keeps. Addresses are IPv4
// addresses as unsigned 32-bit numbers, first octet most significant; ends[i]
// closes the range starts[i] opens.
struct IPCAppNetworkConfig_s {
  int32_t errorCode = 0;
  bool isDefault = true;
  std::vector<int64_t> starts;
  std::vector<int64_t> ends;
};

// The newest application version a version check found.
struct AppVersionInfo_s {
  int32_t versionCode = 0;
  char versionName[APP_VERSION_TEXT_LEN] = "";
  char versionLog[APP_VERSION_TEXT_LEN] = "";
  char appUrl[APP_VERSION_TEXT_LEN] = "";
  // The installer's digest as the reply gave it (hex: 32 digits MD5, 64 SHA-256),
  // empty when it gave none. The download checks the file against it.
  char digest[APP_VERSION_DIGEST_LEN] = "";
  int32_t size = 0;
  int32_t upgradeLevel = 0;  // APP_UPGRADE_LEVEL_*
};

enum {
  TERMINAL_LOGIN_LOG_MAX = 10,
  CLOUD_RECORD_TEXT_LEN = 256,
  MULTI_VERSION_MD5_LEN = 36,
};

// One sign-in of the cloud account on some terminal.
struct TerminalLoginLog_s {
  char ip[CLOUD_RECORD_TEXT_LEN] = "";
  char loginAt[CLOUD_RECORD_TEXT_LEN] = "";
  char location[CLOUD_RECORD_TEXT_LEN] = "";
  char model[CLOUD_RECORD_TEXT_LEN] = "";
  char appType[CLOUD_RECORD_TEXT_LEN] = "";
  char terminalUUID[CLOUD_RECORD_TEXT_LEN] = "";
};

// One configuration file the cloud keeps for the program: its kind, version,
// name and where to fetch it (with its MD5 when the cloud gives one).
struct MultiVersionConfig_s {
  char type[CLOUD_RECORD_TEXT_LEN] = "";
  int32_t version = 0;
  char name[CLOUD_RECORD_TEXT_LEN] = "";
  char url[CLOUD_RECORD_TEXT_LEN] = "";
  char md5[MULTI_VERSION_MD5_LEN] = "";
};

enum { FOREST_TEXT_LEN = 128 };

// A node of the project or site forest.
struct HvWVMSProjectForest_s {
  int64_t id = -1;
  char name[FOREST_TEXT_LEN] = "";
  char role[FOREST_TEXT_LEN] = "";
  int32_t lvl = -1;
  int64_t parentId = 0;  // the node whose "subs" held it; 0 for a top node
  int32_t devNum = 0;    // site forest only
};

// A camera under a forest node.
struct ForestIpcEntry_s {
  int64_t id = 0;
  int64_t pid = 0;
  int32_t channel = 0;
  char name[FOREST_TEXT_LEN] = "";
  int32_t status = 0;
};

// A recorder under a forest node.
struct ForestNvrEntry_s {
  int64_t id = 0;
  char name[FOREST_TEXT_LEN] = "";
};
