// Construction, set-up and value tags of the request engine.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"

#include <cstring>

#include "comm/comm_executor.h"
#include "comm/internal/comm_tag.h"
#include "comm/hv_json.h"
#include "net/tcp_client.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/idgen.h"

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
  requestStore_.SetLogLevel(logLevel_);
  replyStore_.SetLogLevel(logLevel_);
  capture_.SetLogLevel(logLevel_);
  builder_.SetLogLevel(logLevel_);
}

HVWCOMMUNICATION::~HVWCOMMUNICATION() {
  // An owner that forgot to unregister must not leave the executor thread a
  // pointer to freed memory: unregistering waits for a pass inside this engine.
  if (HVWCOMMEXECUTOR* ex = executor_.load(std::memory_order_acquire)) ex->UnregisterComm(this);
  MethodQueueBlock* b = queue_;
  while (b != nullptr) {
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
  initialized_ = 1;
  return 0;
}

int HVWCOMMUNICATION::SetIPDomain(const char* host, int32_t port, const char* extra) {
  if (host != nullptr) str_copy_field(host_, host);
  str_copy_field(clientExtra_, extra != nullptr ? extra : "");
  port_ = port;
  ConnectivityChanged();
  return 0;
}

int HVWCOMMUNICATION::SetProtocol(uint32_t word, int32_t serial) {
  protocol_ = word;
  capture_.SetProtocol(word);
  builder_.SetProtocol(word);
  stream_.SetProtocol(word);
  serial_ = serial;
  if ((word & (HVWCOMM_PROTOCOL_HTTP | HVWCOMM_PROTOCOL_HTTPS)) != 0) {
    // A pool is set up once: a later call keeps it (Init refuses and logs).
    if (clientPool_ == nullptr) clientPool_ = new ClientPool();
    clientPool_->SetLogLevel(logLevel_);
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

// ---- tags ----

int HVWCOMMUNICATION::MakeTag(CommValueTag* tag, int32_t index, int32_t second, const char* key, const char* group,
                              const char* comm) {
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
  if (ret == 0) tag->instanceSuffix = suffix;
  return ret;
}

const CommEntry* HVWCOMMUNICATION::EntryOfTag(const CommValueTag& tag) const { return comm_entry_of_tag(schema_, tag); }
