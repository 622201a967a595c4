// How a cloud request builder states what it sends. Every builder of the cloud
// request classes is written with these pieces and says only which value goes
// under which key and which template it submits; the comm id, the stop at the
// first refused value and the submit call live here.
//
//   RequestValues v(engine_, "setBadge");                 // takes a new comm id
//   v.Text("terminalUUID", uuid).Text("mobileType", mobileType);
//   v.OptionalText("deviceToken", deviceToken);            // only when given
//   v.At("shareList", i).Text("shareId", ref.shareId);     // instance i of a group
//   v.In("shareData").Text("version", share.version);      // the group's one object
//   return v.Typed("terminalUUID mobileType deviceToken badge", queue);
//
// Rules:
// - The engine checks each value against the comm's schema as it is stored. The
//   first value refused stops the build: later values are not stored, the engine
//   has already dropped the values stored before, and the submit returns the
//   refusal's code without queueing anything.
// - A setter's positive result (1 e-mail address, 2 telephone number, a password
//   grade) is not a refusal; Last() tells the last one to builders that choose by it.
// Thread-safety: a small value used on the builder's thread; the engine locks its
// own store and queue. Nothing here owns the engine.
#pragma once
#include <cstdint>

#include "util/hvwlog.h"

class HVWCOMMHL;
class HVWCOMMUNICATION;
struct msgq;

namespace cloudapi {

// The time-out of every cloud request unless its builder says otherwise.
constexpr int32_t kRequestTimeoutMs = 5000;

// The log module of the cloud request classes.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// A request whose deployment setting (a request token, a signing salt) is
// missing is refused with this code, the same value as the framework's
// "unreachable", and nothing is sent.
constexpr int kRequestUnconfigured = -15;
// Logs once per refusal which setting is missing (never its value) and returns
// kRequestUnconfigured.
int RefuseUnconfigured(const char* request, const char* setting);
// Whether a request object holds a token (its value is not kept).
bool HasToken(const HVWCOMMHL& api);

// What the schema's account-name check answers for a user name (the setter's
// result): an e-mail address, a telephone number, or neither (refused).
enum : int {
  kAccountNameEmail = 1,
  kAccountNamePhone = 2,
  kAccountNameNeither = -6,
};

// A share id longer than a queued request keeps (the schema's "too long").
constexpr int kShareIdTooLong = -4;

class RequestValues;

// The values of one group of the request: its one object (index -1) or its i-th
// instance; with a null group, element i of a top-level list key.
class RequestScope {
 public:
  RequestScope& Text(const char* key, const char* value);
  RequestScope& Int(const char* key, int32_t value);
  RequestScope& Long(const char* key, int64_t value);
  // Stored only when the text is non-null and non-empty.
  RequestScope& OptionalText(const char* key, const char* value);

 private:
  friend class RequestValues;
  RequestScope(RequestValues* values, const char* group, int32_t index)
      : values_(values), group_(group), index_(index) {}
  RequestValues* values_;
  const char* group_;
  int32_t index_;
};

class RequestValues {
 public:
  // A null engine makes every submit return -1.
  RequestValues(HVWCOMMUNICATION* engine, const char* comm);
  RequestValues(const RequestValues&) = delete;
  RequestValues& operator=(const RequestValues&) = delete;

  // Top-level keys.
  RequestValues& Text(const char* key, const char* value);
  RequestValues& Int(const char* key, int32_t value);
  RequestValues& Long(const char* key, int64_t value);
  RequestValues& OptionalText(const char* key, const char* value);
  // texts[0..count) as the elements of the top-level list key.
  RequestValues& TextList(const char* key, const char* const* texts, int32_t count);

  RequestScope In(const char* group) { return RequestScope(this, group, -1); }
  RequestScope At(const char* group, int32_t i) { return RequestScope(this, group, i); }

  // Stops the build with a code of the builder's own (a value it refuses before
  // the engine sees it). The first refusal wins.
  void Refuse(int code);

  // Submits the comm with its template and returns the comm id, or the code of
  // the refusal (nothing queued), or -1 when the engine cannot parse the template.
  // Typed: the typed call (method type 5); Command: the command call; Notify: a
  // notification over the engine's push connection; Path: with a URL path.
  int Typed(const char* tmpl, msgq* queue, int32_t timeoutMs = kRequestTimeoutMs);
  int Command(const char* tmpl, msgq* queue, int32_t timeoutMs = kRequestTimeoutMs);
  int Notify(const char* tmpl, msgq* queue, int32_t timeoutMs = kRequestTimeoutMs);
  // A non-empty share id selects the share form of a business-token URL; one
  // longer than a request keeps (COMM_SHARE_ID_LEN - 1) gives kShareIdTooLong.
  int Path(int32_t methodType, const char* path, const char* tmpl, msgq* queue, int32_t timeoutMs = kRequestTimeoutMs,
           const char* shareId = nullptr);

  int32_t Id() const { return id_; }
  // Negative: the refusal's code; else the OR of the setters' results.
  int Code() const { return code_; }
  bool Ok() const { return code_ >= 0; }
  // The last setter's result (0 before any).
  int Last() const { return last_; }

 private:
  friend class RequestScope;
  enum Kind { kText, kInt, kLong };
  void Store(Kind kind, const char* group, int32_t index, const char* key, const char* text, int64_t number);

  HVWCOMMUNICATION* engine_;
  const char* comm_;
  int32_t id_;
  int code_ = 0;
  int last_ = 0;
};

}  // namespace cloudapi
