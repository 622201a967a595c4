/*
 * Stores pieces of numbered groups in one preallocated buffer and hands them back in seq order.
 * Parallel arrays hold each slot's group, seq, byte range and marks, and a seq of -1 marks a free
 * slot. Init comes first and alloc supplies the buffer; then put finds a place by itself, set uses
 * the caller's, and gather returns pointers into the buffer, ordered from group_base. The ring of
 * groups is kept apart from the slots: put and set never push to it, so the caller does.
 */
#include "media/internal/slot_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Half-open: end is the first byte after the piece, so the gap between two neighbours is the next
// start minus this end.
struct SlotRange {
  int32_t start;
  int32_t end;
};

bool st_valid_index(int32_t index) { return index >= 0 && index < SLOT_TABLE_SLOTS; }
bool st_valid_group(int32_t group) { return group >= 0 && group < SLOT_TABLE_GROUPS; }
bool st_used(const slot_table* t, int32_t i) { return t->seq[i] != -1; }

void st_free_slot(slot_table* t, int32_t i) {
  t->group[i] = -1;
  t->seq[i] = -1;
  t->start[i] = -1;
  t->end[i] = -1;
  t->first_mark[i] = 0;
  t->last_mark[i] = 0;
}

// The smallest seq among the used slots of group, or -1.
void st_recompute_base(slot_table* t, int32_t group) {
  if (!st_valid_group(group)) return;
  int32_t base = -1;
  for (int32_t i = 0; i < SLOT_TABLE_SLOTS; ++i) {
    if (st_used(t, i) && t->group[i] == group && (base == -1 || t->seq[i] < base)) base = t->seq[i];
  }
  t->group_base[group] = base;
}

// A stored piece lowers its group's base; gather orders the group from it.
void st_note_seq(slot_table* t, int32_t group, int32_t seq) {
  int32_t& base = t->group_base[group];
  if (base == -1 || seq < base) base = seq;
}

// Callers check index, group and range beforehand. A null src claims the range but leaves the
// bytes already there, to be filled through slot_table_data.
void st_fill(slot_table* t, int32_t i, int32_t pos, const void* src, int32_t len, int32_t group, int32_t seq,
             int32_t first, int32_t last) {
  t->group[i] = group;
  t->seq[i] = seq;
  t->start[i] = pos;
  t->end[i] = pos + len;
  t->first_mark[i] = first;
  t->last_mark[i] = last;
  if (src != nullptr && len > 0) memcpy(t->data + pos, src, static_cast<size_t>(len));
  st_note_seq(t, group, seq);
}

}  // namespace

// Sets data to null without freeing it, so a table that owns a buffer goes through slot_table_free
// instead.
void slot_table_init(slot_table* table) {
  table->data = nullptr;
  table->unused0 = 0;
  table->unused1 = 0;
  for (int32_t i = 0; i < SLOT_TABLE_SLOTS; ++i) st_free_slot(table, i);
  for (int32_t g = 0; g < SLOT_TABLE_GROUPS; ++g) {
    table->group_ring[g] = -1;
    table->group_base[g] = -1;
  }
  table->evict_cursor = 0;
  table->ring_head = 0;
  table->ring_tail = 0;
  table->size = 0;
}

int slot_table_alloc(slot_table* table, int32_t size) {
  if (size < 0) return -1;
  // At least one byte is requested, since calloc may return null for zero and that would read as a
  // failure. The old buffer is freed only once the new one exists, so a failed call leaves the
  // table unchanged.
  auto* data = static_cast<uint8_t*>(calloc(1, size > 0 ? static_cast<size_t>(size) : 1));
  if (data == nullptr) return -1;
  free(table->data);
  table->data = data;
  table->size = size;
  return 0;
}

int slot_table_free(slot_table* table) {
  mem_free_clear(&table->data);
  slot_table_init(table);
  return 0;
}

int slot_table_put(slot_table* table, const void* src, int32_t len, int32_t group, int32_t seq, int32_t first,
                   int32_t last) {
  if (len < 0 || seq < 0 || !st_valid_group(group)) return -1;
  // -3 means the piece would not fit even in an empty table, while -2 below can pass once slots or
  // bytes are freed.
  if (len > table->size) return -3;

  static_assert(SLOT_TABLE_SLOTS <= 1024, "range scratch is sized for 1,024 slots");
  SlotRange ranges[SLOT_TABLE_SLOTS];
  int32_t n = 0;
  int32_t free_slot = -1;
  for (int32_t i = 0; i < SLOT_TABLE_SLOTS; ++i) {
    if (!st_used(table, i)) {
      if (free_slot < 0) free_slot = i;
      continue;
    }
    if (table->seq[i] == seq && table->group[i] == group) return 0;
    if (n < SLOT_TABLE_SLOTS - 1) ranges[n++] = SlotRange{table->start[i], table->end[i]};
  }
  std::sort(ranges, ranges + n, [](const SlotRange& a, const SlotRange& b) { return a.start < b.start; });

  int32_t pos = -1;
  // Tries the front, then the space after the last piece, then the first gap that is wide enough.
  // With size 100 and pieces at 0-40 and 60-90, len 10 goes to 90, len 20 to 40, and len 30 finds
  // no place and returns -2.
  if (n == 0 || ranges[0].start >= len) {
    pos = 0;
  } else if (table->size - ranges[n - 1].end >= len) {
    pos = ranges[n - 1].end;
  } else {
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (ranges[i + 1].start - ranges[i].end >= len) {
        pos = ranges[i].end;
        break;
      }
    }
  }
  if (pos < 0 || free_slot < 0) return -2;
  st_fill(table, free_slot, pos, src, len, group, seq, first, last);
  return free_slot;
}

int slot_table_set(slot_table* table, int32_t index, int32_t pos, const void* src, int32_t len, int32_t group,
                   int32_t seq, int32_t first, int32_t last) {
  // Comparing pos with size - len avoids overflow in pos + len: with size 100 and len 30, pos 70
  // passes and 71 does not.
  if (!st_valid_index(index) || !st_valid_group(group) || seq < 0 || pos < 0 || len < 0 || pos > table->size - len) {
    return -1;
  }
  const int32_t old_group = st_used(table, index) ? table->group[index] : -1;
  st_fill(table, index, pos, src, len, group, seq, first, last);
  // Runs after the fill, when the slot already belongs to its new group and the scan for the old
  // one skips it.
  if (old_group != group) st_recompute_base(table, old_group);
  return 0;
}

// ptrs and lens need room for SLOT_TABLE_SLOTS entries. The pointers lead into the table's buffer,
// so alloc and free invalidate them.
int slot_table_gather(const slot_table* table, int32_t group, int32_t* complete, int32_t* count, uint8_t** ptrs,
                      int32_t* lens) {
  if (complete == nullptr || count == nullptr || ptrs == nullptr || lens == nullptr) return -1;
  *complete = 0;
  *count = 0;
  if (!st_valid_group(group)) return -1;
  const int32_t base = table->group_base[group];
  if (base == -1) return 0;

  int32_t order[SLOT_TABLE_SLOTS];
  for (int32_t& o : order) o = -1;
  int32_t first_seq = -1;
  int32_t last_seq = -1;
  int32_t pieces = 0;
  for (int32_t i = 0; i < SLOT_TABLE_SLOTS; ++i) {
    if (!st_used(table, i) || table->group[i] != group) continue;
    // Placing by distance from base orders the pieces without a sort: with base 10, seq 12 lands
    // at 2. If 10 is marked first and 12 last, the group is complete with 3 pieces, 12 - 10 + 1.
    const int32_t at = table->seq[i] - base;
    if (at < 0 || at >= SLOT_TABLE_SLOTS) continue;  // outside the group's window
    if (order[at] == -1) ++pieces;
    order[at] = i;
    if (table->first_mark[i] != 0) first_seq = table->seq[i];
    if (table->last_mark[i] != 0) last_seq = table->seq[i];
  }
  // Every seq from the first-marked to the last-marked piece is present.
  if (first_seq >= 0 && last_seq >= first_seq && pieces == last_seq - first_seq + 1) *complete = 1;

  int32_t n = 0;
  for (int32_t at = 0; at < SLOT_TABLE_SLOTS; ++at) {
    const int32_t i = order[at];
    if (i < 0) continue;
    ptrs[n] = table->data + table->start[i];
    lens[n] = table->end[i] - table->start[i];
    ++n;
  }
  *count = n;
  return 0;
}

uint8_t* slot_table_data(const slot_table* table, int32_t index) {
  if (!st_valid_index(index) || !st_used(table, index)) return nullptr;
  return table->data + table->start[index];
}

int32_t slot_table_len(const slot_table* table, int32_t index) {
  if (!st_valid_index(index) || !st_used(table, index)) return 0;
  return table->end[index] - table->start[index];
}

int slot_table_remove_by_data(slot_table* table, const void* address) {
  if (table->data == nullptr || address == nullptr) return -1;
  const auto a = reinterpret_cast<uintptr_t>(address);
  const auto d = reinterpret_cast<uintptr_t>(table->data);
  // Testing a < d first keeps the unsigned difference from wrapping. An offset equal to size is
  // let through because an empty piece may start there.
  if (a < d || a - d > static_cast<uintptr_t>(table->size)) return -1;
  const auto offset = static_cast<int32_t>(a - d);
  for (int32_t i = 0; i < SLOT_TABLE_SLOTS; ++i) {
    if (!st_used(table, i) || table->group[i] == -1 || table->start[i] != offset) continue;
    const int32_t group = table->group[i];
    st_free_slot(table, i);
    st_recompute_base(table, group);
    return 0;
  }
  return -1;
}

int slot_table_drop_oldest_group(slot_table* table) {
  if (table->ring_head == table->ring_tail) return 0;
  const int32_t g = table->group_ring[table->ring_head];
  for (int32_t i = 0; i < SLOT_TABLE_SLOTS; ++i) {
    if (st_used(table, i) && table->group[i] == g) st_free_slot(table, i);
  }
  if (st_valid_group(g)) table->group_base[g] = -1;
  table->ring_head = (table->ring_head + 1) % SLOT_TABLE_GROUPS;
  return 0;
}

int slot_table_evict_next(slot_table* table) {
  // Eviction goes round by slot index, not by age or seq, and landing on a free slot still uses up
  // the call.
  const int32_t i = st_valid_index(table->evict_cursor) ? table->evict_cursor : 0;
  const int32_t group = st_used(table, i) ? table->group[i] : -1;
  st_free_slot(table, i);
  st_recompute_base(table, group);
  table->evict_cursor = (i + 1) % SLOT_TABLE_SLOTS;
  return 0;
}

int slot_table_ring_push(slot_table* table, int32_t group) {
  if (!st_valid_group(group)) return -1;
  // One entry stays unused because head equal to tail already means empty: a ring of 8 would hold
  // 7 groups.
  const int32_t next = (table->ring_tail + 1) % SLOT_TABLE_GROUPS;
  if (next == table->ring_head) return -2;
  table->group_ring[table->ring_tail] = group;
  table->ring_tail = next;
  return 0;
}

int32_t slot_table_ring_front(const slot_table* table) {
  if (table->ring_head == table->ring_tail) return -1;
  return table->group_ring[table->ring_head];
}

int32_t slot_table_ring_back(const slot_table* table) {
  if (table->ring_head == table->ring_tail) return -1;
  return table->group_ring[(table->ring_tail + SLOT_TABLE_GROUPS - 1) % SLOT_TABLE_GROUPS];
}

int mem_free_clear(void** ptr_ref) {
  if (ptr_ref == nullptr) return 0;
  free(*ptr_ref);
  *ptr_ref = nullptr;
  return 0;
}

// With owned 0 the pointer is cleared but the memory stays with its owner.
int mem_free_clear_if(void** ptr_ref, int owned) {
  if (ptr_ref == nullptr) return 0;
  if (owned != 0) free(*ptr_ref);
  *ptr_ref = nullptr;
  return 0;
}
