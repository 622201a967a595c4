// The tracking functions the rest of the program calls, from any thread: open
// an event, add phases, end or cancel it (the one generator,
// hv_data_event_generator.h), or record a one-shot event. A finished record is
// handed to the statistics module, which caches it once initialised and
// otherwise only logs it.
#pragma once
#include <cstdint>

#include "statistics/internal/hv_data_event.h"

uint32_t HvDataStatistics_BeginEvent(const char* name, const char* user);
void HvDataStatistics_AddPhase(uint32_t id, int32_t replace, const char* name, uint64_t duration_ms, int32_t ec,
                               const char* clip, const HvDataParams* params);
// duration_ms -1 measures from the begin. Hands the record to the module when
// the event was open.
void HvDataStatistics_EndEvent(uint32_t id, int32_t ec, const HvDataParams* params, int64_t duration_ms);
void HvDataStatistics_CancelEvent(uint32_t id);
// A one-shot record (id 0) of the type ("common", "exception").
void HvDataStatistics_TrackEvent(const char* type, const char* name, const char* user, const char* path,
                                 const HvDataParams* params);
void HvDataStatistics_TrackCommonEvent(const char* name, const char* user, const char* path,
                                       const HvDataParams* params);
// Draws a new PVI first; paths are the crash files, separated by ";".
void HvDataStatistics_TrackExceptionEvent(const char* name, const char* user, const char* paths,
                                          const HvDataParams* params);
void HvDataStatistics_TrackCommonEventWithNewPvi(const char* name, const char* user, const char* path,
                                                 const HvDataParams* params);
// With a cache: writes its memory records to its database and waits.
void HvDataStatistics_FlushCache();
