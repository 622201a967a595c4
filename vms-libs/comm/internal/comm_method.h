// Request records of the engine's method queue: CommMethod (one queued request),
// its parsed key lists (a caller's MethodOption is in comm/comm_method_option.h) and the 128-slot
// MethodQueue block, whose slots are allocated 8 at a time as requests arrive.
// Plain records; the engine's lock guards every queue change (a block's slot
// count is published so that the comm executor may walk the slots without it).
// Ownership: a block owns its slots and their key lists; a request owns its
// nested request.
#pragma once
#include <atomic>
#include <cstdint>

#include "comm/comm_method_option.h"

struct msgq;
struct RingBuf;
class HVWCOMMUNICATION;
class HV_HTTPCLIENT;

enum {
  HVWCOMM_METHOD_STATUS_FREE = 0,
  HVWCOMM_METHOD_STATUS_SUBMITTED = 1,
  HVWCOMM_METHOD_STATUS_EXECUTING = 2,
  HVWCOMM_METHOD_STATUS_FINISHED = 3,
};

enum {
  HVWCOMM_EXECUTE_STATE_CREATE = 1,
  HVWCOMM_EXECUTE_STATE_SEND = 2,
  HVWCOMM_EXECUTE_STATE_RECEIVE = 3,
  HVWCOMM_EXECUTE_STATE_PARSE = 4,
  HVWCOMM_EXECUTE_STATE_DONE = 5,
};

enum {
  COMM_MAX_REQUEST_COMMS = 20,
  COMM_KEYLIST_ENTRIES = 32,
  COMM_KEYLIST_SUBKEYS = 32,
  COMM_KEYLIST_INSTANCES = 256,
  COMM_METHOD_SLOTS = 128,
  COMM_METHOD_SLOT_STEP = 8,  // a queue block takes slots this many at a time
  COMM_RESULT_SLOTS = 64,
  COMM_PEER_LEN = 48,
  COMM_PATH_LEN = 256,
  COMM_QUEUE_TTL_S = 60,
  COMM_KEYLIST_PLAIN_KEY = -1,
  COMM_KEYLIST_ALL_SUBKEYS = -2,  // a group named without "(": all its subkeys, schema order
};

// The parsed key part of one comm (385 int32).
struct CommKeyList {
  int32_t count;                             // entries, at most 32
  int32_t keyOrGroup[COMM_KEYLIST_ENTRIES];  // key index, or group index
  int32_t firstSub[COMM_KEYLIST_ENTRIES];    // -1: a plain key; -2: every subkey of the group
  int32_t lastSub[COMM_KEYLIST_ENTRIES];
  int32_t subkeys[COMM_KEYLIST_SUBKEYS];      // flat list the positions point into
  int32_t instances[COMM_KEYLIST_INSTANCES];  // the ":" list, ended by -1
};
static_assert(sizeof(CommKeyList) == 385 * 4, "key list is 385 int32");

struct CommMethod {
  int32_t iType;
  char peerAddress[COMM_PEER_LEN];
  char uri[COMM_URI_LEN];
  char methodPath[COMM_PATH_LEN];
  char shareId[COMM_SHARE_ID_LEN];
  int32_t transfer;
  void* spare;
  RingBuf* ring;
  int32_t iMethodType;
  int32_t firstComm;
  int32_t iRequestCommNum;
  int32_t comms[COMM_MAX_REQUEST_COMMS];
  int32_t commId;  // -1: free slot
  int32_t timeoutMs;
  int32_t iStatus;
  HV_HTTPCLIENT* client;  // borrowed from the ClientPool
  int32_t sequence;
  // 21 key lists (the first comm's list repeated ahead of the others), allocated
  // the first time the slot parses a template and kept with the slot.
  CommKeyList* keyLists;
  int32_t rval;
  int32_t iExecuteState;
  int32_t authVersion;
  const char* response;
  msgq* outQueue;
  HVWCOMMUNICATION* nestedEngine;
  CommMethod* nestedRequest;  // heap request of the nested engine, owned
  int32_t notification;
  int32_t keyListCount;  // lists keyLists holds (the request's comms + 1)
  // 1 from the end of the request until the engine lock is next let go and taken
  // again: no submission may refill the slot yet (see HVWCOMMUNICATION::queue_).
  int32_t held;

  // Key list of request comm i (0-based), or null before a template was parsed.
  CommKeyList* KeyListOf(int i) { return keyLists != nullptr ? &keyLists[i + 1] : nullptr; }
};

// The comm executor reads a slot's status and comm id without the engine lock:
// every access to these two fields goes through these helpers. A submission
// fills the slot first and publishes its status last (release).
inline int32_t comm_method_status(const CommMethod* m) { return __atomic_load_n(&m->iStatus, __ATOMIC_ACQUIRE); }
inline void comm_method_set_status(CommMethod* m, int32_t s) { __atomic_store_n(&m->iStatus, s, __ATOMIC_RELEASE); }
inline int32_t comm_method_id(const CommMethod* m) { return __atomic_load_n(&m->commId, __ATOMIC_ACQUIRE); }
inline void comm_method_set_id(CommMethod* m, int32_t id) { __atomic_store_n(&m->commId, id, __ATOMIC_RELEASE); }
inline int32_t comm_method_held(const CommMethod* m) { return __atomic_load_n(&m->held, __ATOMIC_ACQUIRE); }
inline void comm_method_set_held(CommMethod* m, int32_t h) { __atomic_store_n(&m->held, h, __ATOMIC_RELEASE); }

// Clears every field of a request except its comm id, status, held flag and key lists.
void comm_method_clear(CommMethod* m);
// A whole reset for records no other thread can see (new blocks, heap requests).
void comm_method_reset(CommMethod* m);
// Empties the key lists for a request of comms comms (1 to 20): no entries, no
// instances (the rest of a list is left as it was and never read); allocates
// them when the slot holds another number. 0.
int comm_method_ensure_key_lists(CommMethod* m, int comms);
// Deletes a heap request made by the engine, with its key lists and nested chain.
void comm_method_delete(CommMethod* m);
// A heap request for nested use (free slot state).
CommMethod* comm_method_new();

// The slots of one queue block: up to 128, in order, allocated 8 at a time; a
// slot keeps its address while the block lives. Grow() runs under the engine
// lock; walking the slots (range for, [], Count) needs no lock: it sees the
// slots allocated when it began.
class MethodSlots {
 public:
  MethodSlots() = default;
  ~MethodSlots();
  MethodSlots(const MethodSlots&) = delete;
  MethodSlots& operator=(const MethodSlots&) = delete;

  int32_t Count() const { return count_.load(std::memory_order_acquire); }
  CommMethod& operator[](int32_t i) const { return chunks_[i / COMM_METHOD_SLOT_STEP][i % COMM_METHOD_SLOT_STEP]; }
  // The first of 8 new free slots, or null when the block holds 128 already.
  CommMethod* Grow();
  // The index of a slot of this block, or -1.
  int32_t IndexOf(const CommMethod* m) const;

  class Iterator {
   public:
    Iterator(const MethodSlots* slots, int32_t i) : slots_(slots), i_(i) {}
    CommMethod& operator*() const { return (*slots_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return i_ != o.i_; }

   private:
    const MethodSlots* slots_;
    int32_t i_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, Count()); }

 private:
  CommMethod* chunks_[COMM_METHOD_SLOTS / COMM_METHOD_SLOT_STEP] = {};
  std::atomic<int32_t> count_{0};
};

// expiry and next change under the queue lock and are read under the engine lock.
struct MethodQueueBlock {
  std::atomic<int64_t> expiry;  // seconds since 1970
  MethodSlots methods;
  std::atomic<MethodQueueBlock*> next;
};

// A block with no slots yet (they come with Grow) and expiry now + 60 s.
MethodQueueBlock* method_queue_block_new(int64_t now_s);
void method_queue_block_delete(MethodQueueBlock* block);

struct CommResultSlot {
  int32_t commId;  // -1 free
  uint64_t stampMs;
  char peerAddress[COMM_PEER_LEN];
  int32_t successCommIdx;  // comm whose success text is read out; -1 none
};
