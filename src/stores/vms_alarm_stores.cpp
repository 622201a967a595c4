/*
 * Fills and copies out request result records; the two static setters take no lock, so the caller
 * must hold it when passing a stored record.
 */
#include "stores/vms_alarm_stores.h"

#include "util/bounded_copy.h"

const char kVmsRequestErrorText[] = "VMS service request error. Please try again later.";

void IPCAlarmMessageListContext::SetRequestFailed(IPCAlarmRequestResult* record) {
  if (record == nullptr) return;
  str_copy_field(record->text, kVmsRequestErrorText);
  record->code = -1;
}

// The code matches a failed request's, so only the text tells them apart.
void IPCAlarmMessageListContext::ClearResult(IPCAlarmRequestResult* record) {
  if (record == nullptr) return;
  record->text[0] = '\0';
  record->code = -1;
}

IPCAlarmRequestResult IPCAlarmMessageListContext::CopyMarkReadResult() {
  SemGuard guard(&lock_);
  return mark_read_;
}

IPCAlarmRequestResult IPCAlarmMessageListContext::CopyDeleteResult() {
  SemGuard guard(&lock_);
  return delete_;
}
