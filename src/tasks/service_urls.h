// Which of the context's four service-endpoint records (IPCServiceUrls_s of the
// stores) and which of its eleven request objects is which, and the factory the
// cloud request classes plug into.
#pragma once
#include <cstdint>

#include "stores/store_records.h"

class HVWCOMMHL;
class CommConfig;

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
  // A language switch (any thread): each loaded schema with per-language messages
  // re-reads them from the language's block. 0, or -1 when one did not (it keeps
  // the messages it had).
  virtual int ReloadMessages(int32_t language) = 0;
  // The kind's schema once LoadSchema loaded it; null before, or for a factory
  // that keeps none.
  virtual const CommConfig* GetSchema(IPCCommKind kind) = 0;
};
