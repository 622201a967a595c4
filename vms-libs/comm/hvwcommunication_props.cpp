// Accessors of the engine's remembered properties (host, session, flags, queues).
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

#include <cstring>

#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {
// Refuses a null or zero-sized destination with -1. Otherwise it returns 0 whatever the bounded
// copy did, so the result does not tell a caller whether the whole text fitted.
int CopyOut(char* out, size_t cap, const char* field) {
  if (out == nullptr || cap == 0) return -1;
  str_copy_bounded(out, cap, field);
  return 0;
}
}  // namespace

int HVWCOMMUNICATION::CopyIPDomain(char* out, size_t cap) const { return CopyOut(out, cap, host_); }

// Changes the host alone by handing the current port and client extra back to SetIPDomain.
int HVWCOMMUNICATION::SetHost(const char* host) {
  if (host == nullptr) return -1;
  return SetIPDomain(host, port_, clientExtra_);
}

// The session texts are read by the executor's steps under the engine lock
// while tasks on other threads sign in, out or refresh them: both sides take it.
int HVWCOMMUNICATION::GetUserName(char* out, size_t cap) const {
  SemGuard guard(&lock_);
  return CopyOut(out, cap, userName_);
}
int HVWCOMMUNICATION::SetUserName(const char* text) {
  if (text == nullptr) return -1;
  SemGuard guard(&lock_);
  str_copy_field(userName_, text);
  return 0;
}
int HVWCOMMUNICATION::GetPassword(char* out, size_t cap) const {
  SemGuard guard(&lock_);
  return CopyOut(out, cap, password_);
}
int HVWCOMMUNICATION::SetPassword(const char* text) {
  if (text == nullptr) return -1;
  SemGuard guard(&lock_);
  str_copy_field(password_, text);
  return 0;
}
int HVWCOMMUNICATION::GetToken(char* out, size_t cap) const {
  SemGuard guard(&lock_);
  return CopyOut(out, cap, token_);
}
int HVWCOMMUNICATION::SetToken(const char* text) {
  if (text == nullptr) return -1;
  SemGuard guard(&lock_);
  str_copy_field(token_, text);
  return 0;
}
// Reads the first four bytes of token_ as a host-order integer, the form SetNumericToken stores.
// The buffer is shared with the text token, so the number means something only after that setter:
// the text "1234" would read as 875770417 on a little-endian machine.
int32_t HVWCOMMUNICATION::GetTokenNumber() const {
  int32_t v;
  memcpy(&v, token_, sizeof v);
  return v;
}
int HVWCOMMUNICATION::SetNumericToken(int32_t token) {
  if (token < 0) return -1;
  // The whole buffer is zeroed first, or the tail of a longer text token would survive behind the
  // four number bytes.
  memset(token_, 0, sizeof token_);
  memcpy(token_, &token, sizeof token);
  return 0;
}
// Drops the login flag together with the token; GetTokenNumber then yields 0, as it does after
// SetNumericToken(0).
int HVWCOMMUNICATION::ClearToken() {
  loginFlag_ = 0;
  memset(token_, 0, sizeof token_);
  return 0;
}
int HVWCOMMUNICATION::GetCsrfToken(char* out, size_t cap) const {
  SemGuard guard(&lock_);
  return CopyOut(out, cap, csrfToken_);
}
int HVWCOMMUNICATION::SetCsrfToken(const char* text) {
  if (text == nullptr) return -1;
  SemGuard guard(&lock_);
  str_copy_field(csrfToken_, text);
  return 0;
}
int HVWCOMMUNICATION::SetLocalToken(const char* text) {
  // Unlike its sibling setters this one refuses text that does not fit, and the earlier token
  // stays. A length equal to the array size is already too long, because the terminator needs a
  // byte.
  if (text == nullptr || strlen(text) >= sizeof localToken_) return -1;
  SemGuard guard(&lock_);
  str_copy_field(localToken_, text);
  return 0;
}
int HVWCOMMUNICATION::SetBizToken(const char* text) {
  if (text == nullptr) return -1;
  SemGuard guard(&lock_);
  str_copy_field(bizToken_, text);
  return 0;
}
int HVWCOMMUNICATION::SetCloudAccessID(const char* text) {
  if (text == nullptr) return -1;
  SemGuard guard(&lock_);
  // Taken second, inside the engine lock; code that nests these two the other way round could
  // deadlock.
  SemGuard queueGuard(&queueLock_);  // submissions read it for their paths
  str_copy_field(cloudAccessId_, text);
  return 0;
}
int HVWCOMMUNICATION::GetCloudAccessID(char* out, size_t cap) const {
  SemGuard guard(&lock_);
  return CopyOut(out, cap, cloudAccessId_);
}
// Fills extraQuery_, not the clientExtra_ that SetHost passes on.
int HVWCOMMUNICATION::SetClientInfo(const char* text) {
  if (text == nullptr) return -1;
  str_copy_field(extraQuery_, text);
  return 0;
}
int HVWCOMMUNICATION::SetLoginState(int32_t state) {
  loginFlag_ = state;
  return 0;
}
int HVWCOMMUNICATION::SetRegionState(int32_t state) {
  regionFlag_ = state;
  return 0;
}
// Each output is optional; a null pointer skips that value.
int HVWCOMMUNICATION::GetLoginFailInfo(int32_t* code, int32_t* time, int32_t* maxTime) const {
  if (code != nullptr) *code = loginFailCode_;
  if (time != nullptr) *time = loginFailTime_;
  if (maxTime != nullptr) *maxTime = loginFailMaxTime_;
  return 0;
}
// Replaces the code alone; the time and maximum time keep their earlier values.
int HVWCOMMUNICATION::SetLoginFailCode(int32_t code) {
  loginFailCode_ = code;
  return 0;
}
// Null is refused and the previous queue stays in place. Only the pointer is kept, and push
// acknowledgements are submitted with it, so the queue must outlive that use.
int HVWCOMMUNICATION::SetDefaultOutQueue(msgq* queue) {
  if (queue == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): pOutQueue is null, set error\n", static_cast<void*>(this));
    return -1;
  }
  defaultOutQueue_ = queue;
  return 0;
}
// The stores, capture and builder hold their own level, so a change has to reach each of them.
int HVWCOMMUNICATION::SetLogLevel(int level) {
  logLevel_ = level;
  requestStore_.SetLogLevel(level);
  replyStore_.SetLogLevel(level);
  capture_.SetLogLevel(level);
  builder_.SetLogLevel(level);
  return 0;
}
int HVWCOMMUNICATION::ResetLogLevel() { return SetLogLevel(4); }
int HVWCOMMUNICATION::SetDefaultTimeout(int32_t ms) {
  defaultTimeoutMs_ = ms;
  return 0;
}
int HVWCOMMUNICATION::SetPathMode(int32_t mode) {
  pathMode_ = mode;
  return 0;
}
