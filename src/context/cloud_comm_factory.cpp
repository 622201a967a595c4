#include "context/cloud_comm_factory.h"

#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlcloudorder.h"
#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudapi/hvwcommhlipcfindpwd.h"
#include "cloudapi/hvwcommhlipcmsgalarm.h"
#include "cloudapi/hvwcommhlvms.h"
#include "cloudapi/service_schemas.h"
#include "comm/comm_config.h"

IPCCloudCommFactory::IPCCloudCommFactory() = default;
IPCCloudCommFactory::~IPCCloudCommFactory() = default;

int IPCCloudCommFactory::SchemaOf(IPCCommKind kind) {
  if (kind <= kCommCloudUse1 || kind == kCommVms) return kSchemaCloud;
  switch (kind) {
    case kCommDeviceManage:
      return kSchemaDeviceManage;
    case kCommOrder:
      return kSchemaOrder;
    case kCommFindPwd:
      return kSchemaFindPwd;
    case kCommMsgAlarm:
      return kSchemaMsgAlarm;
    default:
      return -1;
  }
}

int IPCCloudCommFactory::LoadSchema(IPCCommKind kind) {
  const int s = SchemaOf(kind);
  if (s < 0 || schemas_[s] != nullptr) return 0;
  static int (*const kLoaders[kSchemaCount])(CommConfig*) = {
      cloudapi::LoadCloudAccountSchema, cloudapi::LoadDeviceManageSchema, cloudapi::LoadOrderSchema,
      cloudapi::LoadFindPasswordSchema, cloudapi::LoadMessageAlarmSchema};
  auto schema = std::make_unique<CommConfig>();
  if (kLoaders[s](schema.get()) != 0) return -1;
  schemas_[s] = std::move(schema);
  return 0;
}

HVWCOMMHL* IPCCloudCommFactory::Create(IPCCommKind kind, const char* host, int32_t port) {
  const int s = SchemaOf(kind);
  if (s < 0 || schemas_[s] == nullptr) return nullptr;
  const CommConfig* schema = schemas_[s].get();
  switch (kind) {
    case kCommVms:
      return new HVWCOMMHLVMS(schema, host, host, port);
    case kCommDeviceManage:
      return new HVWCOMMHLIPCDM(schema, host, port);
    case kCommOrder:
      return new HvWCommHLCloudOrder(schema, host, port);
    case kCommFindPwd:
      return new HVWCOMMHLIPCFINDPWD(schema, host, port);
    case kCommMsgAlarm:
      return new HvWCommHLIPCMsgAlarm(schema, host, port);
    default:
      return new HVWCOMMHLCLOUD(schema, host, host, port);
  }
}
