#include "context/cloud_comm_factory.h"

#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlvms.h"
#include "comm/comm_config.h"

namespace {
bool UsesCloudSchema(IPCCommKind kind) { return kind <= kCommCloudUse1 || kind == kCommVms; }
}  // namespace

IPCCloudCommFactory::IPCCloudCommFactory() = default;
IPCCloudCommFactory::~IPCCloudCommFactory() = default;

int IPCCloudCommFactory::LoadSchema(IPCCommKind kind) {
  if (!UsesCloudSchema(kind) || loaded_) return 0;
  cloud_schema_ = std::make_unique<CommConfig>();
  if (cloudapi::LoadCloudAccountSchema(cloud_schema_.get()) != 0) {
    cloud_schema_.reset();
    return -1;
  }
  loaded_ = 1;
  return 0;
}

HVWCOMMHL* IPCCloudCommFactory::Create(IPCCommKind kind, const char* host, int32_t port) {
  if (!loaded_ || !UsesCloudSchema(kind)) return nullptr;
  if (kind == kCommVms) return new HVWCOMMHLVMS(cloud_schema_.get(), host, host, port);
  return new HVWCOMMHLCLOUD(cloud_schema_.get(), host, host, port);
}
