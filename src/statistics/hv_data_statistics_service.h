// The tasks' statistics service (tasks/task_statistics.h) over the tracking
// functions: what a task reports when it is deleted becomes an event or a
// phase of the process-wide generator. Stateless, so one instance serves every
// context and thread.
#pragma once
#include "tasks/task_statistics.h"

class HvDataStatisticsService : public IPCStatisticsService {
 public:
  static HvDataStatisticsService* Instance();

  int32_t BeginEvent(const char* name, const char* user_name) override;
  void AddPhase(int32_t event_id, int32_t replace, const char* phase_name, int64_t duration_ms, int32_t error,
                const char* clip_text, const IPCStatisticsParams* params) override;
  void EndEvent(int32_t event_id, int32_t error, const IPCStatisticsParams* params, int64_t duration_ms) override;
};
