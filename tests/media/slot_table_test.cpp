/*
 * Checks a table that keeps pieces of data in one shared buffer, with a slot recording where a
 * piece lies and which group and sequence number it has. The fixture initialises the table, and a
 * test then calls slot_table_alloc with a buffer size small enough to make its limits easy to
 * reach. Pieces go in through put, which chooses the place, or set, which is told it; gather
 * returns a group's pieces in sequence order. Space comes back through removal by data pointer,
 * eviction by cursor, or dropping the group at the front of a ring of group keys. The ring is
 * filled separately from the pieces, so a test pushes a key itself.
 */
#include "media/internal/slot_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The table is 24 KB: keep it on the heap.
struct SlotTableFixture : testing::Test {
  void SetUp() override {
    table.reset(new slot_table);
    slot_table_init(table.get());
  }
  // Runs while the unique_ptr still owns the struct, which is itself deleted only when the fixture
  // is destroyed.
  void TearDown() override { slot_table_free(table.get()); }

  // Copies the gathered bytes into strings so that tests can compare them by value. The arrays
  // have room for a group that occupies the whole table, and a count left at -1 by a failed gather
  // yields an empty result.
  std::vector<std::string> Gather(int32_t group, int32_t* complete) {
    uint8_t* ptrs[SLOT_TABLE_SLOTS];
    int32_t lens[SLOT_TABLE_SLOTS];
    int32_t count = -1;
    EXPECT_EQ(0, slot_table_gather(table.get(), group, complete, &count, ptrs, lens));
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
      out.emplace_back(reinterpret_cast<char*>(ptrs[i]), static_cast<size_t>(lens[i]));
    }
    return out;
  }

  std::unique_ptr<slot_table> table;
};

TEST_F(SlotTableFixture, PlacementFillsGapsAndReusesFreedRanges) {
  ASSERT_EQ(0, slot_table_alloc(table.get(), 100));
  const std::vector<uint8_t> forty(40, 0xAB);
  const std::vector<uint8_t> thirty(30, 0xCD);

  ASSERT_EQ(0, slot_table_put(table.get(), forty.data(), 40, 1, 0, 1, 0));
  EXPECT_EQ(table->data, slot_table_data(table.get(), 0));
  ASSERT_EQ(1, slot_table_put(table.get(), forty.data(), 40, 1, 1, 0, 0));
  EXPECT_EQ(table->data + 40, slot_table_data(table.get(), 1));
  // The pieces occupy [0, 40) and [40, 80), so only 20 of the 100 bytes are free. The result -2
  // means no room at present.
  EXPECT_EQ(-2, slot_table_put(table.get(), thirty.data(), 30, 1, 2, 0, 1));

  ASSERT_EQ(0, slot_table_remove_by_data(table.get(), slot_table_data(table.get(), 0)));
  EXPECT_EQ(nullptr, slot_table_data(table.get(), 0));
  EXPECT_EQ(0, slot_table_len(table.get(), 0));
  // The freed range [0, 40) takes the 30 bytes at its start, and the freed slot 0 is used again.
  ASSERT_EQ(0, slot_table_put(table.get(), thirty.data(), 30, 1, 2, 0, 1));
  EXPECT_EQ(table->data, slot_table_data(table.get(), 0));
  EXPECT_EQ(30, slot_table_len(table.get(), 0));
  EXPECT_EQ(0, memcmp(thirty.data(), table->data, 30));
  EXPECT_EQ(0, memcmp(forty.data(), table->data + 40, 40)) << "the other piece is untouched";

  // 101 bytes exceed the whole 100-byte buffer, so removing pieces could not help; that case has
  // its own code, -3.
  EXPECT_EQ(-3, slot_table_put(table.get(), nullptr, 101, 2, 0, 0, 0));
  // Removal matches only the start of a stored piece, and this pointer falls inside one.
  EXPECT_EQ(-1, slot_table_remove_by_data(table.get(), table->data + 5));
}

TEST_F(SlotTableFixture, PutLandsInTheFirstGapThatHoldsIt) {
  ASSERT_EQ(0, slot_table_alloc(table.get(), 60));
  // The two fixed pieces cover [0, 10) and [50, 60), leaving one gap of 40 bytes. The first put
  // takes [10, 30), so 21 more bytes fail and 20 fit.
  ASSERT_EQ(0, slot_table_set(table.get(), 0, 0, nullptr, 10, 3, 0, 0, 0));
  ASSERT_EQ(0, slot_table_set(table.get(), 1, 50, nullptr, 10, 3, 1, 0, 0));
  const int32_t slot = slot_table_put(table.get(), nullptr, 20, 3, 2, 0, 0);
  ASSERT_EQ(2, slot);
  EXPECT_EQ(table->data + 10, slot_table_data(table.get(), slot));
  EXPECT_EQ(-2, slot_table_put(table.get(), nullptr, 21, 3, 3, 0, 0));
  EXPECT_EQ(3, slot_table_put(table.get(), nullptr, 20, 3, 3, 0, 0)) << "exactly fills [30, 50)";
}

TEST_F(SlotTableFixture, DuplicatePieceIsNotStoredTwice) {
  ASSERT_EQ(0, slot_table_alloc(table.get(), 64));
  ASSERT_EQ(0, slot_table_put(table.get(), "first", 5, 7, 4, 0, 0));
  ASSERT_EQ(1, slot_table_put(table.get(), "other", 5, 7, 5, 0, 0));
  // Group 7 with sequence 4 is already in slot 0, so put returns that slot and keeps the old
  // bytes. The same group with sequence 5 counted as a new piece.
  EXPECT_EQ(0, slot_table_put(table.get(), "again", 5, 7, 4, 0, 0));
  EXPECT_EQ(0, memcmp("first", slot_table_data(table.get(), 0), 5));
  EXPECT_EQ(nullptr, slot_table_data(table.get(), 2)) << "no third slot used";
}

TEST_F(SlotTableFixture, GatherOrdersBySeqAndReportsCompleteness) {
  ASSERT_EQ(0, slot_table_alloc(table.get(), 256));
  int32_t complete = -1;
  EXPECT_TRUE(Gather(9, &complete).empty());
  EXPECT_EQ(0, complete);

  // Pieces 10..13 of group 9 arrive out of order; 10 is first, 13 last.
  ASSERT_GE(slot_table_put(table.get(), "CC", 2, 9, 12, 0, 0), 0);
  ASSERT_GE(slot_table_put(table.get(), "AA", 2, 9, 10, 1, 0), 0);
  ASSERT_GE(slot_table_put(table.get(), "DD", 2, 9, 13, 0, 1), 0);
  // Sequence 11 in group 4 must not fill the hole at 11 in group 9.
  ASSERT_GE(slot_table_put(table.get(), "xx", 2, 4, 11, 0, 0), 0);  // another group
  EXPECT_EQ((std::vector<std::string>{"AA", "CC", "DD"}), Gather(9, &complete));
  EXPECT_EQ(0, complete) << "piece 11 is missing";

  ASSERT_GE(slot_table_put(table.get(), "BB", 2, 9, 11, 0, 0), 0);
  EXPECT_EQ((std::vector<std::string>{"AA", "BB", "CC", "DD"}), Gather(9, &complete));
  // Complete now that the run from the first-marked piece 10 to the last-marked piece 13 has no
  // hole.
  EXPECT_EQ(1, complete);

  // Removing the lowest piece moves the group's base up to the next seq.
  uint8_t* ptrs[SLOT_TABLE_SLOTS];
  int32_t lens[SLOT_TABLE_SLOTS];
  int32_t count = 0;
  ASSERT_EQ(0, slot_table_gather(table.get(), 9, &complete, &count, ptrs, lens));
  // Gather sorts by sequence, so ptrs[0] is piece 10, although it sits in slot 1.
  ASSERT_EQ(0, slot_table_remove_by_data(table.get(), ptrs[0]));
  EXPECT_EQ(11, table->group_base[9]);
  EXPECT_EQ((std::vector<std::string>{"BB", "CC", "DD"}), Gather(9, &complete));
  EXPECT_EQ(0, complete) << "the first-marked piece is gone";

  // Valid groups are 0 to 63, so 64 is the first one refused.
  EXPECT_EQ(-1, slot_table_gather(table.get(), 64, &complete, &count, ptrs, lens));
}

TEST_F(SlotTableFixture, BadArgumentsAreRefused) {
  ASSERT_EQ(0, slot_table_alloc(table.get(), 32));
  struct Case {
    int32_t index, pos, len, group, seq;
  };
  // Each row breaks one limit in a 32-byte buffer; for example, position 30 plus length 4 ends at
  // 34.
  const Case bad_sets[] = {
      {-1, 0, 4, 0, 0}, {SLOT_TABLE_SLOTS, 0, 4, 0, 0},
      {0, 30, 4, 0, 0}, {0, -1, 4, 0, 0},
      {0, 0, -1, 0, 0}, {0, 0, 4, 64, 0},
      {0, 0, 4, 0, -1},
  };
  for (const Case& c : bad_sets) {
    EXPECT_EQ(-1, slot_table_set(table.get(), c.index, c.pos, nullptr, c.len, c.group, c.seq, 0, 0))
        << c.index << " " << c.pos << " " << c.len << " " << c.group << " " << c.seq;
  }
  EXPECT_EQ(0, slot_table_set(table.get(), 0, 28, nullptr, 4, 0, 0, 0, 0)) << "ends exactly at size";
  EXPECT_EQ(-1, slot_table_put(table.get(), nullptr, 4, -1, 0, 0, 0));
  EXPECT_EQ(-1, slot_table_put(table.get(), nullptr, 4, 64, 0, 0, 0));
  EXPECT_EQ(-1, slot_table_put(table.get(), nullptr, 4, 0, -1, 0, 0));
}

TEST_F(SlotTableFixture, RunsOutOfSlots) {
  ASSERT_EQ(0, slot_table_alloc(table.get(), 16));
  // Empty pieces use no buffer space, so the slots run out before the 16 bytes do.
  for (int32_t i = 0; i < SLOT_TABLE_SLOTS; ++i) {
    ASSERT_EQ(i, slot_table_put(table.get(), nullptr, 0, i % 64, i, 0, 0));
  }
  EXPECT_EQ(-2, slot_table_put(table.get(), nullptr, 0, 0, 5000, 0, 0));
  // Eviction starts at slot 0 and moves the cursor on, so the next call would look at slot 1.
  ASSERT_EQ(0, slot_table_evict_next(table.get()));
  EXPECT_EQ(1, table->evict_cursor);
  EXPECT_EQ(0, slot_table_put(table.get(), nullptr, 0, 0, 5000, 0, 0)) << "slot 0 was freed";
}

TEST_F(SlotTableFixture, GroupRingDropsTheOldestGroup) {
  ASSERT_EQ(0, slot_table_alloc(table.get(), 64));
  EXPECT_EQ(-1, slot_table_ring_front(table.get()));
  EXPECT_EQ(-1, slot_table_ring_back(table.get()));
  EXPECT_EQ(0, slot_table_drop_oldest_group(table.get())) << "empty ring: nothing happens";

  ASSERT_EQ(0, slot_table_ring_push(table.get(), 5));
  ASSERT_EQ(0, slot_table_ring_push(table.get(), 6));
  ASSERT_GE(slot_table_put(table.get(), "a", 1, 5, 0, 1, 0), 0);
  ASSERT_GE(slot_table_put(table.get(), "b", 1, 5, 1, 0, 1), 0);
  ASSERT_GE(slot_table_put(table.get(), "c", 1, 6, 0, 1, 1), 0);
  EXPECT_EQ(5, slot_table_ring_front(table.get()));
  EXPECT_EQ(6, slot_table_ring_back(table.get()));

  // Takes key 5 off the front of the ring and removes both of its pieces, which resets the group's
  // base to -1.
  ASSERT_EQ(0, slot_table_drop_oldest_group(table.get()));
  EXPECT_EQ(6, slot_table_ring_front(table.get()));
  int32_t complete = 0;
  EXPECT_TRUE(Gather(5, &complete).empty());
  EXPECT_EQ(-1, table->group_base[5]);
  EXPECT_EQ((std::vector<std::string>{"c"}), Gather(6, &complete));
  EXPECT_EQ(1, complete);

  // The ring holds 63 keys; it wraps modulo 64.
  for (int i = 0; i < 62; ++i) ASSERT_EQ(0, slot_table_ring_push(table.get(), i % 64));
  // Key 6 is still in the ring, so the 62 pushes bring it to 63 and one more gets -2. Key 6 was
  // pushed again on the way, so repeated keys are accepted.
  EXPECT_EQ(-2, slot_table_ring_push(table.get(), 1));
  EXPECT_EQ(61, slot_table_ring_back(table.get()));
  // The ring is still full, yet the answer is -1 rather than -2: the key's range is checked before
  // the space.
  EXPECT_EQ(-1, slot_table_ring_push(table.get(), 64));
}

TEST(SlotTableMemTest, FreeAndClear) {
  char* p = static_cast<char*>(malloc(8));
  // Takes the address of the pointer so that it can set the caller's copy to null, which makes a
  // second call harmless.
  EXPECT_EQ(0, mem_free_clear(&p));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(0, mem_free_clear(&p)) << "null is fine";

  char keep[4];
  char* q = keep;
  // keep is an array on the stack, so passing it to free would be undefined behaviour.
  EXPECT_EQ(0, mem_free_clear_if(&q, 0));  // not owned: only forgotten
  EXPECT_EQ(nullptr, q);
  q = static_cast<char*>(malloc(8));
  EXPECT_EQ(0, mem_free_clear_if(&q, 1));
  EXPECT_EQ(nullptr, q);
}

}  // namespace
