/*
 * Builds the paths and value sets of VMS cloud calls and hands them to the communication engine. A
 * VmsPath grows piece by piece, while a VmsRequest stores values in the engine under one comm id
 * and notes their keys. Both remember a refusal, which turns later steps into no-ops, so calls can
 * be chained and the outcome checked at the end. Values must be set before Submit or SubmitTyped,
 * because the template passed along is rendered from the keys noted up to then.
 */
#include "cloudapi/internal/vms_request.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "cloudapi/internal/vms_id.h"
#include "comm/hvwcommunication.h"
#include "util/encoding.h"
#include "util/hvwlog.h"

namespace cloudapi {
namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// Compares ranges instead of calling isalnum, so the answer does not depend on the locale and a
// negative char is simply refused.
bool Unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// A prefix made of "/segment" pieces of unreserved characters, none "." or "..".
bool SoundPrefix(const char* p) {
  if (p[0] != '/') return false;
  // Each pass checks one segment and moves to the slash that ends it. "/a/b" takes two passes and
  // is accepted; "/a/" reaches a second segment of length 0 and is refused, as is a doubled slash.
  for (const char* seg = p; *seg == '/';) {
    const char* end = seg + 1;
    while (*end != '\0' && *end != '/') {
      if (!Unreserved(*end)) return false;
      ++end;
    }
    const size_t n = static_cast<size_t>(end - seg - 1);
    if (n == 0 || (n == 1 && seg[1] == '.') || (n == 2 && seg[1] == '.' && seg[2] == '.')) return false;
    seg = end;
  }
  return true;
}

}  // namespace

// Lit and Num both write through here. A piece that does not fit is refused whole, since a
// shortened path would name a different resource.
void VmsPath::Append(const char* text, size_t n) {
  if (rc_ != 0) return;
  // The >= keeps one byte for the terminator: in an 8-byte buffer holding 5 characters, a piece of
  // 2 fits and a piece of 3 sets rc_ to -1.
  if (len_ + n >= sizeof text_) {
    rc_ = -1;
    return;
  }
  std::memcpy(text_ + len_, text, n);
  len_ += n;
  text_[len_] = '\0';
}

VmsPath& VmsPath::Lit(const char* text) {
  Append(text, std::strlen(text));
  return *this;
}

// The code from CheckVmsId becomes the path's error, so an empty id stays distinct from a
// malformed one. An earlier error returns first, which keeps the first code and logs nothing about
// the id.
VmsPath& VmsPath::Vms(const char* vmsId) {
  if (rc_ != 0) return *this;
  const int rc = CheckVmsId(vmsId);
  if (rc == kIdEmpty) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** pcVmsId should not be null or empty! ********\n");
  } else if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** pcVmsId is not 32 hexadecimal digits! ********\n");
  }
  if (rc != 0) {
    rc_ = rc;
    return *this;
  }
  return Lit(vmsId);
}

VmsPath& VmsPath::Num(int64_t id) {
  // The longest value, -9223372036854775808, takes 20 characters and a terminator, so n is never
  // the length of a cut text.
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%" PRId64, id);
  Append(digits, static_cast<size_t>(n));
  return *this;
}

// Unlike Prefix, this refuses null or empty text: an empty segment would change the shape of the
// path instead of naming something.
VmsPath& VmsPath::Segment(const char* text) {
  if (rc_ != 0) return *this;
  if (text == nullptr || text[0] == '\0') {
    rc_ = kIdEmpty;
    return *this;
  }
  // "." and ".." are unreserved, yet as a whole segment they move the target.
  if (std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0) {
    rc_ = kIdInvalid;
    return *this;
  }
  char encoded[kVmsPathLen];
  if (url_encode(text, encoded, sizeof encoded) != 0) {
    rc_ = -1;
    return *this;
  }
  return Lit(encoded);
}

// An absent prefix is allowed and adds nothing. A present one is checked but appended unencoded,
// because its slashes are separators.
VmsPath& VmsPath::Prefix(const char* prefix) {
  if (rc_ != 0 || prefix == nullptr || prefix[0] == '\0') return *this;
  if (!SoundPrefix(prefix)) {
    rc_ = kIdInvalid;
    return *this;
  }
  return Lit(prefix);
}

VmsPath AppVmsPath(const char* vmsId, const char* tail) {
  VmsPath p;
  p.Lit("/api/v1/app/vms/").Vms(vmsId).Lit(tail);
  return p;
}

// The comm id is taken up front because each value is stored under it before sending. A null
// engine counts as the first error, so the setters' Go() test keeps them from using the pointer.
VmsRequest::VmsRequest(HVWCOMMUNICATION* engine, const char* comm)
    : engine_(engine), comm_(comm), id_(HVWCOMMUNICATION::NewCommID()) {
  if (engine_ == nullptr) rc_ = -1;
}

// A negative rc becomes the request's error and its key is not noted. Ungrouped keys get a part
// each, while the keys of a group gather in the part where that group first appeared. A key
// already noted is not added again, so setting an indexed key for i = 0, 1 and 2 lists it once.
void VmsRequest::Keep(int rc, const char* group, const char* key) {
  if (rc < 0) {
    rc_ = rc;
    return;
  }
  const std::string g = group != nullptr ? group : "";
  for (Part& p : parts_) {
    if (p.group != g || (g.empty() && p.keys.front() != key)) continue;
    for (const std::string& k : p.keys) {
      if (k == key) return;
    }
    p.keys.push_back(key);
    return;
  }
  parts_.push_back(Part{g, {key}});
}

// Parts come out in order of first use: Text "a", TextIn "g" "x", Text "b", TextIn "g" "y" gives
// "a g ( x y ) b", with y joining the earlier group although b came between.
std::string VmsRequest::Template() const {
  std::string t;
  for (const Part& p : parts_) {
    if (!t.empty()) t += ' ';
    if (p.group.empty()) {
      t += p.keys.front();
      continue;
    }
    t += p.group + " (";
    for (const std::string& k : p.keys) t += ' ' + k;
    t += " )";
  }
  return t;
}

VmsRequest& VmsRequest::Text(const char* key, const char* value) {
  if (Go()) Keep(engine_->SetValueChar(id_, value, key, comm_), nullptr, key);
  return *this;
}
VmsRequest& VmsRequest::Int(const char* key, int32_t value) {
  if (Go()) Keep(engine_->SetValueInt(id_, value, key, comm_), nullptr, key);
  return *this;
}
VmsRequest& VmsRequest::Long(const char* key, int64_t value) {
  if (Go()) Keep(engine_->SetValueLong(id_, value, key, comm_), nullptr, key);
  return *this;
}
VmsRequest& VmsRequest::TextAt(const char* key, int32_t i, const char* value) {
  if (Go()) Keep(engine_->SetValueCharByIndex(id_, value, i, key, comm_), nullptr, key);
  return *this;
}
VmsRequest& VmsRequest::IntAt(const char* key, int32_t i, int32_t value) {
  if (Go()) Keep(engine_->SetValueIntByIndex(id_, value, i, key, comm_), nullptr, key);
  return *this;
}
VmsRequest& VmsRequest::LongAt(const char* key, int32_t i, int64_t value) {
  if (Go()) Keep(engine_->SetValueLongByIndex(id_, value, i, key, comm_), nullptr, key);
  return *this;
}
VmsRequest& VmsRequest::TextIn(const char* group, const char* key, const char* value) {
  if (Go()) Keep(engine_->SetValueCharInGroup(id_, value, key, group, comm_), group, key);
  return *this;
}
VmsRequest& VmsRequest::IntIn(const char* group, const char* key, int32_t value) {
  if (Go()) Keep(engine_->SetValueIntInGroup(id_, value, key, group, comm_), group, key);
  return *this;
}
VmsRequest& VmsRequest::LongIn(const char* group, const char* key, int64_t value) {
  if (Go()) Keep(engine_->SetValueLongInGroup(id_, value, key, group, comm_), group, key);
  return *this;
}
// The index selects the row in the engine's store but is not noted, since the rows of a group
// share one list of keys in the template.
VmsRequest& VmsRequest::TextInAt(const char* group, int32_t i, const char* key, const char* value) {
  if (Go()) Keep(engine_->SetValueCharInGroupByIndex(id_, value, i, key, group, comm_), group, key);
  return *this;
}
VmsRequest& VmsRequest::IntInAt(const char* group, int32_t i, const char* key, int32_t value) {
  if (Go()) Keep(engine_->SetValueIntInGroupByIndex(id_, value, i, key, group, comm_), group, key);
  return *this;
}
VmsRequest& VmsRequest::LongInAt(const char* group, int32_t i, const char* key, int64_t value) {
  if (Go()) Keep(engine_->SetValueLongInGroupByIndex(id_, value, i, key, group, comm_), group, key);
  return *this;
}

int VmsRequest::Failed(const char* org) const {
  if (Go()) return 0;
  hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to send request to %s for organization %s ********\n", comm_,
               org != nullptr ? org : "");
  return rc_;
}

// The stored error is checked before engine_ is touched, because engine_ may be null after a
// failed construction.
int VmsRequest::Submit(int32_t methodType, const VmsPath& path, int32_t timeoutMs, msgq* queue, const char* org) const {
  if (const int rc = Failed(org)) return rc;
  return engine_->CallPathMethod(methodType, path.Text(), Template().c_str(), timeoutMs, queue, comm_, id_, nullptr);
}

int VmsRequest::SubmitTyped(int32_t timeoutMs, msgq* queue, const char* org) const {
  if (const int rc = Failed(org)) return rc;
  return engine_->CallTypedMethod(5, Template().c_str(), timeoutMs, queue, comm_, id_);
}

}  // namespace cloudapi
