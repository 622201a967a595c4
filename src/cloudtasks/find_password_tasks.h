// The phone-based account recovery tasks of the handler thread: ask for a
// reset, send the text-message code, verify it, register the owner's details
// and reset the password. Each sends one signed request on the find-password
// request object; a request whose time the server refused (-5) is sent once
// more with the server's own time. Texts are checked against their fields by
// the request helpers (longer ones make no task).
#pragma once
#include <cstddef>
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/handler_task_bases.h"

enum {
  kFindPwdPhoneLen = 32,
  kFindPwdPhoneMax = 11,  // the registration record and the schema hold 11
  kFindPwdCodeLen = 288,
  kFindPwdTextLen = 50,
};

enum class FindPwdOp { kRequestReset, kSendCode, kVerify, kRegister, kResetPassword };

class IPCAppFindPasswordTask : public CloudTask<IPCBASEFINDPASSWORDTASK> {
 public:
  // a: the phone number; b: the code, or the name (register); c, d, e: the
  // register task's company, address and type.
  IPCAppFindPasswordTask(int32_t* id_out, CloudTaskHost* host, FindPwdOp op, const char* a, const char* b,
                         const char* c, const char* d, const char* e);

 protected:
  int32_t SendRequest() override;
  // The "timespan" of the refused reply.
  int ReadServerTimeStamp(int32_t comm_id, char* out, size_t cap) override;
  // The reset reports its comm id as the value (kind 0): GetResetPassword reads it.
  void Report() override;

 private:
  FindPwdOp op_;
  char phone_[kFindPwdPhoneLen] = {};
  char code_[kFindPwdCodeLen] = {};
  char company_[kFindPwdTextLen] = {};
  char address_[kFindPwdTextLen] = {};
  char type_[kFindPwdTextLen] = {};
};

// -1 (no task) for a missing text or one longer than its field (the phone
// number: 11 characters); else create and post to the handler thread.
int PostFindPassword(CloudTaskHost* host, int32_t* id_out, FindPwdOp op, const char* a, const char* b, const char* c,
                     const char* d, const char* e);
