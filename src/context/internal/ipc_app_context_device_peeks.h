// What the context's device reply peeks share (ipc_app_context_device_peeks_*.cpp):
// the record found under the device-list lock, the reader target of a channel
// feature and the three result conventions. Context sources only.
#pragma once
#include <cstdint>

#include "context/ipc_app_context.h"
#include "devicemodel/channel.h"
#include "devicemodel/device_list_context.h"
#include "devicereaders/ipc_reply.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace device_peeks {

// How a member turns the reader's result into its own.
enum class Rule {
  kMinusOne,  // any reader failure gives -1
  kMapped,    // IPCUtils::MapCommResult of the reader's result
  kOr,        // the reader's result ORed with the caller's incoming code
  kReader,    // the reader's result as it is
};

// The log texts of a member (either may be null).
struct Texts {
  const char* failed;
  const char* ok;
};

// The reader target of a channel feature: route automatic, the channel
// number, the device's type.
inline IpcRequestTarget ReaderTarget(const IPCDevice* device, int32_t channel) {
  return IpcRequestTarget(-1, ChannelIdToNumber(channel), device->GetType());
}

}  // namespace device_peeks

// read(device, comm) under the device-list lock while device is still listed
// (-6 otherwise, nothing read): it reads the reply and stores what it read,
// returning the reader's result. That result goes to *error_code and decides
// the member's by rule; the texts are logged on failure and success.
template <class Read>
int IPCAppContext::PeekDeviceReply(int32_t* error_code, IPCDevice* device, int rule, const char* failed_text,
                                   const char* ok_text, Read read) {
  using device_peeks::Rule;
  const int32_t incoming = error_code != nullptr ? *error_code : 0;
  if (device == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  device_list_->Lock();
  if (!IsListedDeviceLocked(device)) {
    device_list_->Unlock();
    return HV_RESULT_NO_DEVICE;
  }
  const int rc = read(device, device->GetComm());
  device_list_->Unlock();
  if (error_code != nullptr) *error_code = rc;
  const int failed = static_cast<Rule>(rule) == Rule::kOr ? (rc | incoming) != 0 : rc != 0;
  if (failed) {
    if (failed_text != nullptr) hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "%s", failed_text);
    if (static_cast<Rule>(rule) == Rule::kMapped && rc != 0) return IPCUtils::MapCommResult(rc);
    if (static_cast<Rule>(rule) == Rule::kReader) return rc;
    return HV_RESULT_FAILED;
  }
  if (ok_text != nullptr) hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "%s", ok_text);
  return 0;
}
