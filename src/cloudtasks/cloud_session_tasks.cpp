/*
 * Runs cloud login and logout as single-step handler tasks that hand the work to the host. A login
 * needs SetLogin to succeed before the task is posted, since Run reads only the copies kept in the
 * task.
 */
#include "cloudtasks/cloud_session_tasks.h"

#include <cstring>

#include "util/secret_wipe.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The strict comparison leaves room for the terminator: a 65-byte field takes at most 64
// characters.
bool Fits(const char* text, size_t field) { return text != nullptr && std::strlen(text) < field; }

}  // namespace

IPCAPPCLOUDLOGINTASK::IPCAPPCLOUDLOGINTASK(int32_t* id_out, CloudTaskHost* host) : HostedTask(id_out, host) {}

// Covers a task that is destroyed without ever having run.
IPCAPPCLOUDLOGINTASK::~IPCAPPCLOUDLOGINTASK() { secret_wipe(password_, sizeof password_); }

int IPCAPPCLOUDLOGINTASK::SetLogin(const char* user, const char* password, int32_t a, int32_t b, int32_t c, int32_t d) {
  // Both texts are checked before either is copied, so a refusal changes nothing.
  if (!Fits(user, sizeof user_) || !Fits(password, sizeof password_)) return -1;
  str_copy_field(user_, user);
  str_copy_field(password_, password);
  options_[0] = a;
  options_[1] = b;
  options_[2] = c;
  options_[3] = d;
  return 0;
}

int IPCAPPCLOUDLOGINTASK::Run() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppHandlerCloud:: Handle login\n");
  // The host takes the options in the order A, D, B, C.
  const int r = host_->CloudLogin(GetTaskId(), user_, password_, options_[0], options_[3], options_[1], options_[2]);
  secret_wipe(password_, sizeof password_);
  return r;
}

IPCAPPCLOUDLOGOUTTASK::IPCAPPCLOUDLOGOUTTASK(int32_t* id_out, CloudTaskHost* host) : HostedTask(id_out, host) {}

int IPCAPPCLOUDLOGOUTTASK::Run() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppHandlerCloud:: Handle logout\n");
  char text[kResultTextLen] = {};
  result_ = host_->CloudLogout(error_code_, text);
  PostResult(text, kResultKindUsual, 0, 0, nullptr);
  // A failed logout also returns 0; its outcome travels in the posted message.
  return 0;
}
