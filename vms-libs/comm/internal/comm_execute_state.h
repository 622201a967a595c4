// The execute states of a request by name, and the one function through which
// a request's execute state changes (so that every change can be logged as
// "old -> new"). The caller holds the lock that guards the request.
#pragma once
#include <cstdint>

#include "comm/internal/comm_method.h"

// "IDLE" for a request not yet submitted (0), "CREATE", "SEND", "RECEIVE",
// "PARSE", "DONE"; "?" for any other number.
const char* comm_execute_state_name(int32_t state);
// Sets m's execute state. A change is logged at the detail level (4) as
// "old -> new" when logLevel (the engine's) and the log both take that level;
// owner names the engine in the line.
void comm_execute_state_set(CommMethod* m, int32_t state, const void* owner, int logLevel);
