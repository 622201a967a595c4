/*
 * Keeps the events that have begun but not ended, each as a list under its id. Begin() puts the
 * record first in the list, AddPhase() appends phases behind it, and End() folds them into the
 * record's ep and hands out the finished record. Cancel() drops the list instead. One lock guards
 * the map, and it is held only while a list is looked up, changed or taken out, so JSON building
 * and logging run without it.
 */
#include "statistics/internal/hv_data_event_generator.h"

#include "comm/hv_json.h"
#include "util/hvwlog.h"
#include "util/sem.h"
#include "util/time_util.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_STATISTICS;
constexpr uint32_t kEventIdPrefix = 6;

void LogCanceled(uint32_t id) {
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: [%u] the event canceled\n", id);
}
}  // namespace

HvDataKernelEventGenerator::HvDataKernelEventGenerator() { idgen_init(&ids_, kEventIdPrefix); }

HvDataKernelEventGenerator::~HvDataKernelEventGenerator() { idgen_destroy(&ids_); }

HvDataKernelEventGenerator* HvDataKernelEventGenerator::Instance() {
  // Made before main by the initialiser below, so tracking from any thread
  // finds it ready; destroyed at exit with every open event.
  static HvDataKernelEventGenerator generator;
  return &generator;
}

namespace {
HvDataKernelEventGenerator* const kMadeBeforeMain = HvDataKernelEventGenerator::Instance();
}  // namespace

uint32_t HvDataKernelEventGenerator::Begin(const char* name, const char* user) {
  uint32_t id = idgen_next(&ids_);
  // Constructed before the lock is taken, because the constructor hashes, logs and asks the
  // statistics module for the pvi.
  auto record = std::make_shared<HvDataEventRecord>(name, user, "core", "", nullptr, id);
  {
    SemGuard guard(&lock_);
    ItemList& items = events_[id];
    items.clear();  // the counter wrapped onto an event still open
    items.push_back(std::move(record));
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: [%u] the event (%s) recorded begin\n", id,
               name != nullptr ? name : "");
  return id;
}

void HvDataKernelEventGenerator::AddPhase(uint32_t id, int32_t replace, const char* name, uint64_t duration_ms,
                                          int32_t ec, const char* clip, const HvDataParams* params) {
  const HvDataParams* given = params != nullptr && !params->empty() ? params : nullptr;
  auto phase = std::make_shared<HvDataEventPhase>(name, duration_ms, ec, clip, given);
  {
    SemGuard guard(&lock_);
    auto it = events_.find(id);
    // An id that was never begun, or has already ended or been canceled, is ignored.
    if (it == events_.end()) return;
    ItemList& items = it->second;
    bool replaced = false;
    if (replace != 0) {
      // Searches from the newest item and cuts the list there, so phases added after the match go
      // too: with A, B, C in the list, replacing B leaves A and the new B. Without a match the
      // phase is appended below.
      for (size_t i = items.size(); i-- > 0;) {
        if (items[i]->GetName() == phase->GetName()) {
          items.resize(i);
          items.push_back(phase);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) items.push_back(phase);
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: [%u] track phase (%s) with result: %d\n", id,
               phase->GetName().c_str(), ec);
}

bool HvDataKernelEventGenerator::End(HvDataEventRecord* out, uint32_t id, int32_t ec, const HvDataParams* params,
                                     int64_t duration_ms) {
  ItemList items;
  {
    SemGuard guard(&lock_);
    auto it = events_.find(id);
    if (it == events_.end()) return false;
    // Taking the list out under the lock lets only one End() or Cancel() have the event; a second
    // call with the same id finds nothing.
    items = std::move(it->second);
    events_.erase(it);
  }
  // The items are this call's alone now: the rest works without the lock.
  if (items.empty() || !items.front()->CopyTo(out)) return false;
  // A negative duration means "measure it": begun at ct 1000 and ended at 1250, the event gets td
  // 250.
  if (duration_ms < 0) duration_ms = time_local_ms() - static_cast<int64_t>(out->GetCt());
  cJSON* ep = cJSON_CreateObject();
  hv_json_add_int64(ep, "td", duration_ms);
  cJSON_AddNumberToObject(ep, "ec", ec);
  if (params != nullptr && !params->empty()) cJSON_AddItemToObject(ep, "op", HvDataParamsToJson(*params));
  // Item 0 is the record itself, so phases start at index 1, and "es" is left out when there are
  // none.
  if (items.size() > 1) {
    cJSON* phases = cJSON_CreateArray();
    for (size_t i = 1; i < items.size(); ++i) cJSON_AddItemToArray(phases, items[i]->ToJson());
    cJSON_AddItemToObject(ep, "es", phases);
  }
  out->SetEp(hv_json_print(ep));
  cJSON_Delete(ep);
  hvwlog_print(kLogModule, HVLOG_INFO,
               "HvDataStatisticsModule:: [%u] the event end record with error: %d and duration %lld ms\n", id, ec,
               static_cast<long long>(duration_ms));
  LogCanceled(id);
  return true;
}

void HvDataKernelEventGenerator::Cancel(uint32_t id) {
  // Declared outside the locked block, so the items are destroyed after the lock is released.
  ItemList released;
  {
    SemGuard guard(&lock_);
    auto it = events_.find(id);
    if (it != events_.end()) {
      released = std::move(it->second);
      events_.erase(it);
    }
  }
  LogCanceled(id);
}
