// The one redaction step for everything the SDK logs about requests and replies:
// URLs, header lines and JSON or form bodies. Values of secret keys are replaced
// by "***". Pure function over caller buffers; thread-safe.
#pragma once
#include <cstddef>

// Copies `in` to `out` (capacity `cap`, always terminated) with secret values masked.
// A key is secret when, compared without regard to case, it is "stok",
// "authorization", or ends with "password", "passwd", "token", "cookie" or
// "secret" (so localPassword, csrfToken, bizToken, sharerBizToken, uploadToken,
// X-Token, CSRF-TOKEN, Set-Cookie all count). Recognised forms:
//   JSON   "key": "value" / "key": 123 (also the escaped \"key\":\"value\" form)
//   query  key=value up to & ; , blank quote or line end
//   header key: value up to the line end
// 0 written whole, 1 cut to fit, -1 null output or capacity 0 (null input = empty).
int log_redact(const char* in, char* out, size_t cap);

// 1 when the key (len characters) is one whose value is masked, else 0.
int log_redact_is_secret_key(const char* key, size_t len);

// Request and response bodies are logged only from this detail level up, and then
// only through log_redact.
constexpr int kLogBodyMinLevel = 5;
