// HvKernelDataCollectListener: the usage-statistics hook a download task may
// hold. The task begins a tracked event when its transfer starts and ends or
// cancels it when the task finishes. Abstract; the statistics code supplies the
// concrete collector. Not thread-safe: it is used by the downloader's one thread.
#pragma once
#include <cstdint>

class HvKernelDataCollectListener {
 public:
  HvKernelDataCollectListener() = default;
  // A derived collector cancels its open event in its own destructor (see
  // CancelTrace); the base has no event generator of its own.
  virtual ~HvKernelDataCollectListener() = default;
  HvKernelDataCollectListener(const HvKernelDataCollectListener&) = delete;
  HvKernelDataCollectListener& operator=(const HvKernelDataCollectListener&) = delete;

  // Begins the tracked event: >= 0 and a nonzero event id, or negative on failure.
  virtual int StartTrace() = 0;
  // Ends the open event with the task's result; negative on failure.
  virtual int EndTrace(int32_t code, void* params) = 0;
  // A progress step of the open event; 0.
  virtual int ReportProgress(int32_t step, int32_t code, void* params);
  // Cancels an event with the statistics event generator; 0.
  virtual int CancelEvent(int32_t eventId);

  // When auto-cancel is set and an event is open: cancels it and clears the id.
  void CancelTrace();
  int32_t GetEventId() const { return eventId_; }
  void SetAutoCancel(int32_t on) { autoCancel_ = on; }

 protected:
  int32_t eventId_ = 0;     // nonzero once begun
  int32_t autoCancel_ = 0;  // cancel an open event on CancelTrace
};
