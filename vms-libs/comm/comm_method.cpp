#include "comm/internal/comm_method.h"

#include <cstring>

void comm_method_clear(CommMethod* m) {
  m->iType = 0;
  memset(m->peerAddress, 0, sizeof m->peerAddress);
  memset(m->uri, 0, sizeof m->uri);
  memset(m->methodPath, 0, sizeof m->methodPath);
  memset(m->shareId, 0, sizeof m->shareId);
  m->transfer = 0;
  m->spare = nullptr;
  m->ring = nullptr;
  m->iMethodType = 0;
  m->firstComm = -1;
  m->iRequestCommNum = 0;
  memset(m->comms, 0, sizeof m->comms);
  m->timeoutMs = 0;
  m->client = nullptr;
  m->sequence = 0;
  m->rval = 0;
  m->iExecuteState = 0;
  m->authVersion = 0;
  m->response = nullptr;
  m->outQueue = nullptr;
  m->nestedEngine = nullptr;
  m->nestedRequest = nullptr;
  m->notification = 0;
}

void comm_method_reset(CommMethod* m) {
  CommKeyList* lists = m->keyLists;
  const int32_t listCount = m->keyListCount;
  memset(m, 0, sizeof *m);
  m->keyLists = lists;
  m->keyListCount = listCount;
  m->commId = -1;
  m->firstComm = -1;
}

int comm_method_ensure_key_lists(CommMethod* m, int comms) {
  // The first comm's list is repeated ahead of the others.
  const int32_t need = (comms < 1 ? 1 : comms > COMM_MAX_REQUEST_COMMS ? COMM_MAX_REQUEST_COMMS : comms) + 1;
  if (m->keyLists == nullptr || m->keyListCount != need) {
    delete[] m->keyLists;
    m->keyLists = new CommKeyList[static_cast<size_t>(need)];
    m->keyListCount = need;
  }
  // Only what a reader looks at is reset (entries up to the count, instances up
  // to the first negative one): parsing writes every list it fills, and zeroing
  // 1.5 KB a list on every submission cost more than the rest of it.
  for (int32_t i = 0; i < need; ++i) {
    m->keyLists[i].count = 0;
    m->keyLists[i].instances[0] = -1;
  }
  return 0;
}

CommMethod* comm_method_new() {
  CommMethod* m = new CommMethod;
  m->keyLists = nullptr;
  m->keyListCount = 0;
  comm_method_reset(m);
  return m;
}

void comm_method_delete(CommMethod* m) {
  while (m != nullptr) {
    CommMethod* nested = m->nestedRequest;
    delete[] m->keyLists;
    delete m;
    m = nested;
  }
}

MethodSlots::~MethodSlots() {
  for (CommMethod* chunk : chunks_) delete[] chunk;
}

CommMethod* MethodSlots::Grow() {
  const int32_t count = count_.load(std::memory_order_relaxed);
  if (count >= COMM_METHOD_SLOTS) return nullptr;
  CommMethod* chunk = new CommMethod[COMM_METHOD_SLOT_STEP];
  for (int i = 0; i < COMM_METHOD_SLOT_STEP; ++i) {
    chunk[i].keyLists = nullptr;
    chunk[i].keyListCount = 0;
    comm_method_reset(&chunk[i]);
  }
  chunks_[count / COMM_METHOD_SLOT_STEP] = chunk;
  // Published after the slots are ready: a walk that sees the count sees them.
  count_.store(count + COMM_METHOD_SLOT_STEP, std::memory_order_release);
  return &chunk[0];
}

int32_t MethodSlots::IndexOf(const CommMethod* m) const {
  const int32_t count = Count();
  for (int32_t c = 0; c * COMM_METHOD_SLOT_STEP < count; ++c) {
    const CommMethod* chunk = chunks_[c];
    if (m >= chunk && m < chunk + COMM_METHOD_SLOT_STEP)
      return c * COMM_METHOD_SLOT_STEP + static_cast<int32_t>(m - chunk);
  }
  return -1;
}

MethodQueueBlock* method_queue_block_new(int64_t now_s) {
  MethodQueueBlock* b = new MethodQueueBlock;
  b->expiry = now_s + COMM_QUEUE_TTL_S;
  b->next = nullptr;
  return b;
}

void method_queue_block_delete(MethodQueueBlock* block) {
  if (block == nullptr) return;
  for (CommMethod& m : block->methods) {
    comm_method_delete(m.nestedRequest);
    delete[] m.keyLists;
  }
  delete block;
}
