/*
 * Starts threads through the platform layer and settles who may use or free each record. The
 * closed flag is the hand-over: thread_start sets it to 0 when the record is ready, and join or
 * close takes it back to 1 by compare-exchange, so the handle is used up once. A detached thread
 * waits for that 0 before it deletes its own record. HvThreadClass wraps a joinable record with a
 * name and a running flag that Run can poll.
 */
#include "util/thread_record.h"

#include "platform/result.h"
#include "platform/sleep.h"
#include "platform/thread.h"
#include "util/bounded_copy.h"

HVTHREAD* thread_record_new() { return new HVTHREAD; }

static void* thread_body(void* arg) {
  HVTHREAD* rec = static_cast<HVTHREAD*>(arg);
  rec->thread_id.store(plat::thread_current_id());
  // Kept in a local because a detached record is deleted before the return.
  void* result = rec->entry(rec->argument);
  rec->result = result;
  if (rec->detached) {
    // The starter stores the handle after creation; wait for it before freeing.
    while (rec->closed.load(std::memory_order_acquire) != 0) plat::sleep_ms(1);
    rec->closed.store(1);
    delete rec;
  }
  return result;
}

int thread_start(HVTHREADENTRY entry, void* argument, int detached, HVTHREAD* record) {
  if (!record || !entry) return -1;
  // The fields are filled before creation because the new thread reads entry and argument at once.
  // If creation fails, closed stays 1, so a later join returns -1, and the record still belongs to
  // the caller.
  record->closed.store(1);
  record->result = nullptr;
  record->argument = argument;
  record->entry = entry;
  record->detached = detached ? 1 : 0;
  plat::ThreadHandle h;
  if (plat::thread_create(&h, thread_body, record, record->detached) != HV_PLAT_OK) {
    record->entry = nullptr;
    return -1;
  }
  if (!detached) record->handle = h;
  // From here a detached record belongs to its thread; nothing after this store
  // may touch it.
  record->closed.store(0, std::memory_order_release);
  return 0;
}

int thread_join(HVTHREAD* record) {
  if (!record) return -1;
  uint32_t expected = 0;
  // The first joiner closes the record; later joins return -1 at once.
  if (!record->closed.compare_exchange_strong(expected, 1)) return -1;
  if (record->detached) return -1;
  plat::thread_join(record->handle, nullptr);
  return 0;
}

// Competes with thread_join for the same flag, so only one of them gets the handle.
int thread_close(HVTHREAD* record) {
  if (!record) return 0;
  uint32_t expected = 0;
  if (record->closed.compare_exchange_strong(expected, 1) && !record->detached) {
    plat::thread_detach(record->handle);
  }
  return 0;
}

// For a joinable thread, read this after thread_join returned 0; result is a plain field written
// by the thread.
void* thread_result(HVTHREAD* record) { return record ? record->result : nullptr; }

int thread_kill(HVTHREAD* record) {
  if (!record) return -1;
  return plat::thread_kill(record->handle) == HV_PLAT_OK ? 0 : -1;
}

void sleep_ms(uint32_t ms) { plat::sleep_ms(ms); }
void sleep_seconds(uint32_t seconds) { plat::sleep_ms(seconds * 1000U); }

int thread_set_name(const char* name) {
  if (!name) return -1;
  plat::thread_set_current_name(name);
  return 0;
}

HvThreadClass::HvThreadClass() { name_[0] = '\0'; }
HvThreadClass::~HvThreadClass() = default;

void HvThreadClass::SetName(const char* name) { str_copy_field(name_, name); }

void* HvThreadClass::ThreadBody(void* self) {
  HvThreadClass* t = static_cast<HvThreadClass*>(self);
  if (t->name_[0]) thread_set_name(t->name_);
  t->Run();
  return nullptr;
}

int HvThreadClass::Start() {
  // Set before the thread exists, so Run never sees 0 merely because it started early. SetName
  // also belongs before Start, as the new thread reads name_.
  running_.store(1);
  if (thread_start(ThreadBody, this, 0, &record_) != 0) {
    running_.store(0);
    return -1;
  }
  return 0;
}

int HvThreadClass::Join() { return thread_join(&record_); }
