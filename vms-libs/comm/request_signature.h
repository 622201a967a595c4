// The order and security signatures of the signed cloud APIs, and the order
// signing salt. The salt is a deployment setting (salt.order), process-wide,
// never logged and never compiled in: without it nothing is signed.
// Thread-safety: the signatures are reentrant; the salt setter is for start-up.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kRequestSignatureSize = 41;  // 40 lower-case hex digits + terminator

// The order signing salt in use ("" when none is set).
const char* order_signature_salt();
// Sets the salt (at most 127 characters); null or "" clears it. 0, or -1 for a
// text that is too long (the salt is then cleared).
int set_order_signature_salt(const char* salt);

// t = whole seconds of epoch_ms times 1000; out = SHA-1 of the decimal t followed
// by the salt. Returns t, or -1 without a salt or when the digest fails.
int64_t order_signature(int64_t epoch_ms, char* out);

// out = SHA-1 of the token followed by the decimal (timespan / 1000), where
// timespan is the request's own millisecond text. 0, or -1 for a null argument or
// a timespan that is not a number.
int security_signature(const char* token, const char* timespan, char* out);
