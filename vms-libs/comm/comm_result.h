// Result codes a request engine posts in its result messages (the HV_COMM_
// rows of platform/result.h), and the limit on the values one reply may store.
#pragma once

#include "platform/result.h"

enum {
  // The most values one reply may store (a 1 MiB reply could hold about half a
  // million); a reply past it fails as unparsable and stores nothing.
  COMM_REPLY_VALUE_MAX = 65536,
};
