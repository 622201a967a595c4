/*
 * Stores a request's execute state and logs each real change by name, when both the caller's level
 * and the engine module's allow detail.
 */
#include "comm/internal/comm_execute_state.h"

#include "util/hvwlog.h"

namespace {

constexpr int kStateLogLevel = HVLOG_DETAIL;

// Indexed by state number.
const char* const kStateNames[] = {"IDLE", "CREATE", "SEND", "RECEIVE", "PARSE", "DONE"};
// Checks the count only: six names require DONE to be 5, their order is kept by hand.
static_assert(sizeof kStateNames / sizeof kStateNames[0] == HVWCOMM_EXECUTE_STATE_DONE + 1,
              "one name for every execute state");

}  // namespace

const char* comm_execute_state_name(int32_t state) {
  if (state < 0 || state > HVWCOMM_EXECUTE_STATE_DONE) return "?";
  return kStateNames[state];
}

// The store comes before the log checks, so the state changes even when nothing is printed.
void comm_execute_state_set(CommMethod* m, int32_t state, const void* owner, int logLevel) {
  const int32_t old = m->iExecuteState;
  m->iExecuteState = state;
  if (old == state || logLevel < kStateLogLevel || !hvwlog_enabled(HVLOG_MODULE_ENGINE, kStateLogLevel)) return;
  hvwlog_print(HVLOG_MODULE_ENGINE, kStateLogLevel, "(0x%p): request %d execute state %s -> %s\n", owner,
               comm_method_id(m), comm_execute_state_name(old), comm_execute_state_name(state));
}
