// CommRequestBuilder: builds the requests of one engine by its protocol word:
// the JSON body from the request values (taken from the request store as they
// are written), the query string, the URL path with the session's headers and
// signatures, and the HTTP request handed to a pooled client. The request text
// is held only while a request needs it, sized to that request. Not
// thread-safe: the engine's lock guards every call. The store and the schema
// are the engine's; the session texts are read for one call.
#pragma once
#include <cstdint>
#include <string>

#include "comm/comm_config.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_store.h"

struct cJSON;
class HV_HTTPCLIENT;

enum {
  // A request text, with its length prefix where it has one, must stay below this.
  COMM_REQUEST_BUFFER_LEN = 32768,
};

// What the engine hands the builder for one request: where it goes and the
// session texts its URL, headers and body carry.
struct CommRequestSession {
  const char* host = "";  // the engine's own endpoint
  int32_t port = 0;
  const char* clientExtra = "";
  const char* feedbackHost = "";  // fixed endpoints of HTTPS engines ("" none)
  int32_t feedbackPort = 0;
  const char* preReleaseHost = "";
  int32_t preReleasePort = 0;
  const char* token = "";  // a text, or a number in its first 4 bytes
  const char* csrfToken = "";
  const char* bizToken = "";
  const char* localToken = "";  // the local back end's, sent as X-Token ("" none)
  const char* extraQuery = "";
};

// What a build asks the engine to change in its session afterwards.
enum : int {
  COMM_SESSION_KEEP = 0,
  COMM_SESSION_CLEAR_TOKEN = 1,
  COMM_SESSION_CLEAR_CSRF = 2,
};

class CommRequestBuilder {
 public:
  CommRequestBuilder(const void* owner, CommValuePage* store) : owner_(owner), store_(store) {}
  CommRequestBuilder(const CommRequestBuilder&) = delete;
  CommRequestBuilder& operator=(const CommRequestBuilder&) = delete;

  void SetSchema(const CommConfig* schema) { schema_ = schema; }
  void SetProtocol(uint32_t word) { protocol_ = word; }
  void SetLogLevel(int level) { logLevel_ = level; }

  // Writes the stored values of one entry into target and takes them; -1 when
  // the tag names no schema entry.
  int WriteValue(int32_t commId, const CommValueTag& tag, cJSON* target);
  int CreateRoot(cJSON** root, CommMethod* m, const CommRequestSession& s);
  // Serialises a command into the request text and frees the request's values;
  // -1 (text empty) when it cannot be built or would be COMM_REQUEST_BUFFER_LEN
  // bytes or more.
  int CreateText(CommMethod* m, const CommRequestSession& s);
  // The same into a caller's text (emptied first) instead of the request text.
  // Touches only the value store (under its lock) and the schema, so any thread
  // may build a request that is not queued yet.
  int BuildText(CommMethod* m, const CommRequestSession& s, std::string* out);
  int AppendQuery(CommMethod* m, std::string* out);
  const char* RequestText() const { return request_.c_str(); }
  int32_t RequestLength() const { return static_cast<int32_t>(request_.size()); }
  // Frees the request text (the request that needed it is done with it).
  void ReleaseRequest();
  const std::string& UrlPath() const { return urlPath_; }

  // HTTP create step, in two halves so that the engine applies a session change
  // (a logout) between them. Each returns HV_COMM_OK or the result code the
  // request finishes with; *change receives COMM_SESSION_* bits.
  // First: the client's endpoint, time-outs and headers, and the URL path.
  int PrepareHttp(CommMethod* m, HV_HTTPCLIENT* client, const CommRequestSession& s, bool keepAlive, int* change);
  // Then: the body, the logged request, and the request handed to the client.
  int SendHttp(CommMethod* m, HV_HTTPCLIENT* client, const CommRequestSession& s);

 private:
  const char* CommName(const CommMethod* m) const;
  bool LogOn(int level) const;
  int BuildUrlPath(CommMethod* m, const char* comm, HV_HTTPCLIENT* client, const CommRequestSession& s, int* change);
  int WriteEntryList(CommMethod* m, int i, cJSON* root, cJSON* module);
  int WriteGroupObject(int32_t commId, int ci, int gi, const CommKeyList* list, int e, int32_t instance, cJSON* object);
  int CountStoredInstances(int32_t commId, int ci, int gi, int si, int32_t* firstInstance);
  cJSON* ValueItem(const CommEntry* e, const CommValueSlot& slot);

  const void* owner_;  // the engine, for log lines only
  CommValuePage* store_;
  const CommConfig* schema_ = nullptr;
  uint32_t protocol_ = 0;
  int logLevel_ = 4;
  std::string request_;  // the request text being sent (bytes; may hold zeros)
  std::string urlPath_;  // URL path of the request being built
};
