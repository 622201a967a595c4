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
  std::lock_guard<std::mutex> guard(lock_);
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
  const CommConfig* schema = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (s >= 0) schema = schemas_[s].get();
  }
  if (schema == nullptr) return nullptr;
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

int IPCCloudCommFactory::ReloadMessages(int32_t language) {
  // The order and alarm-message schemas have one fixed block.
  static const struct {
    SchemaKind kind;
    int (*reload)(CommConfig*, int);
  } kReloads[] = {{kSchemaCloud, cloudapi::ReloadCloudAccountMessages},
                  {kSchemaDeviceManage, cloudapi::ReloadDeviceManageMessages},
                  {kSchemaFindPwd, cloudapi::ReloadFindPasswordMessages}};
  std::lock_guard<std::mutex> guard(lock_);
  int result = 0;
  for (const auto& r : kReloads) {
    if (schemas_[r.kind] != nullptr && r.reload(schemas_[r.kind].get(), language) != 0) result = -1;
  }
  return result;
}
