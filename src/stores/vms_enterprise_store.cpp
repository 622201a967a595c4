/*
 * Implements the locked store of enterprises, where readers get copies made under the lock instead
 * of pointers into the store. FindById and the two static error setters take no lock themselves,
 * so code using them on stored data brackets the calls with Lock and Unlock.
 */
#include "stores/vms_enterprise_store.h"

#include <cstring>

#include "stores/stores_log.h"
#include "stores/vms_alarm_stores.h"
#include "util/bounded_copy.h"

IPCEnterpriseListContext::IPCEnterpriseListContext() {
  hvwlog_print(kStoresLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupEnterpriseListContext ********\n");
  sem_create_mutex(&lock_);
}

IPCEnterpriseListContext::~IPCEnterpriseListContext() { sem_close(&lock_); }

// The pointer refers into the list, so it must not be used after Unlock or Clear.
IPCAppEnterprise_s* IPCEnterpriseListContext::FindById(const char* id) {
  if (id == nullptr) return nullptr;
  for (int32_t i = 0; i < list_.count(); ++i) {
    IPCAppEnterprise_s* e = list_.get(i);
    if (e != nullptr && std::strcmp(e->vmsId, id) == 0) return e;
  }
  return nullptr;
}

int IPCEnterpriseListContext::SetRequestFailed(IPCVmsError* error) {
  if (error == nullptr) return -1;
  error->code = -1;
  error->text = kVmsRequestErrorText;
  return 0;
}

// Leaves the same -1 as SetRequestFailed; only the empty text differs.
int IPCEnterpriseListContext::ClearError(IPCVmsError* error) {
  if (error == nullptr) return -1;
  error->code = -1;
  error->text.clear();
  return 0;
}

bool IPCEnterpriseListContext::Clear(int lock) {
  if (lock) Lock();
  list_.deleteAllItems();
  if (lock) Unlock();
  return true;
}

// The count includes what target already held: 2 there plus 3 copied returns 5. A failed copy ends
// the loop, keeping the earlier ones.
int32_t IPCEnterpriseListContext::Copy(IPCENTERPRISELIST* target) {
  if (target == nullptr) return 0;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < list_.count(); ++i) {
    if (list_.get(i) != nullptr && target->addCopy(*list_.get(i)) != 0) {
      stores_log_error("IPCEnterpriseListContext:: no memory for an enterprise copy\n");
      break;
    }
  }
  return target->count();
}

void IPCEnterpriseListContext::SetCurrentEnterprise(const IPCAppEnterprise_s& source, const char* url) {
  SemGuard guard(&lock_);
  // Resets the daylight-saving fields to their defaults, as they are not copied below. source must
  // therefore not refer to current_ itself, which is emptied here before it is read.
  current_ = IPCAppEnterprise_s();
  str_copy_field(current_.vmsId, source.vmsId);
  str_copy_field(current_.vmsName, source.vmsName);
  str_copy_field(current_.onlineStatus, source.onlineStatus);
  str_copy_field(current_.ownerAccountId, source.ownerAccountId);
  str_copy_field(current_.timeZone, source.timeZone);
  str_copy_field(current_.url, url != nullptr ? url : "");
  current_.notCloud = source.notCloud;
}

IPCAppEnterprise_s IPCEnterpriseListContext::CopyCurrentEnterprise() {
  SemGuard guard(&lock_);
  return current_;
}

std::string IPCEnterpriseListContext::CopyTempKey() {
  SemGuard guard(&lock_);
  return temp_key_;
}

std::string IPCEnterpriseListContext::CopyUserRole() {
  SemGuard guard(&lock_);
  return user_role_;
}

IPCVmsError IPCEnterpriseListContext::CopyLastError() {
  SemGuard guard(&lock_);
  return last_error_;
}
