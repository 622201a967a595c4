#include "util/msgq.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/gate.h"

// One lock per queue; the attached monitors are signalled only after it has
// been released, so no second lock is ever taken while it is held.

namespace {

// A lock scope that is a no-op for queues without a lock.
class QueueHold {
 public:
  explicit QueueHold(msgq* q) : q_(q) {
    if (q_->locked) sem_wait(&q_->lock);
  }
  ~QueueHold() {
    if (q_->locked) sem_release(&q_->lock);
  }
  QueueHold(const QueueHold&) = delete;
  QueueHold& operator=(const QueueHold&) = delete;

 private:
  msgq* q_;
};

unsigned char* slot_at(const msgq* q, int32_t pos) { return q->ring + pos; }

int32_t next_slot(const msgq* q, int32_t pos) {
  pos += q->slot_size;
  return pos >= q->ring_len ? 0 : pos;
}

uint32_t slot_taken(const msgq* q, int32_t pos) {
  uint32_t taken;
  memcpy(&taken, slot_at(q, pos) + offsetof(HVMESSAGE, taken), sizeof taken);
  return taken;
}

void mark_taken(msgq* q, int32_t pos) {
  const uint32_t one = 1;
  memcpy(slot_at(q, pos) + offsetof(HVMESSAGE, taken), &one, sizeof one);
}

// Copies the header and the used payload bytes of a slot; the rest of dst stays.
void copy_out(const msgq* q, int32_t pos, HVMESSAGE* dst) {
  const unsigned char* s = slot_at(q, pos);
  memcpy(dst, s, HVMESSAGE_HEADER_SIZE);
  if (dst->length < 0 || dst->length > q->payload_max) dst->length = 0;
  if (dst->length > 0) memcpy(dst->payload, s + HVMESSAGE_HEADER_SIZE, (size_t)dst->length);
}

void advance_read_past_taken(msgq* q) {
  while (q->read_pos != q->write_pos && slot_taken(q, q->read_pos)) {
    q->read_pos = next_slot(q, q->read_pos);
  }
}

// A full copy for the free callback, so the callback never sees slot memory
// shorter than a whole record.
void hand_to_free_callback(msgq* q, int32_t pos) {
  if (!q->free_fn) return;
  HVMESSAGE copy;
  memset(&copy, 0, sizeof copy);
  copy_out(q, pos, &copy);
  q->free_fn(&copy);
}

bool is_full_locked(const msgq* q) { return next_slot(q, q->write_pos) == q->read_pos; }

// Threads in msgq_wait_post, on whatever queue, share one gate: a post opens
// it only while somebody waits. A waiter counts itself and reads the gate's
// generation before it reads the post count under the queue's lock, and a
// poster reads the count of waiters after it released that lock: either the
// waiter sees the post or its generation has passed when it waits.
// A move of the installed clock opens the gate too: the waits' limits run on
// that clock as well.
struct PostWaiters {
  std::atomic<int32_t> count{0};
  plat::Gate* gate = plat::gate_create();
};

void open_on_clock_move(void* waiters) {
  PostWaiters* w = static_cast<PostWaiters*>(waiters);
  if (w->count.load() != 0) plat::gate_open(w->gate);
}

// Never destroyed: queues with static storage may still post during exit.
PostWaiters& Waiters() {
  static PostWaiters* w = [] {
    PostWaiters* made = new PostWaiters;
    plat::clock_watch(&open_on_clock_move, made);
    return made;
  }();
  return *w;
}

void wake_post_waiters() {
  PostWaiters& w = Waiters();
  if (w.count.load() == 0) return;
  plat::gate_open(w.gate);
}

// The wake-ups a thread holds back between msgq_hold_wakes and
// msgq_release_wakes: one entry per queue posted to, with what that queue
// signals, copied under its lock at the post. A queue that finds the list full
// is signalled at once, as without a hold.
struct HeldWake {
  msgq* queue;
  monitor* event1;
  monitor* event2;
  msgq_post_fn hook;
  void* hook_user;
};

struct WakeHold {
  int32_t depth = 0;
  int32_t count = 0;
  bool posted = false;  // a post was made: the post-count waiters are woken at the release
  HeldWake wakes[16];
};

thread_local WakeHold t_hold;

void signal_post(monitor* e1, monitor* e2, msgq_post_fn hook, void* hook_user) {
  if (e1) monitor_signal(e1);
  if (e2) monitor_signal(e2);
  if (hook) hook(hook_user);
}

// True when the wake-up of this post is held back for the release.
bool hold_wake(msgq* queue, monitor* e1, monitor* e2, msgq_post_fn hook, void* hook_user) {
  WakeHold& h = t_hold;
  if (h.depth == 0) return false;
  for (int32_t i = 0; i < h.count; ++i) {
    const HeldWake& w = h.wakes[i];
    if (w.queue == queue && w.event1 == e1 && w.event2 == e2 && w.hook == hook && w.hook_user == hook_user) {
      h.posted = true;
      return true;
    }
  }
  if (h.count == static_cast<int32_t>(sizeof h.wakes / sizeof h.wakes[0])) return false;
  h.wakes[h.count++] = HeldWake{queue, e1, e2, hook, hook_user};
  h.posted = true;
  return true;
}

enum { KEY_ID = 1, KEY_PARAM = 2, KEY_CODE = 4 };

struct FetchKey {
  int flags;
  uint32_t id;
  uint32_t param;
  int32_t code;
};

bool slot_matches(const msgq* q, int32_t pos, const FetchKey& key) {
  HVMESSAGE h;
  memcpy(&h, slot_at(q, pos), HVMESSAGE_HEADER_SIZE);
  if ((key.flags & KEY_ID) && h.id != key.id) return false;
  if ((key.flags & KEY_PARAM) && h.param != key.param) return false;
  if ((key.flags & KEY_CODE) && h.code != key.code) return false;
  return true;
}

// The keyed fetch; the caller holds the queue's lock (or the queue has none).
int keyed_fetch_locked(const FetchKey& key, HVMESSAGE* dst, int take, msgq* q) {
  int32_t found = -1;
  for (int32_t pos = q->read_pos; pos != q->write_pos; pos = next_slot(q, pos)) {
    if (!slot_taken(q, pos) && slot_matches(q, pos, key)) {
      found = pos;
      break;
    }
  }
  if (found < 0) return MSGQ_ERR_EMPTY;
  if (dst) copy_out(q, found, dst);
  if (!take) return MSGQ_OK;
  mark_taken(q, found);
  if (!q->overwrite) {
    // Taking by key discards everything older than the record taken.
    for (int32_t pos = q->read_pos; pos != found; pos = next_slot(q, pos)) {
      if (!slot_taken(q, pos)) {
        mark_taken(q, pos);
        hand_to_free_callback(q, pos);
      }
    }
  }
  advance_read_past_taken(q);
  return MSGQ_OK;
}

int keyed_fetch(const FetchKey& key, HVMESSAGE* dst, int take, msgq* q) {
  if (!q) return MSGQ_ERR_ARGS;
  QueueHold hold(q);
  if (!q->ring) return MSGQ_ERR_ARGS;
  return keyed_fetch_locked(key, dst, take, q);
}

}  // namespace

int msgq_init(int locked, int overwrite, int32_t n, int32_t p, msgq* queue) {
  if (!queue) return MSGQ_ERR_ARGS;
  memset(queue, 0, sizeof *queue);
  // P above the record's payload would let a post read past the caller's record.
  if (n < 0 || p < 0 || p > HVMESSAGE_PAYLOAD_MAX || (overwrite && !locked)) return MSGQ_ERR_ARGS;
  const int64_t slot = (((int64_t)p + 7) & ~(int64_t)7) + HVMESSAGE_HEADER_SIZE;
  const int64_t ring_len = slot * ((int64_t)n + 1);
  if (ring_len > INT32_MAX) return MSGQ_ERR_ARGS;
  if (locked && sem_create_mutex(&queue->lock) != 0) {
    memset(queue, 0, sizeof *queue);
    return MSGQ_ERR_ARGS;
  }
  // calloc's alignment covers the 8 bytes the 64-bit field needs.
  void* mem = calloc((size_t)ring_len, 1);
  if (!mem) {
    if (locked) sem_close(&queue->lock);
    memset(queue, 0, sizeof *queue);
    return MSGQ_ERR_ARGS;
  }
  queue->locked = locked ? 1 : 0;
  queue->overwrite = overwrite ? 1 : 0;
  queue->capacity = n;
  queue->payload_max = p;
  queue->slot_size = (int32_t)slot;
  queue->ring_len = (int32_t)ring_len;
  queue->alloc = mem;
  queue->ring = static_cast<unsigned char*>(mem);
  return MSGQ_OK;
}

int msgq_destroy(msgq* queue) {
  if (!queue) return MSGQ_ERR_ARGS;
  if (queue->locked) sem_wait(&queue->lock);
  if (queue->ring) {
    if (queue->free_fn) {
      for (int32_t pos = queue->read_pos; pos != queue->write_pos; pos = next_slot(queue, pos)) {
        if (!slot_taken(queue, pos)) hand_to_free_callback(queue, pos);
      }
    }
  }
  free(queue->alloc);
  HVSEM lock = queue->lock;
  const uint32_t locked = queue->locked;
  memset(queue, 0, sizeof *queue);
  if (locked) {
    sem_release(&lock);
    sem_close(&lock);
  }
  return MSGQ_OK;
}

void msgq_set_free_callback(msgq_free_fn fn, msgq* queue) {
  if (queue) queue->free_fn = fn;
}

void msgq_set_events(monitor* event1, monitor* event2, msgq* queue) {
  if (!queue) return;
  queue->event1 = event1;
  queue->event2 = event2;
}

void msgq_set_post_hook(msgq_post_fn fn, void* user, msgq* queue) {
  if (!queue) return;
  queue->on_post = fn;
  queue->on_post_user = user;
}

uint32_t msgq_post_count(msgq* queue) {
  if (!queue) return 0;
  QueueHold hold(queue);
  return queue->posts;
}

int msgq_wait_post(msgq* queue, uint32_t seen, int64_t timeout_ms) {
  if (!queue) return 0;
  PostWaiters& w = Waiters();
  w.count.fetch_add(1);
  const plat::WaitLimit limit(timeout_ms);
  int posted = 0;
  for (;;) {
    const uint64_t generation = plat::gate_generation(w.gate);
    if (msgq_post_count(queue) != seen) {
      posted = 1;
      break;
    }
    const int64_t left = limit.LeftMs();
    if (left == 0) break;
    plat::gate_wait(w.gate, generation, left);
  }
  w.count.fetch_sub(1);
  return posted;
}

int msgq_wake(msgq* queue) {
  if (!queue) return MSGQ_ERR_ARGS;
  {
    QueueHold hold(queue);
    ++queue->posts;
  }
  wake_post_waiters();
  return MSGQ_OK;
}

int msgq_post(const HVMESSAGE* msg, msgq* queue) {
  if (!msg || !queue) return MSGQ_ERR_ARGS;
  int rc = MSGQ_OK;
  monitor* e1 = nullptr;
  monitor* e2 = nullptr;
  msgq_post_fn hook = nullptr;
  void* hook_user = nullptr;
  {
    QueueHold hold(queue);
    if (!queue->ring) return MSGQ_ERR_ARGS;
    if (!queue->overwrite && is_full_locked(queue)) {
      rc = MSGQ_ERR_FULL;
    } else if (msg->length < 0 || msg->length > queue->payload_max) {
      return MSGQ_ERR_ARGS;  // queue unchanged, no event
    } else {
      unsigned char* s = slot_at(queue, queue->write_pos);
      HVMESSAGE header;
      memcpy(&header, msg, HVMESSAGE_HEADER_SIZE);
      header.taken = 0;
      memcpy(s, &header, HVMESSAGE_HEADER_SIZE);
      if (msg->length > 0) memcpy(s + HVMESSAGE_HEADER_SIZE, msg->payload, (size_t)msg->length);
      queue->write_pos = next_slot(queue, queue->write_pos);
      ++queue->posts;
      if (queue->write_pos == queue->read_pos) {
        // Full with drop-oldest: the oldest record goes, without the free callback.
        queue->read_pos = next_slot(queue, queue->read_pos);
        advance_read_past_taken(queue);
      }
    }
    e1 = queue->event1;
    e2 = queue->event2;
    hook = queue->on_post;
    hook_user = queue->on_post_user;
  }
  if (hold_wake(queue, e1, e2, hook, hook_user)) return rc;
  signal_post(e1, e2, hook, hook_user);
  wake_post_waiters();
  return rc;
}

void msgq_hold_wakes(void) { ++t_hold.depth; }

void msgq_release_wakes(void) {
  WakeHold& h = t_hold;
  if (h.depth <= 0 || --h.depth > 0) return;
  // Entries are taken off first: a hook that posts again signals at once.
  const int32_t count = h.count;
  const bool posted = h.posted;
  HeldWake wakes[sizeof h.wakes / sizeof h.wakes[0]];
  for (int32_t i = 0; i < count; ++i) wakes[i] = h.wakes[i];
  h.count = 0;
  h.posted = false;
  for (int32_t i = 0; i < count; ++i) signal_post(wakes[i].event1, wakes[i].event2, wakes[i].hook, wakes[i].hook_user);
  if (posted) wake_post_waiters();
}

int msgq_post_header(uint32_t id, uint32_t param, int32_t code, uint32_t value, int64_t extra, msgq* queue) {
  HVMESSAGE m;
  memset(&m, 0, HVMESSAGE_HEADER_SIZE);
  m.id = id;
  m.param = param;
  m.code = code;
  m.value = value;
  m.extra = extra;
  return msgq_post(&m, queue);
}

int msgq_take(HVMESSAGE* dst, msgq* queue) { return msgq_fetch(dst, 1, queue); }

int msgq_fetch(HVMESSAGE* dst, int take, msgq* queue) {
  if (!queue) return MSGQ_ERR_ARGS;
  QueueHold hold(queue);
  if (!queue->ring) return MSGQ_ERR_ARGS;
  if (queue->read_pos == queue->write_pos) return MSGQ_ERR_EMPTY;
  if (dst) copy_out(queue, queue->read_pos, dst);
  if (take) {
    mark_taken(queue, queue->read_pos);
    advance_read_past_taken(queue);
  }
  return MSGQ_OK;
}

int msgq_fetch_at(HVMESSAGE* dst, int32_t index, int take, msgq* queue) {
  if (!queue || index < 0) return MSGQ_ERR_ARGS;
  QueueHold hold(queue);
  if (!queue->ring) return MSGQ_ERR_ARGS;
  int32_t seen = 0;
  for (int32_t pos = queue->read_pos; pos != queue->write_pos; pos = next_slot(queue, pos)) {
    if (slot_taken(queue, pos)) continue;
    if (seen++ < index) continue;
    if (dst) copy_out(queue, pos, dst);
    if (take) {
      mark_taken(queue, pos);
      if (pos == queue->read_pos) advance_read_past_taken(queue);
    }
    return MSGQ_OK;
  }
  return MSGQ_ERR_EMPTY;
}

int msgq_fetch_by_id(uint32_t id, HVMESSAGE* dst, int take, msgq* queue) {
  return keyed_fetch(FetchKey{KEY_ID, id, 0, 0}, dst, take, queue);
}

int msgq_fetch_by_param(uint32_t param, HVMESSAGE* dst, int take, msgq* queue) {
  return keyed_fetch(FetchKey{KEY_PARAM, 0, param, 0}, dst, take, queue);
}

int msgq_fetch_by_code(int32_t code, HVMESSAGE* dst, int take, msgq* queue) {
  return keyed_fetch(FetchKey{KEY_CODE, 0, 0, code}, dst, take, queue);
}

int msgq_is_empty(msgq* queue) {
  if (!queue) return 1;
  QueueHold hold(queue);
  if (!queue->ring) return 1;
  return queue->read_pos == queue->write_pos ? 1 : 0;
}

int msgq_is_full(msgq* queue) {
  if (!queue) return 0;
  QueueHold hold(queue);
  if (!queue->ring) return 0;
  return is_full_locked(queue) ? 1 : 0;
}

int msgq_count(msgq* queue) {
  if (!queue) return 0;
  QueueHold hold(queue);
  if (!queue->ring) return 0;
  const int32_t bytes = (queue->write_pos - queue->read_pos + queue->ring_len) % queue->ring_len;
  return bytes / queue->slot_size;
}

int msgq_lock(msgq* queue) {
  if (!queue || !queue->locked) return MSGQ_ERR_ARGS;
  return sem_wait(&queue->lock) == SEM_OBTAINED ? MSGQ_OK : MSGQ_ERR_ARGS;
}

int msgq_unlock(msgq* queue) {
  if (!queue || !queue->locked) return MSGQ_ERR_ARGS;
  return sem_release(&queue->lock) == 0 ? MSGQ_OK : MSGQ_ERR_ARGS;
}

int msgq_cursor_begin(msgq* queue, msgq_cursor* cursor) {
  if (!cursor) return MSGQ_ERR_ARGS;
  cursor->queue = nullptr;
  cursor->pos = 0;
  if (!queue || !queue->locked) return MSGQ_ERR_ARGS;
  sem_wait(&queue->lock);
  if (!queue->ring) {
    sem_release(&queue->lock);
    return MSGQ_ERR_ARGS;
  }
  cursor->queue = queue;
  cursor->pos = queue->read_pos;  // the read slot is untaken unless the queue is empty
  return MSGQ_OK;
}

int msgq_cursor_has_more(const msgq_cursor* cursor) {
  return cursor && cursor->queue && cursor->pos != cursor->queue->write_pos ? 1 : 0;
}

int msgq_cursor_read(HVMESSAGE* dst, const msgq_cursor* cursor) {
  if (!msgq_cursor_has_more(cursor)) return MSGQ_ERR_EMPTY;
  if (dst) copy_out(cursor->queue, cursor->pos, dst);
  return MSGQ_OK;
}

int msgq_cursor_take(msgq_cursor* cursor) {
  if (!msgq_cursor_has_more(cursor)) return MSGQ_ERR_EMPTY;
  msgq* q = cursor->queue;
  HVMESSAGE h;
  memcpy(&h, slot_at(q, cursor->pos), HVMESSAGE_HEADER_SIZE);
  return keyed_fetch_locked(FetchKey{KEY_ID, h.id, 0, 0}, nullptr, 1, q);
}

int msgq_cursor_take_here(msgq_cursor* cursor) {
  if (!msgq_cursor_has_more(cursor)) return MSGQ_ERR_EMPTY;
  msgq* q = cursor->queue;
  mark_taken(q, cursor->pos);
  advance_read_past_taken(q);
  return MSGQ_OK;
}

void msgq_cursor_next(msgq_cursor* cursor) {
  if (!msgq_cursor_has_more(cursor)) return;
  const msgq* q = cursor->queue;
  int32_t pos = next_slot(q, cursor->pos);
  while (pos != q->write_pos && slot_taken(q, pos)) pos = next_slot(q, pos);
  cursor->pos = pos;
}

int msgq_cursor_end(msgq_cursor* cursor) {
  if (!cursor || !cursor->queue) return MSGQ_OK;
  msgq* q = cursor->queue;
  cursor->queue = nullptr;
  cursor->pos = 0;
  if (!q->locked) return MSGQ_ERR_ARGS;
  sem_release(&q->lock);
  return MSGQ_OK;
}
