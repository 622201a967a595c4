/*
 * Holds reply values by request id and tag until a reader takes them, their time passes or the
 * byte limit pushes them out. Slots sit in a chain of pages, in chunks allocated on demand, and a
 * position, the page number times 256 plus the slot, orders them all. Setters run AllocSlot, Fill
 * and Bound; takers run FindLocked and FreeValue. The tag index, the per-request set, the expiry
 * records, the bit maps and the byte count describe the same values, so they must change together
 * under the lock.
 */
#include "comm/internal/comm_value_store.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

// Wall time can step back; AllocSlot allows for that.
int64_t comm_value_now_s() { return plat::wall_epoch_ms() / 1000; }

namespace {

// One bit stands for each slot, so the slot count has to be a multiple of 64.
constexpr int kWords = COMM_VALUE_SLOTS / 64;

bool BitOf(const uint64_t* bits, int i) { return ((bits[i / 64] >> (i % 64)) & 1u) != 0; }
void SetBit(uint64_t* bits, int i, bool on) {
  const uint64_t mask = uint64_t{1} << (i % 64);
  if (on)
    bits[i / 64] |= mask;
  else
    bits[i / 64] &= ~mask;
}
bool AnyBit(const uint64_t* bits) {
  for (int w = 0; w < kWords; ++w)
    if (bits[w] != 0) return true;
  return false;
}
// The lowest set bit at or after from, or -1.
int NextBit(const uint64_t* bits, int from) {
  for (int w = from / 64; w < kWords; ++w) {
    uint64_t word = bits[w];
    // Drops the bits below the start: from = 70 begins in word 1 and clears its bits 0 to 5.
    if (w == from / 64) word &= ~uint64_t{0} << (from % 64);
    // The test for zero is needed, as __builtin_ctzll is undefined for it.
    if (word != 0) return w * 64 + __builtin_ctzll(word);
  }
  return -1;
}

}  // namespace

// The position survives because it belongs to the place and not to the value. A held text must be
// released before this call, or its pointer is lost.
void CommValuePage::ClearSlot(CommValueSlot* s) {
  const uint64_t pos = s->pos;
  memset(s, 0, sizeof *s);
  s->commId = -1;
  s->iCommIdx = -1;
  s->pos = pos;
}

// The iterator reads this bit map even before the first AllocSlot registers the page.
CommValuePage::CommValuePage() {
  first_.expiry = comm_value_now_s() + COMM_VALUE_PAGE_TTL_S;
  for (uint64_t& w : first_.freeBits) w = ~uint64_t{0};  // empty until first used
}

// Gives back memory alone. Index entries, free bits and the byte count are left as they are, so a
// store that lives on must unindex the values first, as DropPage does.
void CommValuePage::FreePageSlots(CommValuePageBlock* page) {
  for (int c = 0; c < COMM_VALUE_CHUNKS; ++c) {
    CommValueSlot* chunk = page->chunks[c];
    if (chunk == nullptr) continue;
    for (int i = 0; i < COMM_VALUE_CHUNK_SLOTS; ++i) ReleaseHeldString(&chunk[i]);
    delete[] chunk;
    page->chunks[c] = nullptr;
    page->held[c] = 0;
  }
}

CommValuePage::~CommValuePage() {
  // The first page is a member, so its chunks are freed but not the page itself.
  FreePageSlots(&first_);
  CommValuePageBlock* p = first_.next;
  while (p != nullptr) {
    CommValuePageBlock* next = p->next;
    FreePageSlots(p);
    delete p;
    p = next;
  }
}

int CommValuePage::SetLogLevel(int level) {
  logLevel_ = level;
  return 0;
}

// The value contains an owned pointer just while held is set; otherwise the same call does
// nothing, which makes repeating it harmless.
void CommValuePage::ReleaseHeldString(CommValueSlot* s) {
  if (s->held) {
    delete[] s->value.heldText;
    s->value.heldText = nullptr;
    s->held = 0;
  }
}

// Ends a value's life and may delete the chunk it lies in, so s must not be used afterwards and
// callers copy the value out first.
void CommValuePage::FreeValue(CommValueSlot* s) {
  const SlotPos pos = s->pos;
  CommValuePageBlock* page = PageOf(pos);
  const int i = static_cast<int>(pos & 0xFF);
  ReleaseHeldString(s);
  // A slot already free has no index entries, and counting it down again would spoil the held
  // count of its chunk.
  if (BitOf(page->freeBits, i)) {
    ClearSlot(s);
    return;
  }
  // Must come before ClearSlot, since it finds the entries through the slot's key, expiry and
  // size.
  Unindex(s, pos, page);
  ClearSlot(s);
  SetBit(page->freeBits, i, true);
  pagesWithFree_.insert(page->seq);
  const int c = i / COMM_VALUE_CHUNK_SLOTS;
  if (--page->held[c] == 0) {
    // No value left in these 16 slots: they go until one is handed out again.
    delete[] page->chunks[c];
    page->chunks[c] = nullptr;
  }
}

size_t CommValuePage::TagKeyHash::operator()(const TagKey& k) const {
  uint64_t h = 1469598103934665603ull;
  for (int32_t v : {k.id, k.comm, k.key, k.sub, k.instance, k.second}) {
    // The cast keeps a negative index such as -1 to 32 bits instead of spreading its sign over the
    // whole hash.
    h ^= static_cast<uint32_t>(v);
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

// The instance suffix and the subkey instance index are not part of the key, so values that differ
// in these alone share one list.
CommValuePage::TagKey CommValuePage::KeyOf(const CommValueSlot* s) {
  return TagKey{s->commId, s->iCommIdx, s->iKeyIdx, s->iSubkeyIdx, s->iInstanceIdx, s->iSecondInstanceIdx};
}

// Marks every slot free, so the page must have its number and hold no values yet.
void CommValuePage::RegisterPage(CommValuePageBlock* page) {
  pages_[page->seq] = page;
  for (uint64_t& w : page->freeBits) w = ~uint64_t{0};
  for (uint64_t& w : page->expiredBits) w = 0;
  pagesWithFree_.insert(page->seq);
}

// Unindexes the live values while their slots can still be read, then frees the memory. The caller
// unlinks and deletes the page.
void CommValuePage::DropPage(CommValuePageBlock* page) {
  for (int i = 0; i < COMM_VALUE_SLOTS; ++i) {
    if (BitOf(page->freeBits, i)) continue;
    const SlotPos pos = page->seq << 8 | static_cast<SlotPos>(i);
    Unindex(SlotIn(page, pos), pos, page);
  }
  FreePageSlots(page);
  pagesWithFree_.erase(page->seq);
  pagesWithExpired_.erase(page->seq);
  pages_.erase(page->seq);
}

// The position must be free. Slot 40 lies in chunk 2 at place 8, with 16 slots to a chunk.
CommValueSlot* CommValuePage::TakeFreeSlot(CommValuePageBlock* page, SlotPos pos) {
  const int i = static_cast<int>(pos & 0xFF);
  const int c = i / COMM_VALUE_CHUNK_SLOTS;
  if (page->chunks[c] == nullptr) {
    CommValueSlot* chunk = new CommValueSlot[COMM_VALUE_CHUNK_SLOTS];
    // For page 3 and chunk 2 this is 768 + 32 = 800, and the chunk's slots get 800 to 815. The
    // position has to be set before ClearSlot, which preserves it.
    const SlotPos base = page->seq << 8 | static_cast<SlotPos>(c * COMM_VALUE_CHUNK_SLOTS);
    for (int k = 0; k < COMM_VALUE_CHUNK_SLOTS; ++k) {
      chunk[k].pos = base + static_cast<SlotPos>(k);
      ClearSlot(&chunk[k]);
    }
    page->chunks[c] = chunk;
  }
  SetBit(page->freeBits, i, false);
  // A full page leaves the set, so that FirstMarked finds a free bit in each page listed there.
  if (!AnyBit(page->freeBits)) pagesWithFree_.erase(page->seq);
  ++page->held[c];
  return &page->chunks[c][i % COMM_VALUE_CHUNK_SLOTS];
}

CommValuePage::SlotPos CommValuePage::FirstMarked(const std::set<uint64_t>& pages, bool expired,
                                                  CommValuePageBlock** out) const {
  if (pages.empty()) return kNoSlot;
  // The set is sorted, so the lowest page number and then its lowest bit give the first position
  // of all.
  CommValuePageBlock* page = pages_.at(*pages.begin());
  *out = page;
  const int i = NextBit(expired ? page->expiredBits : page->freeBits, 0);
  return i < 0 ? kNoSlot : (page->seq << 8 | static_cast<SlotPos>(i));
}

// Keeps the bit and the set of pages in step. The expiring_ entry is left to the caller.
void CommValuePage::MarkExpired(CommValuePageBlock* page, SlotPos pos, bool on) {
  SetBit(page->expiredBits, static_cast<int>(pos & 0xFF), on);
  if (on)
    pagesWithExpired_.insert(page->seq);
  else if (!AnyBit(page->expiredBits))
    pagesWithExpired_.erase(page->seq);
}

// Takes a value out of the lookups and the byte count. The free bit and any held text stay for the
// caller to deal with.
void CommValuePage::Unindex(const CommValueSlot* s, SlotPos pos, CommValuePageBlock* page) {
  auto found = index_.find(KeyOf(s));
  if (found != index_.end()) {
    std::vector<SlotPos>& list = found->second;
    auto at = std::lower_bound(list.begin(), list.end(), pos);
    if (at != list.end() && *at == pos) list.erase(at);
    // The emptied node goes to the spares, where Fill picks it up instead of allocating one.
    if (list.empty()) indexSpares_.Keep(index_.extract(found));
  }
  byCommSpares_.Erase(&byComm_, std::make_pair(s->commId, pos));
  valueBytes_ -= sizeof(CommValueSlot) + s->heldBytes;
  // A value is either marked expired or listed in expiring_, so just one of the two has to be
  // undone.
  if (BitOf(page->expiredBits, static_cast<int>(pos & 0xFF)))
    MarkExpired(page, pos, false);
  else
    expiringSpares_.Erase(&expiring_, std::make_pair(s->expiry, pos));
}

// Finds a place for one value: the first free or expired slot, or else a new page. The slot may
// still contain old fields, so the caller must run Fill on it.
CommValueSlot* CommValuePage::AllocSlot(int64_t now) {
  if (!firstRegistered_) {
    RegisterPage(&first_);
    firstRegistered_ = true;
  }
  // Values whose time has passed give their slots up to the next store.
  while (!expiring_.empty() && now > expiring_.begin()->first) {
    const SlotPos pos = expiring_.begin()->second;
    MarkExpired(PageOf(pos), pos, true);
    expiringSpares_.Keep(expiring_.extract(expiring_.begin()));
  }
  // The first free or expired slot in page order, as a walk of the pages finds it.
  for (;;) {
    CommValuePageBlock* free_page = nullptr;
    CommValuePageBlock* expired_page = nullptr;
    const SlotPos free_pos = FirstMarked(pagesWithFree_, false, &free_page);
    const SlotPos expired_pos = FirstMarked(pagesWithExpired_, true, &expired_page);
    if (free_pos == kNoSlot && expired_pos == kNoSlot) break;
    CommValueSlot* s;
    CommValuePageBlock* page;
    // This relies on kNoSlot being greater than any real position, so that the kind that was found
    // wins when the other is missing.
    if (free_pos < expired_pos) {
      page = free_page;
      s = TakeFreeSlot(page, free_pos);
    } else {
      page = expired_page;
      s = SlotIn(page, expired_pos);
      if (!(now > s->expiry)) {
        // The clock went back: the value is live again.
        MarkExpired(page, expired_pos, false);
        expiringSpares_.Insert(&expiring_, std::make_pair(s->expiry, expired_pos));
        continue;
      }
      // The slot passes straight from the old value to the new one, so its free bit and the
      // chunk's held count stay unchanged.
      Unindex(s, expired_pos, page);
      ReleaseHeldString(s);
    }
    page->expiry = now + COMM_VALUE_PAGE_TTL_S;
    return s;
  }
  CommValuePageBlock* last = &first_;
  while (last->next != nullptr) last = last->next;
  CommValuePageBlock* page = new CommValuePageBlock;
  // Numbers grow and new pages join at the tail, so position order is also the order of the chain.
  page->seq = nextSeq_++;
  page->expiry = now + COMM_VALUE_PAGE_TTL_S;
  last->next = page;
  RegisterPage(page);
  if (logLevel_ >= 3)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): CommValuePage, new page, %p\n", static_cast<void*>(this),
                 static_cast<void*>(page));
  return TakeFreeSlot(page, page->seq << 8);
}

// Enters the slot in all lookups, so it must not be indexed already. The value itself is stored by
// the caller afterwards.
void CommValuePage::Fill(CommValueSlot* s, int32_t id, const CommValueTag& tag, int64_t now) {
  s->commId = id;
  // Cleared without a delete: an old block must have been released by now.
  s->held = 0;
  s->iCommIdx = tag.iCommIdx;
  s->iKeyIdx = tag.iKeyIdx;
  s->iSubkeyIdx = tag.iSubkeyIdx;
  s->iInstanceIdx = tag.iInstanceIdx;
  s->iSecondInstanceIdx = tag.iSecondInstanceIdx;
  s->instanceSuffix = tag.instanceSuffix;
  s->subkeyInstanceIdx = tag.subkeyInstanceIdx;
  s->expiry = now + COMM_VALUE_SLOT_TTL_S;
  const TagKey key = KeyOf(s);
  auto found = index_.find(key);
  if (found == index_.end()) {
    auto node = indexSpares_.Take();
    if (node.empty()) {
      found = index_.emplace(key, std::vector<SlotPos>()).first;
    } else {
      // A spare node gets a new key; its list is empty, because Unindex keeps nodes whose list has
      // run out.
      node.key() = key;
      found = index_.insert(std::move(node)).position;
    }
  }
  std::vector<SlotPos>& list = found->second;
  // Kept sorted, since FindLocked takes the front and Unindex searches by halves.
  list.insert(std::lower_bound(list.begin(), list.end(), s->pos), s->pos);
  expiringSpares_.Insert(&expiring_, std::make_pair(s->expiry, s->pos));
  byCommSpares_.Insert(&byComm_, std::make_pair(id, s->pos));
  s->heldBytes = 0;
  valueBytes_ += sizeof(CommValueSlot);
}

// Takes over the block, which must come from new[] to match the later delete[]. Has to follow
// Fill, which resets both held fields.
void CommValuePage::Hold(CommValueSlot* s, char* block, size_t len) {
  s->held = 1;
  s->value.heldText = block;
  s->heldBytes = static_cast<uint32_t>(len + 1);
  valueBytes_ += s->heldBytes;
}

// Drops expired values first, then those closest to expiry. With a limit of 1000 and three values
// of 400 bytes, one goes and 800 remain. The value just stored is spared, so one that is too big
// alone leaves the total above the limit.
void CommValuePage::Bound(const CommValueSlot* keep) {
  while (valueBytes_ > valueBytesMax_) {
    CommValuePageBlock* page = nullptr;
    SlotPos pos = FirstMarked(pagesWithExpired_, true, &page);
    if (pos == kNoSlot) {
      auto oldest = expiring_.begin();
      if (oldest != expiring_.end() && SlotAt(oldest->second) == keep) ++oldest;
      if (oldest == expiring_.end()) return;
      pos = oldest->second;
    }
    CommValueSlot* victim = SlotAt(pos);
    if (victim == keep) return;
    // Logged once per store, not for each value dropped.
    if (!boundLogged_) {
      boundLogged_ = true;
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                   "(0x%p): CommValuePage, values past %zu bytes: the oldest unread are dropped\n",
                   static_cast<void*>(this), valueBytesMax_);
    }
    FreeValue(victim);
  }
}

size_t CommValuePage::ValueBytes() {
  SemGuard g(&lock_);
  return valueBytes_;
}

void CommValuePage::SetValueBytesMax(size_t max) {
  SemGuard g(&lock_);
  valueBytesMax_ = max;
  // A lower limit takes effect at once; with null, no value is spared.
  Bound(nullptr);
}

// Adds a value even if the same id and tag already have one; each take then removes one of them,
// the first by position.
int CommValuePage::SetInt(int32_t id, int32_t value, const CommValueTag& tag) {
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  // A reused slot may still contain the bytes of an earlier text.
  memset(&s->value, 0, sizeof s->value);
  s->value.i32 = value;
  Bound(s);
  return 0;
}

int CommValuePage::SetLong(int32_t id, int64_t value, const CommValueTag& tag) {
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  memset(&s->value, 0, sizeof s->value);
  s->value.i64 = value;
  Bound(s);
  return 0;
}

int CommValuePage::SetByte(int32_t id, uint8_t value, const CommValueTag& tag) {
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  memset(&s->value, 0, sizeof s->value);
  s->value.byte = value;
  Bound(s);
  return 0;
}

int CommValuePage::SetString(int32_t id, const char* text, const CommValueTag& tag) {
  const char* t = text != nullptr ? text : "";
  size_t len = strlen(t);
  char* block = nullptr;
  // A text of COMM_VALUE_INLINE - 1 bytes still fits in the slot with its zero; longer ones get a
  // block. That copy is made before the lock is taken, so others do not wait for it.
  if (len >= COMM_VALUE_INLINE) {
    block = new char[len + 1];
    memcpy(block, t, len + 1);
  }
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  if (block != nullptr) {
    Hold(s, block, len);
  } else {
    str_copy_bounded(s->value.text, sizeof s->value.text, t);
  }
  Bound(s);
  return 0;
}

// The store owns a non-null block from here on, and the caller must not free it.
int CommValuePage::SetHeldString(int32_t id, char* block, const CommValueTag& tag) {
  if (block == nullptr) return SetString(id, "", tag);
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  Hold(s, block, strlen(block));
  Bound(s);
  return 0;
}

// The caller must hold the lock. A hit renews the page's time but not the value's, and the value's
// own expiry is not tested: it can be read until its slot is reused or dropped.
CommValueSlot* CommValuePage::FindLocked(int32_t id, const CommValueTag& tag, int64_t now) {
  auto found =
      index_.find(TagKey{id, tag.iCommIdx, tag.iKeyIdx, tag.iSubkeyIdx, tag.iInstanceIdx, tag.iSecondInstanceIdx});
  if (found == index_.end() || found->second.empty()) return nullptr;
  const SlotPos pos = found->second.front();  // the first in page order
  PageOf(pos)->expiry = now + COMM_VALUE_PAGE_TTL_S;
  if (logLevel_ >= 3)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): CommValuePage, find value\n", static_cast<void*>(this));
  return SlotAt(pos);
}

int CommValuePage::TakeString(int32_t id, std::string* out, const CommValueTag& tag) {
  SemGuard g(&lock_);
  CommValueSlot* s = FindLocked(id, tag, comm_value_now_s());
  if (s == nullptr) return -1;
  // A null out still uses the value up.
  if (out != nullptr) out->assign(s->Text());
  FreeValue(s);
  return 0;
}

// Returns -1 if there is no value, otherwise 1 when str_copy_bounded answers 1 and 0 for the rest.
// The value is gone in either case, so a second try with a larger buffer finds nothing.
int CommValuePage::TakeChars(int32_t id, char* buf, size_t cap, const CommValueTag& tag) {
  SemGuard g(&lock_);
  CommValueSlot* s = FindLocked(id, tag, comm_value_now_s());
  if (s == nullptr) return -1;
  int ret = 0;
  if (buf != nullptr && cap > 0) ret = str_copy_bounded(buf, cap, s->Text()) == 1 ? 1 : 0;
  FreeValue(s);
  return ret;
}

int CommValuePage::TakeInt(int32_t id, int32_t* out, const CommValueTag& tag) {
  SemGuard g(&lock_);
  CommValueSlot* s = FindLocked(id, tag, comm_value_now_s());
  if (s == nullptr) return -1;
  if (out != nullptr) *out = s->value.i32;
  FreeValue(s);
  return 0;
}

int CommValuePage::TakeLong(int32_t id, int64_t* out, const CommValueTag& tag) {
  SemGuard g(&lock_);
  CommValueSlot* s = FindLocked(id, tag, comm_value_now_s());
  if (s == nullptr) return -1;
  if (out != nullptr) *out = s->value.i64;
  FreeValue(s);
  return 0;
}

int CommValuePage::TakeByte(int32_t id, uint8_t* out, const CommValueTag& tag) {
  SemGuard g(&lock_);
  CommValueSlot* s = FindLocked(id, tag, comm_value_now_s());
  if (s == nullptr) return -1;
  if (out != nullptr) *out = s->value.byte;
  FreeValue(s);
  return 0;
}

// Leaves the value in place, so a peek has to come before the take that removes it.
int CommValuePage::PeekInstanceSuffix(int32_t id, int32_t* out, const CommValueTag& tag) {
  SemGuard g(&lock_);
  CommValueSlot* s = FindLocked(id, tag, comm_value_now_s());
  if (s == nullptr) return -1;
  if (out != nullptr) *out = s->instanceSuffix;
  return 0;
}

int CommValuePage::PeekSubkeyInstanceIdx(int32_t id, int32_t* out, const CommValueTag& tag) {
  SemGuard g(&lock_);
  CommValueSlot* s = FindLocked(id, tag, comm_value_now_s());
  if (s == nullptr) return -1;
  if (out != nullptr) *out = s->subkeyInstanceIdx;
  return 0;
}

// Goes through FindLocked, so asking also renews the page's time.
int CommValuePage::Contains(int32_t id, const CommValueTag& tag) {
  SemGuard g(&lock_);
  return FindLocked(id, tag, comm_value_now_s()) != nullptr ? 1 : 0;
}

int CommValuePage::GetCommIndexOf(int32_t id) {
  SemGuard g(&lock_);
  // The module of the first value still unread; presence marks are never
  // read, so a mark of a module whose values are all taken must not name it.
  for (auto it = byComm_.lower_bound(std::make_pair(id, SlotPos{0})); it != byComm_.end() && it->first == id; ++it) {
    // The set is sorted by id and then position, so the loop sees the values of one request in
    // page order.
    const CommValueSlot* s = SlotAt(it->second);
    if (s->iSubkeyIdx != COMM_VALUE_MARK_SUBKEY && s->iSubkeyIdx != COMM_VALUE_MALFORMED_SUBKEY) return s->iCommIdx;
  }
  if (logLevel_ >= 3)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): CommValuePage, Can not get comm index, commID = %d\n",
                 static_cast<void*>(this), id);
  return -1;
}

int CommValuePage::DeleteCommValues(int32_t id) {
  SemGuard g(&lock_);
  // FreeValue erases the byComm_ entry of the value being visited, so the walk must not rely on
  // that entry after the callback.
  ForEachValueOf(id, [this](CommValueSlot* s) { FreeValue(s); });
  return 0;
}

// Deletes pages past their time together with any values left in them; the first page is exempt.
// nextExpiry receives the earliest time among the remaining pages, or INT64_MAX if the first is
// the last one left.
int CommValuePage::Purge(int64_t* nextExpiry) {
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  int64_t earliest = INT64_MAX;
  CommValuePageBlock* prev = &first_;
  CommValuePageBlock* p = first_.next;
  while (p != nullptr) {
    CommValuePageBlock* next = p->next;
    if (now > p->expiry) {
      prev->next = next;
      DropPage(p);
      if (logLevel_ >= 3)
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): CommValuePage, delete page, %p\n",
                     static_cast<void*>(this), static_cast<void*>(p));
      delete p;
    } else {
      if (p->expiry < earliest) earliest = p->expiry;
      // Moves on past pages that stay, so that it remains the link to mend when the next page
      // goes.
      prev = p;
    }
    p = next;
  }
  if (nextExpiry != nullptr) *nextExpiry = earliest;
  return 0;
}

int CommValuePage::PageCount() {
  SemGuard g(&lock_);
  int n = 0;
  for (CommValuePageBlock* p = &first_; p != nullptr; p = p->next) ++n;
  return n;
}

// Counts whole allocated chunks, whether their slots are used or not, and leaves out held texts.
size_t CommValuePage::SlotBytes() {
  SemGuard g(&lock_);
  size_t chunks = 0;
  for (CommValuePageBlock* p = &first_; p != nullptr; p = p->next)
    for (const CommValueSlot* c : p->chunks) chunks += c != nullptr ? 1 : 0;
  return chunks * COMM_VALUE_CHUNK_SLOTS * sizeof(CommValueSlot);
}

// Walks without taking the lock, so the store must not change meanwhile; freeing the current value
// could delete the chunk under it.
CommValueIterator::CommValueIterator(CommValuePage* store) : store_(store) { Begin(); }

void CommValueIterator::Begin() {
  page_ = &store_->first_;
  slot_ = -1;
  Advance();
}

void CommValueIterator::Next() { Advance(); }

// The search resumes one past slot_, which is -1 at the start of each page. A null current_ marks
// the end.
void CommValueIterator::Advance() {
  current_ = nullptr;
  while (page_ != nullptr) {
    // The next slot holding a value: the next clear bit of the free map.
    uint64_t held[COMM_VALUE_SLOTS / 64];
    for (int w = 0; w < COMM_VALUE_SLOTS / 64; ++w) held[w] = ~page_->freeBits[w];
    const int i = slot_ + 1 < COMM_VALUE_SLOTS ? NextBit(held, slot_ + 1) : -1;
    if (i < 0) {
      page_ = page_->next;
      slot_ = -1;
      continue;
    }
    slot_ = i;
    CommValueSlot* chunk = page_->chunks[i / COMM_VALUE_CHUNK_SLOTS];
    if (chunk != nullptr) {
      current_ = &chunk[i % COMM_VALUE_CHUNK_SLOTS];
      return;
    }
  }
}
