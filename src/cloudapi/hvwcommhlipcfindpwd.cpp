/*
 * Sends the account-recovery requests and reads two texts back from their replies. Each builder
 * first asks WithoutToken, then gathers its values in a RequestValues under the comm's name, and
 * submits them with a template that names the body's values. The readers take the comm id of a
 * finished request and copy one text into the caller's buffer. Builders and readers share only the
 * engine, so the comm id ties a reply to its request.
 */
#include "cloudapi/hvwcommhlipcfindpwd.h"

#include "cloudapi/reply_reader.h"
#include "cloudapi/internal/request_values.h"

namespace {

using cloudapi::RequestValues;

constexpr char kClass[] = "HVWCOMMHLIPCFINDPWD";

// 0 when the object holds its request token, else the refusal (logged).
int WithoutToken(const HVWCOMMHL& api) {
  // The builders test this result as a condition, so the refusal code has to be non-zero to stop
  // them.
  return cloudapi::HasToken(api) ? 0 : cloudapi::RefuseUnconfigured(kClass, "token.findpwd");
}

}  // namespace

HVWCOMMHLIPCFINDPWD::HVWCOMMHLIPCFINDPWD(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kFindPasswordProtocolWord, 0);
}

int HVWCOMMHLIPCFINDPWD::Reinit(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kFindPasswordProtocolWord, 0);
  return 0;
}

int HVWCOMMHLIPCFINDPWD::RequestReset(const char* uPhone, const char* timespan, msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  RequestValues v(engine_, "requestReset");
  // The time is stored beside the phone number but stays out of the template below, because it
  // travels in the URL; naming it there would put it in the body.
  v.Text("uPhone", uPhone).Text("timespan", timespan);
  return v.Typed("uPhone", queue);
}

int HVWCOMMHLIPCFINDPWD::SendSMS(const char* uPhone, const char* timespan, msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  RequestValues v(engine_, "sendSMS");
  v.Text("uPhone", uPhone).Text("timespan", timespan);
  return v.Typed("uPhone", queue);
}

int HVWCOMMHLIPCFINDPWD::Verify(const char* uPhone, const char* vCode, const char* timespan, msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  RequestValues v(engine_, "verify");
  v.Text("uPhone", uPhone).Text("vCode", vCode).Text("timespan", timespan);
  return v.Typed("uPhone vCode", queue);
}

int HVWCOMMHLIPCFINDPWD::Register(const HvWFindPwdRegister_s* info, const char* timespan, msgq* queue) {
  // The record is checked before the token, so a null one gives -1 even on an object without a
  // token.
  if (info == nullptr) return -1;
  if (const int refused = WithoutToken(*this)) return refused;
  RequestValues v(engine_, "register");
  v.Text("uPhone", info->uPhone).Text("uName", info->uName).Text("uCompany", info->uCompany);
  v.Text("uAddress", info->uAddress).Text("uType", info->uType).Text("timespan", timespan);
  return v.Typed("uPhone uName uCompany uAddress uType", queue);
}

int HVWCOMMHLIPCFINDPWD::ResetPass(const char* uPhone, const char* uSecurityCode, const char* timespan, msgq* queue) {
  if (const int refused = WithoutToken(*this)) return refused;
  RequestValues v(engine_, "resetPass");
  v.Text("uPhone", uPhone).Text("uSecurityCode", uSecurityCode).Text("timespan", timespan);
  return v.Typed("uPhone uSecurityCode", queue);
}

int HVWCOMMHLIPCFINDPWD::OnResetPass(char* password, size_t cap, int32_t commId) {
  if (password == nullptr) return -1;
  return cloudapi::ReplyReader(engine_, commId, "resetPass").Text("uPassword", password, cap);
}

int HVWCOMMHLIPCFINDPWD::OnGetTimespan(char* timespan, size_t cap, int32_t commId) {
  if (timespan == nullptr) return -1;
  // No comm name is passed, unlike in OnResetPass, since this read is not tied to one kind of
  // request.
  return cloudapi::ReplyReader(engine_, commId).Text("timespan", timespan, cap);
}
