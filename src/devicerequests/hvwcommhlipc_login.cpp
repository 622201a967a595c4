// Login and password requests of the device protocol: the password-status and
// login-parameter probes, login with and without a password, activation,
// password change and credential check, the local check of a Wi-Fi password,
// and how a login's encrypt type and password value are chosen. No password,
// scrambled password or ciphertext is ever logged (the engine masks them in the
// request bodies it logs). Runs on the caller's thread; no lock of its own.
#include "devicemodel/hvwcommhlipc.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "devicemodel/wifi_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"
#include "util/scramble.h"
#include "util/secret_wipe.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kLoginModule[] = "login";
constexpr char kSetPasswordModule[] = "set_password";
constexpr char kUserModule[] = "user_management";
constexpr char kOnboardingModule[] = "onboarding";

// What the devices take as the password of an account that has none: a
// protocol word every device expects, used on that path only.
constexpr char kNoPasswordText[] = "hq_zvkdilkf";

// Wi-Fi password rules of the onboarding check (property error codes).
constexpr int kWifiTooShort = -9;
constexpr int kWifiTooLong = -10;
constexpr int kWepBadLength = -11;
constexpr int kWepNotHex = -12;
constexpr size_t kWpaMinLength = 8;
constexpr size_t kWpaMaxLength = 63;
constexpr size_t kScrambleMinLength = 15;

bool IsUpperHex(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (!((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F'))) return false;
  return true;
}

}  // namespace

int HVWCOMMHLIPC::GetLoginParams(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kLoginModule, target);
  r.Section("null");
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::LoginWith(const char* user, const char* password, int32_t encrypt_type, int32_t with_password,
                            msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kLoginModule, target);
  r.Open("null").Text("username", user);
  if (r.result() == 0) engine_->SetUserName(user);
  r.Int("encrypt_type", encrypt_type);
  r.Text(with_password != 0 ? "password" : "passwordNoCheck", password);
  r.Close();
  if (r.result() != 0) return r.result();
  if (with_password != 0) engine_->SetPassword(password);
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::Login(const char* user, const char* password, int32_t encrypt_type, msgq* queue,
                        IpcRequestTarget target) {
  return LoginWith(user, password, encrypt_type, 1, queue, target);
}

int HVWCOMMHLIPC::LoginWithoutPassword(const char* user, int32_t encrypt_type, msgq* queue, IpcRequestTarget target) {
  return LoginWith(user, kNoPasswordText, encrypt_type, 0, queue, target);
}

int HVWCOMMHLIPC::GetPasswordStatus(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kLoginModule, target);
  r.Section("null");
  return r.Send(kIpcKindFactoryProbe, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetPassword(const char* user, const char* password, const char* reset_email, const char* ciphertext,
                              msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kSetPasswordModule, target);
  r.Open("null");
  r.Text("username", user)
      .Text("password", password)
      .Text("ciphertext", ciphertext)
      .Text("reset_pwd_email", reset_email);
  r.Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::ChangeUserInfo(const char* user, const char* old_password, const char* new_password,
                                 const char* secname, const char* comment, const char* ciphertext, const char* nonce,
                                 int32_t encrypt_type, const char* reset_email, msgq* queue, IpcRequestTarget target) {
  if (user == nullptr || old_password == nullptr || new_password == nullptr) return -1;
  // A refused value stops the request: a change without (say) its new password
  // must never reach the device.
  IpcRequest r(this, kUserModule, target);
  r.Open("change_user_info");
  r.Text("username", user).Text("old_passwd", old_password).Text("passwd", new_password);
  r.Text("secname", secname != nullptr ? secname : "root").Text("comment", comment != nullptr ? comment : "");
  r.TextIfGiven("reset_pwd_email", reset_email).TextIfGiven("ciphertext", ciphertext);
  r.Int("encrypt_type", encrypt_type).TextIfGiven("nonce", nonce);
  r.Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::CheckUserInfo(const char* user, const char* password, int32_t encrypt_type, msgq* queue,
                                IpcRequestTarget target, int32_t* out_comm_id, int32_t md5) {
  if (user == nullptr || password == nullptr) return -1;
  IpcRequest r(this, kUserModule, target);
  r.Open("check_user_info").Text("username", user);
  if (r.result() == 0) engine_->SetUserName(user);
  r.Int("encrypt_type", encrypt_type).Text("password", password);
  if (md5 != 0) r.Text("passwdType", "md5");
  r.Close();
  if (r.result() != 0) return r.result();
  engine_->SetPassword(password);
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  options.use_parent = GetParentDeviceNumber() > 0 ? 1 : 0;
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue, options);
}

int HVWCOMMHLIPC::CheckWifiPassword(const HvWOnboardWifiInfo* wifi, char* error_text, size_t cap) {
  if (wifi == nullptr) return -1;
  const char* password = wifi->password;
  const size_t length = strnlen(password, sizeof wifi->password);
  if (length >= sizeof wifi->password) return -1;  // not terminated
  int code = 0;
  switch (wifi->auth) {
    case 0:
      return engine_ != nullptr
                 ? engine_->CheckCharInGroup(password, "password", "connect", kOnboardingModule, error_text, cap)
                 : -1;
    case 1:
      if (length != 10 && length != 26) return kWepBadLength;
      return IsUpperHex(password) ? 0 : kWepNotHex;
    case 2:
    case 3:
    case 4:
      if (length < kWpaMinLength)
        code = kWifiTooShort;
      else if (length > kWpaMaxLength)
        code = kWifiTooLong;
      break;
    default:
      return 0;
  }
  if (code != 0 && error_text != nullptr && cap > 0) {
    error_text[0] = '\0';
    const CommConfig* schema = engine_ != nullptr ? engine_->GetCommConfig() : nullptr;
    if (schema != nullptr)
      schema->GetPropertyErrorMessageInGroup(code, "password", "connect", kOnboardingModule, error_text, cap);
  }
  return code;
}

int32_t HVWCOMMHLIPC::ChooseLoginEncryptType(uint32_t offered_types, const char* key) {
  if ((offered_types & (1u << 2)) == 0) return 1;
  if (key == nullptr || key[0] == '\0') {
    // Only the key decides between the device's encryption and a scramble a
    // listener can replay: a probe that offers encryption without its key is
    // refused rather than answered with the weaker form.
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: login offers encrypt type 2 without a key, login refused\n");
    return -1;
  }
  return 2;
}

int HVWCOMMHLIPC::LoginPasswordValue(int32_t encrypt_type, const char* password, const char* key, const char* nonce,
                                     char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  out[0] = '\0';
  if (password == nullptr) return -1;
  // The scramble writes as many characters as the password has, at least 15.
  std::vector<char> scrambled(std::max<size_t>(strlen(password), kScrambleMinLength) + 1);
  device_password_scramble(password, scrambled.data());
  int rc = -1;
  if (encrypt_type == 1) {
    rc = str_copy_bounded(out, cap, scrambled.data()) == 0 ? 0 : -1;
  } else if (encrypt_type == 2 && key != nullptr && key[0] != '\0' && nonce != nullptr) {
    // One RSA block holds the scrambled password, ":" and the nonce.
    char joined[kRsaMaxPlain + 1];
    char cipher[kRsaB64Size];
    if (str_format_bounded(joined, sizeof joined, "%s:%s", scrambled.data(), nonce) == 0 &&
        rsa_public_encrypt_b64(key, joined, static_cast<int>(strlen(joined)), cipher) > 0)
      rc = str_copy_bounded(out, cap, cipher) == 0 ? 0 : -1;
    secret_wipe(joined, sizeof joined);
  }
  secret_wipe(scrambled.data(), scrambled.size());
  if (rc != 0) out[0] = '\0';
  return rc;
}
