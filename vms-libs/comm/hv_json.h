// The JSON layer over cJSON: parsing that keeps every number's exact literal, so
// 64-bit integers above 2^53 (device ids) come back exactly, plus the lookups and
// printing the engine uses. Nothing else in the SDK parses JSON text by hand.
// Thread-safety: pure functions over caller-owned trees. Ownership: parse and
// create results belong to the caller (cJSON_Delete); printed texts are strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <cjson/cJSON.h>

// cJSON_Parse, then the number literals of the text are attached to the number
// items in document order. Null for null or invalid text. Text after the first
// complete value is ignored, as cJSON_Parse does.
cJSON* hv_json_parse(const char* text);
cJSON* hv_json_parse_length(const char* text, size_t length);
// The same for a text that must be one value whole: null also when anything
// but JSON white space follows the value (another value, a zero byte).
cJSON* hv_json_parse_whole(const char* text, size_t length);

// 1 when the item is a number carrying its exact literal.
int hv_json_has_exact(const cJSON* item);
// The number as a 32-bit integer, saturated at the 32-bit limits; true 1,
// false/other 0. Exact for integer literals of any size.
int32_t hv_json_int32(const cJSON* item);
// The number as a 64-bit integer: exact for integer literals (saturated beyond
// the 64-bit range), the truncated double otherwise; true 1, false/other 0.
int64_t hv_json_int64(const cJSON* item);
// The checked form for peer values that decide something: 0 and the value when
// the item is a number written as an integer literal within [min, max]; -1
// (out untouched) for anything else: a fraction ("0.5"), an exponent form, a
// value out of range, a text or a missing item.
int hv_json_int64_in(const cJSON* item, int64_t min, int64_t max, int64_t* out);

// A number item that prints and reads back as exactly this value.
cJSON* hv_json_create_int64(int64_t value);
// Adds such a number under name; 0, or -1 when the object is null.
int hv_json_add_int64(cJSON* object, const char* name, int64_t value);

// Case-insensitive member lookup (cJSON_GetObjectItem); null for null inputs.
cJSON* hv_json_get(const cJSON* object, const char* name);

// Unformatted text of the item and its children, numbers with their exact
// literal. Empty for null.
std::string hv_json_print(const cJSON* item);
