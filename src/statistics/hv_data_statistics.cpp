/*
 * Offers the tracking calls as plain functions over two singletons, the event generator and the
 * statistics module. A timed event goes through begin, phases and end under one id and reaches the
 * module only when it ends; the Track functions build a complete record at once and pass it on
 * directly. Both ways meet in TakeRecord().
 */
#include "statistics/internal/hv_data_statistics.h"

#include "statistics/internal/hv_data_event_generator.h"
#include "statistics/internal/hv_data_statistics_module.h"

uint32_t HvDataStatistics_BeginEvent(const char* name, const char* user) {
  return HvDataKernelEventGenerator::Instance()->Begin(name, user);
}

void HvDataStatistics_AddPhase(uint32_t id, int32_t replace, const char* name, uint64_t duration_ms, int32_t ec,
                               const char* clip, const HvDataParams* params) {
  HvDataKernelEventGenerator::Instance()->AddPhase(id, replace, name, duration_ms, ec, clip, params);
}

void HvDataStatistics_EndEvent(uint32_t id, int32_t ec, const HvDataParams* params, int64_t duration_ms) {
  HvDataEventRecord record;
  // False for an id that is unknown, already ended or canceled; nothing is recorded then.
  if (HvDataKernelEventGenerator::Instance()->End(&record, id, ec, params, duration_ms)) {
    HvDataStatisticsModule::Instance()->TakeRecord(record);
  }
}

void HvDataStatistics_CancelEvent(uint32_t id) { HvDataKernelEventGenerator::Instance()->Cancel(id); }

void HvDataStatistics_TrackEvent(const char* type, const char* name, const char* user, const char* path,
                                 const HvDataParams* params) {
  // Tracked records share id 0, so only name and time tell them apart.
  HvDataEventRecord record(name, user, type, path, params, 0);
  HvDataStatisticsModule::Instance()->TakeRecord(record);
}

void HvDataStatistics_TrackCommonEvent(const char* name, const char* user, const char* path,
                                       const HvDataParams* params) {
  HvDataStatistics_TrackEvent("common", name, user, path, params);
}

void HvDataStatistics_TrackExceptionEvent(const char* name, const char* user, const char* paths,
                                          const HvDataParams* params) {
  // Must come before the record is made, since its constructor reads the pvi; the other way round
  // the record would carry the old one.
  HvDataStatisticsModule::Instance()->UpdatePvi();
  HvDataStatistics_TrackEvent("exception", name, user, paths, params);
}

void HvDataStatistics_TrackCommonEventWithNewPvi(const char* name, const char* user, const char* path,
                                                 const HvDataParams* params) {
  HvDataStatisticsModule::Instance()->UpdatePvi();
  HvDataStatistics_TrackCommonEvent(name, user, path, params);
}

void HvDataStatistics_FlushCache() { HvDataStatisticsModule::Instance()->FlushCache(); }
