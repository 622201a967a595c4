// Digests of a downloaded file, as lower-case hex: MD5 (32 digits) or
// SHA-256 (64 digits), chosen by the length of the expected text. Thread-safe.
#pragma once
#include <cstddef>

// 1 when the file's digest equals the expected hex text (any case), 0 when it
// differs, -1 when the expected text is neither 32 nor 64 hex digits or the
// file cannot be read.
int file_digest_matches(const char* path, const char* expected_hex);
