/*
 * Puts a null-checked front on one request engine, which CreateEngine makes and the destructor
 * deletes. Until that engine exists, the setters that forward to it return -1, while the state
 * getters fall back to 0 or an empty text. Device and VMS identity lives in this object's own
 * fields and needs no engine. Error texts come from the engine's schema, and GetDataErrorText ties
 * the data code of a reply to such a text. The static JSON helpers at the end use no object state:
 * they walk key paths in a tree the caller owns and log path reads with secrets masked.
 */
#include "comm/hvwcommhl.h"

#include <cstring>

#include "comm/hv_json.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/log_redact.h"

// No engine is made here: the schema and endpoint come from the subclass, so engine_ stays null
// until the subclass constructor calls CreateEngine.
HVWCOMMHL::HVWCOMMHL() { sem_create_mutex(&lock_); }

// Runs after the subclass destructor, so the engine is still alive while the subclass cleans up.
// The mutex goes first, which means no thread may still be inside Lock/Unlock by then. Deleting a
// null engine_ is harmless when CreateEngine was never called.
HVWCOMMHL::~HVWCOMMHL() {
  sem_close(&lock_);
  delete engine_;
}

int HVWCOMMHL::CreateEngine(const CommConfig* schema, const char* host, int32_t port, uint32_t protocol,
                            int32_t serial) {
  // A second call reuses the engine, so pointers handed out by GetComm stay valid and only its
  // set-up changes.
  if (engine_ == nullptr) engine_ = new HVWCOMMUNICATION();
  // Init refuses a null schema or host. The engine object then stays allocated though not set up,
  // so a non-null engine_ does not prove readiness; IsCommReady also asks the engine whether it is
  // initialized.
  if (engine_->Init(schema, host, port, "") != 0) return -1;
  return engine_->SetProtocol(protocol, serial);
}

// ---- virtual operations ----

int HVWCOMMHL::GetLoginState() { return engine_ != nullptr ? engine_->GetLoginState() : 0; }
int HVWCOMMHL::SetLoginState(int32_t state) { return engine_ != nullptr ? engine_->SetLoginState(state) : -1; }
// The base version keeps no pointer and reports success; a subclass that wants the engine has to
// override this.
int HVWCOMMHL::SetPassthroughComm(HVWCOMMUNICATION* engine) {
  (void)engine;
  return 0;
}
int HVWCOMMHL::EnablePush(const char* host, int32_t port, msgq* pushQueue, msgq* initQueue) {
  if (engine_ == nullptr) return -1;
  return engine_->EnablePush(host, port, pushQueue, initQueue, COMM_PUSH_HEARTBEAT_MS);
}
int HVWCOMMHL::DisablePush() { return engine_ != nullptr ? engine_->DisablePush() : -1; }

// Looks the code up in the engine's schema and falls back to a generic text, so a caller with a
// real buffer has something to show either way. For code 7 with no schema the text is "Unknown
// Error: 7", the level 0 and the result -1.
int HVWCOMMHL::GetErrorText(int32_t code, char* text, size_t cap, int32_t* level) {
  int lv = 0;
  int rc = -1;
  const CommConfig* schema = engine_ != nullptr ? engine_->GetCommConfig() : nullptr;
  // With no engine or no schema rc keeps its initial -1 and takes the same fallback as a failed
  // lookup.
  if (schema != nullptr) rc = schema->GetServerErrorMessage(code, text, cap, &lv);
  if (rc != 0 && text != nullptr && cap > 0) str_format_bounded(text, cap, "Unknown Error: %d", code);
  // The looked-up level counts only on success; otherwise the caller's level is reset to 0 rather
  // than left with an old value.
  if (level != nullptr) *level = rc == 0 ? lv : 0;
  return rc == 0 ? 0 : -1;
}

// ---- engine and endpoint ----

const char* HVWCOMMHL::GetIPDomain() const { return engine_ != nullptr ? engine_->GetIPDomain() : ""; }
int32_t HVWCOMMHL::GetPort() const { return engine_ != nullptr ? engine_->GetPort() : 0; }
int HVWCOMMHL::SetIPDomain(const char* host, int32_t port, const char* extra) {
  if (engine_ == nullptr || host == nullptr) return -1;
  return engine_->SetIPDomain(host, port, extra);
}
int HVWCOMMHL::SetClientInfo(const char* text) { return engine_ != nullptr ? engine_->SetClientInfo(text) : -1; }
int HVWCOMMHL::ConnectivityChanged() { return engine_ != nullptr ? engine_->ConnectivityChanged() : -1; }
int HVWCOMMHL::IsCommReady() const { return engine_ != nullptr && engine_->IsInitialized() ? 1 : 0; }

// ---- session ----

int HVWCOMMHL::GetToken(char* out, size_t cap) const { return engine_ != nullptr ? engine_->GetToken(out, cap) : -1; }
int HVWCOMMHL::SetToken(const char* text) { return engine_ != nullptr ? engine_->SetToken(text) : -1; }
int HVWCOMMHL::GetUserName(char* out, size_t cap) const {
  return engine_ != nullptr ? engine_->GetUserName(out, cap) : -1;
}
int HVWCOMMHL::SetUserName(const char* text) { return engine_ != nullptr ? engine_->SetUserName(text) : -1; }
int HVWCOMMHL::GetPassword(char* out, size_t cap) const {
  return engine_ != nullptr ? engine_->GetPassword(out, cap) : -1;
}
int HVWCOMMHL::SetPassword(const char* text) { return engine_ != nullptr ? engine_->SetPassword(text) : -1; }
int HVWCOMMHL::GetCsrfToken(char* out, size_t cap) const {
  return engine_ != nullptr ? engine_->GetCsrfToken(out, cap) : -1;
}
int HVWCOMMHL::SetCsrfToken(const char* text) { return engine_ != nullptr ? engine_->SetCsrfToken(text) : -1; }
int HVWCOMMHL::SetBizToken(const char* text) { return engine_ != nullptr ? engine_->SetBizToken(text) : -1; }
int HVWCOMMHL::SetLocalToken(const char* text) { return engine_ != nullptr ? engine_->SetLocalToken(text) : -1; }
int HVWCOMMHL::GetLoginFailInfo(int32_t* code, int32_t* time, int32_t* maxTime) const {
  return engine_ != nullptr ? engine_->GetLoginFailInfo(code, time, maxTime) : -1;
}
int HVWCOMMHL::SetLoginFailCode(int32_t code) { return engine_ != nullptr ? engine_->SetLoginFailCode(code) : -1; }
int HVWCOMMHL::GetRegionState() const { return engine_ != nullptr ? engine_->GetRegionState() : 0; }
int HVWCOMMHL::SetRegionState(int32_t state) { return engine_ != nullptr ? engine_->SetRegionState(state) : -1; }

// ---- path mode ----

int HVWCOMMHL::SetVideoPathPrefix(int32_t flag) { return engine_ != nullptr ? engine_->SetPathMode(flag ? 1 : 0) : -1; }
// A nonzero flag selects mode 2 and ignores the mode argument; with flag 0 the mode is passed on
// as given. Video path and cloud access are values of one path mode, so choosing one replaces the
// other: (1, 0) sets 2, while (0, 1) sets 1, the value IsVideoPathMode tests for.
int HVWCOMMHL::SetCloudAccessMode(int32_t flag, int32_t mode) {
  return engine_ != nullptr ? engine_->SetPathMode(flag ? 2 : mode) : -1;
}
int HVWCOMMHL::IsVideoPathMode() const { return engine_ != nullptr && engine_->GetPathMode() == 1 ? 1 : 0; }
int HVWCOMMHL::IsCloudAccessMode() const { return engine_ != nullptr && engine_->GetPathMode() == 2 ? 1 : 0; }
int HVWCOMMHL::SetCloudAccessID(const char* text) { return engine_ != nullptr ? engine_->SetCloudAccessID(text) : -1; }
int HVWCOMMHL::GetCloudAccessID(char* out, size_t cap) const {
  return engine_ != nullptr ? engine_->GetCloudAccessID(out, cap) : -1;
}

// ---- identity ----

int HVWCOMMHL::SetDeviceID(const char* id) {
  // A null id is refused before the copy, so the id set earlier stays in place.
  if (id == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "deviceID is null, set error\n");
    return -1;
  }
  str_copy_field(deviceId_, id);
  return 0;
}
int HVWCOMMHL::SetVmsID(const char* id) {
  if (id == nullptr) return -1;
  str_copy_field(vmsId_, id);
  return 0;
}
int HVWCOMMHL::SetDeviceNumber(int64_t number) {
  deviceNumber_ = number;
  return 0;
}
int HVWCOMMHL::SetParentDeviceNumber(int64_t number) {
  parentDeviceNumber_ = number;
  return 0;
}

// ---- requests and reply values ----

int HVWCOMMHL::CancelMethod(int32_t commId) { return engine_ != nullptr ? engine_->CancelMethod(commId) : -1; }
int HVWCOMMHL::GetSuccessMessage(int32_t commId, char* text, size_t textCap, char* address, size_t addressCap) {
  return engine_ != nullptr ? engine_->GetSuccessMessage(commId, text, textCap, address, addressCap) : -1;
}
// Without an engine this gives -1, not 0, so a caller that only wants to loop should treat
// negative counts as empty.
int HVWCOMMHL::GetValueCount(const char* key, int32_t commId, const char* comm) {
  return engine_ != nullptr ? engine_->GetValueCount(key, commId, comm) : -1;
}
int HVWCOMMHL::GetValueCountInGroup(const char* key, const char* group, int32_t commId, const char* comm) {
  return engine_ != nullptr ? engine_->GetValueCountInGroup(key, group, commId, comm) : -1;
}
int HVWCOMMHL::GetValueCountInGroupBySubkey(int32_t index, const char* key, const char* group, int32_t commId,
                                            const char* comm) {
  return engine_ != nullptr ? engine_->GetValueCountInGroupBySubkey(index, key, group, commId, comm) : -1;
}
// Any failure to read the value gives 0, the same as a reply whose code really is 0. Callers
// therefore cannot tell "no error" from "nothing captured for this commId".
int HVWCOMMHL::GetDataCode(int32_t commId, const char* comm) {
  int32_t code = 0;
  if (engine_ == nullptr || engine_->GetValueIntInGroup(&code, "code", "data", commId, comm) != 0) return 0;
  return code;
}
int HVWCOMMHL::GetDataErrorText(int32_t commId, const char* comm, char* text, size_t cap, int32_t* level) {
  int code = GetDataCode(commId, comm);
  // A null text ends here with 0 even when the reply carries a nonzero code; use GetDataCode to
  // learn the code alone. On this path text and level are left untouched, so the caller must set
  // them beforehand if it reads them.
  if (code == 0 || text == nullptr) return 0;
  // The lookup result is dropped on purpose of the return value: a code unknown to the schema
  // still yields the fallback text, and the caller gets the code itself.
  GetErrorText(code, text, cap, level);
  return code;
}

// ---- schema ----

int HVWCOMMHL::GetDisplayName(char* out, size_t cap, const char* key, const char* group, const char* comm) {
  return engine_ != nullptr ? engine_->GetDisplayName(out, cap, key, group, comm) : -1;
}
int HVWCOMMHL::GetMaximumForEntry(int32_t* out, const char* key, const char* group, const char* comm) {
  return engine_ != nullptr ? engine_->GetMaximumForEntry(out, key, group, comm) : -1;
}
int HVWCOMMHL::GetPropertyErrorMessage(int code, const char* key, const char* comm, char* text, size_t cap) {
  const CommConfig* s = engine_ != nullptr ? engine_->GetCommConfig() : nullptr;
  return s != nullptr ? s->GetPropertyErrorMessage(code, key, comm, text, cap) : -1;
}
int HVWCOMMHL::GetPropertyErrorMessageInGroup(int code, const char* subkey, const char* group, const char* comm,
                                              char* text, size_t cap) {
  const CommConfig* s = engine_ != nullptr ? engine_->GetCommConfig() : nullptr;
  return s != nullptr ? s->GetPropertyErrorMessageInGroup(code, subkey, group, comm, text, cap) : -1;
}

// ---- validation ----

int HVWCOMMHL::CheckValue(const char* value, const char* key, const char* comm, char* text, size_t cap) {
  return engine_ != nullptr ? engine_->CheckChar(value, key, comm, text, cap) : -1;
}
int HVWCOMMHL::CheckValueInGroup(const char* value, const char* key, const char* group, const char* comm, char* text,
                                 size_t cap) {
  return engine_ != nullptr ? engine_->CheckCharInGroup(value, key, group, comm, text, cap) : -1;
}
int HVWCOMMHL::CheckValueInt(int32_t value, const char* key, const char* comm, char* text, size_t cap) {
  return engine_ != nullptr ? engine_->CheckInt(value, key, comm, text, cap) : -1;
}
int HVWCOMMHL::CheckValueIntInGroup(int32_t value, const char* key, const char* group, const char* comm, char* text,
                                    size_t cap) {
  return engine_ != nullptr ? engine_->CheckIntInGroup(value, key, group, comm, text, cap) : -1;
}
int HVWCOMMHL::CheckValueLong(int64_t value, const char* key, const char* comm, char* text, size_t cap) {
  return engine_ != nullptr ? engine_->CheckLong(value, key, comm, text, cap) : -1;
}
int HVWCOMMHL::CheckValueLongInGroup(int64_t value, const char* key, const char* group, const char* comm, char* text,
                                     size_t cap) {
  return engine_ != nullptr ? engine_->CheckLongInGroup(value, key, group, comm, text, cap) : -1;
}

// ---- JSON helpers ----

int HVWCOMMHL::JoinWithBar(char* target, size_t cap, const char (*texts)[COMMHL_JOIN_TEXT_LEN], int count) {
  // Null texts are accepted only with a count of 0 or less, where the loop below never reads them.
  if (target == nullptr || cap == 0 || (texts == nullptr && count > 0)) return -1;
  // The scan stops at cap - 1 and a terminator is written there, so a target that arrives without
  // one is closed inside its buffer before anything is appended.
  size_t used = strnlen(target, cap - 1);
  target[used] = '\0';
  int cut = 0;
  for (int i = 0; i < count; ++i) {
    const char* piece = texts[i];
    // The bar goes before each text except the first of this call, whatever target already holds:
    // "a" joined with "b" and "c" becomes "ab|c".
    int rc = str_format_bounded(target + used, cap - used, "%s%s", i == 0 ? "" : "|", piece);
    // The length is measured again instead of summed, so it matches what was really written even
    // after a cut. The first cut ends the loop, because a later, shorter text must not follow a
    // truncated one.
    used = strlen(target);
    if (rc != 0) {
      cut = 1;
      break;
    }
  }
  return cut;
}

namespace {
// Descends one object level per key through hv_json_get, so key case does not matter. A missing
// key makes node null and ends the walk; a depth of 0 hands back the starting node.
const cJSON* FollowKeys(const cJSON* node, int depth, const char* const* keys) {
  for (int i = 0; node != nullptr && i < depth; ++i) node = hv_json_get(node, keys[i]);
  return node;
}
const char* NodeText(const cJSON* node) {
  // cJSON_IsString is false for null and for numbers, objects and arrays, so all of these give an
  // empty text and never a null pointer.
  if (cJSON_IsString(node)) return node->valuestring;
  return "";
}
// The node text as it may be printed: masked under a secret key (a token, a
// password), else passed through the redaction of embedded secrets.
void ShownText(const char* key, const cJSON* node, char* out, size_t cap) {
  // The key decides before the value is looked at, so under a secret key even a number or an
  // object shows as "***".
  if (key != nullptr && log_redact_is_secret_key(key, strlen(key)))
    str_copy_bounded(out, cap, "***");
  else
    log_redact(NodeText(node), out, cap);
}
// The engine's detail line of a JSON path read; the value masked as above.
void LogPathGet(const char* first, const char* last, int index, const cJSON* found) {
  // Leaves before any redaction work when detail logging is off, since path reads may be frequent.
  if (hvwlog_enabled(HVLOG_MODULE_ENGINE, HVLOG_DETAIL) == 0) return;
  if (found == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "[Failed][Get]:%s:%s[%d]\n", first, last, index);
    return;
  }
  // Bounds the logged copy only; the caller still receives the complete node.
  char shown[512];
  ShownText(last, found, shown, sizeof shown);
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "[Get]:%s:%s[%d] = %s\n", first, last, index, shown);
}
}  // namespace

const cJSON* HVWCOMMHL::JsonPathGet(const cJSON* node, int depth, const char* const* keys) {
  // With no path to follow the result is the starting node itself, and the keys[0] and keys[depth
  // - 1] reads below are never reached with an empty path.
  if (node == nullptr || keys == nullptr || depth <= 0) return node;
  const cJSON* found = FollowKeys(node, depth, keys);
  LogPathGet(keys[0], keys[depth - 1], 0, found);
  return found;
}

const cJSON* HVWCOMMHL::JsonPathGetAt(const cJSON* node, int depth, const char* const* keys, int n) {
  if (node == nullptr || keys == nullptr) return nullptr;
  const cJSON* found = FollowKeys(node, depth, keys);
  // Indexes the children of the node at the end of the path, counted from 0. cJSON walks array
  // elements and object members alike, and an n past the end gives null. With depth 0 the children
  // are those of node itself.
  const cJSON* child = found != nullptr && n >= 0 ? cJSON_GetArrayItem(found, n) : nullptr;
  // A depth of 0 has no keys to name, so the log line gets empty names instead of reading outside
  // the array.
  const char* first = depth > 0 ? keys[0] : "";
  const char* last = depth > 0 ? keys[depth - 1] : "";
  // The last key stands for the element when masking, so entries of an array stored under a secret
  // key are hidden too.
  LogPathGet(first, last, n, child);
  return child;
}

int HVWCOMMHL::JsonPathChildCount(const cJSON* node, int depth, const char* const* keys) {
  if (node == nullptr) return 0;
  // Null keys mean "count the children of node itself", unlike JsonPathGetAt, which returns null
  // for them. A missing path counts as 0, so the result can bound a loop directly.
  const cJSON* found = keys != nullptr ? FollowKeys(node, depth, keys) : node;
  return found != nullptr ? cJSON_GetArraySize(found) : 0;
}
