#include "context/app_tasks.h"

#include "context/ipc_app_context.h"
#include "util/hvwlog.h"
#include "util/idgen.h"

namespace {
constexpr int kLogModule = 6;
}

int IPCAPPSTARTTASK::Run() {
  result_ = context_->Start(mode_);
  PostResultMessage(0, 1, 540, kResultKindUsual, 0, 0, nullptr);
  return 0;
}

int IPCAPPSTOPTASK::Run() {
  result_ = context_->Stop();
  PostResultMessage(4, 5, 540, kResultKindUsual, 0, 0, nullptr);
  return 0;
}

int IPCAPPCHANGEMODETASK::Run() {
  result_ = context_->ChangeAppContextMode(mode_);
  PostResultMessage(537, 538, 540, kResultKindUsual, 0, 0, nullptr);
  return 0;
}

int IPCAPPBROADCASTTASK::Run() {
  if (type_ == kBroadcastTokenExpired) context_->ClearCloudUserName();
  HVMESSAGE msg{};
  msg.id = idgen_next(idgen_broadcasts());
  msg.code = type_;
  msg.value = static_cast<uint32_t>(value_);
  msg.extra = value64_;
  msgq* out = context_->GetAppOutQueue(0);
  if (out == nullptr || msgq_post(&msg, out) != 0) {
    hvwlog_print(kLogModule, 2, "IPCAppHandler:: Failed to send broadcast message\n");
    return -1;
  }
  return 0;
}
