// Context helpers beside the cloud-service API: the app configuration request
// with its optional comm id, the pruning of a preview-window layout against the
// device list, the removal of a device's authentication-completed mark, the two
// auxiliary lists, and the receipt region table. Caller's thread.
// Lock order: the device-list lock alone, one layout entry at a time.
#include <cinttypes>

#include "context/ipc_app_context.h"
#include "context/internal/receipt_regions.h"
#include "devicemodel/device_list_context.h"
#include "stores/app_config.h"
#include "stores/window_layout.h"
#include "util/bounded_copy.h"

namespace {

constexpr int32_t kNothingSent = static_cast<int32_t>(0x80000000u);
constexpr int32_t kPruneMissing = 1;
constexpr int32_t kPruneUnusedChannels = 2;

}  // namespace

int IPCAppContext::GetAppConfig(int32_t* id_out, int32_t* comm_out) {
  // The task has sent nothing when this returns: its comm id is the
  // not-sent marker.
  if (comm_out != nullptr) *comm_out = kNothingSent;
  return RequestAppConfig(id_out);
}

int IPCAppContext::PruneWindowLayout(IPCWindowLayout* layout, int32_t mode) {
  if (layout == nullptr || (mode != kPruneMissing && mode != kPruneUnusedChannels)) return 0;
  IPCDeviceListContext* list = GetDeviceListContext();
  if (list == nullptr) return 0;
  for (int32_t i = 0; i < kLayoutWindows; ++i) {
    IPCLayoutWindow& window = layout->windows[i];
    if (window.deviceId == -1) continue;
    list->Lock();
    // The preview mode doubles as the list kind the layout's devices live in.
    const int32_t kind = app_config_ != nullptr ? app_config_->GetLayoutMode() : 0;
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{window.deviceId, kind, -1}, 0);
    bool clear = d == nullptr;
    if (d != nullptr && mode == kPruneUnusedChannels && window.channelId != -1) {
      IPCChannelList* channels = d->GetChannelList();
      for (int32_t c = 0; c < channels->count(); ++c) {
        IPCChannel* channel = channels->get(c);
        if (channel->GetChannelId() == window.channelId) {
          clear = channel->IsEnabled() == 0;
          break;
        }
      }
    }
    if (clear) layout->ResetWindow(i);
    list->Unlock();
  }
  return 0;
}

int IPCAppContext::ClearAuthenticationCompleted(int64_t device_id) {
  if (app_config_ == nullptr) return -1;
  char key[kAppConfigKeyLen] = {};
  if (str_format_bounded(key, sizeof key, "/dev%" PRId64 "/IsAuthenticationCompleted", device_id) != 0) return -1;
  return app_config_->DeleteKey(key);
}

std::vector<void*>* IPCAppContext::GetAuxPointerList(std::vector<void*>* out) {
  if (out != nullptr) *out = aux_pointers_;
  return out;
}

std::vector<IPCAuxRecord_s>* IPCAppContext::GetAuxRecordList(std::vector<IPCAuxRecord_s>* out) {
  if (out != nullptr) *out = aux_records_;
  return out;
}

void IPCAppContext::AddAuxPointer(void* value) { aux_pointers_.push_back(value); }

void IPCAppContext::AddAuxRecord(const IPCAuxRecord_s& record) { aux_records_.push_back(record); }

int IPCAppContext::LoadReceiptRegions(const char* path, HvArrayList<IPCAppCloudServiceReceiptProvince>* provinces) {
  return LoadReceiptRegionFile(path, provinces);
}
