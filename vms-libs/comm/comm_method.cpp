#include "comm/comm_method.h"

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
  memset(m, 0, sizeof *m);
  m->keyLists = lists;
  m->commId = -1;
  m->firstComm = -1;
}

int comm_method_ensure_key_lists(CommMethod* m) {
  if (m->keyLists == nullptr) m->keyLists = new CommKeyList[COMM_MAX_REQUEST_COMMS + 1];
  memset(m->keyLists, 0, sizeof(CommKeyList) * (COMM_MAX_REQUEST_COMMS + 1));
  return 0;
}

CommMethod* comm_method_new() {
  CommMethod* m = new CommMethod;
  m->keyLists = nullptr;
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

MethodQueueBlock* method_queue_block_new(int64_t now_s) {
  MethodQueueBlock* b = new MethodQueueBlock;
  for (CommMethod& m : b->slots) {
    m.keyLists = nullptr;
    comm_method_reset(&m);
  }
  b->expiry = now_s + COMM_QUEUE_TTL_S;
  b->next = nullptr;
  return b;
}

void method_queue_block_delete(MethodQueueBlock* block) {
  if (block == nullptr) return;
  for (CommMethod& m : block->slots) {
    comm_method_delete(m.nestedRequest);
    delete[] m.keyLists;
  }
  delete block;
}
