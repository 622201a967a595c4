/*
 * Maintains an owned list of friend entries ordered by key. AddFriend and ModifyAlias find the
 * sorted place themselves, while AddFriends appends a page as it comes, so SortFriends has to run
 * afterwards to restore the order. Lookups by account walk from the front and stop at the first
 * match, because the order follows the key and says nothing about where an account is.
 */
#include "devicemodel/friend_list.h"

#include <cstring>
#include <new>

#include "util/bounded_copy.h"

int friend_key_compare(const IPCFriendInfo& a, const IPCFriendInfo& b) { return strcmp(a.Key(), b.Key()); }

IPCFriendListContext::IPCFriendListContext() { sem_create_mutex(&lock_); }

IPCFriendListContext::~IPCFriendListContext() {
  list_.free(1);
  sem_close(&lock_);
}

int IPCFriendListContext::AddFriend(const char* account, const char* alias) {
  if (account == nullptr || alias == nullptr) return -1;
  IPCFriendInfo* f = new (std::nothrow) IPCFriendInfo{};
  if (f == nullptr) return -1;
  str_copy_field_utf8(f->account, account);
  str_copy_field_utf8(f->alias, alias);
  int32_t at = list_.count();
  for (int32_t i = 0; i < list_.count(); ++i) {
    // An equal key also ends the scan, so the new entry goes in front of its equals: adding Bob to
    // Amy, Bob, Cid gives index 1. A key greater than the others keeps the index at the end.
    if (friend_key_compare(*list_.get(i), *f) >= 0) {
      at = i;
      break;
    }
  }
  if (list_.add(at, f) != 0) {
    delete f;
    return -1;
  }
  return 0;
}

int IPCFriendListContext::AddFriends(const IPCCloudFriend* records, int32_t count) {
  if (records == nullptr) return -1;
  // Entries appended before a failed allocation or add stay in the list.
  for (int32_t i = 0; i < count; ++i) {
    IPCFriendInfo* f = new (std::nothrow) IPCFriendInfo{};
    if (f == nullptr) return -1;
    str_copy_field_utf8(f->alias, records[i].alias);
    str_copy_field_utf8(f->account, records[i].mobile[0] != '\0' ? records[i].mobile : records[i].mail);
    if (list_.add(f) != 0) {
      delete f;
      return -1;
    }
  }
  return 0;
}

int IPCFriendListContext::DeleteFriend(const char* account) {
  if (account == nullptr) return -1;
  for (int32_t i = 0; i < list_.count(); ++i) {
    if (strcmp(list_.get(i)->account, account) == 0) {
      list_.removeAt(i);
      break;
    }
  }
  return 0;
}

int IPCFriendListContext::GetAlias(char* out, const char* account) {
  if (out == nullptr || account == nullptr) return -1;
  SemGuard g(&lock_);
  for (int32_t i = 0; i < list_.count(); ++i) {
    if (strcmp(list_.get(i)->account, account) == 0) {
      str_copy_bounded(out, kFriendTextLen, list_.get(i)->alias);
      break;
    }
  }
  return 0;
}

int IPCFriendListContext::ModifyAlias(const char* account, const char* alias) {
  if (account == nullptr || alias == nullptr) return -1;
  int32_t at = -1;
  for (int32_t i = 0; i < list_.count(); ++i) {
    if (strcmp(list_.get(i)->account, account) == 0) {
      at = i;
      break;
    }
  }
  if (at < 0) return 0;
  // Renamed, the entry moves to its exact sorted place (the others stay sorted).
  IPCFriendInfo* f = list_.takeAt(at);
  str_copy_field_utf8(f->alias, alias);
  // The entry is out of the list during this search, so the index needs no correction: with Amy
  // renamed to Cat, the scan sees Bob, Cid and inserts at 1.
  int32_t to = list_.count();
  for (int32_t i = 0; i < list_.count(); ++i) {
    if (friend_key_compare(*list_.get(i), *f) >= 0) {
      to = i;
      break;
    }
  }
  if (list_.add(to, f) != 0) delete f;
  return 0;
}

void IPCFriendListContext::SortFriends() {
  // Exchange sort of neighbours: equal keys keep their order.
  for (int32_t end = list_.count() - 1; end > 0; --end) {
    for (int32_t i = 0; i < end; ++i) {
      // Each pass carries the greatest remaining key to position end, which is why the next pass
      // can stop one place earlier.
      if (friend_key_compare(*list_.get(i), *list_.get(i + 1)) > 0) list_.swap(i, i + 1);
    }
  }
}

int IPCFriendListContext::GetFriends(std::vector<IPCFriendInfo*>* out) {
  if (out == nullptr) return -1;
  out->clear();
  for (int32_t i = 0; i < list_.count(); ++i) out->push_back(list_.get(i));
  return 0;
}

int IPCFriendListContext::Clear() {
  list_.deleteAllItems();
  return 0;
}

int IPCFriendListContext::Reserve(int32_t n) {
  if (n <= 0) return -1;
  list_.free(1);
  return list_.init(n);
}
