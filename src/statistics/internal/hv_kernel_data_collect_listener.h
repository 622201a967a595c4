// HvKernelDataCollectListener: lets a long-running job (a download) report
// itself as a tracked event: StartTrace opens it, each ReportProgress closes
// the phase the previous report opened (with the time between the two), and
// EndTrace or CancelTrace finish it. A concrete collector names the phase of a
// report and fills the end parameters. One thread drives a listener.
#pragma once
#include <cstdint>
#include <string>

#include "statistics/internal/hv_data_event.h"

enum {
  kListenerTextLen = 288,
  kListenerClipLen = 48,
};

class HvKernelDataCollectListener {
 public:
  // Texts are cut to 287 characters.
  HvKernelDataCollectListener(const char* user_name, const char* event_name, int32_t auto_cancel);
  // Cancels an open event when auto-cancel is set.
  virtual ~HvKernelDataCollectListener();
  HvKernelDataCollectListener(const HvKernelDataCollectListener&) = delete;
  HvKernelDataCollectListener& operator=(const HvKernelDataCollectListener&) = delete;

  // 0.
  virtual int32_t StartTrace();
  // -1 without an open event; else ends it (duration from the begin) with the
  // collector's end parameters added to params (or to a new map) and 0.
  virtual int32_t EndTrace(int32_t code, HvDataParams* params);
  // -1 without an open event; 0 otherwise (also when the collector names no phase).
  int32_t ReportProgress(int64_t a, int32_t code, const HvDataParams* params);
  void CancelTrace();
  uint32_t GetEventId() const { return event_id_; }
  // The clip text of the next phase report (cut to 47 characters).
  void SetClip(const char* clip);

 protected:
  // The phase a report opens ("" for none).
  virtual std::string PhaseName(int64_t a, int32_t code, const HvDataParams* params) = 0;
  virtual void FillEndParams(HvDataParams* params) = 0;

 private:
  uint32_t event_id_ = 0;
  int32_t auto_cancel_ = 0;
  std::string user_name_;
  std::string event_name_;
  std::string clip_;
  uint64_t last_progress_ms_ = 0;
  std::string current_phase_;
};
