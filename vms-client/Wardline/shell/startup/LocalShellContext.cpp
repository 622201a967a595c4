/*
 * Runs an application context on queues inside the process, where start and stop are answered by
 * the calling thread itself. The constructor sets up and registers the queues before the flinger
 * gets them, and the first SetEventCallback starts the flinger's thread. Lifecycle tasks and
 * MessageForward draw their request ids from one shared counter.
 */
#include "shell/startup/LocalShellContext.h"

#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {
const int kFlingerQueues[] = {0, 1, 2, 7, 9};
const int kInternalAppOut = 3;
}  // namespace

LocalShellContext::LocalShellContext() {
  for (int i = 0; i < kQueueCount; ++i) {
    int payload = (i == 2 || i == 7 || i == 9) ? 512 : 64;
    msgq_init(1, 1, kQueueRecords, payload, &queues_[i]);
    msgq_registry_put(&queues_[i], i, &registry_);
  }
  flinger_.SetRegistry(&registry_);
  for (int q : kFlingerQueues) flinger_.AddQueue(q);
}

LocalShellContext::~LocalShellContext() {
  // The thread must have ended before the queues are destroyed, since it works on them and calls
  // back into this object.
  flinger_.Stop();
  flinger_.Join();
  for (auto& q : queues_) msgq_destroy(&q);
}

void LocalShellContext::RunFlinger(msgq_registry* registry, void* self) {
  auto* ctx = static_cast<LocalShellContext*>(self);
  if (ctx->callback_ != nullptr) ctx->callback_(registry, ctx->callback_user_);
}

void* LocalShellContext::SetEventCallback(ShellEventCallback callback, void* user) {
  if (flinger_.IsStarted()) return user;  // set once, before the flinger runs
  callback_ = callback;
  callback_user_ = user;
  flinger_.SetRunCallbacks(&LocalShellContext::RunFlinger, nullptr, nullptr, this);
  flinger_.Start();
  return user;
}

int LocalShellContext::RunLifecycleTask(int32_t* request_id, int wait, int32_t ok_text) {
  uint32_t id = next_id_++;
  if (request_id != nullptr) *request_id = static_cast<int32_t>(id);
  HVMESSAGE msg{};
  msg.id = id;
  msg.code = 0;
  msg.value = static_cast<uint32_t>(ok_text);
  // The flinger does not watch queue 3, so a waited answer stays there for the fetch below; an
  // answer not waited for goes to queue 0 and on to the callback.
  int queue = wait ? kInternalAppOut : 0;
  if (msgq_post(&msg, &queues_[queue]) != MSGQ_OK) return -1;
  if (!wait) return 0;
  HVMESSAGE result{};
  if (msgq_fetch_by_id(id, &result, 1, &queues_[kInternalAppOut]) != MSGQ_OK) return -1;
  return result.code;
}

int LocalShellContext::StartApp(int32_t* request_id, int wait, int background) {
  hvwlog_print(6, 3, "IPCAppContext:: app req start as %s mode\n",
               background ? "background" : "foreground");
  return RunLifecycleTask(request_id, wait, 0);
}

int LocalShellContext::StopApp(int32_t* request_id, int wait) {
  // The 4 travels in the message's value, so only a reader of queue 0 sees it; a waiting caller
  // gets the code, 0.
  return RunLifecycleTask(request_id, wait, 4);
}

int LocalShellContext::SetDataPath(const char* path) {
  return str_copy_field(data_path_, path) == 0 ? 0 : -1;
}

int LocalShellContext::SetExternalDataPath(const char* path) {
  return str_copy_field(external_path_, path) == 0 ? 0 : -1;
}

int LocalShellContext::SetCachePath(const char* path) {
  return str_copy_field(cache_path_, path) == 0 ? 0 : -1;
}

// No messages are stashed here, so every id gives the failure values. A non-null text must have
// room for 512 bytes.
int LocalShellContext::GetStashedMessage(char* text, int32_t* code, int32_t* value, int32_t) {
  if (text != nullptr) str_copy_bounded(text, 512, "Failed");
  if (code != nullptr) *code = -1;
  if (value != nullptr) *value = 0;
  return -3;
}

// Uses up an id but posts nothing, so no answer to it arrives on these queues.
int LocalShellContext::MessageForward(int32_t* request_id, const char*, bool, const char*,
                                      const char*) {
  if (request_id != nullptr) *request_id = static_cast<int32_t>(next_id_++);
  return 0;
}

ShellContext* CreateShellContext() { return new LocalShellContext(); }
