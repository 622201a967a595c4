/*
 * Collects the values of one request in the engine under a fresh comm id, then sends it. The
 * chained setters, including those of a RequestScope, all end in Store, which picks the engine
 * setter and records the outcome in code_. The first refusal sticks: later stores do nothing and
 * the send methods return its code without calling the engine. Callers can therefore chain every
 * value and check only the result of the send.
 */
#include "cloudapi/internal/request_values.h"

#include "util/secret_wipe.h"
#include "comm/comm_method_option.h"
#include "comm/hvwcommhl.h"
#include "comm/hvwcommunication.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace cloudapi {

namespace {
constexpr int32_t kTypedMethod = 5;
}  // namespace

// Null names are printed as empty texts, because a null passed to %s is undefined.
int RefuseUnconfigured(const char* request, const char* setting) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "******** %s: %s is not configured in deployment.ini, nothing sent ********\n",
               request != nullptr ? request : "", setting != nullptr ? setting : "");
  return kRequestUnconfigured;
}

bool HasToken(const HVWCOMMHL& api) {
  // Starts empty, so the answer is false if GetToken writes nothing.
  char token[COMM_TOKEN_LEN] = "";
  api.GetToken(token, sizeof token);
  const bool set = token[0] != '\0';
  // The answer is taken before this wipe, and the token copy does not outlive the call on the
  // stack.
  secret_wipe(token, sizeof token);
  return set;
}

// A scope keeps no result of its own: it adds its group and index and stores through the parent,
// so a failure here refuses the whole request.
RequestScope& RequestScope::Text(const char* key, const char* value) {
  values_->Store(RequestValues::kText, group_, index_, key, value, 0);
  return *this;
}

RequestScope& RequestScope::Int(const char* key, int32_t value) {
  values_->Store(RequestValues::kInt, group_, index_, key, nullptr, value);
  return *this;
}

RequestScope& RequestScope::Long(const char* key, int64_t value) {
  values_->Store(RequestValues::kLong, group_, index_, key, nullptr, value);
  return *this;
}

// A null or empty value leaves the key unset and does not count as a failure.
RequestScope& RequestScope::OptionalText(const char* key, const char* value) {
  if (value != nullptr && value[0] != '\0') Text(key, value);
  return *this;
}

// A null engine is refused at once, which keeps Store and the send methods from dereferencing it.
RequestValues::RequestValues(HVWCOMMUNICATION* engine, const char* comm)
    : engine_(engine), comm_(comm), id_(HVWCOMMUNICATION::NewCommID()) {
  if (engine_ == nullptr) code_ = -1;
}

RequestValues& RequestValues::Text(const char* key, const char* value) {
  // A null group with index -1 means a single value at the top level.
  Store(kText, nullptr, -1, key, value, 0);
  return *this;
}

RequestValues& RequestValues::Int(const char* key, int32_t value) {
  Store(kInt, nullptr, -1, key, nullptr, value);
  return *this;
}

RequestValues& RequestValues::Long(const char* key, int64_t value) {
  Store(kLong, nullptr, -1, key, nullptr, value);
  return *this;
}

RequestValues& RequestValues::OptionalText(const char* key, const char* value) {
  if (value != nullptr && value[0] != '\0') Text(key, value);
  return *this;
}

RequestValues& RequestValues::TextList(const char* key, const char* const* texts, int32_t count) {
  // A count of zero or less stores nothing and is no error. A null array with a positive count is
  // refused, and the loop's Ok() test then keeps it from being indexed.
  if (count > 0 && texts == nullptr) Refuse(-1);
  for (int32_t i = 0; i < count && Ok(); ++i) Store(kText, nullptr, i, key, texts[i], 0);
  return *this;
}

void RequestValues::Refuse(int code) {
  // The first code wins. A code that is not negative becomes -1, so Refuse(3) still refuses.
  if (Ok()) code_ = code < 0 ? code : -1;
}

void RequestValues::Store(Kind kind, const char* group, int32_t index, const char* key, const char* text,
                          int64_t number) {
  if (!Ok()) return;
  HVWCOMMUNICATION* e = engine_;
  // Stays negative if no case matches, so an unknown kind counts as a refusal.
  int rc = -1;
  switch (kind) {
    case kText:
      if (group == nullptr) {
        rc = index < 0 ? e->SetValueChar(id_, text, key, comm_) : e->SetValueCharByIndex(id_, text, index, key, comm_);
      } else {
        rc = index < 0 ? e->SetValueCharInGroup(id_, text, key, group, comm_)
                       : e->SetValueCharInGroupByIndex(id_, text, index, key, group, comm_);
      }
      break;
    case kInt: {
      // Loses nothing, since both Int setters widened an int32_t to get here.
      const int32_t v = static_cast<int32_t>(number);
      if (group == nullptr) {
        rc = index < 0 ? e->SetValueInt(id_, v, key, comm_) : e->SetValueIntByIndex(id_, v, index, key, comm_);
      } else {
        rc = index < 0 ? e->SetValueIntInGroup(id_, v, key, group, comm_)
                       : e->SetValueIntInGroupByIndex(id_, v, index, key, group, comm_);
      }
      break;
    }
    case kLong:
      if (group == nullptr) {
        rc = index < 0 ? e->SetValueLong(id_, number, key, comm_)
                       : e->SetValueLongByIndex(id_, number, index, key, comm_);
      } else {
        rc = index < 0 ? e->SetValueLongInGroup(id_, number, key, group, comm_)
                       : e->SetValueLongInGroupByIndex(id_, number, index, key, group, comm_);
      }
      break;
  }
  // last_ holds this store's result alone, while code_ gathers them all. With code_ at 1, a store
  // answering -4 leaves -4, where an OR would give -3.
  last_ = rc;
  // The refusal's own code, not an OR with earlier grades, tells what was wrong.
  code_ = rc < 0 ? rc : (code_ | rc);
}

int RequestValues::Typed(const char* tmpl, msgq* queue, int32_t timeoutMs) {
  // A refused request ends here with its stored code; otherwise id_ ties the call to the values
  // stored before.
  if (!Ok()) return code_;
  return engine_->CallTypedMethod(kTypedMethod, tmpl, timeoutMs, queue, comm_, id_);
}

int RequestValues::Command(const char* tmpl, msgq* queue, int32_t timeoutMs) {
  if (!Ok()) return code_;
  return engine_->CallCommandMethod(tmpl, timeoutMs, queue, comm_, id_);
}

int RequestValues::Notify(const char* tmpl, msgq* queue, int32_t timeoutMs) {
  if (!Ok()) return code_;
  return engine_->CallNotifyMethod(tmpl, timeoutMs, queue, comm_, id_);
}

int RequestValues::Path(int32_t methodType, const char* path, const char* tmpl, msgq* queue, int32_t timeoutMs,
                        const char* shareId) {
  if (!Ok()) return code_;
  // Without a share id the engine gets a null share record.
  if (shareId == nullptr || shareId[0] == '\0')
    return engine_->CallPathMethod(methodType, path, tmpl, timeoutMs, queue, comm_, id_, nullptr);
  // A cut share id would address another share. Builders refuse a long one
  // before they store anything; this only keeps a cut one from leaving.
  CommShareRecord share;
  // A nonzero result means the id did not fit its field, and returning here leaves the request
  // unsent.
  if (str_copy_field(share.shareId, shareId) != 0) return kShareIdTooLong;
  return engine_->CallPathMethod(methodType, path, tmpl, timeoutMs, queue, comm_, id_, &share);
}

}  // namespace cloudapi
