// IPCCloudCommFactory: the context's request objects from the cloud request
// classes that exist: the five cloud objects and the VMS object over the cloud
// account schema, the device-management, order, account-recovery, alarm-message
// and business-cloud objects over their own schemas (each loaded once, owned here;
// their messages in the language of the last switch, English before one).
// Kinds whose classes have not joined yet stay absent. Used on the handler
// thread, and on the GUI thread for a language switch (schemas_ under lock_);
// outlives the objects it made.
#pragma once
#include <memory>
#include <mutex>

#include "tasks/service_urls.h"

class CommConfig;

class IPCCloudCommFactory : public IPCCommFactory {
 public:
  IPCCloudCommFactory();
  ~IPCCloudCommFactory() override;
  int LoadSchema(IPCCommKind kind) override;
  HVWCOMMHL* Create(IPCCommKind kind, const char* host, int32_t port) override;
  int ReloadMessages(int32_t language) override;
  const CommConfig* GetSchema(IPCCommKind kind) override;

 private:
  enum SchemaKind {
    kSchemaCloud,
    kSchemaDeviceManage,
    kSchemaOrder,
    kSchemaFindPwd,
    kSchemaMsgAlarm,
    kSchemaCloudService,
    kSchemaCount
  };
  static int SchemaOf(IPCCommKind kind);  // a SchemaKind, or -1 for a kind without a class
  std::mutex lock_;
  std::unique_ptr<CommConfig> schemas_[kSchemaCount];  // under lock_; once loaded, kept until destruction
  int32_t language_ = 0;                               // under lock_; the last switch's language
};
