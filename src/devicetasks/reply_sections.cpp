/*
 * Both public checks run one shared loop over the request engine's ReplyCarried answers and differ
 * only in the predicate they pass. An answer of 1 means present in the right form, 0 left out, and
 * a negative one malformed. The module is tested before its names, and the first refusal is logged
 * and ends the check.
 */
#include "devicetasks/reply_sections.h"

#include "comm/hvwcommunication.h"
#include "devicemodel/hvwcommhlipc.h"
#include "util/hvwlog.h"

namespace {

// Checks module, then each name: a failure when ReplyCarried gives a value
// that accepted() refuses.
template <typename Accepted>
int Check(HVWCOMMHLIPC* comm, int32_t comm_id, const char* module, std::initializer_list<const char*> names,
          Accepted accepted) {
  HVWCOMMUNICATION* engine = comm != nullptr ? comm->GetComm() : nullptr;
  if (engine == nullptr || module == nullptr) return -1;
  const int whole = engine->ReplyCarried(comm_id, nullptr, module);
  if (!accepted(whole)) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: reply %d carried %s [%s]\n",
                 static_cast<int>(comm_id), whole < 0 ? "a malformed" : "no", module);
    return -1;
  }
  // An accepted module answer of 0 (tables only) still leads through this loop, where absent names
  // give 0 and pass.
  for (const char* name : names) {
    const int held = engine->ReplyCarried(comm_id, name, module);
    if (accepted(held)) continue;
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: reply %d carried %s [%s %s]\n",
                 static_cast<int>(comm_id), held < 0 ? "a malformed" : "no", module, name != nullptr ? name : "");
    return -1;
  }
  return 0;
}

}  // namespace

int ReplyCarriesSections(HVWCOMMHLIPC* comm, int32_t comm_id, const char* module,
                         std::initializer_list<const char*> sections) {
  return Check(comm, comm_id, module, sections, [](int held) { return held == 1; });
}

int ReplyCarriesTables(HVWCOMMHLIPC* comm, int32_t comm_id, const char* module,
                       std::initializer_list<const char*> tables) {
  // Unlike the sections check, 0 passes here, so only a negative answer fails.
  return Check(comm, comm_id, module, tables, [](int held) { return held >= 0; });
}
