/*
 * Turns decimal and hexadecimal digit strings into range-checked integers and offers clamping
 * arithmetic for the results. The signed and unsigned paths both go through parse_magnitude, which
 * gathers the digits in a uint64_t; the sign and the caller's limits are applied afterwards. The
 * terminated-text and prefix forms work out a length and hand over to the counted forms.
 */
#include "util/num_parse.h"

#include <cstring>
#include <limits>

namespace {

int digit_value(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  return -1;
}

// Magnitude of the digits in [p, p+n); saturates at UINT64_MAX (overflow set).
int parse_magnitude(const char* p, size_t n, int base, uint64_t* mag, bool* overflow) {
  // A lone "-" arrives here with n of 0 and so is a syntax error, not empty text.
  if (n == 0) return NUM_PARSE_SYNTAX;
  uint64_t v = 0;
  *overflow = false;
  for (size_t i = 0; i < n; ++i) {
    int d = digit_value(p[i], base);
    if (d < 0) return NUM_PARSE_SYNTAX;
    const uint64_t b = static_cast<uint64_t>(base);
    // Dividing instead of multiplying keeps the test itself from wrapping: with v at
    // 1844674407370955161 in base 10 a digit 5 still fits and a 6 does not. The loop goes on after
    // an overflow so that a bad character further on still gives NUM_PARSE_SYNTAX.
    if (!*overflow && (v > (UINT64_MAX - static_cast<uint64_t>(d)) / b)) *overflow = true;
    if (!*overflow) v = v * b + static_cast<uint64_t>(d);
  }
  *mag = *overflow ? UINT64_MAX : v;
  return NUM_PARSE_OK;
}

int parse_unsigned(const char* text, size_t len, int base, uint64_t max, uint64_t* out) {
  if (text == nullptr || len == 0) return NUM_PARSE_EMPTY;
  uint64_t mag = 0;
  bool overflow = false;
  int r = parse_magnitude(text, len, base, &mag, &overflow);
  if (r != NUM_PARSE_OK) return r;
  // The flag is needed besides mag: with max at UINT64_MAX the saturated magnitude would not
  // exceed it.
  if (overflow || mag > max) {
    if (out != nullptr) *out = max;
    return NUM_PARSE_RANGE;
  }
  if (out != nullptr) *out = mag;
  return NUM_PARSE_OK;
}

}  // namespace

int num_parse_i64(const char* text, size_t len, int64_t min, int64_t max, int64_t* out) {
  if (text == nullptr || len == 0) return NUM_PARSE_EMPTY;
  const bool neg = text[0] == '-';
  // Also refuses "-0" when min is 0.
  if (neg && min >= 0) return NUM_PARSE_SYNTAX;
  uint64_t mag = 0;
  bool overflow = false;
  int r = parse_magnitude(text + (neg ? 1 : 0), len - (neg ? 1 : 0), 10, &mag, &overflow);
  if (r != NUM_PARSE_OK) return r;
  // 2^63, one more than the largest int64_t; it cannot be cast and negated like smaller
  // magnitudes, so INT64_MIN is assigned directly.
  const uint64_t kMinMag = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1u;
  int64_t v = 0;
  bool out_of_range = overflow;
  if (!out_of_range) {
    if (neg) {
      if (mag > kMinMag)
        out_of_range = true;
      else
        v = mag == kMinMag ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mag);
    } else if (mag > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      out_of_range = true;
    } else {
      v = static_cast<int64_t>(mag);
    }
  }
  if (out_of_range || v < min || v > max) {
    if (out != nullptr) *out = neg ? min : max;
    return NUM_PARSE_RANGE;
  }
  if (out != nullptr) *out = v;
  return NUM_PARSE_OK;
}

int num_parse_u64(const char* text, size_t len, uint64_t max, uint64_t* out) {
  return parse_unsigned(text, len, 10, max, out);
}

int num_parse_hex_u64(const char* text, size_t len, uint64_t max, uint64_t* out) {
  return parse_unsigned(text, len, 16, max, out);
}

int num_parse_i64_prefix(const char* text, int64_t min, int64_t max, int64_t* out, size_t* used) {
  if (used != nullptr) *used = 0;
  if (text == nullptr || text[0] == '\0') return NUM_PARSE_EMPTY;
  size_t n = text[0] == '-' ? 1 : 0;
  while (text[n] >= '0' && text[n] <= '9') ++n;
  if (used != nullptr) *used = n;
  // Checked here because a zero length would come back from num_parse_i64 as NUM_PARSE_EMPTY.
  if (n == 0) return NUM_PARSE_SYNTAX;
  return num_parse_i64(text, n, min, max, out);
}

int num_parse_i64_text(const char* text, int64_t min, int64_t max, int64_t* out) {
  return num_parse_i64(text, text == nullptr ? 0 : strlen(text), min, max, out);
}

int num_parse_i32_text(const char* text, int32_t min, int32_t max, int32_t* out) {
  int64_t v = 0;
  int r = num_parse_i64_text(text, min, max, &v);
  // On other results v is still the initial 0 and must not reach the caller.
  if ((r == NUM_PARSE_OK || r == NUM_PARSE_RANGE) && out != nullptr) *out = static_cast<int32_t>(v);
  return r;
}

int num_parse_u32_text(const char* text, uint32_t max, uint32_t* out) {
  uint64_t v = 0;
  int r = num_parse_u64(text, text == nullptr ? 0 : strlen(text), max, &v);
  if ((r == NUM_PARSE_OK || r == NUM_PARSE_RANGE) && out != nullptr) *out = static_cast<uint32_t>(v);
  return r;
}

int64_t num_clamp_i64(int64_t v, int64_t min, int64_t max) { return v < min ? min : (v > max ? max : v); }

// A sum can overflow only if both operands have the same sign, so the sign of b alone picks the
// limit.
int64_t num_add_clamped(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

// An overflowing product has no zero operand, so comparing the signs is enough to pick the limit.
int64_t num_mul_clamped(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) {
    return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return r;
}
