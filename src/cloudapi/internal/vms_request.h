// Building one VMS-over-cloud request: its path, put together so that no value
// inserted into it can change the request target (the VMS id checked as 32
// hexadecimal digits, numbers formatted as numbers, other ids percent-encoded as
// one segment), and its values, stored under a comm id that is taken only once the
// path is sound. Used on the builder's thread; the engine locks its own store.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct msgq;
class HVWCOMMUNICATION;

namespace cloudapi {

constexpr size_t kVmsPathLen = 288;

// HTTP methods of the VMS builders: a GET still carries the body.
constexpr int32_t kVmsPost = 0;
constexpr int32_t kVmsGet = 1;

// A request path. The first failure sticks: Rc() is 0, kIdEmpty or kIdInvalid for
// an id that may not go into a path, or -1 when the path does not fit.
class VmsPath {
 public:
  VmsPath& Lit(const char* text);      // the program's own text, as it is
  VmsPath& Vms(const char* vmsId);     // 32 hexadecimal digits (the log line names an empty one)
  VmsPath& Num(int64_t id);            // a decimal number
  VmsPath& Segment(const char* text);  // one path segment, percent-encoded; empty refused
  // A caller's path prefix ("/a/b-c"): letters, digits, "-", ".", "_", "~" and "/"
  // only, no "." or ".." segment; null or empty adds nothing.
  VmsPath& Prefix(const char* prefix);
  int Rc() const { return rc_; }
  const char* Text() const { return text_; }

 private:
  void Append(const char* text, size_t n);
  char text_[kVmsPathLen] = "";
  size_t len_ = 0;
  int rc_ = 0;
};

// "/api/v1/app/vms/<vms id>" followed by tail.
VmsPath AppVmsPath(const char* vmsId, const char* tail = "");

// The values of one request. Each setter runs only while every earlier one
// succeeded, so a failed request leaves nothing behind in the store (the engine
// frees the comm id's values on a failure). The request's template names exactly
// the keys that were stored, in the order they were first stored (a group's keys
// inside the group's parentheses), so an unsent list or group is left out of the
// body rather than written empty.
class VmsRequest {
 public:
  // Takes a new comm id.
  VmsRequest(HVWCOMMUNICATION* engine, const char* comm);

  VmsRequest& Text(const char* key, const char* value);
  VmsRequest& Int(const char* key, int32_t value);
  VmsRequest& Long(const char* key, int64_t value);
  VmsRequest& TextAt(const char* key, int32_t i, const char* value);
  VmsRequest& IntAt(const char* key, int32_t i, int32_t value);
  VmsRequest& LongAt(const char* key, int32_t i, int64_t value);
  VmsRequest& TextIn(const char* group, const char* key, const char* value);
  VmsRequest& IntIn(const char* group, const char* key, int32_t value);
  VmsRequest& LongIn(const char* group, const char* key, int64_t value);
  VmsRequest& TextInAt(const char* group, int32_t i, const char* key, const char* value);
  VmsRequest& IntInAt(const char* group, int32_t i, const char* key, int32_t value);
  VmsRequest& LongInAt(const char* group, int32_t i, const char* key, int64_t value);

  int Rc() const { return rc_; }
  int32_t Id() const { return id_; }
  // The comm id, or -1 from the engine (a comm the schema does not hold). A
  // failed setter stops here: the line "Failed to send request to <comm> for
  // organization <org>" is logged and its code returned, nothing queued.
  int Submit(int32_t methodType, const VmsPath& path, int32_t timeoutMs, msgq* queue, const char* org) const;
  // The same without a path (the engine's typed call, method type 5).
  int SubmitTyped(int32_t timeoutMs, msgq* queue, const char* org) const;
  // The template of what was stored, as the engine reads it.
  std::string Template() const;

 private:
  bool Go() const { return rc_ >= 0; }
  // 0 while every setter succeeded; else logs the failure and gives its code.
  int Failed(const char* org) const;
  // Keeps a setter's result; a stored key joins the template.
  void Keep(int rc, const char* group, const char* key);
  struct Part {
    std::string group;  // empty for a top-level key
    std::vector<std::string> keys;
  };
  std::vector<Part> parts_;
  HVWCOMMUNICATION* engine_;
  const char* comm_;
  int32_t id_;
  int rc_ = 0;
};

}  // namespace cloudapi
