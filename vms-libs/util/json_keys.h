// A check of JSON texts for objects that name one key twice, made before a
// reader whose duplicate-key handling is unsafe (Qt's JSON reader leaks the
// first value when a key repeats with an object value) sees the text. Pure
// function; thread-safe.
#pragma once
#include <cstddef>

// 1 when some object of the JSON text names a key twice, 0 when none does,
// -1 when the text is no JSON (a caller treats it as unreadable either way).
// Names compare up to a U+0000 in them (the parser ends its strings there):
// two names that differ only past one count as the same name.
int json_text_duplicate_keys(const char* text, size_t len);
