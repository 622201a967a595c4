#include "devicemodel/hvwcommhlipc.h"

#include <new>

#include "util/bounded_copy.h"

HVWCOMMHLIPC::HVWCOMMHLIPC(HVWCOMMUNICATION* passthrough, const CommConfig* schema, const char* host, int32_t port,
                           uint32_t protocol)
    : passthrough_(passthrough) {
  scratch_ = new (std::nothrow) char[kIpcScratchLen]();
  setup_result_ = CreateEngine(schema, host != nullptr ? host : "", port, protocol, 1);
}

HVWCOMMHLIPC::~HVWCOMMHLIPC() {
  // Requests tunnelled through the cloud engine hold this engine as their
  // nested engine: drop them before it goes away.
  if (passthrough_ != nullptr && engine_ != nullptr) passthrough_->CancelPassthroughMethod(engine_);
  Lock();
  delete[] scratch_;
  scratch_ = nullptr;
  Unlock();
}

int HVWCOMMHLIPC::SetPassthroughComm(HVWCOMMUNICATION* engine) {
  passthrough_ = engine;
  return 0;
}

int HVWCOMMHLIPC::SetShareInfo(const char* /*comm*/, const char* share_id, int32_t sub_device) {
  Lock();
  str_copy_field(share_id_, share_id);
  sub_device_ = sub_device;
  Unlock();
  return 0;
}

int HVWCOMMHLIPC::GetShareInfo(const char* /*comm*/, char* share_id, int32_t* sub_device) {
  if (share_id == nullptr) return -1;
  Lock();
  str_copy_bounded(share_id, kIpcShareIdLen, share_id_);
  if (sub_device != nullptr) *sub_device = sub_device_;
  Unlock();
  return 0;
}
