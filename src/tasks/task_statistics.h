// The usage-statistics service every task reports its tracked event or phase
// to when it is deleted. The context holds a non-owned pointer; a null service
// records nothing. Implementations are called from whichever thread deletes a task.
#pragma once
#include <cstdint>
#include <map>
#include <string>

typedef std::map<std::string, std::string> IPCStatisticsParams;

class IPCStatisticsService {
 public:
  virtual ~IPCStatisticsService() = default;
  // The new event id (0 when none was opened).
  virtual int32_t BeginEvent(const char* name, const char* user_name) = 0;
  virtual void AddPhase(int32_t event_id, int32_t replace, const char* phase_name, int64_t duration_ms, int32_t error,
                        const char* clip_text, const IPCStatisticsParams* params) = 0;
  virtual void EndEvent(int32_t event_id, int32_t error, const IPCStatisticsParams* params, int64_t duration_ms) = 0;
};
