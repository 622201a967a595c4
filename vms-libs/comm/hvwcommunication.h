// HVWCOMMUNICATION: the schema-driven request engine of one endpoint (comm ids,
// checked typed values, method queue, execution on the comm executor, typed
// getters): the interface every request class calls, a thin front over parts
// with one job each (CommRequestBuilder, CommReplyCapture, CommMediaLink and the
// transports), which it owns and drives under its lock. Thread-safety: the engine lock guards
// the method queue, result slots, push queue pointers and every executor step;
// a submission takes only the queue lock, so a caller never waits for an
// executor pass (which holds the engine lock over its sockets' I/O);
// lock order: engine lock, queue lock, then a store's, the pool's, the schema's
// or the push link's lock.
// Ownership: the engine owns its stores, queue blocks, client pool and nested requests.
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "comm/comm_config.h"
#include "comm/comm_method_option.h"
#include "comm/comm_protocol.h"
#include "comm/comm_result.h"
#include "platform/mutex.h"
#include "util/sem.h"
#include "util/thread_record.h"

struct msgq;
struct idgen;
struct RingBuf;
struct cJSON;
class ClientPool;
class HVWCOMMEXECUTOR;
class HV_TCPCLIENT;
class HV_SSLCLIENT;
class HV_HTTPCLIENT;
struct CommValueSlot;
// The engine's parts (comm/internal/): only the engine's own files see them.
struct CommEngineParts;
struct CommMethod;
struct CommRequestSession;
struct CommValueTag;
struct MethodQueueBlock;
class CommMediaLink;
class CommPushLink;
class CommReplyCapture;
class CommRequestBuilder;
class CommResultRecords;
class CommStreamLink;
class CommValuePage;
namespace plat {
class Poller;
}

enum {
  COMM_TEXT_LEN = 288,
  COMM_TOKEN_LEN = 64,
  COMM_EXTRA_QUERY_LEN = 2048,
  COMM_MESSAGE_LEN = 512,
  COMM_PUSH_HEARTBEAT_MS = 60000,  // what the request API classes pass
  COMM_PUSH_IDLE_TIMEOUT_MS = 20000,
  COMM_PUSH_NOTIFY_TIMEOUT_MS = 10000,  // heartbeats and acknowledgements
};

class HVWCOMMUNICATION {
 public:
  HVWCOMMUNICATION();
  ~HVWCOMMUNICATION();
  HVWCOMMUNICATION(const HVWCOMMUNICATION&) = delete;
  HVWCOMMUNICATION& operator=(const HVWCOMMUNICATION&) = delete;

  // ---- set-up (hvwcommunication.cpp) ----
  int Init(const CommConfig* schema, const char* host, int32_t port, const char* extra);
  int SetIPDomain(const char* host, int32_t port, const char* extra);
  // Protocol word and serial flag. The client pool / TCP client set-up belongs
  // to the transport work and is reached through SetupTransport().
  int SetProtocol(uint32_t word, int32_t serial);
  uint32_t GetProtocol() const { return protocol_; }
  int IsSerial() const { return serial_; }
  static int32_t NewCommID();
  // Frees what any engine still holds of the reply to commId (its reader has
  // run, or its task ended): unread values would otherwise stay for minutes. 0.
  static int ReleaseReplyValues(int32_t commId);

  // ---- submission and method queue (hvwcommunication_submit.cpp) ----
  int CallMethod(const MethodOption& option);
  int CallPathMethod(int32_t methodType, const char* path, const char* tmpl, int32_t timeoutMs, msgq* queue,
                     const char* comm, int32_t commId, const CommShareRecord* share);
  int CallTypedMethod(int32_t methodType, const char* tmpl, int32_t timeoutMs, msgq* queue, const char* comm,
                      int32_t commId);
  int CallTypedMethod(int32_t methodType, const char* tmpl, const char* comm, int32_t commId);
  int CallCommandMethod(const char* tmpl, int32_t timeoutMs, msgq* queue, const char* comm, int32_t commId);
  int CallCommandMethod(const char* tmpl, const char* comm, int32_t commId);
  int CallNotifyMethod(const char* tmpl, int32_t timeoutMs, msgq* queue, const char* comm, int32_t commId);
  // -1 for a URI of COMM_URI_LEN bytes or more (nothing queued): a request never sends a cut one.
  int CallFileMethod(int32_t kind, const char* uri, RingBuf* ring, msgq* queue, const char* comm, int32_t commId);
  int CallNestedMethod(HVWCOMMUNICATION* nested, CommMethod* nestedRequest, int32_t methodType, const char* tmpl,
                       int32_t timeoutMs, msgq* queue, const char* comm, int32_t commId);
  int CallNestedPathMethod(HVWCOMMUNICATION* nested, CommMethod* nestedRequest, const char* tmpl, const char* path,
                           int32_t timeoutMs, msgq* queue, const char* comm, int32_t commId);
  int CallNestedPathMethod(HVWCOMMUNICATION* nested, CommMethod* nestedRequest, const char* tmpl, const char* path,
                           const char* comm, int32_t commId);
  int ParseMethod(CommMethod* m, const char* tmpl, const char* comm);

  // ---- inner requests (hvwcommunication_inner.cpp) ----
  // A request another engine's request carries (a channel's request inside a
  // forward, a device request inside a cloud passthrough): built here, not
  // queued. methodType's request for comm with tmpl, its out-queue and comm id
  // (a new one when commId < 0); carried (may be null) is the request it carries
  // in turn. Its JSON body is written to *json. Null when it cannot be built;
  // carried then stays with the caller.
  CommMethod* BuildInnerRequest(int32_t methodType, const char* tmpl, const char* comm, int32_t timeoutMs, msgq* queue,
                                int32_t commId, CommMethod* carried, std::string* json);
  static int32_t InnerRequestCommId(const CommMethod* inner);
  // Frees an inner request no engine took; what it carries stays with the caller.
  static void DropInnerRequest(CommMethod* inner);
  int ParseCommTemplate(CommMethod* m, int listIdx, int commIdx, const char* keyPart);
  int BuildMethodPath(char* out, size_t cap, const MethodOption& option);
  int CancelMethod(int32_t commId);
  int CancelPassthroughMethod(HVWCOMMUNICATION* engine);
  int ExpireMethodQueue();
  int IsIdle();
  // The wall second after which the next sweep may find something (INT64_MAX: none).
  int64_t SweepDueS() const { return sweepDueS_.load(std::memory_order_acquire); }
  // 1 while the push side has a connection or a request to step (two loads).
  int PushActive() const { return PushStepsHere() ? 1 : 0; }
  CommMethod* GetSubmittedMethod();
  // Posts {code, rval} for every request of a nested chain (innermost first) and frees it.
  void FinishNestedMethod(CommMethod* nested, int32_t code, int32_t rval);
  // Posts the result record; during an executor step the post waits until the
  // step has let go of the engine lock.
  int PostResult(int32_t commId, msgq* queue, int32_t code, int32_t rval);
  int RecordPeer(int32_t commId, const char* address);
  int RecordSuccess(int32_t commId, int32_t commIdx);
  int GetSuccessMessage(int32_t commId, char* text, size_t textCap, char* address, size_t addressCap);
  // Hook: hands a request's HTTP client back to the pool (the transport work fills it in).
  void RecycleClient(CommMethod* m);
  // Number of method queue blocks (tests and benchmarks).
  int QueueBlockCount();

  // ---- tags ----
  int GenTag(CommValueTag* tag, int32_t index, const char* key, const char* comm);
  int GenTag(CommValueTag* tag, int32_t index, const char* subkey, const char* group, const char* comm);
  int GenTagInstance(CommValueTag* tag, int32_t index, int32_t instance, const char* subkey, const char* group,
                     const char* comm);
  int GenTagSuffix(CommValueTag* tag, int32_t index, const char* subkey, const char* group, const char* comm,
                   int32_t suffix);

  // ---- typed setters (hvwcommunication_setters.cpp) ----
  int SetValueInt(int32_t commId, int32_t value, const char* key, const char* comm);
  int SetValueIntByIndex(int32_t commId, int32_t value, int32_t index, const char* key, const char* comm);
  int SetValueIntInGroup(int32_t commId, int32_t value, const char* key, const char* group, const char* comm);
  int SetValueIntInGroupByIndex(int32_t commId, int32_t value, int32_t index, const char* key, const char* group,
                                const char* comm);
  int SetValueIntInGroupBySubkey(int32_t commId, int32_t value, int32_t index, int32_t second, const char* key,
                                 const char* group, const char* comm);
  int SetValueChar(int32_t commId, const char* value, const char* key, const char* comm);
  int SetValueCharByIndex(int32_t commId, const char* value, int32_t index, const char* key, const char* comm);
  int SetValueCharInGroup(int32_t commId, const char* value, const char* key, const char* group, const char* comm);
  int SetValueCharInGroupByIndex(int32_t commId, const char* value, int32_t index, const char* key, const char* group,
                                 const char* comm);
  int SetValueCharInGroupBySubkey(int32_t commId, const char* value, int32_t index, int32_t second, const char* key,
                                  const char* group, const char* comm);
  int SetValueLong(int32_t commId, int64_t value, const char* key, const char* comm);
  int SetValueLongByIndex(int32_t commId, int64_t value, int32_t index, const char* key, const char* comm);
  int SetValueLongInGroup(int32_t commId, int64_t value, const char* key, const char* group, const char* comm);
  int SetValueLongInGroupByIndex(int32_t commId, int64_t value, int32_t index, const char* key, const char* group,
                                 const char* comm);
  int SetValueLongInGroupBySubkey(int32_t commId, int64_t value, int32_t index, int32_t second, const char* key,
                                  const char* group, const char* comm);

  // Checks without storing; text (capacity cap, 512 in the system) receives the
  // property error text when the code is not 0.
  int CheckInt(int32_t value, const char* key, const char* comm, char* text, size_t cap);
  int CheckIntInGroup(int32_t value, const char* key, const char* group, const char* comm, char* text, size_t cap);
  int CheckChar(const char* value, const char* key, const char* comm, char* text, size_t cap);
  int CheckCharInGroup(const char* value, const char* key, const char* group, const char* comm, char* text, size_t cap);
  int CheckLong(int64_t value, const char* key, const char* comm, char* text, size_t cap);
  int CheckLongInGroup(int64_t value, const char* key, const char* group, const char* comm, char* text, size_t cap);
  static int CheckValueInt(int32_t value, const CommEntry* entry);
  static int CheckValueChar(const char* value, const CommEntry* entry);
  static int CheckValueLong(int64_t value, const CommEntry* entry);

  // ---- reply capture (hvwcommunication_capture.cpp) ----
  int StoreReplyGroup(int32_t commId, const char* group, const char* comm, const cJSON* node);
  int StoreReplyNode(int32_t commId, CommValueTag tag, const cJSON* member);
  int StoreReplyValue(int32_t commId, const CommValueTag& tag, const cJSON* member);

  // ---- typed getters (hvwcommunication_getters.cpp) ----
  // Text getters into caller buffers take the capacity: 0 whole, 1 taken but cut
  // to cap - 1 characters, -1 nothing taken (buffer untouched).
  int GetValueString(std::string* out, const char* key, int32_t commId, const char* comm);
  int GetValueStringByIndex(std::string* out, int32_t index, const char* key, int32_t commId, const char* comm);
  int GetValueStringInGroupByIndex(std::string* out, int32_t index, const char* key, const char* group, int32_t commId,
                                   const char* comm);
  int GetValueChar(char* out, size_t cap, const char* key, int32_t commId, const char* comm);
  int GetValueCharByIndex(char* out, size_t cap, int32_t index, const char* key, int32_t commId, const char* comm);
  int GetValueCharInGroup(char* out, size_t cap, const char* key, const char* group, int32_t commId, const char* comm);
  int GetValueCharInGroupByIndex(char* out, size_t cap, int32_t index, const char* key, const char* group,
                                 int32_t commId, const char* comm);
  int GetValueCharInGroupBySubkey(char* out, size_t cap, int32_t index, int32_t second, const char* key,
                                  const char* group, int32_t commId, const char* comm);
  int GetValueInt(int32_t* out, const char* key, int32_t commId, const char* comm);
  int GetValueIntByIndex(int32_t* out, int32_t index, const char* key, int32_t commId, const char* comm);
  int GetValueIntInGroup(int32_t* out, const char* key, const char* group, int32_t commId, const char* comm);
  int GetValueIntInGroupByIndex(int32_t* out, int32_t index, const char* key, const char* group, int32_t commId,
                                const char* comm);
  int GetValueIntInGroupBySubkey(int32_t* out, int32_t index, int32_t second, const char* key, const char* group,
                                 int32_t commId, const char* comm);
  int GetValueLong(int64_t* out, const char* key, int32_t commId, const char* comm);
  int GetValueLongByIndex(int64_t* out, int32_t index, const char* key, int32_t commId, const char* comm);
  int GetValueLongInGroup(int64_t* out, const char* key, const char* group, int32_t commId, const char* comm);
  int GetValueLongInGroupByIndex(int64_t* out, int32_t index, const char* key, const char* group, int32_t commId,
                                 const char* comm);
  int GetValueLongInGroupBySubkey(int64_t* out, int32_t index, int32_t second, const char* key, const char* group,
                                  int32_t commId, const char* comm);
  int GetValueByteInGroupByIndex(uint8_t* out, int32_t index, const char* key, const char* group, int32_t commId,
                                 const char* comm);
  int GetValueByteInGroup(uint8_t* out, const char* key, const char* group, int32_t commId, const char* comm);

  int GetValueCount(const char* key, int32_t commId, const char* comm);
  // What the reply of commId held of the module comm (group null or "") or of
  // its section group: 1 carried in its form (an object; a table section as a
  // list of objects, even an empty one), 0 left out, -1 named in another form
  // (a number, a text, a list of numbers).
  int ReplyCarried(int32_t commId, const char* group, const char* comm);
  int GetValueCountInGroup(const char* key, const char* group, int32_t commId, const char* comm);
  int GetValueCountInGroupBySubkey(int32_t index, const char* key, const char* group, int32_t commId, const char* comm);
  int CountRequestValuesInGroup(const char* subkey, const CommGroup* group, int32_t commId, const char* comm);
  int GetRequestInstancesInGroup(int32_t* count, int32_t* list, int32_t listCap, const char* subkey,
                                 const CommGroup* group, int32_t commId, const char* comm);
  int GetValueIntByInstanceSuffix(int32_t* out, int32_t index, const char* key, const char* group, int32_t commId,
                                  const char* comm);
  int GetValueSubkeyInstanceIdx(int32_t* out, int32_t index, int32_t second, const char* key, const char* group,
                                int32_t commId, const char* comm);
  int GetDisplayName(char* out, size_t cap, const char* key, const char* group, const char* comm);
  int GetDisplayName(char* out, size_t cap, int32_t valueIndex, const char* key, const char* group, const char* comm);
  int GetMaximumForEntry(int32_t* out, const char* key, const char* group, const char* comm);
  int GetEntryOfTag(const CommEntry** out, const CommValueTag& tag);
  int GetValueText(int32_t commId, const CommValueTag& tag, std::string* out);

  // ---- engine properties (hvwcommunication_props.cpp) ----
  const CommConfig* GetCommConfig() const { return schema_; }
  const char* GetIPDomain() const { return host_; }
  int CopyIPDomain(char* out, size_t cap) const;
  int SetHost(const char* host);
  int32_t GetPort() const { return port_; }
  int GetUserName(char* out, size_t cap) const;
  int SetUserName(const char* text);
  int GetPassword(char* out, size_t cap) const;
  int SetPassword(const char* text);
  int GetToken(char* out, size_t cap) const;
  int SetToken(const char* text);
  int32_t GetTokenNumber() const;
  int SetNumericToken(int32_t token);
  int ClearToken();
  int GetCsrfToken(char* out, size_t cap) const;
  int SetCsrfToken(const char* text);
  int SetBizToken(const char* text);
  // The token the local back end takes on its utility routes, sent in the
  // X-Token header of every request (none when empty). Not part of the login
  // session: a login or log-out leaves it. -1 for a null or over-long text,
  // which leaves the one held.
  int SetLocalToken(const char* text);
  int SetCloudAccessID(const char* text);
  int GetCloudAccessID(char* out, size_t cap) const;
  int SetClientInfo(const char* text);
  int GetLoginState() const { return loginFlag_; }
  int SetLoginState(int32_t state);
  int GetRegionState() const { return regionFlag_; }
  int SetRegionState(int32_t state);
  int GetLoginFailInfo(int32_t* code, int32_t* time, int32_t* maxTime) const;
  int SetLoginFailCode(int32_t code);
  msgq* GetOutQueue() const { return defaultOutQueue_; }
  int SetDefaultOutQueue(msgq* queue);
  int ResetLogLevel();
  int SetLogLevel(int level);
  int GetLogLevel() const { return logLevel_; }
  int SetDefaultTimeout(int32_t ms);
  int32_t GetDefaultTimeout() const { return defaultTimeoutMs_; }
  int GetPathMode() const { return pathMode_.load(std::memory_order_relaxed); }
  int SetPathMode(int32_t mode);
  int IsInitialized() const { return initialized_; }

  // ---- transport, building and execution (hvwcommunication_build.cpp, _exec.cpp) ----
  // The executor that steps this engine (set by its registration); a submission
  // cuts its polling sleep short.
  void SetExecutor(HVWCOMMEXECUTOR* executor) { executor_.store(executor, std::memory_order_release); }
  void NotifySubmitted();
  // Closes every pooled keep-alive client (host or network change).
  int ConnectivityChanged();
  ClientPool* GetClientPool() const { return clientPool_; }
  // Host patterns ("*.example.com", an address) a VMS login reply may move the
  // session to with "regionUrl"; any other region host is refused.
  int AddRegionPattern(const char* pattern);
  // Fixed endpoints of HTTPS engines: a comm whose name contains "Feedback" goes
  // to the feedback server, one containing "requestUrl" or "requestPlatformInfo"
  // to the pre-release server. An empty host (the default) keeps the engine's own.
  int SetFeedbackEndpoint(const char* host, int32_t port);
  int SetPreReleaseEndpoint(const char* host, int32_t port);
  // Media transfer of serial engines (hvwcommunication_media.cpp): the port the
  // media client connects to on the engine's host, and the ring (not owned) that
  // receives the bytes after a "getmediadata" reply.
  int SetMediaPort(int32_t port);
  int SetMediaRing(RingBuf* ring);
  int GetMediaState();
  // One media step: {id, 1, 0} when the transfer is complete, {id, -4, 0} once per
  // full ring (the transfer stays active), {id, -2, 0} on a receive failure.
  int ReceiveMedia();
  // TCP and system-buffer transports (hvwcommunication_tcp.cpp). The system
  // buffer: requests go to sendRing as a 4-byte comm id, the text and its zero;
  // replies are taken whole from recvRing in the same form. Rings not owned.
  int SetSysBuffer(int32_t timeoutMs, RingBuf* recvRing, RingBuf* sendRing);
  int MethodExecuteSend(CommMethod* m);
  // Create step: builds the request and hands it to its client; the new state.
  int MethodExecuteCreate(CommMethod* m);
  int CreateJSONRoot(cJSON** root, CommMethod* m);
  // Writes the stored values of one entry into target and takes them; -1 when
  // the tag names no schema entry.
  int GetValue(int32_t commId, const CommValueTag& tag, cJSON* target);
  // Serialises a command into the request text (RequestText/RequestLength, sized
  // to it) and frees the request's values; -1 and no text when it cannot be built
  // or would be COMM_REQUEST_BUFFER_LEN bytes or more.
  int Create_JSON(CommMethod* m);
  // The JSON text of a request that is not queued (an inner request about to be
  // wrapped) into *text, which is emptied first; the request's values are freed
  // either way. 0, or -1 with *text empty. Callable from any thread: it does not
  // touch the engine's own request text.
  int Create_JSON(std::string* text, CommMethod* m);
  int BuildQueryString(CommMethod* m, std::string* out);
  const char* RequestText() const;
  int32_t RequestLength() const;
  const std::string& UrlPath() const;
  int ExecuteMethods();
  // The same with the wall time (seconds since 1970) the executor read once for
  // its whole pass.
  int ExecuteMethods(int64_t nowS);
  // Adds the sockets this engine's requests, media transfer and push connection
  // wait for to the executor's poller; 1 when a step can move on without waiting
  // (bytes held inside TLS, a request ready to start). An engine with nothing
  // pending answers without taking its lock.
  int AddWaits(plat::Poller* poller);
  int MethodExecuteStateMachine(CommMethod* m);
  int MethodExecuteRecv(CommMethod* m);
  int MethodExecuteParse(CommMethod* m);
  // 0, -1 (not JSON or null input) or -7 (envelope sequence mismatch).
  int ParseResponse(const char* text, CommMethod* m);
  // The most values one reply may store (COMM_REPLY_VALUE_MAX unless set; tests
  // set a small one).
  void SetReplyValueMax(int32_t max);
  // 5 when it completed the request itself, else 4.
  int PostProcessResponse(CommMethod* m);
  int FinishMethod(CommMethod* m, int32_t code, int32_t rval);

  // ---- push connection (hvwcommunication_push.cpp) ----
  // Starts the connect thread; its result reaches initQueue as {push comm id,
  // result, result}. The push comm id, or -1 (null host or push queue, no thread).
  int EnablePush(const char* host, int32_t port, msgq* pushQueue, msgq* initQueue, int32_t heartbeatMs);
  // Stops a connect in progress, clears the push queue, logs out and closes.
  int DisablePush();
  // Marks the held connection enabled and logged in again, without reconnecting.
  int ResumePush(msgq* pushQueue, int32_t heartbeatMs);
  // The comm executor's push step (protocol bits 0x4, 0x10, 0x20, 0x800).
  int ExecutePush();
  // One step of a notification request (engine lock held); its new state.
  int PushMessageStateMachine(CommMethod* m);
  int IsPushLoggedIn() const { return pushLoggedIn_; }
  int IsPushEnabled() const { return pushEnabled_; }
  int32_t GetPushHeartbeat() const { return heartbeatMs_; }

  // Stores (tests and the request writer reach them directly).
  CommValuePage* RequestStore() { return &requestStore_; }
  CommValuePage* ReplyStore() { return &replyStore_; }
  // The bytes the reply values held now take (tests and benchmarks).
  size_t ReplyValueBytes();

 private:
  // CallMethod's work under the engine lock; *submitted says whether to wake the executor.
  int CallMethodLocked(const MethodOption& option, bool* submitted);
  // Resolves comm/group/key; -1 with the tag builder's log when a name is unknown.
  int MakeTag(CommValueTag* tag, int32_t index, int32_t second, const char* key, const char* group, const char* comm);
  const CommEntry* EntryOfTag(const CommValueTag& tag) const;
  const char* CommNameForGetter(int32_t commId, const char* comm);
  int SetValueIntImpl(int32_t commId, int32_t value, int32_t index, int32_t second, const char* key, const char* group,
                      const char* comm);
  int SetValueCharImpl(int32_t commId, const char* value, int32_t index, int32_t second, const char* key,
                       const char* group, const char* comm);
  int SetValueLongImpl(int32_t commId, int64_t value, int32_t index, int32_t second, const char* key, const char* group,
                       const char* comm);
  int PropertyText(int code, const char* key, const char* group, const char* comm, char* text, size_t cap);
  int GetTextImpl(char* out, size_t cap, std::string* str, int32_t index, int32_t second, const char* key,
                  const char* group, int32_t commId, const char* comm);
  int GetNumberImpl(int kind, void* out, int32_t index, int32_t second, const char* key, const char* group,
                    int32_t commId, const char* comm);
  int CountImpl(CommValuePage* store, int topLevel, int32_t index, const char* key, const char* group,
                const CommGroup* groupRec, int32_t commId, const char* comm, int32_t* list, int32_t listCap);
  // The session texts and endpoints a request is built with.
  CommRequestSession Session() const;
  int ApplyRegionUrl(const char* url);
  // Stream transports (TCP, system buffer): create and receive steps; one
  // request at a time owns the command client, the request text and the reply buffer.
  bool IsStreamTransport() const;
  int StreamCreate(CommMethod* m);
  int StreamRecv(CommMethod* m);
  bool StreamBusyLocked();
  // Idle bookkeeping (hvwcommunication_wait.cpp): the store purges, pool and
  // queue expiry run only once their next deadline has passed.
  void SweepIfDue(int64_t nowS);
  void LowerSweepDue(int64_t dueS);
  // Frees a request's slot (id -1, finished) and counts it off the pending work.
  void ReleaseSlotLocked(CommMethod* m);
  // Drops expired queue blocks past the first; the earliest expiry of those kept.
  int64_t ExpireBlocksLocked();
  int AddRequestWaitsLocked(plat::Poller* poller);
  int AddPushWaitsLocked(plat::Poller* poller);
  // A push engine whose push side has a connection or a request to step.
  bool PushStepsHere() const;
  void LogResponse(CommMethod* m, const char* text);
  void ReleaseReply();
  // Whether a log line of this level is written (the engine's level and the
  // log's); checked before any text is built for the line.
  bool LogOn(int level) const;
  // The following expect the engine lock to be held.
  int FinishLocked(CommMethod* m, int32_t code, int32_t rval);
  // The finishing tail: the request is done, its client goes back to the pool
  // and its slot is freed. Posts nothing.
  void ReleaseMethodLocked(CommMethod* m);
  // Every change of a request's execute state goes through here.
  void SetExecuteState(CommMethod* m, int32_t state);
  void RecordPeerLocked(CommMethod* m);
  void RecordSuccessLocked(int32_t commId, int32_t commIdx);
  void StepLocked(CommMethod* m);
  CommMethod* FindSlotLocked(int32_t commId);
  void DisablePushLocked();
  int PushSendStep(CommMethod* m);
  int PushRecvStep(CommMethod* m);
  int PushParseStep(CommMethod* m);
  // Frames of the push buffer: idle receive and what it asks the caller to do
  // once the engine lock is released.
  struct PushFollowUp {
    int heartbeat = 0;
    int ack = 0;
    int64_t ackId = 0;
    int32_t ackCommId = -1;
    const char* comm = nullptr;
    msgq* heartbeatQueue = nullptr;
    msgq* ackQueue = nullptr;
  };
  void PushIdleReceiveLocked(PushFollowUp* follow);
  void PushHandleFrameLocked(int32_t frameBytes, PushFollowUp* follow);

  // The parts, owned here and made first; the references below name them.
  std::unique_ptr<CommEngineParts> parts_;

  // Request sequence source (absent in every engine of the system).
  idgen* sequenceSource_ = nullptr;
  int32_t initialized_ = 0;
  int32_t loginFlag_ = 0;
  int32_t regionFlag_ = 0;
  std::atomic<int32_t> pathMode_{0};  // 0 direct, 1 "/video", 2 cloud-access forward (read by submissions)
  int32_t logLevel_ = 4;

  CommValuePage& requestStore_;
  CommValuePage& replyStore_;
  CommReplyCapture& capture_;
  CommRequestBuilder& builder_;
  ClientPool* clientPool_ = nullptr;  // created by the transport set-up

  // Method queue: blocks are allocated on first use and chained; the first is
  // kept until the engine is destroyed. Submissions claim free slots (a negative
  // comm id) and add blocks under queueLock_ alone; blocks are removed under both
  // locks. A slot ended under the engine lock is held (its held flag) until a
  // later holder of the engine lock frees it: the thread that ended it may still
  // touch it before it lets the lock go, and a submission must not refill it
  // meanwhile.
  std::atomic<MethodQueueBlock*> queue_{nullptr};
  mutable plat::Mutex queueLock_;
  std::atomic<int32_t> heldSlots_{0};  // slots held since the last FreeHeldSlotsLocked
  // Makes the held slots free again (engine lock held: nobody still touches them).
  void FreeHeldSlotsLocked();
  CommResultRecords& results_;
  msgq* defaultOutQueue_ = nullptr;
  // Results of the executor's steps, posted once the step has let go of the
  // engine lock: a caller woken by its result submits the next request without
  // meeting the lock still held. Executor thread only (holding is switched on
  // and off within one hold of the engine lock).
  struct HeldPost {
    int32_t commId;
    msgq* queue;
    int32_t code;
    int32_t rval;
  };
  bool holdPosts_ = false;
  std::vector<HeldPost> heldPosts_;
  // Posts what the steps held back.
  void PostHeldResults();
  // The pass of ExecuteMethods over the pending requests, and one step of a
  // request under the engine lock with its result posts held back.
  void ExecutePass(int32_t pending);
  void StepHoldingPosts(CommMethod* m);
  // Slots holding a request (comm id above 0), changed under the engine lock and
  // read without it by the executor to pass over an idle engine at once.
  std::atomic<int32_t> pendingWork_{0};
  std::atomic<int32_t> mediaActive_{0};  // a media transfer to step (serial engines)
  // Wall second after which a queue block, kept-alive connection or value page
  // may have expired (INT64_MAX: nothing can); lowered by any thread.
  std::atomic<int64_t> sweepDueS_{0};

  char extraQuery_[COMM_EXTRA_QUERY_LEN] = "";
  int32_t defaultTimeoutMs_ = COMM_DEFAULT_TIMEOUT_MS;
  char clientExtra_[COMM_TEXT_LEN] = "";
  char userName_[COMM_TEXT_LEN] = "";
  char password_[COMM_TEXT_LEN] = "";
  char token_[COMM_TOKEN_LEN] = "";
  char csrfToken_[COMM_TOKEN_LEN] = "";
  char bizToken_[COMM_TOKEN_LEN] = "";
  char localToken_[COMM_TOKEN_LEN] = "";
  char cloudAccessId_[COMM_TOKEN_LEN] = "";
  uint32_t protocol_ = 0;
  int32_t serial_ = 0;

  CommMediaLink& media_;

  // Login failure info of the last -2500 reply.
  int32_t loginFailCode_ = 0;
  int32_t loginFailTime_ = 0;
  int32_t loginFailMaxTime_ = 0;

  // Push block (the thread side lives in pushLink_; the destructor joins its
  // thread before any other member goes).
  int32_t pushCommId_ = -1;
  msgq* pushOutQueue_ = nullptr;
  CommMethod* pushParseRequest_ = nullptr;
  int32_t pushEnabled_ = 0;
  int32_t pushLoggedIn_ = 0;
  int32_t heartbeatMs_ = 0;

  // Stream transports (TCP, system buffer).
  CommStreamLink& stream_;
  std::vector<std::string> regionPatterns_;
  char feedbackHost_[COMM_TEXT_LEN] = "";
  int32_t feedbackPort_ = 0;
  char preReleaseHost_[COMM_TEXT_LEN] = "";
  int32_t preReleasePort_ = 0;
  std::atomic<HVWCOMMEXECUTOR*> executor_{nullptr};
  CommMethod* currentRequest_ = nullptr;
  mutable plat::Mutex lock_;  // taken and released by one thread at a time (scoped)
  const CommConfig* schema_ = nullptr;
  char host_[COMM_TEXT_LEN] = "";
  int32_t port_ = 0;
  CommPushLink& pushLink_;
};
