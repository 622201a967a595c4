// Records of the account, system-user and service-URL rows of dev.db. Plain
// records; the caller owns them. No secret is ever read from or written to the
// file: passwords and tokens are kept empty there.
#pragma once
#include <cstdint>

enum {
  kServiceUrlLen = 256,
  kAccountNameLen = 128,
  kAccountSecretLen = 128,
  kAccountAliasLen = 64,
  kAccountTextLen = 256,
};

// One service endpoint group: its URL and the host and port taken from it.
struct IPCServiceEndpoint {
  char url[kServiceUrlLen];
  char host[kServiceUrlLen];
  int32_t port;
};

// The service endpoints of one cloud region.
struct IPCServiceUrls_s {
  char stun[kServiceUrlLen];
  char new_ca_relay[kServiceUrlLen];
  char new_ca_relays[kServiceUrlLen];
  char relay[kServiceUrlLen];
  char relays[kServiceUrlLen];
  char relayMaster[kServiceUrlLen];
  char storage[kServiceUrlLen];
  char hls[kServiceUrlLen];
  char stat[kServiceUrlLen];
  IPCServiceEndpoint deviceManager;
  IPCServiceEndpoint msg;
  IPCServiceEndpoint msgPush;
  IPCServiceEndpoint wifi;
  IPCServiceEndpoint msgAlarm;
};

struct IPCUserAccount_s {
  char Account[kAccountNameLen];
  char Password[kAccountSecretLen];  // never stored
  char Token[kAccountSecretLen];     // never stored
  char AccountAlias[kAccountAliasLen];
  int32_t State;
  int32_t SavePassword;
  int64_t LoginOrder;
  int64_t LastLoginTime;
  int64_t AddTime;
  int64_t AccountIndex;
  char LocalVmsUrl[kAccountTextLen];
  int32_t LocalVmsPort;
  int32_t Local;  // 0 a cloud account, 1 a local VMS account
  char VmsName[kAccountTextLen];
  char VmsID[kAccountTextLen];
};

struct IPCSystemUser_s {
  char SystemUsername[kAccountNameLen];
  char UserPassword[kAccountSecretLen];  // always empty as read
};
