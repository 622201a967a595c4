// CommValuePage: the value store of a request engine. Typed values are kept
// under a comm id and a CommValueTag in linked pages of 256 slots; a read takes
// the value. Slots expire 180 s after they were stored, extra pages 60 s after
// they were last touched. A store hands out the first free (or expired) slot in
// page order and finds the first matching value in page order; bitmaps of the
// free and expired slots and indexes of the stored values by tag, by comm id and
// by expiry keep every step at O(log n). A page's slots are allocated 16 at a
// time when first used and freed again once those 16 hold no value, so an idle
// store holds no slots. The bytes the values hold (slot and held text) are
// bounded: a store past its limit drops the oldest values first (expired ones
// before live ones), so a peer answering with large values nobody reads
// cannot grow the heap for the values' lifetime; the first drop is logged.
// Thread-safety: every operation takes the store's one lock once (never
// nested); the indexes are guarded by it too. Ownership: the store owns its
// pages, slots and held texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "comm/internal/spare_nodes.h"
#include "platform/mutex.h"
#include "util/sem.h"

struct CommValueTag {
  int32_t iCommIdx = -1;
  int32_t iKeyIdx = -1;       // top-level key, or the group of a subkey
  int32_t iSubkeyIdx = -1;    // -1 for a top-level key
  int32_t iInstanceIdx = -1;  // array element, -1 none
  int32_t iSecondInstanceIdx = -1;
  int32_t iSpare = -1;
  int32_t instanceSuffix = -1;     // payload, not matched
  int32_t subkeyInstanceIdx = -1;  // payload, not matched
};

enum {
  COMM_VALUE_SLOTS = 256,
  COMM_VALUE_CHUNK_SLOTS = 16,  // slots are allocated (and freed) this many at a time
  COMM_VALUE_CHUNKS = COMM_VALUE_SLOTS / COMM_VALUE_CHUNK_SLOTS,
  COMM_VALUE_INLINE = 288,  // texts below this length stay in the slot
  COMM_VALUE_SLOT_TTL_S = 180,
  // The subkey index of a presence mark: the reply carried the module (key
  // index -1) or the section (key index = its group) in its form (an object;
  // for a table section a list of objects), or it named the section with a
  // value of another form (malformed). No reader's tag has these indexes, so
  // counts and reads never see a mark.
  COMM_VALUE_MARK_SUBKEY = -2,
  COMM_VALUE_MALFORMED_SUBKEY = -3,
  COMM_VALUE_PAGE_TTL_S = 60,
};

// The bytes a store's values may hold before the oldest go (16 MiB: many
// replies' worth of full-size device texts).
constexpr size_t kCommValueBytesMax = size_t{16} << 20;

struct CommValueSlot {
  int32_t commId;
  int32_t held;  // 1: value.heldText is owned by the slot
  int32_t iCommIdx;
  int32_t iKeyIdx;
  int32_t iSubkeyIdx;
  int32_t iInstanceIdx;
  int32_t iSecondInstanceIdx;
  int64_t expiry;  // seconds since 1970
  int32_t instanceSuffix;
  int32_t subkeyInstanceIdx;
  uint32_t heldBytes;  // bytes of the held text, counted in the store's total
  uint64_t pos;        // where the slot is: page sequence << 8 | number (kept by the store)
  union {
    int32_t i32;
    int64_t i64;
    uint8_t byte;
    char text[COMM_VALUE_INLINE];
    char* heldText;
  } value;

  const char* Text() const { return held ? value.heldText : value.text; }
};

struct CommValuePageBlock {
  uint64_t seq = 0;  // creation order, which is the page order
  int64_t expiry = 0;
  // Slot i lives in chunks[i / 16][i % 16]; a chunk is null until one of its
  // slots is handed out and is freed when none of them holds a value.
  CommValueSlot* chunks[COMM_VALUE_CHUNKS] = {};
  uint8_t held[COMM_VALUE_CHUNKS] = {};              // values (live or expired) per chunk
  uint64_t freeBits[COMM_VALUE_SLOTS / 64] = {};     // 1: the slot holds no value
  uint64_t expiredBits[COMM_VALUE_SLOTS / 64] = {};  // 1: its value has expired
  CommValuePageBlock* next = nullptr;
};

class CommValuePage;

// Walks every slot that holds a value (live or expired), in page order. Hold
// the store's lock for the whole pass (CommValuePage::Lock/Unlock); the pass may
// free the current slot (FreeValue) before moving on.
class CommValueIterator {
 public:
  explicit CommValueIterator(CommValuePage* store);
  void Begin();
  CommValueSlot* Current() { return current_; }
  void Next();

 private:
  void Advance();
  CommValuePage* store_;
  CommValuePageBlock* page_ = nullptr;
  int slot_ = -1;
  CommValueSlot* current_ = nullptr;
};

class CommValuePage {
 public:
  CommValuePage();
  ~CommValuePage();
  CommValuePage(const CommValuePage&) = delete;
  CommValuePage& operator=(const CommValuePage&) = delete;

  int SetLogLevel(int level);
  int SetInt(int32_t id, int32_t value, const CommValueTag& tag);
  int SetLong(int32_t id, int64_t value, const CommValueTag& tag);
  int SetByte(int32_t id, uint8_t value, const CommValueTag& tag);
  int SetString(int32_t id, const char* text, const CommValueTag& tag);
  // Takes ownership of a block from new char[].
  int SetHeldString(int32_t id, char* block, const CommValueTag& tag);

  int TakeString(int32_t id, std::string* out, const CommValueTag& tag);
  // Copies the text into buf (capacity cap, always terminated). 0 whole, 1 cut
  // (the value is still taken), -1 not found (buffer untouched).
  int TakeChars(int32_t id, char* buf, size_t cap, const CommValueTag& tag);
  int TakeInt(int32_t id, int32_t* out, const CommValueTag& tag);
  int TakeLong(int32_t id, int64_t* out, const CommValueTag& tag);
  int TakeByte(int32_t id, uint8_t* out, const CommValueTag& tag);
  int PeekInstanceSuffix(int32_t id, int32_t* out, const CommValueTag& tag);
  int PeekSubkeyInstanceIdx(int32_t id, int32_t* out, const CommValueTag& tag);
  // 1 when a matching value exists (does not take it).
  int Contains(int32_t id, const CommValueTag& tag);

  int GetCommIndexOf(int32_t id);
  int DeleteCommValues(int32_t id);
  // Drops extra pages untouched for 60 s; *nextExpiry (when given) receives the
  // earliest expiry of the pages kept, INT64_MAX when only the first is left.
  int Purge(int64_t* nextExpiry = nullptr);
  // Number of pages, the first included (for tests and benchmarks).
  int PageCount();

  // Slot-level operations for callers inside a locked iteration pass (the
  // indexes follow FreeValue; nothing else may change a slot's comm id or tag).
  // FreeValue may free the slot's memory: do not touch the slot afterwards.
  void FreeValue(CommValueSlot* slot);
  void ReleaseHeldString(CommValueSlot* slot);
  // Visits the values of one comm id in page order (lock held); the visitor may
  // free the slot it is given. Costs the number of that id's values, not the
  // size of the store.
  template <typename Visit>
  void ForEachValueOf(int32_t id, Visit&& visit) {
    auto it = byComm_.lower_bound(std::make_pair(id, SlotPos{0}));
    while (it != byComm_.end() && it->first == id) {
      CommValueSlot* slot = SlotAt(it->second);
      ++it;  // before the visit, which may erase this entry
      visit(slot);
    }
  }
  // Bytes of slots allocated now (tests and benchmarks).
  size_t SlotBytes();
  // Bytes the stored values hold (a slot each and their held texts), and the
  // limit past which the oldest go (kCommValueBytesMax unless set; tests).
  size_t ValueBytes();
  void SetValueBytesMax(size_t max);
  // Taken and released by the same thread (a locked pass in one function).
  void Lock() { lock_.Lock(); }
  void Unlock() { lock_.Unlock(); }

 private:
  friend class CommValueIterator;
  CommValueSlot* AllocSlot(int64_t now);
  CommValueSlot* FindLocked(int32_t id, const CommValueTag& tag, int64_t now);
  void Fill(CommValueSlot* s, int32_t id, const CommValueTag& tag, int64_t now);
  // Gives a held text to the filled slot s and counts its bytes.
  void Hold(CommValueSlot* s, char* block, size_t len);
  // Drops the oldest values other than keep until the store is within its limit.
  void Bound(const CommValueSlot* keep);
  static void ClearSlot(CommValueSlot* s);
  // Frees a page's chunks and their held texts (the indexes are not touched).
  void FreePageSlots(CommValuePageBlock* page);

  // Index of a slot: page sequence << 8 | slot number, so ordering positions
  // orders slots as a walk of the pages would.
  using SlotPos = uint64_t;
  struct TagKey {
    int32_t id, comm, key, sub, instance, second;
    bool operator==(const TagKey& o) const {
      return id == o.id && comm == o.comm && key == o.key && sub == o.sub && instance == o.instance &&
             second == o.second;
    }
  };
  struct TagKeyHash {
    size_t operator()(const TagKey& k) const;
  };
  static TagKey KeyOf(const CommValueSlot* s);
  void RegisterPage(CommValuePageBlock* page);
  void DropPage(CommValuePageBlock* page);
  CommValuePageBlock* PageOf(SlotPos pos) const { return pages_.at(pos >> 8); }
  CommValueSlot* SlotAt(SlotPos pos) const { return SlotIn(PageOf(pos), pos); }
  static CommValueSlot* SlotIn(CommValuePageBlock* page, SlotPos pos) {
    const int i = static_cast<int>(pos & 0xFF);
    return &page->chunks[i / COMM_VALUE_CHUNK_SLOTS][i % COMM_VALUE_CHUNK_SLOTS];
  }
  // Takes the empty slot at pos: its chunk is allocated when it has none.
  CommValueSlot* TakeFreeSlot(CommValuePageBlock* page, SlotPos pos);
  // The first slot in page order whose bit is set in a page of the set, or
  // kNoSlot (its page in *page).
  SlotPos FirstMarked(const std::set<uint64_t>& pages, bool expired, CommValuePageBlock** page) const;
  void MarkExpired(CommValuePageBlock* page, SlotPos pos, bool on);
  // An occupied slot leaves the tag, comm id and expiry indexes.
  void Unindex(const CommValueSlot* s, SlotPos pos, CommValuePageBlock* page);
  static constexpr SlotPos kNoSlot = ~SlotPos{0};

  int logLevel_ = 4;
  CommValuePageBlock first_;
  plat::Mutex lock_;
  // Guarded by lock_.
  uint64_t nextSeq_ = 1;
  size_t valueBytes_ = 0;
  size_t valueBytesMax_ = kCommValueBytesMax;
  bool boundLogged_ = false;
  bool firstRegistered_ = false;
  std::unordered_map<uint64_t, CommValuePageBlock*> pages_;  // by sequence
  std::set<uint64_t> pagesWithFree_;                         // sequences of pages with an empty slot
  std::set<uint64_t> pagesWithExpired_;                      // ... with an expired value
  std::set<std::pair<int64_t, SlotPos>> expiring_;           // live values by expiry
  std::set<std::pair<int32_t, SlotPos>> byComm_;             // stored values by comm id
  // Positions of the values of one tag, ascending (page order).
  std::unordered_map<TagKey, std::vector<SlotPos>, TagKeyHash> index_;
  // Each stored value adds an entry to the three indexes and its taking removes
  // them: their nodes (and the position lists' room) are kept for the next.
  SpareNodes<decltype(expiring_)> expiringSpares_;
  SpareNodes<decltype(byComm_)> byCommSpares_;
  SpareNodes<decltype(index_)> indexSpares_;
};

// Seconds since 1970 of the (injectable) wall clock.
int64_t comm_value_now_s();
