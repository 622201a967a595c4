/*
 * Turns progress reports into phases of one statistics event, which StartTrace opens and EndTrace
 * closes. CancelTrace and the destructor drop an open event only when auto_cancel_ is non-zero.
 * event_id_ links the calls: at 0 no event is open, and ReportProgress and EndTrace return -1. A
 * phase is added when the next named one is reported, because its duration is known only then.
 */
#include "statistics/internal/hv_kernel_data_collect_listener.h"

#include "platform/clock.h"
#include "statistics/internal/hv_data_statistics.h"

namespace {
std::string Cut(const char* text, size_t max) {
  std::string s = text != nullptr ? text : "";
  return s.size() > max ? s.substr(0, max) : s;
}
}  // namespace

HvKernelDataCollectListener::HvKernelDataCollectListener(const char* user_name, const char* event_name,
                                                         int32_t auto_cancel)
    : auto_cancel_(auto_cancel),
      user_name_(Cut(user_name, kListenerTextLen - 1)),
      event_name_(Cut(event_name, kListenerTextLen - 1)) {}

HvKernelDataCollectListener::~HvKernelDataCollectListener() {
  if (event_id_ != 0 && auto_cancel_ != 0) HvDataStatistics_CancelEvent(event_id_);
}

int32_t HvKernelDataCollectListener::StartTrace() {
  event_id_ = HvDataStatistics_BeginEvent(event_name_.c_str(), user_name_.c_str());
  return 0;
}

int32_t HvKernelDataCollectListener::EndTrace(int32_t code, HvDataParams* params) {
  if (event_id_ == 0) return -1;
  HvDataParams own;
  // FillEndParams is handed a map even for null params.
  HvDataParams* used = params != nullptr ? params : &own;
  FillEndParams(used);
  HvDataStatistics_EndEvent(event_id_, code, used, -1);
  event_id_ = 0;
  last_progress_ms_ = 0;
  current_phase_.clear();
  return 0;
}

int32_t HvKernelDataCollectListener::ReportProgress(int64_t a, int32_t code, const HvDataParams* params) {
  if (event_id_ == 0) return -1;
  const std::string phase = PhaseName(a, code, params);
  if (phase.empty()) return 0;
  const uint64_t now = static_cast<uint64_t>(plat::monotonic_ms());
  // Reports at 1000 and 1250 ms add the first phase with 250 ms. Its name and clip are the stored
  // ones, while code and params come from the report that ends it.
  if (last_progress_ms_ != 0 && last_progress_ms_ != now) {
    HvDataStatistics_AddPhase(event_id_, 0, current_phase_.c_str(), now - last_progress_ms_, code, clip_.c_str(),
                              params);
  }
  last_progress_ms_ = now;
  current_phase_ = phase;
  clip_.clear();
  return 0;
}

void HvKernelDataCollectListener::CancelTrace() {
  if (auto_cancel_ != 0 && event_id_ != 0) {
    HvDataStatistics_CancelEvent(event_id_);
    event_id_ = 0;
  }
}

void HvKernelDataCollectListener::SetClip(const char* clip) { clip_ = Cut(clip, kListenerClipLen - 1); }
