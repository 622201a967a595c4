// IPCCloudCommFactory: the context's request objects from the cloud request
// classes that exist: the five cloud objects and the VMS object over the cloud
// account schema (loaded once, owned here). Kinds whose classes have not joined
// yet stay absent. Used on the handler thread; outlives the objects it made.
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
  std::unique_ptr<CommConfig> cloud_schema_;
  int loaded_ = 0;
};
