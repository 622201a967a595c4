/*
 * No-op progress and cancel hooks, plus a cancel step that clears the event id so it runs once.
 */
#include "hvdownloader/internal/data_collect_listener.h"

int HvKernelDataCollectListener::ReportProgress(int32_t, int32_t, void*) { return 0; }

int HvKernelDataCollectListener::CancelEvent(int32_t) { return 0; }

void HvKernelDataCollectListener::CancelTrace() {
  if (autoCancel_ == 0 || eventId_ == 0) return;
  CancelEvent(eventId_);
  eventId_ = 0;
}
