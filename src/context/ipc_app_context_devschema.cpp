// The device protocol's schema of the context: the dictionary and the message
// tables, loaded by the first start with the interface language's block and
// switched with the language. Lock: dev_schema_lock_ alone.
#include "context/ipc_app_context.h"

#include <new>

#include "devicerequests/schema/device_messages.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
}  // namespace

const CommConfig* IPCAppContext::GetDevCommConfig() { return dev_schema_.load(std::memory_order_acquire); }

int IPCAppContext::SetupDevCommConfig() {
  SemGuard guard(&dev_schema_lock_);
  if (dev_schema_.load(std::memory_order_acquire) != nullptr) return 0;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupDevCommConfig ********\n");
  // The laid-out tables are the process's, shared read-only by its contexts;
  // the schema (and the message block it parsed) is this context's own.
  const devicerequests::DeviceMessageTable* messages = devicerequests::DeviceMessages();
  auto schema = std::unique_ptr<CommConfig>(new (std::nothrow) CommConfig());
  if (messages == nullptr || schema == nullptr ||
      devicerequests::LoadDeviceSchemaWithMessages(schema.get(), *messages, language_) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: device schema did not load, start refused\n");
    return -1;
  }
  dev_messages_ = messages;
  dev_schema_.store(schema.release(), std::memory_order_release);
  return 0;
}

void IPCAppContext::SelectDevCommMessages(int32_t language) {
  SemGuard guard(&dev_schema_lock_);
  CommConfig* schema = dev_schema_.load(std::memory_order_acquire);
  if (schema == nullptr || dev_messages_ == nullptr) return;
  if (devicerequests::SelectDeviceMessages(schema, *dev_messages_, language) != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: device messages of language %d did not load\n",
                 static_cast<int>(language));
}
