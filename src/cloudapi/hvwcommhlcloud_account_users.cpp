// The user and password requests of the cloud account service: registration,
// logout, verification codes, password changes and resets.
#include "cloudapi/hvwcommhlcloud.h"

#include "cloudapi/internal/request_values.h"

namespace {

using cloudapi::RequestValues;

// "cloudUserName", then "accountType" by what the schema's name check found.
void AccountName(RequestValues* v, const char* cloudUserName) {
  // The name has to be set first: the switch below reads the result that this very call left in
  // Last(). Setting another value in between would make accountType depend on the wrong check.
  v->Text("cloudUserName", cloudUserName);
  if (!v->Ok()) return;
  // An e-mail name gives accountType 0 and a phone name gives 1. The caller passes no type of its
  // own, so the name alone decides it.
  switch (v->Last()) {
    case cloudapi::kAccountNameEmail:
      v->Int("accountType", 0);
      break;
    case cloudapi::kAccountNamePhone:
      v->Int("accountType", 1);
      break;
    default:
      // A name that is neither gets no accountType. This function returns nothing, so the refusal
      // is held in the request object, and callers go on setting values and return what Typed
      // gives.
      v->Refuse(cloudapi::kAccountNameNeither);
  }
}

// Common body of the two requests for a verification code, one for registration and one for a
// password reset. The command name is the sole difference.
int VeriCodeRequest(HVWCOMMUNICATION* engine, const char* comm, const char* cloudUserName, const char* appType,
                    const char* terminalUUID, msgq* queue) {
  RequestValues v(engine, comm);
  AccountName(&v, cloudUserName);
  v.Text("appType", appType).Text("terminalUUID", terminalUUID);
  return v.Typed("cloudUserName accountType appType terminalUUID", queue);
}

// Common body of the two code checks. It sends the name without an accountType, so it does not go
// through AccountName.
int CheckVeriCode(HVWCOMMUNICATION* engine, const char* comm, const char* cloudUserName, const char* veriCode,
                  msgq* queue) {
  RequestValues v(engine, comm);
  v.Text("cloudUserName", cloudUserName).Text("veriCode", veriCode);
  return v.Typed("cloudUserName veriCode", queue);
}

}  // namespace

int HVWCOMMHLCLOUD::Register(const char* email, const char* cloudPassword, const char* countryCode, msgq* queue) {
  RequestValues v(engine_, "register");
  v.Text("email", email).Text("cloudPassword", cloudPassword).Text("countryCode", countryCode);
  return v.Typed("email cloudPassword", queue);
}

int HVWCOMMHLCLOUD::ResendRegEmail(const char* email, msgq* queue) {
  RequestValues v(engine_, "resendRegEmail");
  v.Text("email", email);
  return v.Typed("email", queue);
}

int HVWCOMMHLCLOUD::Logout(msgq* queue) {
  RequestValues v(engine_, "logout");
  // The caller gives no name; it is taken from this object. The buffer starts empty, so the
  // request gets an empty text and not stray memory if GetUserName writes nothing.
  char user[COMM_TEXT_LEN] = "";
  GetUserName(user, sizeof user);
  v.Text("cloudUserName", user);
  return v.Typed("cloudUserName", queue);
}

int HVWCOMMHLCLOUD::ResetCloudPassword(const char* cloudUserName, const char* cloudPassword, const char* veriCode,
                                       msgq* queue) {
  RequestValues v(engine_, "resetCloudPassword");
  // Sets two values, cloudUserName and accountType. The list passed to Typed names accountType
  // last although it is set second, so the order of the setters need not follow the order of the
  // names.
  AccountName(&v, cloudUserName);
  v.Text("cloudPassword", cloudPassword).Text("veriCode", veriCode);
  return v.Typed("cloudUserName cloudPassword veriCode accountType", queue);
}

int HVWCOMMHLCLOUD::GetCloudAccountStatus(const char* cloudUserName, msgq* queue) {
  RequestValues v(engine_, "getCloudAccountStatus");
  // Sends the name alone. The answer is read by OnGetCloudAccountStatus.
  v.Text("cloudUserName", cloudUserName);
  return v.Typed("cloudUserName", queue);
}

int HVWCOMMHLCLOUD::GetRegVeriCode(const char* cloudUserName, const char* appType, const char* terminalUUID,
                                   msgq* queue) {
  return VeriCodeRequest(engine_, "getRegVeriCode", cloudUserName, appType, terminalUUID, queue);
}

int HVWCOMMHLCLOUD::GetResetPasswordVeriCode(const char* cloudUserName, const char* appType, const char* terminalUUID,
                                             msgq* queue) {
  return VeriCodeRequest(engine_, "getResetPasswordVeriCode", cloudUserName, appType, terminalUUID, queue);
}

int HVWCOMMHLCLOUD::CheckRegVeriCode(const char* cloudUserName, const char* veriCode, msgq* queue) {
  return CheckVeriCode(engine_, "checkRegVeriCode", cloudUserName, veriCode, queue);
}

int HVWCOMMHLCLOUD::CheckResetPasswordVeriCode(const char* cloudUserName, const char* veriCode, msgq* queue) {
  return CheckVeriCode(engine_, "checkResetPasswordVeriCode", cloudUserName, veriCode, queue);
}

int HVWCOMMHLCLOUD::ModifyCloudPassword(const char* cloudUserName, const char* oldPassword, const char* newPassword,
                                        msgq* queue) {
  RequestValues v(engine_, "modifyCloudPassword");
  // The old password accompanies the change here, where ResetCloudPassword sends a verification
  // code in its place. No accountType is sent.
  v.Text("cloudUserName", cloudUserName).Text("oldCloudPassword", oldPassword).Text("newCloudPassword", newPassword);
  return v.Typed("cloudUserName oldCloudPassword newCloudPassword", queue);
}

int HVWCOMMHLCLOUD::GetResetPasswordEmail(const char* email, msgq* queue) {
  RequestValues v(engine_, "getResetPasswordEmail");
  v.Text("email", email);
  return v.Typed("email", queue);
}

int HVWCOMMHLCLOUD::GetResetDeviceLocalPwdVC(const char* secretCode, const char* encryptedEmail, const char* locale,
                                             msgq* queue) {
  RequestValues v(engine_, "getResetDeviceLocalPwdVC");
  // The address is passed on in the encrypted form the caller holds; nothing is decrypted or
  // encrypted here.
  v.Text("secretCode", secretCode).Text("encryptedEmail", encryptedEmail).Text("locale", locale);
  return v.Typed("secretCode encryptedEmail locale", queue);
}

int HVWCOMMHLCLOUD::HelloCloud(const char* terminalUUID, msgq* queue) {
  RequestValues v(engine_, "helloCloud");
  // The protocol version, application type and package name are fixed texts that identify this
  // client. The terminal id is the one value that changes from caller to caller.
  v.Text("hcspVer", "1.2").Text("appType", "Halvern_Omnel_Win_Manager");
  v.Text("appPackageName", "com.halvern.omnel_keepward").Text("terminalUUID", terminalUUID);
  return v.Typed("hcspVer appType appPackageName terminalUUID", queue);
}
