// slot_table: keyed pieces of data (group key 0-63, seq >= 0; e.g. the fragments
// of numbered frames) stored in one shared byte buffer, gathered back per group
// in seq order. No locks: one owner uses a table at a time. The table owns its
// buffer (slot_table_alloc / slot_table_free); gathered pointers point into it.
#pragma once
#include <cstdint>

enum {
  SLOT_TABLE_SLOTS = 1024,
  SLOT_TABLE_GROUPS = 64,
};

struct slot_table {
  uint8_t* data;
  int32_t unused0;
  int32_t group[SLOT_TABLE_SLOTS];  // first key of each slot
  int32_t seq[SLOT_TABLE_SLOTS];    // second key; -1 marks a free slot
  int32_t evict_cursor;             // next slot slot_table_evict_next frees
  int32_t unused1;
  int32_t start[SLOT_TABLE_SLOTS];  // the slot's bytes are data[start, end)
  int32_t end[SLOT_TABLE_SLOTS];
  int32_t first_mark[SLOT_TABLE_SLOTS];
  int32_t last_mark[SLOT_TABLE_SLOTS];
  int32_t group_ring[SLOT_TABLE_GROUPS];  // group keys in arrival order
  int32_t group_base[SLOT_TABLE_GROUPS];  // smallest seq stored per group, -1 none
  int32_t ring_head;                      // ring empty when head == tail (mod 64)
  int32_t ring_tail;
  int32_t size;  // bytes of data
};

// Empties the table (every slot free, no group bases, empty ring, cursor 0, no
// buffer). Call before first use; it does not free a buffer.
void slot_table_init(slot_table* table);
// Allocates the shared buffer: 0, or -1 when that fails or size < 0.
int slot_table_alloc(slot_table* table, int32_t size);
// Frees the buffer and empties the table; 0.
int slot_table_free(slot_table* table);

// Stores len bytes of src (src may be null: room only) as piece (group, seq).
// The slot index; 0 (nothing stored) when (group, seq) is already stored; -3
// when len exceeds the buffer; -2 when no byte range or no slot is free; -1 for
// a group outside 0-63, a negative seq or len.
int slot_table_put(slot_table* table, const void* src, int32_t len, int32_t group, int32_t seq, int32_t first,
                   int32_t last);
// Fills slot index with the range [pos, pos + len), copying src there when
// given. 0; -1 when the index, group, seq or range is out of bounds.
int slot_table_set(slot_table* table, int32_t index, int32_t pos, const void* src, int32_t len, int32_t group,
                   int32_t seq, int32_t first, int32_t last);
// Lists the pieces of group in seq order: ptrs/lens need SLOT_TABLE_SLOTS
// entries. *complete = 1 when a first-marked and a last-marked piece are stored
// together with every seq between them, else 0. 0; -1 for bad arguments.
int slot_table_gather(const slot_table* table, int32_t group, int32_t* complete, int32_t* count, uint8_t** ptrs,
                      int32_t* lens);
uint8_t* slot_table_data(const slot_table* table, int32_t index);  // null for a free slot
int32_t slot_table_len(const slot_table* table, int32_t index);    // 0 for a free slot
// Frees the used slot whose bytes start at address; 0, or -1 when none does.
int slot_table_remove_by_data(slot_table* table, const void* address);
// Frees every slot of the group at the ring head and advances the head; 0.
int slot_table_drop_oldest_group(slot_table* table);
// Frees the slot at the evict cursor and advances the cursor round-robin; 0.
int slot_table_evict_next(slot_table* table);
// Appends a group key to the arrival ring: 0, -1 for a key outside 0-63, -2
// when the ring holds 63 keys already.
int slot_table_ring_push(slot_table* table, int32_t group);
int32_t slot_table_ring_front(const slot_table* table);  // -1 when empty
int32_t slot_table_ring_back(const slot_table* table);   // newest key, -1 when empty

// Free *ptr_ref (when owned) and set it to null; 0.
int mem_free_clear(void** ptr_ref);
int mem_free_clear_if(void** ptr_ref, int owned);
template <typename T>
inline int mem_free_clear(T** ptr_ref) {
  void* p = *ptr_ref;
  const int r = mem_free_clear(&p);
  *ptr_ref = static_cast<T*>(p);
  return r;
}
template <typename T>
inline int mem_free_clear_if(T** ptr_ref, int owned) {
  void* p = *ptr_ref;
  const int r = mem_free_clear_if(&p, owned);
  *ptr_ref = static_cast<T*>(p);
  return r;
}
