// IPCFriendListContext: the accounts this account shares devices with, each with
// its alias, kept in key order (the alias, or the account when the alias is
// empty). Thread-safety: GetAlias takes the list lock itself; other callers that
// read from another thread than the task executor hold Lock around the read.
// Lock order: the share-list lock before this one. Owns its entries.
#pragma once
#include <cstdint>
#include <vector>

#include "util/hv_array_list.h"
#include "util/sem.h"

enum { kFriendTextLen = 64, kCloudFriendTextLen = 256, kCloudFriendPage = 64 };

struct IPCFriendInfo {
  char alias[kFriendTextLen];
  char account[kFriendTextLen];
  // The alias when it is not empty, else the account.
  const char* Key() const { return alias[0] != '\0' ? alias : account; }
};

// One record of a cloud "friendList" page.
struct IPCCloudFriend {
  char mobile[kCloudFriendTextLen];
  char mail[kCloudFriendTextLen];
  char alias[kCloudFriendTextLen];
};

class IPCFriendListContext {
 public:
  IPCFriendListContext();
  ~IPCFriendListContext();
  IPCFriendListContext(const IPCFriendListContext&) = delete;
  IPCFriendListContext& operator=(const IPCFriendListContext&) = delete;

  void SetContext(void* context) { context_ = context; }
  void Lock() { sem_wait(&lock_); }
  void Unlock() { sem_release(&lock_); }

  // Inserted before the first entry whose key is not smaller. 0; -1 for null texts.
  int AddFriend(const char* account, const char* alias);
  // Appended in record order (account: mobile, else mail). 0; -1 for null records.
  int AddFriends(const IPCCloudFriend* records, int32_t count);
  // Deletes the first entry of the account. 0; -1 for null.
  int DeleteFriend(const char* account);
  // Under the lock: the alias of the first entry of the account (out untouched
  // when none; out holds kFriendTextLen bytes). 0; -1 for null.
  int GetAlias(char* out, const char* account);
  // Renames the first entry of the account and moves it to its sorted place.
  int ModifyAlias(const char* account, const char* alias);
  // Stable sort by key.
  void SortFriends();
  // The entries in list order (the list keeps them). 0; -1 for null.
  int GetFriends(std::vector<IPCFriendInfo*>* out);
  int Clear();
  // Empties the list and makes room for n entries. 0; -1 for n <= 0.
  int Reserve(int32_t n);
  HvArrayList<IPCFriendInfo>* GetList() { return &list_; }

 private:
  void* context_ = nullptr;  // not owned
  HVSEM lock_ = nullptr;
  HvArrayList<IPCFriendInfo> list_;
};

// Compares keys byte for byte as unsigned values.
int friend_key_compare(const IPCFriendInfo& a, const IPCFriendInfo& b);
