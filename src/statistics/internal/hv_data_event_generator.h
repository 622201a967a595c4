// The tracking interface and its one implementation: open events by id, each
// a list that starts with the event's record and goes on with its phases in
// the order they were added. Thread-safe: every operation holds the
// generator's lock for its work on the map. The one instance lives from its
// first use to the end of the process (HvDataKernelEventGenerator::Instance).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/mutex.h"
#include "statistics/internal/hv_data_event.h"
#include "util/idgen.h"

class HvDataEventGenerator {
 public:
  virtual ~HvDataEventGenerator() = default;
  // Opens an event of type "core"; the new id.
  virtual uint32_t Begin(const char* name, const char* user) = 0;
  // replace != 0: the newest item named name (the begin record included) is
  // replaced and every item after it dropped; otherwise the phase is appended.
  virtual void AddPhase(uint32_t id, int32_t replace, const char* name, uint64_t duration_ms, int32_t ec,
                        const char* clip, const HvDataParams* params) = 0;
  // Fills out with the event's record and its ep (td, ec, op?, es?) and forgets
  // the event; duration_ms < 0 measures from the begin. False for an unknown id
  // or an event whose first item is no record (that event is forgotten too).
  virtual bool End(HvDataEventRecord* out, uint32_t id, int32_t ec, const HvDataParams* params,
                   int64_t duration_ms) = 0;
  virtual void Cancel(uint32_t id) = 0;
};

class HvDataKernelEventGenerator : public HvDataEventGenerator {
 public:
  HvDataKernelEventGenerator();
  ~HvDataKernelEventGenerator() override;
  static HvDataKernelEventGenerator* Instance();

  uint32_t Begin(const char* name, const char* user) override;
  void AddPhase(uint32_t id, int32_t replace, const char* name, uint64_t duration_ms, int32_t ec, const char* clip,
                const HvDataParams* params) override;
  bool End(HvDataEventRecord* out, uint32_t id, int32_t ec, const HvDataParams* params, int64_t duration_ms) override;
  void Cancel(uint32_t id) override;

 private:
  typedef std::vector<std::shared_ptr<HvDataEvent>> ItemList;

  plat::Mutex lock_;
  std::map<uint32_t, ItemList> events_;  // guarded by lock_
  idgen ids_;                            // its own lock
};
