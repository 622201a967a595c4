/*
 * Makes the cloud request objects by kind, over message schemas that are loaded on demand and
 * shared by the kinds that map to the same one. LoadSchema has to succeed for a kind before Create
 * can make its object, since Create does not load anything itself. The mutex covers the schema
 * slots and the remembered language. The objects receive plain pointers to the schemas, so the
 * factory has to outlive them.
 */
#include "context/internal/cloud_comm_factory.h"

#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/cloud_service_schema.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlcloudorder.h"
#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudapi/hvwcommhlipcfindpwd.h"
#include "cloudapi/hvwcommhlipcmsgalarm.h"
#include "cloudapi/hvwcommhlvms.h"
#include "cloudapi/service_schemas.h"
#include "comm/comm_config.h"
#include "devicereaders/cloud_row_decoder.h"

namespace {
// The capability decoders of the cloud's device rows keep no state: one serves
// every cloud request object.
VmsRowDecoder* RowDecoder() {
  static CloudRowDecoder decoder;
  return &decoder;
}
}  // namespace

IPCCloudCommFactory::IPCCloudCommFactory() = default;
IPCCloudCommFactory::~IPCCloudCommFactory() = default;

int IPCCloudCommFactory::SchemaOf(IPCCommKind kind) {
  // The first test relies on the order of IPCCommKind: a kind placed before kCommCloudUse1 falls
  // to the cloud account schema.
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
    case kCommCloudService:
      return kSchemaCloudService;
    default:
      return -1;
  }
}

namespace {
// The reload of each schema's messages on a language switch; the order and
// alarm-message schemas have one fixed block.
int (*const kReloads[])(CommConfig*, int) = {cloudapi::ReloadCloudAccountMessages,
                                             cloudapi::ReloadDeviceManageMessages,
                                             nullptr,
                                             cloudapi::ReloadFindPasswordMessages,
                                             nullptr,
                                             cloudapi::ReloadCloudServiceMessages};
}  // namespace

// Answers 0 both for a schema already loaded and for a kind without one, so 0 does not promise
// that Create will succeed. The lock is held through the load, which keeps two callers from
// loading the same schema twice.
int IPCCloudCommFactory::LoadSchema(IPCCommKind kind) {
  const int s = SchemaOf(kind);
  std::lock_guard<std::mutex> guard(lock_);
  if (s < 0 || schemas_[s] != nullptr) return 0;
  // Indexed by SchemaKind, so the entries must keep that order. The lambda fixes the second
  // argument to fit the common pointer type.
  static int (*const kLoaders[kSchemaCount])(CommConfig*) = {
      cloudapi::LoadCloudAccountSchema, cloudapi::LoadDeviceManageSchema,
      cloudapi::LoadOrderSchema,        cloudapi::LoadFindPasswordSchema,
      cloudapi::LoadMessageAlarmSchema, [](CommConfig* c) { return cloudapi::LoadCloudServiceSchema(c, 0); }};
  auto schema = std::make_unique<CommConfig>();
  if (kLoaders[s](schema.get()) != 0) return -1;
  // A schema first loaded after a language switch starts in that language.
  if (language_ != 0 && kReloads[s] != nullptr && kReloads[s](schema.get(), language_) != 0) return -1;
  // Stored only once loading and translation have succeeded, so a failure leaves the slot empty
  // and a later call tries again. A filled slot is not replaced, which keeps pointers already
  // handed out valid.
  schemas_[s] = std::move(schema);
  return 0;
}

const CommConfig* IPCCloudCommFactory::GetSchema(IPCCommKind kind) {
  const int s = SchemaOf(kind);
  std::lock_guard<std::mutex> guard(lock_);
  return s >= 0 ? schemas_[s].get() : nullptr;
}

HVWCOMMHL* IPCCloudCommFactory::Create(IPCCommKind kind, const char* host, int32_t port) {
  const int s = SchemaOf(kind);
  const CommConfig* schema = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (s >= 0) schema = schemas_[s].get();
  }
  // Null covers both a kind without a schema and a schema not loaded yet.
  if (schema == nullptr) return nullptr;
  switch (kind) {
    case kCommVms: {
      auto* vms = new HVWCOMMHLVMS(schema, host, host, port);
      vms->SetRowDecoder(RowDecoder());
      return vms;
    }
    case kCommDeviceManage:
      return new HVWCOMMHLIPCDM(schema, host, port);
    case kCommOrder:
      return new HvWCommHLCloudOrder(schema, host, port);
    case kCommFindPwd:
      return new HVWCOMMHLIPCFINDPWD(schema, host, port);
    case kCommMsgAlarm:
      return new HvWCommHLIPCMsgAlarm(schema, host, port);
    case kCommCloudService:
      return new HvWCommHLCloudService(schema, host, port);
    // Only the cloud account kinds arrive here; a kind unknown to SchemaOf has already returned
    // null above.
    default: {
      auto* cloud = new HVWCOMMHLCLOUD(schema, host, host, port);
      cloud->SetRowDecoder(RowDecoder());
      return cloud;
    }
  }
}

int IPCCloudCommFactory::ReloadMessages(int32_t language) {
  // Guards the count, not the order: a missing entry would let the loop read past the table.
  static_assert(sizeof kReloads / sizeof kReloads[0] == kSchemaCount, "one reload per schema");
  std::lock_guard<std::mutex> guard(lock_);
  // Remembered even if a reload fails, so that schemas loaded later start in this language.
  language_ = language;
  int result = 0;
  for (int s = 0; s < kSchemaCount; ++s) {
    if (schemas_[s] != nullptr && kReloads[s] != nullptr && kReloads[s](schemas_[s].get(), language) != 0) result = -1;
  }
  return result;
}
