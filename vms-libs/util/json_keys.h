// A check of JSON texts for objects that name one key twice, made before a
// reader whose duplicate-key handling is unsafe (Qt's JSON reader leaks the
// first value when a key repeats with an object value) sees the text. Pure
// function; thread-safe.
#pragma once
#include <cstddef>

// 1 when some object of the JSON text names a key twice, 0 when none does,
// -1 when the text is no JSON (a caller treats it as unreadable either way).
int json_text_duplicate_keys(const char* text, size_t len);
