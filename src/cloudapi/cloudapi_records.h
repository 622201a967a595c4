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
