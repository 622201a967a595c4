// Readers of the login and password replies: the login probe's parameters (and
// a login's user group), the password-status probe and the access point's
// password state. The key and nonce are copied, never logged.
#include "devicemodel/hvwcommhlipc.h"

#include "devicereaders/ipc_reply.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_ENGINE;
// Start value of the search for the highest type, so a reply that lists no type, or only types
// below 1, still yields 1.
constexpr int32_t kLowestEncryptType = 1;
// The last type that has a bit in a uint32_t. Shifting 1u by 32 or more would be undefined, so the
// loops test against this before they shift.
constexpr int32_t kHighestTypeBit = 31;
}  // namespace

// Every output pointer may be null and is then skipped, so one reader serves callers that want
// different parts of the reply. Each cap is the size in bytes of the text buffer before it.
int HVWCOMMHLIPC::OnGetLoginParams(int32_t comm_id, char* user_group, size_t user_group_cap, int32_t* encrypt_type,
                                   char* key, size_t key_cap, char* nonce, size_t nonce_cap, int32_t* sec_left,
                                   uint32_t* offered_types) {
  IpcReply r(this, comm_id, "login");
  // Has to come before In("data"): the user group is read at the login level, the other values
  // inside the data section.
  if (user_group != nullptr) r.Text("user_group", user_group, user_group_cap);
  r.In("data");
  if (key != nullptr) r.Text("key", key, key_cap);
  if (encrypt_type != nullptr || offered_types != nullptr) {
    int32_t highest = kLowestEncryptType;
    uint32_t offered = 0;
    const int32_t n = r.Count("encrypt_type");
    for (int32_t i = 0; i < n; ++i) {
      int32_t type = 0;
      if (r.IntAt("encrypt_type", i, &type) != 0) continue;
      // Types 1 and 3 give highest 3 and offered (1 << 1) | (1 << 3) = 10. The bit number equals
      // the type, so bit 0 stays clear. A type of 40 would raise highest but set no bit.
      if (type > highest) highest = type;
      if (type >= 1 && type <= kHighestTypeBit) offered |= 1u << type;
    }
    if (encrypt_type != nullptr) *encrypt_type = highest;
    if (offered_types != nullptr) *offered_types = offered;
  }
  if (nonce != nullptr) r.Text("nonce", nonce, nonce_cap);
  if (sec_left != nullptr) r.Int("sec_left", sec_left);
  return 0;  // the probe answers with an error: whatever it carried is what there is
}

int HVWCOMMHLIPC::OnGetIPCPasswordStatus(int32_t comm_id, int32_t* status) {
  if (status == nullptr) return -1;
  IpcReply r(this, comm_id, "login");
  // The read's status is dropped and *status is logged straight afterwards, so the caller should
  // pass an initialised variable in case the reply has no code.
  r.In("data").Int("code", status);
  hvwlog_print(kLogModule, HVLOG_DETAIL, "HVWCOMMHLIPC::OnGetIPCPasswordStatus code %d\n", static_cast<int>(*status));
  return 0;
}

// Returns the status of the read itself, so a reply without pwd_status can be told apart, which
// OnGetIPCPasswordStatus does not allow.
int HVWCOMMHLIPC::OnGetPwdStatus(int32_t comm_id, int32_t* status) {
  if (status == nullptr) return -1;
  IpcReply r(this, comm_id);
  return r.Int("pwd_status", status);
}

int HVWCOMMHLIPC::OnGetEncryptInfo(int32_t comm_id, int32_t* encrypt_type, char* key, size_t key_cap, char* nonce,
                                   size_t nonce_cap, uint8_t* password_type, uint32_t* offered_types) {
  // These three outputs are required here, unlike in OnGetLoginParams; password_type and
  // offered_types may be null.
  if (encrypt_type == nullptr || key == nullptr || nonce == nullptr) return -1;
  IpcReply r(this, comm_id, "user_management");
  int32_t highest = kLowestEncryptType;
  uint32_t offered = 0;
  const int32_t n = r.Count("encrypt_type");
  for (int32_t i = 0; i < n; ++i) {
    int32_t type = 0;
    if (r.IntAt("encrypt_type", i, &type) != 0) continue;
    if (type > highest) highest = type;
    // Same rule as in OnGetLoginParams, and a change to one loop belongs in the other: types 1 to
    // 31 get the bit of their own number, while highest has no upper limit.
    if (type >= 1 && type <= kHighestTypeBit) offered |= 1u << type;
  }
  *encrypt_type = highest;
  if (offered_types != nullptr) *offered_types = offered;
  char scratch[16] = "";
  // Only the presence of passwdType matters; its text is dropped. When it is absent *password_type
  // is not written, so the caller has to preset it.
  if (r.Text("passwdType", scratch, sizeof scratch) == 0 && password_type != nullptr) *password_type = 1;
  r.Text("key", key, key_cap);
  r.Text("nonce", nonce, nonce_cap);
  return 0;
}
