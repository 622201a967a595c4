/*
 * Passes task reports on to the tracking functions, with the id from BeginEvent as the link that
 * AddPhase and EndEvent hand back; on the way only number types and negative phase durations
 * change.
 */
#include "statistics/hv_data_statistics_service.h"

#include "statistics/internal/hv_data_statistics.h"

HvDataStatisticsService* HvDataStatisticsService::Instance() {
  static HvDataStatisticsService service;
  return &service;
}

// Event ids carry prefix 6 in their top byte, so they stay positive as int32.
int32_t HvDataStatisticsService::BeginEvent(const char* name, const char* user_name) {
  return static_cast<int32_t>(HvDataStatistics_BeginEvent(name, user_name));
}

void HvDataStatisticsService::AddPhase(int32_t event_id, int32_t replace, const char* phase_name, int64_t duration_ms,
                                       int32_t error, const char* clip_text, const IPCStatisticsParams* params) {
  // A negative duration becomes 0; cast directly, -1 would turn into 18446744073709551615 ms.
  HvDataStatistics_AddPhase(static_cast<uint32_t>(event_id), replace, phase_name,
                            duration_ms > 0 ? static_cast<uint64_t>(duration_ms) : 0, error, clip_text, params);
}

void HvDataStatisticsService::EndEvent(int32_t event_id, int32_t error, const IPCStatisticsParams* params,
                                       int64_t duration_ms) {
  // Unlike in AddPhase, the duration goes on as it is, negative values included.
  HvDataStatistics_EndEvent(static_cast<uint32_t>(event_id), error, params, duration_ms);
}
