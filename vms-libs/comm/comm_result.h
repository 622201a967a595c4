// Result codes a request engine posts in its result messages, and the limit on
// the values one reply may store.
#pragma once

enum {
  COMM_RESULT_OK = 0,
  COMM_RESULT_TRANSFER_DONE = 1,
  COMM_RESULT_PARSE = -1,
  COMM_RESULT_TIMEOUT = -2,
  COMM_RESULT_CANCELLED = -3,
  COMM_RESULT_RING_FULL = -4,
  COMM_RESULT_NETWORK = -5,
  COMM_RESULT_CERTIFICATE = -6,
  // The most values one reply may store (a 1 MiB reply could hold about half a
  // million); a reply past it fails as unparsable and stores nothing.
  COMM_REPLY_VALUE_MAX = 65536,
};
