/*
 * Parses and prints numbers, sizes and versions, edits and splits text, and converts or checks
 * encodings in buffers the caller owns. The su_ helpers hold the shared steps: the token functions
 * use one scanner, and narrow conversions pass through a temporary UTF-16 buffer. Letter case and
 * white space are tested by ASCII range in these helpers, so the process locale does not change
 * them. Many functions take no output size, so the caller must work out the room beforehand.
 */
#include "util/str_util.h"

#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/codepage.h"
#include "util/bounded_copy.h"

namespace {

// Units the code-page functions may write when the caller has sized out itself.
const size_t kStrUnbounded = SIZE_MAX / 4;

// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
bool su_is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool su_is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 characters survive a change of case.
char su_lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }
char su_upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

// Reads a float the way "%f" does (leading white space, optional sign), always with
// '.' as the decimal point whatever the process locale. 0 when nothing is read.
float su_read_float(const char* p, const char* end) {
  while (p < end && su_is_space(static_cast<unsigned char>(*p))) ++p;
  // The sign is taken by hand because from_chars does not accept a leading '+'.
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  float v = 0.0f;
  // from_chars leaves v alone when nothing matches or the value is out of range, so both cases
  // give 0.
  std::from_chars(p, end, v, std::chars_format::general);
  return negative ? -v : v;
}

// float -> int64 without the undefined conversion of NaN or out-of-range values.
int64_t su_truncate(float v) {
  if (std::isnan(v)) return 0;
  // The constant rounds to 2^63 as a float, one past INT64_MAX, so every float below it converts
  // without overflow.
  if (v >= 9.2233720368547758e18f) return INT64_MAX;
  if (v <= -9.2233720368547758e18f) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Component value of a dotted version, read up to '.' or the end; wraps on overflow.
int64_t su_version_part(const char** p) {
  // Unsigned arithmetic makes an overlong component wrap instead of overflowing a signed type.
  // Other characters add their distance from '0': "1a" gives 10 + 49 = 59. The pointer stops on
  // the '.', which the caller steps over.
  uint64_t v = 0;
  while (**p != '\0' && **p != '.') {
    v = v * 10 + static_cast<uint64_t>(static_cast<int64_t>(**p - '0'));
    ++*p;
  }
  return static_cast<int64_t>(v);
}

// Token after white space: its start and length, and the white space skipped.
bool su_find_token(const char* text, size_t* skipped, size_t* len) {
  // The two results are set only when a token is found.
  size_t s = 0;
  while (su_is_space(static_cast<unsigned char>(text[s]))) ++s;
  if (text[s] == '\0') return false;
  size_t n = 0;
  while (text[s + n] != '\0' && !su_is_space(static_cast<unsigned char>(text[s + n]))) ++n;
  *skipped = s;
  *len = n;
  return true;
}

// ANSI and UTF-8 both pass through UTF-16, as the conversion table promises.
int su_narrow_via_wide(const char* text, char* out, bool from_ansi, bool to_ansi) {
  if (text == nullptr || out == nullptr) return 0;
  // The first pass only measures; units includes the terminator, so the buffer allocated from it
  // fits exactly.
  size_t units = from_ansi ? plat::ansi_to_utf16(text, nullptr, 0) : plat::utf8_to_utf16(text, nullptr, 0);
  if (units == 0) return 0;
  char16_t* wide = new (std::nothrow) char16_t[units];
  if (wide == nullptr) return 0;
  size_t got = from_ansi ? plat::ansi_to_utf16(text, wide, units) : plat::utf8_to_utf16(text, wide, units);
  size_t res = 0;
  // out is written only after the UTF-16 text is complete. Its size is not known here, so the
  // caller must have provided the room.
  if (got != 0)
    res = to_ansi ? plat::utf16_to_ansi(wide, out, kStrUnbounded) : plat::utf16_to_utf8(wide, out, kStrUnbounded);
  delete[] wide;
  return static_cast<int>(res);
}

int su_narrow_in_place(char* text, bool from_ansi, bool to_ansi) {
  if (text == nullptr) return 0;
  // Measure first so a failed conversion leaves the text untouched.
  size_t units = from_ansi ? plat::ansi_to_utf16(text, nullptr, 0) : plat::utf8_to_utf16(text, nullptr, 0);
  if (units == 0) return 0;
  char16_t* wide = new (std::nothrow) char16_t[units];
  if (wide == nullptr) return 0;
  if (from_ansi) {
    plat::ansi_to_utf16(text, wide, units);
  } else {
    plat::utf8_to_utf16(text, wide, units);
  }
  // The wide copy is now the source, so text can be overwritten. Measuring again comes first
  // because the narrow result may differ in length from the original.
  size_t need = to_ansi ? plat::utf16_to_ansi(wide, nullptr, 0) : plat::utf16_to_utf8(wide, nullptr, 0);
  size_t res = 0;
  // The result replaces the text; as with every conversion here the caller's
  // buffer must hold the converted text.
  if (need != 0) {
    res = to_ansi ? plat::utf16_to_ansi(wide, text, need) : plat::utf16_to_utf8(wide, text, need);
  }
  delete[] wide;
  return static_cast<int>(res);
}

}  // namespace

// ---------------------------------------------------------------- numbers

int32_t str_to_int(const char* text) {
  if (text == nullptr) return 0;
  // The prefix counts only at the very start: " 0x10" goes to the decimal branch, which stops at
  // the 'x' and gives 0.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t v = 0;
    for (const char* p = text + 2; *p; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      uint32_t d;
      if (su_is_digit(c)) {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return 0;
      }
      // Beyond eight digits the upper bits drop out: "0x123456789" leaves 0x23456789.
      v = v * 16 + d;
    }
    // Values from 0x80000000 up come out negative, so "0xFFFFFFFF" gives -1.
    return static_cast<int32_t>(v);
  }
  // strtoll stops at the 64-bit limits on longer input, so the clamping below still picks the
  // right end.
  long long v = strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int64_t str_parse_size(const char* text) {
  if (text == nullptr) return -1;
  size_t len = strlen(text);
  float unit = 1.0f;
  // Without a unit letter the whole text is the number, counted in bytes.
  size_t cut = len;
  for (size_t i = 0; i < len; ++i) {
    char c = su_upper(static_cast<unsigned char>(text[i]));
    // The first unit letter decides and the rest is ignored: "2.5GB" is cut at 'G' and gives 2.5 *
    // 1073741824 = 2684354560.
    if (c == 'G' || c == 'M' || c == 'K' || c == 'B') {
      unit = c == 'G' ? 1073741824.0f : c == 'M' ? 1048576.0f : c == 'K' ? 1024.0f : 1.0f;
      cut = i;
      break;
    }
  }
  // The number is read from the text itself up to the cut, so no copy is needed.
  float number = su_read_float(text, text + cut);
  return su_truncate(unit * number);
}

int str_size_text(int64_t bytes, char* out) {
  if (out == nullptr) return 0;
  // Negative counts also take this branch, so -5 prints as "-5B".
  if (bytes < 1024) {
    str_format_bounded(out, kStrSizeTextCap, "%" PRId64 "B", bytes);
    return 0;
  }
  const char* suffix;
  float value;
  // The unit is chosen before rounding: 1048575 is still KB and prints as "1024.00KB", while
  // 1048576 prints as "1.00MB".
  if (bytes <= 0xFFFFF) {
    value = static_cast<float>(bytes) / 1024.0f;
    suffix = "KB";
  } else if (bytes > 0x3FFFFFFF) {
    value = static_cast<float>(bytes) / 1073741824.0f;
    suffix = "GB";
  } else {
    value = static_cast<float>(bytes) / 1048576.0f;
    suffix = "MB";
  }
  // to_chars rounds like "%0.2f" but never takes the decimal point from the locale.
  char num[kStrSizeTextCap];
  // One byte is held back for the terminator. The longest number, 8589934592.00 for INT64_MAX,
  // takes 13 characters, so it always fits.
  std::to_chars_result r =
      std::to_chars(num, num + sizeof num - 1, static_cast<double>(value), std::chars_format::fixed, 2);
  *r.ptr = '\0';
  str_format_bounded(out, kStrSizeTextCap, "%s%s", num, suffix);
  return 0;
}

int str_version_compare(const char* a, const char* b) {
  const char* pa = a == nullptr ? "" : a;
  const char* pb = b == nullptr ? "" : b;
  int64_t va;
  int64_t vb;
  for (;;) {
    va = su_version_part(&pa);
    vb = su_version_part(&pb);
    // Goes on only while the components are equal and both texts have another one. Values are
    // compared, not characters, so "1.10" is later than "1.9".
    if (va != vb || *pa != '.' || *pb != '.') break;
    ++pa;
    ++pb;
  }
  if (va > vb) return 1;
  if (va < vb) return -1;
  // All compared components were equal, so b is either at its end or at a '.'. "1.2.0" against
  // "1.2" gives 1, but "1.2" against "1.2.0" gives -1.
  return *pb == '\0' ? 1 : -1;
}

int str_is_decimal(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  for (const char* p = text; *p; ++p) {
    if (!su_is_digit(static_cast<unsigned char>(*p))) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- case, tokens

int str_to_lower_in_place(char* text) {
  if (text == nullptr) return -1;
  for (char* p = text; *p; ++p) *p = su_lower(static_cast<unsigned char>(*p));
  return 0;
}

int str_to_upper_in_place(char* text) {
  if (text == nullptr) return -1;
  for (char* p = text; *p; ++p) *p = su_upper(static_cast<unsigned char>(*p));
  return 0;
}

int str_to_lower(const char* text, char* out) {
  if (text == nullptr || out == nullptr) return -1;
  size_t i = 0;
  // Each byte is read before the same index is written, so out may be text itself.
  for (; text[i]; ++i) out[i] = su_lower(static_cast<unsigned char>(text[i]));
  out[i] = '\0';
  return 0;
}

int str_to_upper(const char* text, char* out) {
  if (text == nullptr || out == nullptr) return -1;
  size_t i = 0;
  for (; text[i]; ++i) out[i] = su_upper(static_cast<unsigned char>(text[i]));
  out[i] = '\0';
  return 0;
}

int str_next_token(const char** cursor, char* out) {
  if (cursor == nullptr || *cursor == nullptr || out == nullptr) return -1;
  size_t skipped;
  size_t len;
  // When only white space is left, both the cursor and out stay as they were.
  if (!su_find_token(*cursor, &skipped, &len)) return -1;
  memcpy(out, *cursor + skipped, len);
  out[len] = '\0';
  // Past all the white space skipped, tabs included, so the next call starts
  // after this token and never returns a piece of it.
  *cursor += skipped + len;
  return 0;
}

int str_next_token_bounded(const char** cursor, char* out, size_t cap) {
  if (cursor == nullptr || *cursor == nullptr || out == nullptr || cap == 0) return -1;
  size_t skipped;
  size_t len;
  if (!su_find_token(*cursor, &skipped, &len)) return -1;
  *cursor += skipped + len;
  // cap counts the terminator, so an 8-character token needs 9. The cursor has moved here but not
  // when no token was found, which lets a caller tell the two -1 results apart.
  if (len >= cap) {
    out[0] = '\0';
    return -1;
  }
  // The cursor already stands behind the token, so its start is len bytes back.
  memcpy(out, *cursor - len, len);
  out[len] = '\0';
  return 0;
}

int str_token_offset(const char* text, char* out) {
  if (text == nullptr || out == nullptr) return -1;
  size_t skipped;
  size_t len;
  if (!su_find_token(text, &skipped, &len)) return -1;
  memcpy(out, text + skipped, len);
  out[len] = '\0';
  // Clamping keeps the count from turning negative and being read as the -1 of a failure.
  return skipped > INT_MAX ? INT_MAX : static_cast<int>(skipped);
}

int str_not_empty(const char* text) { return text != nullptr && *text != '\0' ? 1 : 0; }

int str_replace_all(const char* text, char* out, const char* pattern, const char* replacement) {
  if (text == nullptr || out == nullptr || pattern == nullptr || replacement == nullptr) return -1;
  size_t plen = strlen(pattern);
  size_t rlen = strlen(replacement);
  size_t o = 0;
  const char* p = text;
  while (*p) {
    // An empty pattern would match everywhere without advancing p, and the loop would never end.
    if (plen > 0 && strncmp(p, pattern, plen) == 0) {
      // The replacement is not searched again: "aaa" with "aa" replaced by "b" gives "ba".
      memcpy(out + o, replacement, rlen);
      o += rlen;
      p += plen;
    } else {
      out[o++] = *p++;
    }
  }
  out[o] = '\0';
  return 0;
}

int str_insert_every(const char* text, const char* sep, int every, char* out, size_t size) {
  if (size == 0 || text == nullptr || sep == nullptr || out == nullptr) return -1;
  size_t len = strlen(text);
  size_t slen = strlen(sep);
  // Counts separators, with none after the last group: 6 characters in groups of 2 give (6 - 1) /
  // 2 = 2. A zero or negative group size gives none.
  size_t groups = every > 0 && len > 0 ? (len - 1) / static_cast<size_t>(every) : 0;
  size_t need = len + groups * slen + 1;
  // The full size is checked before the first write, so out is untouched when the result does not
  // fit.
  if (need > size) return -1;
  size_t o = 0;
  for (size_t i = 0; i < len; ++i) {
    if (every > 0 && i > 0 && i % static_cast<size_t>(every) == 0) {
      memcpy(out + o, sep, slen);
      o += slen;
    }
    out[o++] = text[i];
  }
  out[o] = '\0';
  return 0;
}

int str_copy_to_dot(char* out, const char* text) {
  if (out == nullptr) return 0;
  size_t i = 0;
  // A null text gives an empty result.
  if (text != nullptr) {
    for (; text[i] != '\0' && text[i] != '.'; ++i) out[i] = text[i];
  }
  out[i] = '\0';
  return 0;
}

int str_json_object_complete(const char* text, size_t len) {
  if (text == nullptr) return 0;
  size_t opens = 0;
  size_t closes = 0;
  for (size_t i = 0; i < len && text[i] != '\0'; ++i) {
    if (text[i] == '{') {
      ++opens;
    } else if (text[i] == '}') {
      // True when this '}' brings the closes level with the opens. In {"a":{}} the first has 0 + 1
      // against 2 and is only counted; the second has 1 + 1 and returns 1. Whatever follows is not
      // read.
      if (opens >= 1 && closes + 1 == opens) return 1;
      ++closes;
    }
  }
  return 0;
}

// ---------------------------------------------------------------- code pages

int str_ansi_to_wide(const char* text, char16_t* out) {
  // The platform converters take a null buffer as a request to measure, which would return a count
  // with nothing written.
  if (out == nullptr) return 0;
  return static_cast<int>(plat::ansi_to_utf16(text, out, kStrUnbounded));
}

int str_ansi_to_utf8(const char* text, char* out) { return su_narrow_via_wide(text, out, true, false); }

int str_ansi_to_utf8_in_place(char* text) { return su_narrow_in_place(text, true, false); }

int str_local_to_utf8(const char* text, char* out) {
  // The file functions take ANSI names here; there is no other code page to read.
  return su_narrow_via_wide(text, out, plat::file_names_are_ansi(), false);
}

int str_wide_to_ansi(const char16_t* text, char* out) {
  if (out == nullptr) return 0;
  return static_cast<int>(plat::utf16_to_ansi(text, out, kStrUnbounded));
}

int str_wide_to_utf8(const char16_t* text, char* out) {
  if (out == nullptr) return 0;
  return static_cast<int>(plat::utf16_to_utf8(text, out, kStrUnbounded));
}

int str_utf8_to_ansi(const char* text, char* out) { return su_narrow_via_wide(text, out, false, true); }

int str_utf8_to_ansi_in_place(char* text) { return su_narrow_in_place(text, false, true); }

int str_utf8_to_wide(const char* text, char16_t* out) {
  if (out == nullptr) return 0;
  return static_cast<int>(plat::utf8_to_utf16(text, out, kStrUnbounded));
}

// ---------------------------------------------------------------- UTF-8

int str_utf8_check_count(const char* text, int* count_out) {
  if (text == nullptr) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int count = 0;
  while (*p) {
    unsigned char c = *p;
    int follow;
    // The leading one bits of the first byte give the length, here up to six bytes. Only bit
    // patterns are tested, not the value of the character.
    if (c < 0x80) {
      follow = 0;
    } else if ((c & 0xE0) == 0xC0) {
      follow = 1;
    } else if ((c & 0xF0) == 0xE0) {
      follow = 2;
    } else if ((c & 0xF8) == 0xF0) {
      follow = 3;
    } else if ((c & 0xFC) == 0xF8) {
      follow = 4;
    } else if ((c & 0xFE) == 0xFC) {
      follow = 5;
    } else {
      // A continuation byte in the lead position, or 0xFE or 0xFF, ends the check.
      return 0;
    }
    ++p;
    ++count;
    // Stopping at the terminator keeps the read inside the text; a character cut off there has
    // already been counted.
    for (int k = 0; k < follow && *p; ++k, ++p) {
      if ((*p & 0xC0) != 0x80) return 0;
    }
  }
  if (count_out != nullptr) *count_out = count;
  return 1;
}

int str_utf8_decode(const char* text, uint32_t* out) {
  if (text == nullptr || out == nullptr) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  // The empty text still yields one entry, so out needs room for at least one. Otherwise one entry
  // per byte is enough, and no closing 0 is added.
  if (*p == '\0') {
    out[0] = 0;
    return 1;
  }
  int n = 0;
  while (*p) {
    unsigned char c = *p;
    int follow;
    uint32_t v;
    if (c >= 0xF0) {
      follow = 3;
      v = c & 0x07;
    } else if (c >= 0xE0) {
      follow = 2;
      v = c & 0x0F;
    } else if (c < 0xC0) {
      follow = 0;
      v = c & 0x7F;
    } else {
      follow = 1;
      v = c & 0x1F;
    }
    ++p;
    int k = 0;
    // Each following byte adds six bits: E2 82 AC starts with 2, then gives 130, then 8364
    // (0x20AC). The top bits are masked off unchecked; str_utf8_check_count is what tests them.
    for (; k < follow && *p; ++k, ++p) v = (v << 6) | (*p & 0x3F);
    if (k < follow) break;  // cut off by the end of the text
    out[n++] = v;
  }
  return n;
}

int str_parse_int64(const char* text, int64_t* out) {
  if (text == nullptr || out == nullptr || text[0] == '\0') return -1;
  const char* end = text + strlen(text);
  int64_t v = 0;
  const std::from_chars_result r = std::from_chars(text, end, v, 10);
  // from_chars accepts neither leading white space nor '+'. The error code catches overflow and
  // the end test catches trailing text such as "12a"; parsing into v keeps out unchanged in both
  // cases.
  if (r.ec != std::errc() || r.ptr != end) return -1;
  *out = v;
  return 0;
}
