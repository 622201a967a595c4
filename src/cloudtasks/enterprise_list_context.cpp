/*
 * Keeps the enterprise list and a separate copy of the current enterprise, both behind one mutex.
 * Readers get copies, of the whole list or of the selected id, so they need no lock afterwards;
 * FindById instead hands out a pointer into the list. The error and text helpers work only on the
 * caller's objects and take no lock.
 */
#include "cloudtasks/enterprise_list_context.h"

#include <cstddef>
#include <cstring>

#include "cloudtasks/alarm_lists.h"
#include "util/bounded_copy.h"

// The record's layout the current enterprise is cut from: five texts of 128
// bytes from byte 0, the word at byte 768.
static_assert(offsetof(HvWEnterprises_s, vmsName) == 128, "enterprise layout");
static_assert(offsetof(HvWEnterprises_s, timeZone) == 512, "enterprise layout");
static_assert(offsetof(HvWEnterprises_s, notCloud) == 768, "enterprise layout");

IPCEnterpriseListContext::IPCEnterpriseListContext() { sem_create_mutex(&lock_); }

IPCEnterpriseListContext::~IPCEnterpriseListContext() {
  list_.free(1);
  sem_close(&lock_);
}

// Pass 0 for lock when the caller already holds it.
bool IPCEnterpriseListContext::Clear(int lock) {
  if (lock) Lock();
  list_.deleteAllItems();
  if (lock) Unlock();
  return true;
}

// Entries are added to what out already holds, and the result is out's total count.
int32_t IPCEnterpriseListContext::Copy(IPCENTERPRISELIST* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < list_.count(); ++i) out->addCopy(*list_.get(i));
  return out->count();
}

// Takes no lock: the caller must hold it during the search and for as long as the returned entry
// is used.
IPCAppEnterprise_s* IPCEnterpriseListContext::FindById(const char* id) {
  if (id == nullptr) return nullptr;
  for (int32_t i = 0; i < list_.count(); ++i) {
    if (strcmp(list_.get(i)->vmsId, id) == 0) return list_.get(i);
  }
  return nullptr;
}

bool IPCEnterpriseListContext::GetSelectedId(char* out, size_t cap) {
  if (out == nullptr || cap == 0) return false;
  SemGuard guard(&lock_);
  const IPCAppEnterprise_s* e = list_.get(selected_);
  if (e == nullptr || e->vmsId[0] == '\0') return false;
  str_copy_bounded(out, cap, e->vmsId);
  return true;
}

int IPCEnterpriseListContext::SetRequestFailed(IPCEnterpriseError* error) {
  if (error == nullptr) return -1;
  error->code = -1;
  error->text = kVmsRequestErrorText;
  return 0;
}

int IPCEnterpriseListContext::ClearError(IPCEnterpriseError* error) {
  if (error == nullptr) return -1;
  // The code is -1 here as in SetRequestFailed; only the text tells the two apart.
  error->code = -1;
  error->text.clear();
  return 0;
}

int IPCEnterpriseListContext::ClearText(std::string* text) {
  if (text == nullptr) return -1;
  text->clear();
  return 0;
}

int IPCEnterpriseListContext::SetCurrentEnterprise(const IPCAppEnterprise_s& source, const char* text) {
  SemGuard guard(&lock_);
  const char* base = reinterpret_cast<const char*>(&source);
  for (int i = 0; i < 5; ++i) {
    // The texts start at bytes 0, 128, 256, 384 and 512, which is why the asserts above fix the
    // layout.
    str_copy_bounded_n(current_.texts[i], kEnterpriseTextLen, base + i * kEnterpriseTextLen, kEnterpriseTextLen - 1);
  }
  str_copy_bounded_utf8(current_.texts[5], kEnterpriseTextLen, text != nullptr ? text : "");
  current_.word = source.notCloud;
  return 0;
}
