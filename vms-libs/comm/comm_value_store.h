// CommValuePage: the value store of a request engine. Typed values are kept
// under a comm id and a CommValueTag in linked pages of 256 slots; a read takes
// the value. Slots expire 180 s after they were stored, extra pages 60 s after
// they were last touched. A store hands out the first free (or expired) slot in
// page order and finds the first matching value in page order; an index of the
// free slots and one of the stored values by tag keep both at O(log n).
// Thread-safety: every operation takes the store's one lock once (never nested);
// the indexes are guarded by it too. Ownership: the store owns its pages and
// held texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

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
  COMM_VALUE_INLINE = 288,        // texts below this length stay in the slot
  COMM_VALUE_SLOT_TTL_S = 180,
  COMM_VALUE_PAGE_TTL_S = 60,
};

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
  CommValueSlot* slots = nullptr;  // 256; the first page allocates them on first use
  CommValuePageBlock* next = nullptr;
};

class CommValuePage;

// Walks every slot of every page (free ones too). Hold the store's lock for the
// whole pass (CommValuePage::Lock/Unlock, or the ForEach helper).
class CommValueIterator {
 public:
  explicit CommValueIterator(CommValuePage* store);
  void Begin();
  CommValueSlot* Current();
  void Next();

 private:
  CommValuePage* store_;
  CommValuePageBlock* page_ = nullptr;
  int slot_ = 0;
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
  void FreeValue(CommValueSlot* slot);
  void ReleaseHeldString(CommValueSlot* slot);
  void Lock() { sem_wait(&lock_); }
  void Unlock() { sem_release(&lock_); }

 private:
  friend class CommValueIterator;
  CommValueSlot* AllocSlot(int64_t now);
  CommValueSlot* FindLocked(int32_t id, const CommValueTag& tag, int64_t now);
  void Fill(CommValueSlot* s, int32_t id, const CommValueTag& tag, int64_t now);
  static void ClearSlot(CommValueSlot* s);
  static CommValueSlot* NewSlots();
  void FreePageTexts(CommValuePageBlock* page);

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
  void RegisterPage(CommValuePageBlock* page, int first_free);
  void DropPage(CommValuePageBlock* page);
  SlotPos PosOf(const CommValueSlot* s) const;
  CommValueSlot* SlotAt(SlotPos pos) const;
  // An occupied slot leaves the tag index and the expiry lists.
  void Unindex(const CommValueSlot* s, SlotPos pos);

  int logLevel_ = 4;
  CommValuePageBlock first_;
  HVSEM lock_ = nullptr;
  // Guarded by lock_.
  uint64_t nextSeq_ = 1;
  std::map<uint64_t, CommValuePageBlock*> pages_;                // by sequence
  std::map<const CommValueSlot*, CommValuePageBlock*> bySlots_;  // by slot array
  std::set<SlotPos> free_;                                       // empty slots
  std::set<SlotPos> reusable_;                                   // expired, value still there
  std::multimap<int64_t, SlotPos> expiring_;                     // stored values by expiry
  std::unordered_map<TagKey, std::set<SlotPos>, TagKeyHash> index_;
};

// Seconds since 1970 of the (injectable) wall clock.
int64_t comm_value_now_s();
