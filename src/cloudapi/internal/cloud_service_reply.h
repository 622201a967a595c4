// What the value-added service readers share: times the reply carries as
// decimal text, and top-level text lists read into the caller's buffers.
// Stateless; used on the reader's thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cloudapi/reply_reader.h"

namespace cloudservice {

// A time the schema keeps as text: its decimal value into *out, 0 when the text
// is missing or not a number. The read's code.
int TextTime(const cloudapi::ReplyReader& r, const char* key, int64_t* out);

// Entries 0..count-1 of the top-level list key into texts[i] (cut to cap); a
// null texts[i] is skipped. The OR of the reads.
int ReadTextList(const cloudapi::ReplyReader& r, const char* key, char* const* texts, size_t cap, int32_t count);

}  // namespace cloudservice
