// The VMS enterprise store: the account's VMS list, the current enterprise, the
// current user's role and last request result, and the temporary key; and the
// latest VMS client software record (VmsLockedRecord). The VMS tasks write them on the task
// executor thread; callers read them on theirs. Each object's lock guards all
// of its fields; no other lock is taken while it is held.
#pragma once
#include <cstdint>
#include <string>

#include "util/hv_array_list.h"
#include "util/sem.h"

enum {
  kVmsEnterpriseTextLen = 128,
};

struct IPCAppEnterprise_s {
  char vmsId[kVmsEnterpriseTextLen] = "";
  char vmsName[kVmsEnterpriseTextLen] = "";
  char onlineStatus[kVmsEnterpriseTextLen] = "";
  char ownerAccountId[kVmsEnterpriseTextLen] = "";
  char timeZone[kVmsEnterpriseTextLen] = "";
  char url[kVmsEnterpriseTextLen] = "";
  int32_t notCloud = 1;  // 0 when "vmsType" is "cloud"
  int32_t dstEnable = 0;
  int64_t dstOffset = 0;
  int32_t dstStart[5] = {};  // month, serial, day, hour, minute
  int32_t dstEnd[5] = {};
};

class IPCENTERPRISELIST : public HvArrayList<IPCAppEnterprise_s> {
 public:
  ~IPCENTERPRISELIST() override = default;
};

// An error code with its text.
struct IPCVmsError {
  int32_t code = -1;
  std::string text;
};

class IPCEnterpriseListContext {
 public:
  IPCEnterpriseListContext();
  ~IPCEnterpriseListContext();
  IPCEnterpriseListContext(const IPCEnterpriseListContext&) = delete;
  IPCEnterpriseListContext& operator=(const IPCEnterpriseListContext&) = delete;

  bool Lock() { return sem_wait(&lock_) == 0; }
  bool Unlock() { return sem_release(&lock_) == 0; }

  // ---- only while the lock is held
  IPCENTERPRISELIST* GetList() { return &list_; }
  std::string* GetUserRole() { return &user_role_; }
  std::string* GetTempKey() { return &temp_key_; }
  IPCVmsError* GetLastError() { return &last_error_; }
  const IPCAppEnterprise_s& GetCurrentEnterprise() const { return current_; }
  // The first record with the id text, or null.
  IPCAppEnterprise_s* FindById(const char* id);
  // The error: -1 and the request-error text; ClearError: -1 and "". -1 for null.
  static int SetRequestFailed(IPCVmsError* error);
  static int ClearError(IPCVmsError* error);

  // ---- each takes the lock
  // lock 0: the caller holds it.
  bool Clear(int lock);
  int32_t Copy(IPCENTERPRISELIST* target);
  // The record's identity into the current enterprise (texts cut to 128), with
  // url as its address.
  void SetCurrentEnterprise(const IPCAppEnterprise_s& source, const char* url);
  IPCAppEnterprise_s CopyCurrentEnterprise();
  std::string CopyTempKey();
  std::string CopyUserRole();
  IPCVmsError CopyLastError();

 private:
  HVSEM lock_ = nullptr;
  IPCENTERPRISELIST list_;      // lock_
  std::string user_role_;       // lock_
  std::string temp_key_;        // lock_
  IPCVmsError last_error_;      // lock_
  IPCAppEnterprise_s current_;  // lock_ (identity and url only)
};

// One record behind a lock of its own, so a reader never sees half of it
// (the latest client software the cloud offers).
template <class T>
class VmsLockedRecord {
 public:
  VmsLockedRecord() { sem_create_mutex(&lock_); }
  ~VmsLockedRecord() { sem_close(&lock_); }
  VmsLockedRecord(const VmsLockedRecord&) = delete;
  VmsLockedRecord& operator=(const VmsLockedRecord&) = delete;
  T Copy() {
    SemGuard guard(&lock_);
    return record_;
  }
  void Store(const T& record) {
    SemGuard guard(&lock_);
    record_ = record;
  }

 private:
  HVSEM lock_ = nullptr;
  T record_{};  // lock_
};
