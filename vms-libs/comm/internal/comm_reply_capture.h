// CommReplyCapture: reads a parsed reply into an engine's reply store. Every
// JSON member the schema marks as a reply value is stored under the request's
// comm id, tagged with its entry and element; a reply past the value limit
// stores nothing. Not thread-safe: the engine's lock guards every call. The
// store and the schema are the engine's.
#pragma once
#include <cstdint>

#include "comm/comm_config.h"
#include "comm/internal/comm_method.h"
#include "comm/comm_result.h"
#include "comm/internal/comm_value_store.h"

struct cJSON;

enum {
  // Parse result of an envelope reply whose sequence is not the request's.
  COMM_PARSE_SEQUENCE_MISMATCH = -7,
};

class CommReplyCapture {
 public:
  CommReplyCapture(const void* owner, CommValuePage* store) : owner_(owner), store_(store) {}
  ~CommReplyCapture() { Release(); }
  CommReplyCapture(const CommReplyCapture&) = delete;
  CommReplyCapture& operator=(const CommReplyCapture&) = delete;

  void SetSchema(const CommConfig* schema) { schema_ = schema; }
  void SetProtocol(uint32_t word) { protocol_ = word; }
  void SetLogLevel(int level) { logLevel_ = level; }
  // The most values one reply may store (COMM_REPLY_VALUE_MAX unless set).
  void SetValueMax(int32_t max) { valueMax_ = max > 0 ? max : COMM_REPLY_VALUE_MAX; }

  // Parses the reply text of request m and holds it until Release(): m->rval
  // gets the server's code (read by protocol word) and the values are stored.
  // 0, -1 (null input, not JSON, or past the value limit) or
  // COMM_PARSE_SEQUENCE_MISMATCH. *loginFailed (may be null) tells whether the
  // reply is a login refusal (-2500) whose "data" says more.
  int Parse(const char* text, CommMethod* m, bool* loginFailed);
  const cJSON* Root() const { return root_; }
  void Release();
  // The held reply lent out while a reply nested in it is parsed, and taken back.
  cJSON* TakeRoot() {
    cJSON* r = root_;
    root_ = nullptr;
    return r;
  }
  void RestoreRoot(cJSON* root) {
    Release();
    root_ = root;
  }
  // Stores the reply of request m (root: the reply's payload object); 0, or -1
  // when it held more than the value limit (then none of its values stay).
  int Store(CommMethod* m, const cJSON* root);
  // One group, one member, one value of a reply (the engine's public capture calls).
  int StoreGroup(int32_t commId, const char* group, const char* comm, const cJSON* node);
  int StoreNode(int32_t commId, CommValueTag tag, const cJSON* member);
  void StoreMembers(int32_t commId, const CommGroup* g, int ci, int gi, const cJSON* element, int32_t instance,
                    int32_t suffix);
  int StoreValue(int32_t commId, const CommValueTag& tag, const cJSON* member);

 private:
  int StoreComms(CommMethod* m, const cJSON* root);
  int StoreKeysAndGroups(int32_t commId, int ci, const cJSON* node, bool keys, bool groups);
  int StoreTableRows(int32_t commId, CommValueTag tag, const CommEntry* entry, const cJSON* member);
  // Notes that the reply carried the module ci (gi -1) or its section gi
  // (mark COMM_VALUE_MARK_SUBKEY) or named the section in another form
  // (COMM_VALUE_MALFORMED_SUBKEY), so a task can tell "absent" from "empty".
  void MarkCarried(int32_t commId, int ci, int gi, int32_t mark = COMM_VALUE_MARK_SUBKEY);

  const void* owner_;  // the engine, for log lines only
  CommValuePage* store_;
  const CommConfig* schema_ = nullptr;
  uint32_t protocol_ = 0;
  int logLevel_ = 4;
  // Values the reply being captured has stored; past valueMax_ the reply fails.
  int32_t valuesStored_ = 0;
  int32_t valueMax_ = COMM_REPLY_VALUE_MAX;
  bool overCap_ = false;
  cJSON* root_ = nullptr;  // the parsed reply, held to the end of the parse step
};
