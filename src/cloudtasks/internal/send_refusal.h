// How the cloud tasks report a request their request object refused.
#pragma once
#include <cstdint>

#include "platform/result.h"

// A refused value (schema range, malformed VMS id) may come back as -2, which
// the task base would report as a lost reply; it is a failure. Other codes
// pass unchanged.
inline int32_t RefusedAsFailure(int32_t comm_id) { return comm_id == HV_RESULT_TIMEOUT ? HV_RESULT_FAILED : comm_id; }
