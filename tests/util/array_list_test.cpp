/*
 * Exercises a growable list of pointers that deletes the elements it holds, along with its
 * iterator and the add that stores a copy. Test elements write their name into a log of the
 * fixture when they are destroyed, so a test can tell what the list deleted, in which order, and
 * what it merely let go. Lists made in a test body are destroyed before the fixture, so their
 * destructors can still write to that log. Bad indexes and refused arguments are answered with -1
 * or a null pointer.
 */
#include "util/hv_array_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An element that records its own destruction, so ownership is visible.
struct AlTracked {
  AlTracked(std::string n, std::vector<std::string>* log) : name(std::move(n)), deleted(log) {}
  // A copy shares the log pointer, so its destruction adds the name once more.
  AlTracked(const AlTracked&) = default;
  ~AlTracked() { deleted->push_back(name); }
  std::string name;
  // Borrowed from the fixture; it has to outlive the element, whose destructor writes through it.
  std::vector<std::string>* deleted;
};

class ArrayListTest : public ::testing::Test {
 protected:
  // The caller owns the result until a list takes it; an element that a list gives up undeleted
  // has to be deleted by the test.
  AlTracked* make(const char* name) { return new AlTracked(name, &deleted_); }
  // Joins the names in list order. With names of one letter the string shows the order directly,
  // as in "cab".
  std::string names(const HvArrayList<AlTracked>& list) {
    std::string s;
    for (int32_t i = 0; i < list.count(); ++i) s += list.get(i)->name;
    return s;
  }
  // Declared before the lists of each test so it outlives them.
  std::vector<std::string> deleted_;
};

TEST_F(ArrayListTest, InsertPositionsGrowAndOrder) {
  HvArrayList<AlTracked> list;
  AlTracked* a = make("a");
  AlTracked* b = make("b");
  AlTracked* c = make("c");
  // 0 means success and is not the index of the new item.
  EXPECT_EQ(0, list.add(0, a));
  EXPECT_EQ(1, list.capacity());
  EXPECT_EQ(1, list.count());
  EXPECT_EQ(0, list.add(5, b));  // beyond the end: appends
  EXPECT_EQ(2, list.capacity());
  EXPECT_EQ(0, list.add(0, c));
  // Room doubles when it runs out: 1, then 2, and 4 for the third item.
  EXPECT_EQ(4, list.capacity());
  EXPECT_EQ("cab", names(list));
  // This turns "cab" into "cdab" and fills the four places, so the next add has to grow the list
  // while it also shifts every item by one.
  EXPECT_EQ(0, list.add(1, make("d")));
  EXPECT_EQ(0, list.add(-3, make("e")));  // below zero: first
  EXPECT_EQ("ecdab", names(list));
  EXPECT_EQ(list.first()->name, "e");
  EXPECT_EQ(list.last()->name, "b");
  EXPECT_EQ(nullptr, list.get(5));
  EXPECT_EQ(nullptr, list.get(-1));
  EXPECT_EQ(3, list.indexOf(a));
}

TEST_F(ArrayListTest, DuplicateAndNullAreRefusedWithoutChange) {
  HvArrayList<AlTracked> list;
  AlTracked* a = make("a");
  EXPECT_EQ(0, list.add(a));
  // A pointer already held counts as success but is not stored again; held twice, it would be
  // deleted twice. A result of 0 therefore does not prove that the count went up.
  EXPECT_EQ(0, list.add(0, a));
  EXPECT_EQ(1, list.count());
  EXPECT_EQ(-1, list.add(0, nullptr));
  EXPECT_EQ(-1, list.add(nullptr));
  EXPECT_EQ(1, list.count());
  EXPECT_TRUE(deleted_.empty());
}

TEST_F(ArrayListTest, RemoveAtAndRemoveAllKeepOrder) {
  HvArrayList<AlTracked> list;
  for (const char* n : {"a", "b", "c"}) list.add(make(n));
  EXPECT_EQ(-1, list.removeAt(3));
  EXPECT_EQ(-1, list.removeAt(-1));
  EXPECT_EQ(0, list.removeAt(0));
  EXPECT_EQ("bc", names(list));
  EXPECT_EQ(std::vector<std::string>{"a"}, deleted_);

  HvArrayList<AlTracked> four;
  for (const char* n : {"a", "b", "c", "d"}) four.add(make(n));
  // Drops the "a" logged by the first list, so that only deletions from the second are compared.
  deleted_.clear();
  // Index 2 deletes c and index 0 deletes a; 9 lies beyond the end and the repeated 2 removes
  // nothing more. Neither makes the call fail.
  const int32_t idx[] = {2, 0, 9, 2};
  EXPECT_EQ(0, four.removeAll(idx, 4));
  EXPECT_EQ(2, four.count());
  EXPECT_EQ("bd", names(four));
  EXPECT_EQ((std::vector<std::string>{"c", "a"}), deleted_);
  EXPECT_EQ(nullptr, four.get(2));
  EXPECT_EQ(-1, four.removeAll(idx, -1));
  EXPECT_EQ(0, four.removeAll(idx, 0));
  EXPECT_EQ(2, four.count());
}

TEST_F(ArrayListTest, CapacitySwapAndNextIndex) {
  HvArrayList<AlTracked> list;
  EXPECT_EQ(-1, list.init(0));
  EXPECT_EQ(0, list.init(3));
  EXPECT_TRUE(list.hasStorage());
  EXPECT_TRUE(list.isEmpty());
  for (const char* n : {"a", "b", "c"}) list.add(make(n));
  EXPECT_TRUE(list.isFull());
  // Asking for less than the present room of three is an error, asking for exactly three is a
  // success that changes nothing.
  EXPECT_EQ(-1, list.ensureCapacity(2));
  EXPECT_EQ(0, list.ensureCapacity(3));
  EXPECT_EQ(0, list.ensureCapacity(10));
  // The room becomes exactly what was asked for, not the next doubling of 3.
  EXPECT_EQ(10, list.capacity());
  EXPECT_EQ("abc", names(list));
  EXPECT_EQ(0, list.swap(0, 2));
  EXPECT_EQ(-1, list.swap(0, 3));
  EXPECT_EQ("cba", names(list));
  EXPECT_EQ(1, list.nextIndex(0));
  // -1 stands for the place before the first item, so a walk can start from it; after the last
  // item the answer is -1 again.
  EXPECT_EQ(0, list.nextIndex(-1));
  EXPECT_EQ(-1, list.nextIndex(2));
  list.add(make("d"));  // grows from the given capacity, not from 1
  EXPECT_EQ(10, list.capacity());
  // init on a filled list deletes what it held.
  EXPECT_EQ(0, list.init(2));
  EXPECT_EQ(4u, deleted_.size());
  EXPECT_EQ(0, list.count());
}

TEST_F(ArrayListTest, FreeDeletesOnlyWhenAsked) {
  AlTracked* kept = make("kept");
  {
    HvArrayList<AlTracked> list;
    list.add(kept);
    // With 0 the list forgets its items and its storage without deleting the items, so the test
    // has to delete the element itself.
    EXPECT_EQ(0, list.free(0));
    EXPECT_FALSE(list.hasStorage());
    EXPECT_EQ(0, list.count());
  }
  EXPECT_TRUE(deleted_.empty());
  delete kept;
  // Deleting the kept element by hand logged its name too.
  deleted_.clear();
  {
    HvArrayList<AlTracked> list;
    list.add(make("x"));
    list.add(make("y"));
    list.free(1);
    EXPECT_EQ(2u, deleted_.size());
    list.add(make("z"));  // usable again after free
    list.deleteAllItems();
    EXPECT_EQ(3u, deleted_.size());
    // Unlike free, deleteAllItems keeps the storage.
    EXPECT_TRUE(list.hasStorage());
    list.add(make("w"));
  }
  EXPECT_EQ(4u, deleted_.size());  // the destructor deleted w
}

TEST_F(ArrayListTest, IteratorRemoveAndReset) {
  HvArrayList<AlTracked> list;
  for (const char* n : {"a", "b", "c"}) list.add(make(n));
  // The iterator is allocated for the caller, who deletes it; that deletes no elements.
  HvArrayListIterator<AlTracked>* it = list.iterator();
  ASSERT_NE(nullptr, it);
  it->remove();  // nothing returned yet: no effect
  EXPECT_EQ(3, list.count());
  ASSERT_TRUE(it->hasNext());
  EXPECT_EQ("a", it->next()->name);
  // Removing a moves b to index 0, so the iterator has to step back as well; otherwise the next
  // call would skip b and return c.
  it->remove();
  it->remove();  // second remove without next: no effect
  EXPECT_EQ(2, list.count());
  EXPECT_EQ("b", it->next()->name);
  it->reset();
  EXPECT_EQ("b", it->next()->name);
  EXPECT_EQ("c", it->next()->name);
  EXPECT_FALSE(it->hasNext());
  EXPECT_EQ(nullptr, it->next());
  delete it;
  EXPECT_EQ(std::vector<std::string>{"a"}, deleted_);

  HvIterator<AlTracked> base;  // the interface's own versions do nothing
  EXPECT_FALSE(base.hasNext());
  EXPECT_EQ(nullptr, base.next());
}

TEST(ArrayListNumbersTest, AddCopyOwnsItsCells) {
  HvArrayList<int64_t> list;
  // The value needs more than 32 bits, so a cell of a narrower type would lose it.
  EXPECT_EQ(0, list.addCopy(int64_t{1} << 40));
  EXPECT_EQ(0, list.addCopy(-7));
  ASSERT_EQ(2, list.count());
  EXPECT_EQ(int64_t{1} << 40, *list.get(0));
  EXPECT_EQ(-7, *list.get(1));
}

}  // namespace
