// IPCEnterpriseListContext: the VMS enterprises of the account, the current VMS
// user, the temporary key, the last error and the enterprise chosen now, as the
// VMS tasks leave them on the task executor. Its semaphore guards every field;
// readers take it (Lock) around the getters that hand out pointers. Owns its
// records; Copy hands the caller heap copies its list then owns.
#pragma once
#include <cstdint>
#include <string>

#include "cloudapi/vms_records.h"
#include "util/hv_array_list.h"
#include "util/sem.h"

using IPCAppEnterprise_s = HvWEnterprises_s;  // its first field is the enterprise id
using IPCENTERPRISELIST = HvArrayList<IPCAppEnterprise_s>;

enum { kEnterpriseTextLen = 128 };

// The enterprise chosen now: five texts of the enterprise record, the text
// the caller gave, and the record's word at byte 768.
struct IPCCurrentEnterprise_s {
  char texts[6][kEnterpriseTextLen];
  int32_t word;
};

struct IPCEnterpriseError {
  int32_t code = -1;
  std::string text;
};

class IPCEnterpriseListContext {
 public:
  IPCEnterpriseListContext();
  ~IPCEnterpriseListContext();
  IPCEnterpriseListContext(const IPCEnterpriseListContext&) = delete;
  IPCEnterpriseListContext& operator=(const IPCEnterpriseListContext&) = delete;

  void SetContext(void* context) { context_ = context; }
  void* GetContext() const { return context_; }
  bool Lock() { return sem_wait(&lock_) == 0; }
  bool Unlock() { return sem_release(&lock_) == 0; }
  // Caller holds the lock while it uses these.
  IPCENTERPRISELIST* GetList() { return &list_; }
  std::string* GetUser() { return &user_; }
  std::string* GetTempKey() { return &temp_key_; }
  IPCEnterpriseError* GetLastError() { return &error_; }
  const IPCCurrentEnterprise_s& GetCurrentEnterprise() const { return current_; }
  void SetSelectedIndex(int32_t index) { selected_ = index; }

  bool Clear(int lock);
  int32_t Copy(IPCENTERPRISELIST* out);
  // Caller holds the lock. Null when none.
  IPCAppEnterprise_s* FindById(const char* id);
  // The selected entry's id (out holds cap bytes); false when there is none.
  bool GetSelectedId(char* out, size_t cap);
  // Code -1 and the failure text; code -1 and no text; -1 for null.
  static int SetRequestFailed(IPCEnterpriseError* error);
  static int ClearError(IPCEnterpriseError* error);
  static int ClearText(std::string* text);
  // The current user's record and role (caller holds the lock): the message
  // record emptied (code -1, no text), the role emptied, the failure text with
  // code -1. 0, -1 when the record could not be written.
  int ResetCurrentUserMessage() { return ClearError(&error_); }
  int ResetUserRole() { return ClearText(&user_); }
  int SetCurrentUserError() { return SetRequestFailed(&error_); }
  // Under the lock: texts of bytes 0..639 of the record, the given text and the
  // word at byte 768, each text cut to 128 bytes.
  int SetCurrentEnterprise(const IPCAppEnterprise_s& source, const char* text);

 private:
  HVSEM lock_ = nullptr;
  void* context_ = nullptr;  // not owned
  IPCENTERPRISELIST list_;
  std::string user_;
  std::string temp_key_;
  IPCEnterpriseError error_;
  int32_t selected_ = 0;
  IPCCurrentEnterprise_s current_{};
};
