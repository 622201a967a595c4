/*
 * Runs a communication engine for one host that can lean on a second engine, the passthrough,
 * which it points to but does not delete. Login state and error text draw on both engines; share
 * info and the token text sit in fixed-size fields used between Lock and Unlock. The destructor
 * calls into the passthrough engine, so that one must still be alive then, or have been replaced
 * by null through SetPassthroughComm.
 */
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>

#include "util/bounded_copy.h"
#include "util/num_parse.h"

IpcRequestTarget::IpcRequestTarget(int32_t route_value, int32_t channel_value, int32_t device_type_value)
    : route(route_value), channel(channel_value), id{}, device_type(device_type_value) {}

IpcRequestTarget::IpcRequestTarget(int32_t route_value, int32_t channel_value, const char* id_text,
                                   int32_t device_type_value)
    : IpcRequestTarget(route_value, channel_value, device_type_value) {
  // A null or empty id_text leaves id all zero, as the delegated constructor set it.
  if (id_text != nullptr && id_text[0] != '\0') str_copy_field(id, id_text);
}

HVWCOMMHLIPC::HVWCOMMHLIPC(HVWCOMMUNICATION* passthrough, const CommConfig* schema, const char* host, int32_t port,
                           uint32_t protocol)
    : passthrough_(passthrough) {
  // A constructor returns nothing, so the outcome is kept in setup_result_.
  setup_result_ = CreateEngine(schema, host != nullptr ? host : "", port, protocol, 1);
}

HVWCOMMHLIPC::~HVWCOMMHLIPC() {
  // Requests tunnelled through the cloud engine hold this engine as their
  // nested engine: unlink them (under the cloud engine's queue lock) before it goes.
  HVWCOMMUNICATION* cloud = GetPassthroughComm();
  if (cloud != nullptr && engine_ != nullptr) cloud->CancelPassthroughMethod(engine_);
}

int HVWCOMMHLIPC::GetLoginState() {
  HVWCOMMUNICATION* cloud = GetPassthroughComm();
  if (cloud != nullptr && cloud->GetLoginState() != 0) return 1;
  return HVWCOMMHL::GetLoginState();
}

int HVWCOMMHLIPC::SetPassthroughComm(HVWCOMMUNICATION* engine) {
  passthrough_.store(engine, std::memory_order_release);
  return 0;
}

int HVWCOMMHLIPC::GetErrorText(int32_t code, char* text, size_t cap, int32_t* level) {
  // This engine's own text has priority; the other is asked when rc is not 0, and rc is returned
  // if that brings no answer either.
  int rc = HVWCOMMHL::GetErrorText(code, text, cap, level);
  HVWCOMMUNICATION* cloud = GetPassthroughComm();
  if (rc == 0 || cloud == nullptr || cloud->GetCommConfig() == nullptr) return rc;
  int lv = 0;
  char found[COMM_MESSAGE_TEXT_LEN] = "";
  if (cloud->GetCommConfig()->GetServerErrorMessage(code, found, sizeof found, &lv) != 0) return rc;
  if (text != nullptr && cap > 0) str_copy_bounded(text, cap, found);
  if (level != nullptr) *level = lv;
  return 0;
}

// ---- share info ----

int HVWCOMMHLIPC::SetShareInfo(const char* share_id, int32_t sub_device) {
  Lock();
  str_copy_field(share_id_, share_id != nullptr ? share_id : "");
  // Kept as text so that empty can mean unset: sub-device 0 is stored as "0" and still counts in
  // HasShareInfo, while GetShareInfo reads a cleared field as 0.
  str_format_bounded(share_subdevice_, sizeof share_subdevice_, "%d", static_cast<int>(sub_device));
  Unlock();
  return 0;
}

int HVWCOMMHLIPC::GetShareInfo(char* share_id, size_t cap, int32_t* sub_device) {
  if (share_id == nullptr || cap == 0) return -1;
  Lock();
  str_copy_bounded(share_id, cap, share_id_);
  int32_t number = 0;
  if (num_parse_i32_text(share_subdevice_, INT32_MIN, INT32_MAX, &number) != NUM_PARSE_OK) number = 0;
  Unlock();
  if (sub_device != nullptr) *sub_device = number;
  return 0;
}

int HVWCOMMHLIPC::ClearShareInfo() {
  Lock();
  share_id_[0] = '\0';
  share_subdevice_[0] = '\0';
  Unlock();
  return 0;
}

int HVWCOMMHLIPC::HasShareInfo() {
  Lock();
  int has = share_id_[0] != '\0' && share_subdevice_[0] != '\0' ? 1 : 0;
  Unlock();
  return has;
}

// ---- token text ----

int HVWCOMMHLIPC::SetTokenText(const char* text) {
  // Null keeps the stored text and still reports success.
  if (text == nullptr) return 0;
  Lock();
  str_copy_field(token_text_, text);
  Unlock();
  return 0;
}

int HVWCOMMHLIPC::GetTokenText(char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  Lock();
  str_copy_bounded(out, cap, token_text_);
  Unlock();
  return 0;
}
