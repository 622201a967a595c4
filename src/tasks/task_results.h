// The result codes of the task framework: what a task's result field and its
// result message carry (0 success, a negative code otherwise). -10 says the
// server's or device's own code is in the error-code field.
#pragma once

enum {
  kResultOk = 0,
  kResultFailed = -1,
  kResultTimeout = -2,
  kResultBusy = -3,
  kResultNoDevice = -6,
  kResultServerCode = -10,
  kResultCancelled = -13,
  kResultUnreachable = -15,
  kResultCertificate = -16,
};
