#include "comm/comm_value_store.h"

#include <cstring>

#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

int64_t comm_value_now_s() { return plat::wall_epoch_ms() / 1000; }

CommValueSlot* CommValuePage::NewSlots() {
  CommValueSlot* slots = new CommValueSlot[COMM_VALUE_SLOTS];
  for (int i = 0; i < COMM_VALUE_SLOTS; ++i) ClearSlot(&slots[i]);
  return slots;
}

void CommValuePage::ClearSlot(CommValueSlot* s) {
  memset(s, 0, sizeof *s);
  s->commId = -1;
  s->iCommIdx = -1;
}

CommValuePage::CommValuePage() {
  sem_create_mutex(&lock_);
  first_.expiry = comm_value_now_s() + COMM_VALUE_PAGE_TTL_S;
}

void CommValuePage::FreePageTexts(CommValuePageBlock* page) {
  if (page->slots == nullptr) return;
  for (int i = 0; i < COMM_VALUE_SLOTS; ++i) ReleaseHeldString(&page->slots[i]);
}

CommValuePage::~CommValuePage() {
  FreePageTexts(&first_);
  delete[] first_.slots;
  CommValuePageBlock* p = first_.next;
  while (p != nullptr) {
    CommValuePageBlock* next = p->next;
    FreePageTexts(p);
    delete[] p->slots;
    delete p;
    p = next;
  }
  sem_close(&lock_);
}

int CommValuePage::SetLogLevel(int level) {
  logLevel_ = level;
  return 0;
}

void CommValuePage::ReleaseHeldString(CommValueSlot* s) {
  if (s->held) {
    delete[] s->value.heldText;
    s->value.heldText = nullptr;
    s->held = 0;
  }
}

void CommValuePage::FreeValue(CommValueSlot* s) {
  if (s->commId != -1) {
    const SlotPos pos = PosOf(s);
    Unindex(s, pos);
    free_.insert(pos);
  }
  ReleaseHeldString(s);
  ClearSlot(s);
}

size_t CommValuePage::TagKeyHash::operator()(const TagKey& k) const {
  uint64_t h = 1469598103934665603ull;
  for (int32_t v : {k.id, k.comm, k.key, k.sub, k.instance, k.second}) {
    h ^= static_cast<uint32_t>(v);
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

CommValuePage::TagKey CommValuePage::KeyOf(const CommValueSlot* s) {
  return TagKey{s->commId, s->iCommIdx, s->iKeyIdx, s->iSubkeyIdx, s->iInstanceIdx, s->iSecondInstanceIdx};
}

void CommValuePage::RegisterPage(CommValuePageBlock* page, int first_free) {
  pages_[page->seq] = page;
  bySlots_[page->slots] = page;
  for (int i = first_free; i < COMM_VALUE_SLOTS; ++i) free_.insert(page->seq << 8 | static_cast<SlotPos>(i));
}

void CommValuePage::DropPage(CommValuePageBlock* page) {
  for (int i = 0; i < COMM_VALUE_SLOTS; ++i) {
    SlotPos pos = page->seq << 8 | static_cast<SlotPos>(i);
    if (page->slots[i].commId != -1) Unindex(&page->slots[i], pos);
    free_.erase(pos);
  }
  pages_.erase(page->seq);
  bySlots_.erase(page->slots);
}

CommValuePage::SlotPos CommValuePage::PosOf(const CommValueSlot* s) const {
  auto it = bySlots_.upper_bound(s);
  --it;  // the page whose slot array starts at or before s
  return it->second->seq << 8 | static_cast<SlotPos>(s - it->second->slots);
}

CommValueSlot* CommValuePage::SlotAt(SlotPos pos) const {
  return &pages_.at(pos >> 8)->slots[pos & 0xFF];
}

void CommValuePage::Unindex(const CommValueSlot* s, SlotPos pos) {
  auto found = index_.find(KeyOf(s));
  if (found != index_.end()) {
    found->second.erase(pos);
    if (found->second.empty()) index_.erase(found);
  }
  if (reusable_.erase(pos) == 0) {
    auto range = expiring_.equal_range(s->expiry);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == pos) {
        expiring_.erase(it);
        break;
      }
    }
  }
}

CommValueSlot* CommValuePage::AllocSlot(int64_t now) {
  if (first_.slots == nullptr) {
    first_.slots = NewSlots();
    RegisterPage(&first_, 0);
  }
  // Values whose time has passed give their slots up to the next store.
  while (!expiring_.empty() && now > expiring_.begin()->first) {
    reusable_.insert(expiring_.begin()->second);
    expiring_.erase(expiring_.begin());
  }
  // The first free or expired slot in page order, as a walk of the pages finds it.
  for (;;) {
    const bool have_free = !free_.empty();
    const bool have_reusable = !reusable_.empty();
    if (!have_free && !have_reusable) break;
    const bool take_free = have_free && (!have_reusable || *free_.begin() < *reusable_.begin());
    const SlotPos pos = take_free ? *free_.begin() : *reusable_.begin();
    CommValueSlot* s = SlotAt(pos);
    if (take_free) {
      free_.erase(pos);
    } else if (!(now > s->expiry)) {
      // The clock went back: the value is live again.
      reusable_.erase(pos);
      expiring_.emplace(s->expiry, pos);
      continue;
    } else {
      Unindex(s, pos);
    }
    pages_.at(pos >> 8)->expiry = now + COMM_VALUE_PAGE_TTL_S;
    ReleaseHeldString(s);
    return s;
  }
  CommValuePageBlock* last = &first_;
  while (last->next != nullptr) last = last->next;
  CommValuePageBlock* page = new CommValuePageBlock;
  page->seq = nextSeq_++;
  page->slots = NewSlots();
  page->expiry = now + COMM_VALUE_PAGE_TTL_S;
  last->next = page;
  RegisterPage(page, 1);
  if (logLevel_ >= 3)
    hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): CommValuePage, new page, %p\n", static_cast<void*>(this), static_cast<void*>(page));
  return &page->slots[0];
}

void CommValuePage::Fill(CommValueSlot* s, int32_t id, const CommValueTag& tag, int64_t now) {
  s->commId = id;
  s->held = 0;
  s->iCommIdx = tag.iCommIdx;
  s->iKeyIdx = tag.iKeyIdx;
  s->iSubkeyIdx = tag.iSubkeyIdx;
  s->iInstanceIdx = tag.iInstanceIdx;
  s->iSecondInstanceIdx = tag.iSecondInstanceIdx;
  s->instanceSuffix = tag.instanceSuffix;
  s->subkeyInstanceIdx = tag.subkeyInstanceIdx;
  s->expiry = now + COMM_VALUE_SLOT_TTL_S;
  const SlotPos pos = PosOf(s);
  index_[KeyOf(s)].insert(pos);
  expiring_.emplace(s->expiry, pos);
}

int CommValuePage::SetInt(int32_t id, int32_t value, const CommValueTag& tag) {
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  memset(&s->value, 0, sizeof s->value);
  s->value.i32 = value;
  return 0;
}

int CommValuePage::SetLong(int32_t id, int64_t value, const CommValueTag& tag) {
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  memset(&s->value, 0, sizeof s->value);
  s->value.i64 = value;
  return 0;
}

int CommValuePage::SetByte(int32_t id, uint8_t value, const CommValueTag& tag) {
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  memset(&s->value, 0, sizeof s->value);
  s->value.byte = value;
  return 0;
}

int CommValuePage::SetString(int32_t id, const char* text, const CommValueTag& tag) {
  const char* t = text != nullptr ? text : "";
  size_t len = strlen(t);
  char* block = nullptr;
  if (len >= COMM_VALUE_INLINE) {
    block = new char[len + 1];
    memcpy(block, t, len + 1);
  }
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  if (block != nullptr) {
    s->held = 1;
    s->value.heldText = block;
  } else {
    str_copy_bounded(s->value.text, sizeof s->value.text, t);
  }
  return 0;
}

int CommValuePage::SetHeldString(int32_t id, char* block, const CommValueTag& tag) {
  if (block == nullptr) return SetString(id, "", tag);
  SemGuard g(&lock_);
  int64_t now = comm_value_now_s();
  CommValueSlot* s = AllocSlot(now);
  Fill(s, id, tag, now);
  s->held = 1;
  s->value.heldText = block;
  return 0;
}

CommValueSlot* CommValuePage::FindLocked(int32_t id, const CommValueTag& tag, int64_t now) {
  auto found = index_.find(
      TagKey{id, tag.iCommIdx, tag.iKeyIdx, tag.iSubkeyIdx, tag.iInstanceIdx, tag.iSecondInstanceIdx});
  if (found == index_.end() || found->second.empty()) return nullptr;
  const SlotPos pos = *found->second.begin();  // the first in page order
  pages_.at(pos >> 8)->expiry = now + COMM_VALUE_PAGE_TTL_S;
  if (logLevel_ >= 3) hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): CommValuePage, find value\n", static_cast<void*>(this));
  return SlotAt(pos);
}

int CommValuePage::TakeString(int32_t id, std::string* out, const CommValueTag& tag) {
  SemGuard g(&lock_);
  CommValueSlot* s = FindLocked(id, tag, comm_value_now_s());
  if (s == nullptr) return -1;
  if (out != nullptr) out->assign(s->Text());
  FreeValue(s);
  return 0;
}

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

int CommValuePage::Contains(int32_t id, const CommValueTag& tag) {
  SemGuard g(&lock_);
  return FindLocked(id, tag, comm_value_now_s()) != nullptr ? 1 : 0;
}

int CommValuePage::GetCommIndexOf(int32_t id) {
  SemGuard g(&lock_);
  for (CommValuePageBlock* p = &first_; p != nullptr; p = p->next) {
    if (p->slots == nullptr) continue;
    for (int i = 0; i < COMM_VALUE_SLOTS; ++i)
      if (p->slots[i].commId == id) return p->slots[i].iCommIdx;
  }
  if (logLevel_ >= 3)
    hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): CommValuePage, Can not get comm index, commID = %d\n", static_cast<void*>(this), id);
  return -1;
}

int CommValuePage::DeleteCommValues(int32_t id) {
  SemGuard g(&lock_);
  for (CommValuePageBlock* p = &first_; p != nullptr; p = p->next) {
    if (p->slots == nullptr) continue;
    for (int i = 0; i < COMM_VALUE_SLOTS; ++i)
      if (p->slots[i].commId == id) FreeValue(&p->slots[i]);
  }
  return 0;
}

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
      FreePageTexts(p);
      if (logLevel_ >= 3)
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): CommValuePage, delete page, %p\n", static_cast<void*>(this), static_cast<void*>(p));
      delete[] p->slots;
      delete p;
    } else {
      if (p->expiry < earliest) earliest = p->expiry;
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

CommValueIterator::CommValueIterator(CommValuePage* store) : store_(store) { Begin(); }

void CommValueIterator::Begin() {
  page_ = &store_->first_;
  slot_ = 0;
  // A first page that never held a value has no slots yet: nothing to visit there.
  while (page_ != nullptr && page_->slots == nullptr) page_ = page_->next;
}

CommValueSlot* CommValueIterator::Current() {
  if (page_ == nullptr) return nullptr;
  return &page_->slots[slot_];
}

void CommValueIterator::Next() {
  if (page_ == nullptr) return;
  if (++slot_ >= COMM_VALUE_SLOTS) {
    slot_ = 0;
    page_ = page_->next;
    while (page_ != nullptr && page_->slots == nullptr) page_ = page_->next;
  }
}
