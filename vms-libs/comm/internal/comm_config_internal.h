// Line helpers shared by the schema and message passes of CommConfig.
// Pure functions over caller buffers; thread-safe. Private to vms-libs/net.
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/hvwlog.h"

namespace commcfg {

enum { kLogModule = HVLOG_MODULE_ENGINE };

// 1 when the line is skipped: empty, CR/LF first, or "//" anywhere.
int IsSkippedLine(const char* line);
// Copies the next blank-separated token from *pos into tok (cut to cap - 1) and
// moves *pos past it; 0, or -1 when the line has no more tokens.
int NextToken(const char** pos, char* tok, size_t cap);
// The leading decimal digits with sign (kept to the 64-bit range), or
// hexadecimal after 0x/0X (bad hex digits give 0).
int64_t TokenToNumber(const char* tok);
// 1 when the token is a number ("-" is not).
int IsNumberToken(const char* tok);
int IsDigitsOnly(const char* tok);
// Position just after the keyword in the line, or null.
const char* AfterKeyword(const char* line, const char* keyword);
// Whether a memory table's slot of this width is the "EOF" slot that ends it.
bool IsEndSlot(const char* slot, int width);

}  // namespace commcfg
