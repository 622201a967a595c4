// Checks of the ids that go into request paths, so a value cannot change the
// request target. Pure functions.
#pragma once

namespace cloudapi {

constexpr int kIdEmpty = -7;    // the schema's "empty but required"
constexpr int kIdInvalid = -2;  // the schema's "invalid"

// A VMS id: exactly 32 hexadecimal digits. 0, kIdEmpty or kIdInvalid.
int CheckVmsId(const char* vmsId);

}  // namespace cloudapi
