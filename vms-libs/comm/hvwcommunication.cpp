// Construction, set-up, value tags and submission of the request engine:
// every request enters the engine here.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_reply_stores.h"
#include "comm/internal/comm_value_check.h"

#include <cstring>
#include <string>

#include "comm/comm_executor.h"
#include "comm/internal/comm_tag.h"
#include "comm/hv_json.h"
#include "net/tcp_client.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/idgen.h"

// Each part lives in the CommEngineParts block, and the members after parts_ are references into
// it. They are initialised through parts_, so parts_ must stay declared before them in the class:
// C++ initialises members in declaration order, whatever this list says.
HVWCOMMUNICATION::HVWCOMMUNICATION()
    : parts_(new CommEngineParts(this)),
      requestStore_(parts_->requestStore),
      replyStore_(parts_->replyStore),
      capture_(parts_->capture),
      builder_(parts_->builder),
      results_(parts_->results),
      media_(parts_->media),
      stream_(parts_->stream),
      pushLink_(parts_->pushLink) {
  // These parts are given the engine's log level separately, so the starting value has to be
  // handed to them here.
  requestStore_.SetLogLevel(logLevel_);
  replyStore_.SetLogLevel(logLevel_);
  capture_.SetLogLevel(logLevel_);
  builder_.SetLogLevel(logLevel_);
  // Joins the registry that ReleaseReplyValues goes through; the destructor takes the store out
  // again before its memory goes.
  comm_reply_stores_add(&replyStore_);
}

HVWCOMMUNICATION::~HVWCOMMUNICATION() {
  // An owner that forgot to unregister must not leave the executor thread a
  // pointer to freed memory: unregistering waits for a pass inside this engine.
  if (HVWCOMMEXECUTOR* ex = executor_.load(std::memory_order_acquire)) ex->UnregisterComm(this);
  // Must come before the parts are freed, or the registry would keep a pointer to a dead store.
  comm_reply_stores_remove(&replyStore_);
  MethodQueueBlock* b = queue_.load();
  while (b != nullptr) {
    // The link is read before the block is deleted, since b->next is gone afterwards.
    MethodQueueBlock* next = b->next;
    method_queue_block_delete(b);
    b = next;
  }
  comm_method_delete(pushParseRequest_);
  delete clientPool_;
  // The push thread ends before the members it may touch (lock, queues) go.
  pushLink_.StopThread();
}

const char* HVWCOMMUNICATION::RequestText() const { return builder_.RequestText(); }
int32_t HVWCOMMUNICATION::RequestLength() const { return builder_.RequestLength(); }
const std::string& HVWCOMMUNICATION::UrlPath() const { return builder_.UrlPath(); }
void HVWCOMMUNICATION::SetReplyValueMax(int32_t max) { capture_.SetValueMax(max); }

// Gives the engine its schema and endpoint. Bad arguments are refused before any field changes, so
// a failed repeat call leaves the earlier set-up working. The schema is kept by pointer, not
// copied, so it must outlive the engine.
int HVWCOMMUNICATION::Init(const CommConfig* schema, const char* host, int32_t port, const char* extra) {
  if (schema == nullptr || host == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Param is NULL, init faild\n", static_cast<void*>(this));
    return -1;
  }
  if (logLevel_ >= 3)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): hvwcomm init, pcIPDomain=[%s], port=[%d]\n",
                 static_cast<void*>(this), host, port);
  schema_ = schema;
  capture_.SetSchema(schema);
  builder_.SetSchema(schema);
  SetIPDomain(host, port, extra);
  // Set only after schema and endpoint are in place; the failure return above leaves it as it was.
  initialized_ = 1;
  return 0;
}

int HVWCOMMUNICATION::SetIPDomain(const char* host, int32_t port, const char* extra) {
  // A null host keeps the current one, whereas a null extra clears the stored text and the port is
  // replaced in every case.
  if (host != nullptr) str_copy_field(host_, host);
  str_copy_field(clientExtra_, extra != nullptr ? extra : "");
  port_ = port;
  // Comes after the new host and port are stored, so the change is signalled with the new endpoint
  // already in place.
  ConnectivityChanged();
  return 0;
}

// Hands the protocol word to the parts that need it, then prepares the transport. The HTTP bits
// are tested first, so a word that also has a TCP bit still gets the client pool; a word with none
// of these bits is only stored.
int HVWCOMMUNICATION::SetProtocol(uint32_t word, int32_t serial) {
  protocol_ = word;
  capture_.SetProtocol(word);
  builder_.SetProtocol(word);
  stream_.SetProtocol(word);
  serial_ = serial;
  if ((word & (HVWCOMM_PROTOCOL_HTTP | HVWCOMM_PROTOCOL_HTTPS)) != 0) {
    // A pool is set up once: a later call keeps it (Init refuses and logs).
    if (clientPool_ == nullptr) clientPool_ = new ClientPool();
    // The level is passed on at each call, also to a pool that already exists.
    clientPool_->SetLogLevel(logLevel_);
    // HTTPS wins when both HTTP bits are set. Keep-alive is touched only after Init accepted the
    // pool: on for HTTPS, off for HTTP. The serial flag changes only the size of a plain HTTP
    // pool.
    if ((word & HVWCOMM_PROTOCOL_HTTPS) != 0) {
      if (clientPool_->Init(CLIENT_POOL_TYPE_HTTPS, CLIENT_POOL_HTTPS_SIZE) == 0) clientPool_->SetKeepAlive(1);
    } else if (clientPool_->Init(CLIENT_POOL_TYPE_HTTP, serial ? CLIENT_POOL_SERIAL_SIZE : CLIENT_POOL_HTTP_SIZE) ==
               0) {
      clientPool_->SetKeepAlive(0);
    }
  } else if ((word & (HVWCOMM_PROTOCOL_TCP | HVWCOMM_PROTOCOL_TCP_NOCLIENT)) != 0) {
    media_.Stop();
    stream_.ReplaceClient(word);
  }
  return 0;
}

int32_t HVWCOMMUNICATION::NewCommID() { return static_cast<int32_t>(idgen_next(idgen_requests())); }

// Passes no engine: the registry of reply stores is asked by id, so the caller need not know which
// engine holds the values.
int HVWCOMMUNICATION::ReleaseReplyValues(int32_t commId) { return comm_reply_stores_release(commId); }

size_t HVWCOMMUNICATION::ReplyValueBytes() { return replyStore_.ValueBytes(); }

// ---- tags ----

int HVWCOMMUNICATION::MakeTag(CommValueTag* tag, int32_t index, int32_t second, const char* key, const char* group,
                              const char* comm) {
  // The schema does the resolving. Callers pass -1 as second when the tag has no instance, and a
  // null group for a key outside any group.
  return comm_make_tag(schema_, this, tag, index, second, key, group, comm);
}

int HVWCOMMUNICATION::GenTag(CommValueTag* tag, int32_t index, const char* key, const char* comm) {
  return MakeTag(tag, index, -1, key, nullptr, comm);
}

int HVWCOMMUNICATION::GenTag(CommValueTag* tag, int32_t index, const char* subkey, const char* group,
                             const char* comm) {
  return MakeTag(tag, index, -1, subkey, group, comm);
}

int HVWCOMMUNICATION::GenTagInstance(CommValueTag* tag, int32_t index, int32_t instance, const char* subkey,
                                     const char* group, const char* comm) {
  return MakeTag(tag, index, instance, subkey, group, comm);
}

int HVWCOMMUNICATION::GenTagSuffix(CommValueTag* tag, int32_t index, const char* subkey, const char* group,
                                   const char* comm, int32_t suffix) {
  int ret = MakeTag(tag, index, -1, subkey, group, comm);
  // The suffix is added only to a tag that was built; on failure this function writes nothing
  // further to it.
  if (ret == 0) tag->instanceSuffix = suffix;
  return ret;
}

const CommEntry* HVWCOMMUNICATION::EntryOfTag(const CommValueTag& tag) const { return comm_entry_of_tag(schema_, tag); }

// ---- submission ----

// The executor is woken after the queue lock is let go: the wake takes the
// executor's wait lock, which its thread holds while it asks the engines
// whether they are idle.
int HVWCOMMUNICATION::CallMethod(const MethodOption& o) {
  // Held slots are freed here only when the engine lock is free at once; else
  // the executor's next pass frees them.
  if (heldSlots_.load(std::memory_order_acquire) > 0 && lock_.TryLock() != 0) {
    // Done before the slot search, which passes over held slots, so that the ones freed here can
    // be reused by this very request.
    FreeHeldSlotsLocked();
    lock_.Unlock();
  }
  // Tells apart "queued" from "refused" without reading meaning into the id; it stays false when
  // parsing fails, and then the executor is not woken.
  bool submitted = false;
  int id;
  {
    // Covers both the search for a slot and its filling, so two threads submitting at once cannot
    // pick the same slot.
    SemGuard guard(&queueLock_);
    id = CallMethodLocked(o, &submitted);
  }
  if (submitted) NotifySubmitted();
  return id;
}

// Finds a slot, fills it from the option and publishes it to the executor. The caller holds
// queueLock_. Returns the request id, or -1 when the template cannot be parsed, in which case the
// slot is given back and *submitted stays false.
int HVWCOMMUNICATION::CallMethodLocked(const MethodOption& o, bool* submitted) {
  void* self = static_cast<void*>(this);
  // Whole seconds, the unit of the block expiry below.
  const int64_t now = plat::wall_epoch_ms() / 1000;
  // The first block is made on the first request, so an engine that never submits has none.
  if (queue_ == nullptr) queue_ = method_queue_block_new(now);
  CommMethod* m = nullptr;
  // Walks the chain until a slot turns up. A full last block gets a new one linked behind it, and
  // the next round searches that one. With 128 requests occupying the first block, the 129th lands
  // in a second block.
  for (MethodQueueBlock* b = queue_; m == nullptr; b = b->next) {
    for (CommMethod& slot : b->methods) {
      // A negative id alone does not make a slot free: one that is still held must not be
      // overwritten.
      if (comm_method_id(&slot) < 0 && comm_method_held(&slot) == 0) {
        m = &slot;
        break;
      }
    }
    if (m == nullptr) m = b->methods.Grow();  // the block takes 8 more slots, up to 128
    if (m != nullptr) {
      // Each request placed in a block moves its expiry forward: taken at second 1000, the block
      // expires at 1000 + COMM_QUEUE_TTL_S.
      b->expiry = now + COMM_QUEUE_TTL_S;
      if (logLevel_ >= 4)
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): MethodQueue, find a method in, %d, %p\n", self,
                     static_cast<int>(b->methods.IndexOf(m)), static_cast<void*>(b));
    } else if (b->next == nullptr) {
      b->next = method_queue_block_new(now);
      if (logLevel_ >= 3)
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): MethodQueue, new queue, %p\n", self,
                     static_cast<void*>(b->next));
    }
  }

  // Slots are reused, so the previous request's fields are wiped before the new ones are set.
  comm_method_clear(m);
  // -1 asks for a fresh id; any other value is used as given.
  int32_t id = o.commId == -1 ? NewCommID() : o.commId;
  // Without a sequence source the sequence equals the id: commId 42 gives sequence 42. With one,
  // it is drawn separately and the two may differ.
  m->sequence = sequenceSource_ != nullptr ? static_cast<int32_t>(idgen_next(sequenceSource_)) : id;
  m->outQueue = o.outQueue;
  m->timeoutMs = o.timeoutMs;
  m->iType = o.iType;
  m->iMethodType = o.iMethodType;
  m->nestedEngine = o.nestedEngine;
  m->nestedRequest = o.nestedRequest;
  m->notification = o.notification;
  BuildMethodPath(m->methodPath, sizeof m->methodPath, o);
  str_copy_field(m->shareId, o.shareId != nullptr ? o.shareId : "");

  int32_t status = HVWCOMM_METHOD_STATUS_FREE;
  if (o.iType == HVWCOMM_METHOD_TYPE_POST_FILE || o.iType == HVWCOMM_METHOD_TYPE_DOWNLOAD ||
      o.iType == HVWCOMM_METHOD_TYPE_UPLOAD) {
    if (o.iType == HVWCOMM_METHOD_TYPE_POST_FILE)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                   "(0x%p): CallMethod pMethodOption->iType HVWCOMM_METHOD_TYPE_POST_FILE\n", self);
    else
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                   "(0x%p): CallMethod pMethodOption->iType != HVWCOMM_METHOD_TYPE_COMMAND\n", self);
    // CallFileMethod has already refused a URI that does not fit this field; a null one becomes
    // the empty text.
    str_copy_field(m->uri, o.uri != nullptr ? o.uri : "");
    m->transfer = o.transfer;
    m->spare = o.spare;
    m->ring = o.ring;
    if (o.iType == HVWCOMM_METHOD_TYPE_POST_FILE) {
      // This kind skips ParseMethod, so its list of comms is filled by hand with a single entry.
      // Without a schema that entry is -1.
      int ci = schema_ != nullptr ? schema_->GetCommIndex(o.commName) : -1;
      m->iRequestCommNum = 1;
      m->comms[0] = ci;
      m->firstComm = ci;
      status = HVWCOMM_METHOD_STATUS_SUBMITTED;
    }
    // Kinds 1 and 2 keep status 0: no caller submits them and the executor
    // steps only statuses 1 and 2.
    comm_method_set_id(m, id);
  } else {
    comm_method_set_id(m, id);
    if (ParseMethod(m, o.paramTemplate, o.commName) != 0) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): CallMethod ParseMethod failed\n", self);
      // The caller keeps ownership of a nested request it could not submit.
      m->nestedRequest = nullptr;
      // Makes the slot eligible for the search above again. The request was not yet added to
      // pendingWork_, so there is nothing to count back.
      comm_method_set_id(m, -1);
      comm_method_set_status(m, HVWCOMM_METHOD_STATUS_FINISHED);
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): CallMethod pMethod->iStatus:%d  this:%p\n", self,
                   HVWCOMM_METHOD_STATUS_FINISHED, self);
      return -1;
    }
    if (logLevel_ >= 4)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL,
                   "(0x%p): CallMethod pMethod->iStatus = HVWCOMM_METHOD_STATUS_SUBMITTED\n", self);
    status = HVWCOMM_METHOD_STATUS_SUBMITTED;
  }
  // Set before the status below, so the executor does not meet a submitted request without its
  // starting state.
  SetExecuteState(m, HVWCOMM_EXECUTE_STATE_CREATE);
  // The executor reads the status without the lock: publish it last.
  if (id > 0) pendingWork_.fetch_add(1, std::memory_order_acq_rel);
  // pendingWork_ is raised first, so a request visible as submitted is already counted.
  comm_method_set_status(m, status);
  if (logLevel_ >= 4)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): CallMethod pMethod->iStatus:%d  this:%p\n", self, status,
                 self);
  *submitted = true;
  return id;
}

// Submits a command addressed by path. The share record is optional, and only its shareId is used;
// the engine copies that text into the slot, so the record need not outlive the call.
int HVWCOMMUNICATION::CallPathMethod(int32_t methodType, const char* path, const char* tmpl, int32_t timeoutMs,
                                     msgq* queue, const char* comm, int32_t commId, const CommShareRecord* share) {
  MethodOption o;
  o.iType = HVWCOMM_METHOD_TYPE_COMMAND;
  o.iMethodType = methodType;
  o.path = path;
  o.paramTemplate = tmpl;
  o.timeoutMs = timeoutMs;
  o.outQueue = queue;
  o.commName = comm;
  o.commId = commId;
  o.shareId = share != nullptr ? share->shareId : nullptr;
  return CallMethod(o);
}

int HVWCOMMUNICATION::CallTypedMethod(int32_t methodType, const char* tmpl, int32_t timeoutMs, msgq* queue,
                                      const char* comm, int32_t commId) {
  MethodOption o;
  o.iMethodType = methodType;
  o.paramTemplate = tmpl;
  o.timeoutMs = timeoutMs;
  o.outQueue = queue;
  o.commName = comm;
  o.commId = commId;
  return CallMethod(o);
}

// Short form with the default timeout and no output queue.
int HVWCOMMUNICATION::CallTypedMethod(int32_t methodType, const char* tmpl, const char* comm, int32_t commId) {
  return CallTypedMethod(methodType, tmpl, COMM_DEFAULT_TIMEOUT_MS, nullptr, comm, commId);
}

// A command is a typed method with method type 0.
int HVWCOMMUNICATION::CallCommandMethod(const char* tmpl, int32_t timeoutMs, msgq* queue, const char* comm,
                                        int32_t commId) {
  return CallTypedMethod(0, tmpl, timeoutMs, queue, comm, commId);
}

int HVWCOMMUNICATION::CallCommandMethod(const char* tmpl, const char* comm, int32_t commId) {
  return CallTypedMethod(0, tmpl, COMM_DEFAULT_TIMEOUT_MS, nullptr, comm, commId);
}

// Differs from a command only in the notification mark, which travels with the slot.
int HVWCOMMUNICATION::CallNotifyMethod(const char* tmpl, int32_t timeoutMs, msgq* queue, const char* comm,
                                       int32_t commId) {
  MethodOption o;
  o.paramTemplate = tmpl;
  o.timeoutMs = timeoutMs;
  o.outQueue = queue;
  o.commName = comm;
  o.commId = commId;
  o.notification = 1;
  return CallMethod(o);
}

// Submits a file request of the given kind. A URI of exactly COMM_URI_LEN bytes is refused too,
// because the terminator needs the last place. The refusal comes before CallMethod, so no slot or
// id is used up.
int HVWCOMMUNICATION::CallFileMethod(int32_t kind, const char* uri, RingBuf* ring, msgq* queue, const char* comm,
                                     int32_t commId) {
  // A cut URI would address another resource: one the request cannot keep whole is refused.
  if (uri != nullptr && strlen(uri) >= COMM_URI_LEN) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): CallFileMethod URI of %zu bytes is too long\n",
                 static_cast<void*>(this), strlen(uri));
    return -1;
  }
  MethodOption o;
  o.iType = kind;
  o.uri = uri;
  o.ring = ring;
  o.transfer = 1;
  // Takes the engine's own default timeout, not the COMM_DEFAULT_TIMEOUT_MS constant of the short
  // forms.
  o.timeoutMs = defaultTimeoutMs_;
  o.outQueue = queue;
  o.commName = comm;
  o.commId = commId;
  return CallMethod(o);
}

// Submits a request that carries another engine's request inside it. When this returns -1 the
// caller still owns nestedRequest and must dispose of it; otherwise the slot now holds it.
int HVWCOMMUNICATION::CallNestedMethod(HVWCOMMUNICATION* nested, CommMethod* nestedRequest, int32_t methodType,
                                       const char* tmpl, int32_t timeoutMs, msgq* queue, const char* comm,
                                       int32_t commId) {
  MethodOption o;
  o.nestedEngine = nested;
  o.nestedRequest = nestedRequest;
  o.iMethodType = methodType;
  o.paramTemplate = tmpl;
  o.timeoutMs = timeoutMs;
  o.outQueue = queue;
  o.commName = comm;
  o.commId = commId;
  return CallMethod(o);
}

// The path form of the nested call, with the same ownership rule on failure. The method type is
// not a parameter here and keeps the MethodOption default.
int HVWCOMMUNICATION::CallNestedPathMethod(HVWCOMMUNICATION* nested, CommMethod* nestedRequest, const char* tmpl,
                                           const char* path, int32_t timeoutMs, msgq* queue, const char* comm,
                                           int32_t commId) {
  MethodOption o;
  o.nestedEngine = nested;
  o.nestedRequest = nestedRequest;
  o.paramTemplate = tmpl;
  o.path = path;
  o.timeoutMs = timeoutMs;
  o.outQueue = queue;
  o.commName = comm;
  o.commId = commId;
  return CallMethod(o);
}

int HVWCOMMUNICATION::CallNestedPathMethod(HVWCOMMUNICATION* nested, CommMethod* nestedRequest, const char* tmpl,
                                           const char* path, const char* comm, int32_t commId) {
  return CallNestedPathMethod(nested, nestedRequest, tmpl, path, COMM_DEFAULT_TIMEOUT_MS, nullptr, comm, commId);
}
