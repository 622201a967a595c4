// The context's reactions at fixed points of other units: a push about the
// share lists, the text of a finished download, and the slot that no request
// of this program supports. Caller's thread; the share list is reached through
// its atomic pointer and locks itself.
#include "cloudtasks/share_list_context.h"
#include "context/ipc_app_context.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kPushAboutShares = 2;
constexpr int32_t kBroadcastSharesChanged = 3;
constexpr int32_t kResultStorageFull = -17;
constexpr size_t kResultTextSize = 512;

}  // namespace

namespace {

int NothingBehind(const char* slot) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s has no work behind it in this program\n", slot);
  return -1;
}

}  // namespace

int IPCAppContext::ReturnZeroStub() { return NothingBehind("ReturnZeroStub"); }
int IPCAppContext::ReturnZeroStub2() { return NothingBehind("ReturnZeroStub2"); }
int IPCAppContext::ReturnZeroStub3() { return NothingBehind("ReturnZeroStub3"); }
int IPCAppContext::ReturnZeroStub4() { return NothingBehind("ReturnZeroStub4"); }
int IPCAppContext::AddDeviceStub() { return NothingBehind("AddDeviceStub"); }

int IPCAppContext::NotSupported() {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: request not supported\n");
  return -1;
}

int IPCAppContext::OnRecvPush(const IPCPushRecord_s* push) {
  if (push == nullptr) return 0;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: OnRecvPush : %s\n", push->text != nullptr ? push->text : "");
  if (push->message_type != kPushAboutShares) return 0;
  IPCShareListContext* shares = share_list_.load(std::memory_order_acquire);
  if (shares == nullptr) return 0;
  switch (push->kind) {
    case 2:
    case 5:
      shares->SetRefreshFlag(1);
      BroadcastMessage(kBroadcastSharesChanged, 0, 1, 0);
      break;
    case 0:
    case 3:
    case 4:
      BroadcastMessage(kBroadcastSharesChanged, 0, 1, 0);
      break;
    default:
      break;
  }
  return 0;
}

int IPCAppContext::SetDownloadResultText(IPCDownloadResult_s* record, int32_t download_code) {
  if (record == nullptr) return -1;
  record->result = IPCUtils::MapDownloadResult(download_code);
  int text_id = kMsgDownloadFailed;
  if (record->result == 0) text_id = kMsgDownloadOk;
  if (record->result == kResultStorageFull) text_id = kMsgNoStorageSpace;
  char text[kResultTextSize];
  IPCUtils::GetMessageTextUnchecked(text, sizeof(text), text_id);
  record->stash_id = stash_.PutMessage(0, 0, text);
  return 0;
}
