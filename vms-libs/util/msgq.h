// HVMESSAGE and the message queue msgq: a fixed ring of records copied in and
// out, optional own lock, optional drop-oldest when full; a registry of 64 slots.
// A locked queue may be shared by any number of threads; an unlocked one belongs
// to one thread or to an owner locking around it. A posted record is copied; the
// queue owns its ring, the caller the msgq record, the registry and the monitors.
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/cond.h"
#include "util/sem.h"

enum {
  HVMESSAGE_HEADER_SIZE = 32,
  HVMESSAGE_PAYLOAD_MAX = 512,
  MSGQ_REGISTRY_SLOTS = 64,
};

// Result codes of the queue operations.
enum {
  MSGQ_OK = 0,
  MSGQ_ERR_ARGS = -1,      // bad arguments, no ring, payload too long, slot taken
  MSGQ_ERR_FULL = -2,      // full and drop-oldest is off
  MSGQ_ERR_EMPTY = -3,     // nothing to fetch
  MSGQ_ERR_NO_QUEUE = -5,  // registry slot empty
};

// The record every queue carries; passed by value across the GUI event bus.
struct HVMESSAGE {
  uint32_t id;     // request/task id, stash id; key of fetches by id
  uint32_t param;  // second key
  int32_t length;  // payload bytes in use, 0..P of the queue
  uint32_t taken;  // queue-internal; a posted record enters with 0
  int32_t code;    // result or error code; key of fetches by code
  uint32_t value;  // second result value
  int64_t extra;   // 64-bit value or a pointer carried by value
  char payload[HVMESSAGE_PAYLOAD_MAX];
};

static_assert(sizeof(HVMESSAGE) == 544, "HVMESSAGE is 544 bytes");
static_assert(offsetof(HVMESSAGE, id) == 0, "HVMESSAGE layout");
static_assert(offsetof(HVMESSAGE, param) == 4, "HVMESSAGE layout");
static_assert(offsetof(HVMESSAGE, length) == 8, "HVMESSAGE layout");
static_assert(offsetof(HVMESSAGE, taken) == 12, "HVMESSAGE layout");
static_assert(offsetof(HVMESSAGE, code) == 16, "HVMESSAGE layout");
static_assert(offsetof(HVMESSAGE, value) == 20, "HVMESSAGE layout");
static_assert(offsetof(HVMESSAGE, extra) == 24, "HVMESSAGE layout");
static_assert(offsetof(HVMESSAGE, payload) == HVMESSAGE_HEADER_SIZE, "HVMESSAGE layout");

// Called for records discarded unread (clear on destroy, older records
// discarded by a keyed take in a queue without drop-oldest). Not called for a
// record dropped by drop-oldest on post.
typedef void (*msgq_free_fn)(HVMESSAGE* msg);

// Called on the posting thread after every post (after the events, outside the
// queue's lock), or once for the posts of a held batch (msgq_hold_wakes): lets
// a scheduler learn of new records without polling. It must only signal, never
// post to or fetch from a queue.
typedef void (*msgq_post_fn)(void* user);

struct msgq {
  int32_t read_pos;     // byte offset of the oldest slot that may hold an untaken record
  int32_t write_pos;    // byte offset of the next free slot
  uint32_t locked;      // 1 when the queue has its own lock
  uint32_t overwrite;   // 1 when a full queue drops its oldest record on post
  int32_t capacity;     // N, records
  int32_t payload_max;  // P, payload bytes per record
  int32_t slot_size;    // P rounded up to 8, plus the header
  HVSEM lock;           // only when locked
  int32_t ring_len;     // slot_size * (N + 1)
  void* alloc;          // the allocation
  unsigned char* ring;  // start of the ring, 8-byte aligned
  msgq_free_fn free_fn;
  monitor* event1;  // signalled after every post, outside the queue lock
  monitor* event2;
  msgq_post_fn on_post;  // called after the events
  void* on_post_user;
  uint32_t posts;  // records posted so far (wraps); under the lock
};

// 64 queue pointers owned by the caller; empty entries are null. (No member is
// named "slots": Qt code includes this header, and Qt defines that word.)
struct msgq_registry {
  msgq* queues[MSGQ_REGISTRY_SLOTS];
};

// Holds the queue's lock from begin to end.
struct msgq_cursor {
  msgq* queue;  // null when the cursor is empty
  int32_t pos;  // byte offset of the record under the cursor
};

// Clears *queue, then: -1 for N < 0, P < 0 (or P > 512), or overwrite without
// locked, or when the lock or the ring cannot be had; 0.
int msgq_init(int locked, int overwrite, int32_t n, int32_t p, msgq* queue);
// Hands every untaken record to the free callback, frees the ring, zeroes the
// record and closes the lock; -1 for a null queue.
int msgq_destroy(msgq* queue);
void msgq_set_free_callback(msgq_free_fn fn, msgq* queue);
void msgq_set_events(monitor* event1, monitor* event2, msgq* queue);
// Installs (or with fn null removes) the post hook; set it before other threads use the queue.
void msgq_set_post_hook(msgq_post_fn fn, void* user, msgq* queue);

// Waiting for a record without polling: read the post count, look for the
// record, and when it is not there wait until the count moves on.
uint32_t msgq_post_count(msgq* queue);
// 1 once the queue's post count differs from seen, 0 when timeout_ms passed
// first on the installed clock or on the system's, whichever is first (< 0
// waits without limit; see plat::WaitLimit). Any number of threads may wait, on
// any queues; a post or a move of the clock wakes them only while somebody waits.
int msgq_wait_post(msgq* queue, uint32_t seen, int64_t timeout_ms);
// Moves the post count on without a record: every wait on the queue returns to
// look again, for its record or for whatever else ends it. -1 for a null queue.
int msgq_wake(msgq* queue);

// Appends a copy of the header and msg->length payload bytes: 0; -1 when
// length is outside 0..P (queue unchanged, no event); -2 when full without
// drop-oldest (events still signalled).
int msgq_post(const HVMESSAGE* msg, msgq* queue);
int msgq_post_header(uint32_t id, uint32_t param, int32_t code, uint32_t value, int64_t extra, msgq* queue);

// Holding back wake-ups: between msgq_hold_wakes and the matching
// msgq_release_wakes, the posts this thread makes store their records at once
// but signal nothing; the release then signals every queue posted to once (its
// events and its post hook, then the post-count waiters). A thread that posts
// several results in a row wakes their reader once for all of them, instead of
// once per record while the reader takes them one by one. Holds nest (the
// outermost release signals); each thread has its own. Between the two calls
// the thread must not wait for a reader of a queue it posted to, and what a
// queue posted to signals (its events, its hook's user) must stay valid until
// the release (a reader may take the record before it).
void msgq_hold_wakes(void);
void msgq_release_wakes(void);

// Holds this thread's wake-ups for its scope.
class MsgqWakeHold {
 public:
  MsgqWakeHold() { msgq_hold_wakes(); }
  ~MsgqWakeHold() { msgq_release_wakes(); }
  MsgqWakeHold(const MsgqWakeHold&) = delete;
  MsgqWakeHold& operator=(const MsgqWakeHold&) = delete;
};

// Oldest untaken record into dst and takes it; -3 when empty.
int msgq_take(HVMESSAGE* dst, msgq* queue);
// As msgq_take; take = 0 only peeks. dst may be null.
int msgq_fetch(HVMESSAGE* dst, int take, msgq* queue);
// The record at 0-based position index among the untaken records; -3 when
// there are not that many.
int msgq_fetch_at(HVMESSAGE* dst, int32_t index, int take, msgq* queue);
// The oldest untaken record whose key matches; -3 when none. A take in a queue
// without drop-oldest also takes (and frees) every older record.
int msgq_fetch_by_id(uint32_t id, HVMESSAGE* dst, int take, msgq* queue);
int msgq_fetch_by_param(uint32_t param, HVMESSAGE* dst, int take, msgq* queue);
int msgq_fetch_by_code(int32_t code, HVMESSAGE* dst, int take, msgq* queue);

// 1/0 (also 1 for is_empty and 0 for is_full on a queue without ring).
int msgq_is_empty(msgq* queue);
int msgq_is_full(msgq* queue);
// Occupied slots between read and write position, taken ones included.
int msgq_count(msgq* queue);
// -1 when the queue has no lock.
int msgq_lock(msgq* queue);
int msgq_unlock(msgq* queue);

// First empty slot's index, or -1 when all 64 are used.
int msgq_registry_add(msgq* queue, msgq_registry* registry);
// index, or -1 when index is outside 0-63 or the slot is occupied.
int msgq_registry_put(msgq* queue, int index, msgq_registry* registry);
// Null when empty or index is outside 0-63.
msgq* msgq_registry_get(int index, msgq_registry* registry);
// As the plain operations; -5 when the slot is empty or index is outside 0-63.
int msgq_registry_post(const HVMESSAGE* msg, int index, msgq_registry* registry);
int msgq_registry_take(HVMESSAGE* dst, int index, msgq_registry* registry);
int msgq_registry_fetch(HVMESSAGE* dst, int take, int index, msgq_registry* registry);

// Takes the queue's lock and places the cursor on the oldest untaken record;
// -1 (cursor left empty) when the queue has no lock or no ring.
int msgq_cursor_begin(msgq* queue, msgq_cursor* cursor);
int msgq_cursor_has_more(const msgq_cursor* cursor);
// -3 at the write position (or for an empty cursor).
int msgq_cursor_read(HVMESSAGE* dst, const msgq_cursor* cursor);
// Keyed take of the id under the cursor, without locking again.
int msgq_cursor_take(msgq_cursor* cursor);
// Takes exactly the record under the cursor, whatever its id: for owners whose
// records may share an id (each record stands for one object).
int msgq_cursor_take_here(msgq_cursor* cursor);
void msgq_cursor_next(msgq_cursor* cursor);
// Releases the lock and empties the cursor; 0 for an empty cursor, -1 when
// the queue has no lock.
int msgq_cursor_end(msgq_cursor* cursor);
