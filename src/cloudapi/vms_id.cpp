/*
 * Accepts a VMS id of exactly 32 hexadecimal digits and tells empty from malformed ones.
 */
#include "cloudapi/internal/vms_id.h"

#include <cstring>

namespace cloudapi {

int CheckVmsId(const char* vmsId) {
  if (vmsId == nullptr || vmsId[0] == '\0') return kIdEmpty;
  size_t n = 0;
  for (; vmsId[n] != '\0'; ++n) {
    const char c = vmsId[n];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    // Stops at a 33rd character, so long texts are not scanned through.
    if (!hex || n >= 32) return kIdInvalid;
  }
  return n == 32 ? 0 : kIdInvalid;
}

}  // namespace cloudapi
