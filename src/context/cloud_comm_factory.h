// IPCCloudCommFactory: the context's request objects from the cloud request
// classes that exist: the five cloud objects and the VMS object over the cloud
// account schema, the device-management, order, account-recovery and
// alarm-message objects over their own schemas (each loaded once, owned here).
// Kinds whose classes have not joined yet stay absent. Used on the handler
// thread; outlives the objects it made.
#pragma once
#include <memory>

#include "tasks/service_urls.h"

class CommConfig;

class IPCCloudCommFactory : public IPCCommFactory {
 public:
  IPCCloudCommFactory();
  ~IPCCloudCommFactory() override;
  int LoadSchema(IPCCommKind kind) override;
  HVWCOMMHL* Create(IPCCommKind kind, const char* host, int32_t port) override;

 private:
  enum SchemaKind { kSchemaCloud, kSchemaDeviceManage, kSchemaOrder, kSchemaFindPwd, kSchemaMsgAlarm, kSchemaCount };
  static int SchemaOf(IPCCommKind kind);  // a SchemaKind, or -1 for a kind without a class
  std::unique_ptr<CommConfig> schemas_[kSchemaCount];
};
