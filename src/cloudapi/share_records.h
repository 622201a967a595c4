// Records the share readers fill: one share (intimate or social) and the
// per-entry result of sharing a device list. Plain values, copied freely.
#pragma once
#include <cstdint>

#include "comm/hvwcommhl.h"

enum {
  SHARE_TEXT_LEN = 256,
  SHARE_BAR_ITEMS_MAX = 16,  // pieces of a "|" list kept
  SHARE_PAGE_MAX = 50,       // entries the list readers' callers hold
};

typedef char ShareBarItems[SHARE_BAR_ITEMS_MAX][COMMHL_JOIN_TEXT_LEN];

// One share. The list readers fill element i of the caller's array of
// SHARE_PAGE_MAX records.
struct CloudShareInfo_s {
  char shareId[SHARE_TEXT_LEN] = "";
  char deviceId[SHARE_TEXT_LEN] = "";
  char ownerUserName[SHARE_TEXT_LEN] = "";
  char sharerUserName[SHARE_TEXT_LEN] = "";
  char version[SHARE_TEXT_LEN] = "";
  char name[32] = "";
  int32_t type = 0;  // 0 device, 1 social
  // Intimate shares.
  ShareBarItems periods = {};
  int32_t periodCount = 0;
  ShareBarItems permissions = {};
  int32_t permissionCount = 0;
  // Social shares.
  char password[SHARE_TEXT_LEN] = "";  // the share's own password as the cloud returns it
  char datetime[SHARE_TEXT_LEN] = "";
  ShareBarItems platforms = {};
  int32_t platformCount = 0;
  char uploaderKey[SHARE_TEXT_LEN] = "";
  char tokenType[SHARE_TEXT_LEN] = "";
  int32_t streamType = 0;
  int32_t protocol = 0;
  char relayServer[SHARE_TEXT_LEN] = "";
  int32_t relayPort = 0;
  int32_t relaysPort = 0;
  char relayRequestUrl[SHARE_TEXT_LEN] = "";
  char localRequestUrl[SHARE_TEXT_LEN] = "";
  char relayVersion[SHARE_TEXT_LEN] = "";
  // Both kinds.
  char groupId[SHARE_TEXT_LEN] = "";
  char shareCreatedTime[SHARE_TEXT_LEN] = "";
  int32_t shareExpiresIn = 0;  // seconds
  int32_t shareType = 0;       // 0 shared to an account, 1 shared by barcode
  char subDevice[SHARE_TEXT_LEN] = "";
  char category[SHARE_TEXT_LEN] = "";
  int32_t seqNum = 0;
  char seqId[SHARE_TEXT_LEN] = "";
  char alias[SHARE_TEXT_LEN] = "";
  int32_t isOnline = 0;  // 0 offline, 1 online
  char deviceType[260] = "";
  int64_t deviceMac = 0;
  int32_t enable = 0;
};

// A share the owner or the sharer acts on: cancel, delete, or answer an
// invitation (action 0 reject, 1 accept, with the invitation's seqNum).
struct CloudShareRef_s {
  char shareId[SHARE_TEXT_LEN] = "";
  int32_t action = 0;
  int32_t seqNum = 0;
};

// The result of one entry of a "shareDeviceList" request.
struct ShareListResult_s {
  int32_t errorCode = 0;   // the entry's "error_code"
  char message[512] = "";  // not filled by the reader
  char shareId[SHARE_TEXT_LEN] = "";
  char subDevice[SHARE_TEXT_LEN] = "";
};
