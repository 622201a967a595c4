// The service endpoints of one cloud region and the request objects the
// context talks to the cloud through. Plain records; the context holds four
// endpoint records (default, "aps1", "use1", "euw1") and eleven request objects.
#pragma once
#include <cstdint>

class HVWCOMMHL;

struct IPCServiceEndpoint_s {
  char url[256];
  char host[256];
  int32_t port;
};

struct IPCServiceUrls_s {
  char stun[256];
  char new_ca_relay[256];
  char new_ca_relays[256];
  char relay[256];
  char relays[256];
  char relay_master[256];
  char storage[256];
  char hls[256];
  char stat[256];
  IPCServiceEndpoint_s device_manager;
  IPCServiceEndpoint_s msg;
  IPCServiceEndpoint_s msg_push;
  IPCServiceEndpoint_s wifi;
  IPCServiceEndpoint_s msg_alarm;
};

enum {
  kServerInfoDefault = 0,
  kServerInfoAps1 = 1,
  kServerInfoUse1 = 2,
  kServerInfoEuw1 = 3,
  kServerInfoCount = 4,
};

// The request objects, in the context's member order.
enum IPCCommKind {
  kCommCloud = 0,
  kCommCloudSecondary,
  kCommCloudAps1,
  kCommCloudEuw1,
  kCommCloudUse1,
  kCommVms,
  kCommDeviceManage,
  kCommOrder,
  kCommCloudService,
  kCommFindPwd,
  kCommMsgAlarm,
  kCommKindCount,
};

// Makes the request object of a kind for a server. The cloud request classes
// plug in here; a factory that answers null leaves that object absent (its
// requests then fail as unreachable). Called on the handler thread at start.
class IPCCommFactory {
 public:
  virtual ~IPCCommFactory() = default;
  // 0 when the schema of the kind could be loaded, -1 when not (the start fails).
  virtual int LoadSchema(IPCCommKind kind) = 0;
  virtual HVWCOMMHL* Create(IPCCommKind kind, const char* host, int32_t port) = 0;
};
