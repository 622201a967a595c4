// The one redaction step for everything the SDK logs about requests and replies:
// URLs, header lines and JSON or form bodies. Values of secret keys are replaced
// by "***". Pure function over caller buffers; thread-safe.
#pragma once
#include <cstddef>

#include "util/hvwlog.h"

// Copies `in` to `out` (capacity `cap`, always terminated) with secret values masked.
// A key is secret when, compared without regard to case, it is "stok",
// "authorization" or "iv", or ends with "password", "passwd", "token", "cookie",
// "secret", "key", "sign", "signature", "sid", "sessionId" or "prePayId" (so
// localPassword, uPassword, csrfToken, bizToken, sharerBizToken, X-Token,
// CSRF-TOKEN, Set-Cookie, appKey, uploaderKey, HEMS_SID all count). Recognised forms:
//   JSON   "key": "value" / "key": 123 / "key": [..] / {..}, with any JSON white
//          space around the colon, and the same inside JSON carried as a string
//          at any escaping depth (\"key\":\t\"value\", \\\"key\\\":...)
//   query  key=value up to & ; , blank quote or line end
//   header key: value up to the line end
// A key also starts right after an escaped line break or tab ("\r\nCookie: ..."
// inside a string). A masked value takes with it every secret form that starts
// inside it and runs on past it (a JSON key in a header value whose colon
// follows on the next line), so a secret in any of these forms stays masked
// whatever the line breaks around it.
// 0 written whole, 1 cut to fit, -1 null output or capacity 0 (null input = empty).
int log_redact(const char* in, char* out, size_t cap);

// A masked copy of a URL (or any text) for one log call; every logged URL goes
// through it: hvwlog_print(m, l, "... %s", LogRedacted(url).text).
struct LogRedacted {
  explicit LogRedacted(const char* in) { log_redact(in, text, sizeof text); }
  char text[2048];
};

// Texts masked so far in this process: tests and benchmarks check with it that
// a log line the log does not take cost no masking.
unsigned long log_redact_count();

// 1 when the key (len characters) is one whose value is masked, else 0.
int log_redact_is_secret_key(const char* key, size_t len);

// Request and response bodies are logged only from this level up (one past
// HVLOG_DETAIL, so a detail log does not hold them), and then only through log_redact.
constexpr int kLogBodyMinLevel = HVLOG_DETAIL + 1;
