// The friend tasks of the business cloud ("hvss/friend/v1"): add a friend,
// delete one, change an alias, read the friend list (pages of 64, sorted by
// display name at the end), and synchronise the accounts that shared devices
// with this account (the device database's sharer rows) into it. Executor
// tasks with the business token's one refresh; the friend list is changed only
// under its lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloud_service_records.h"
#include "cloudtasks/cloud_service_member.h"
#include "devicemodel/friend_list.h"

class FriendTask : public CloudServiceMemberTask {
 public:
  FriendTask(int32_t* id_out, CloudTaskHost* host, const char* end_line, const std::string& user,
             const std::string& alias);

 protected:
  IPCFriendListContext* Friends() const { return host_->GetFriendListContext(); }
  void OnStop() override;

  std::string user_;
  std::string alias_;

 private:
  const char* end_line_;
};

class IPCAppAddFriendTask : public FriendTask {
 public:
  IPCAppAddFriendTask(int32_t* id_out, CloudTaskHost* host, const std::string& user, const std::string& alias);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppDeleteFriendTask : public FriendTask {
 public:
  IPCAppDeleteFriendTask(int32_t* id_out, CloudTaskHost* host, const std::string& user);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppModifyAliasTask : public FriendTask {
 public:
  IPCAppModifyAliasTask(int32_t* id_out, CloudTaskHost* host, const std::string& user, const std::string& alias);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppGetFriendListTask : public FriendTask {
 public:
  IPCAppGetFriendListTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t collected_ = 0;
};

class IPCAppSyncFriendListTask : public FriendTask {
 public:
  IPCAppSyncFriendListTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  std::vector<HvWFriendEntry_s> entries_;
};
