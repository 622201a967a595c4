/*
 * Finds byte patterns and parses numbers, words and delimited fields in place from a bytestream.
 * The scan functions step over blanks, look only at the bytes between pos and limit, and move pos
 * once they have a result; the find functions leave pos where it is. The blank set and the
 * delimiter are kept in the bytestream, so they must be set before the calls that rely on them. A
 * failed scan does not rewind: pos may already stand behind the blanks.
 */
#include "util/text_scanner.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace {

bool is_blank(const bytestream* bs, unsigned char c) {
  for (int32_t i = 0; i < bs->skip_count; ++i) {
    if (bs->skip_set[i] == c) return true;
  }
  return false;
}

// Readable bytes from pos (never negative).
size_t readable(const bytestream* bs) { return bs->limit > bs->pos ? (size_t)(bs->limit - bs->pos) : 0; }

bool is_hex_digit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned char ascii_lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? (unsigned char)(c | 0x20) : c; }

// Valid only for a byte that passed is_hex_digit. Digits sort before letters in ASCII, and setting
// 0x20 folds the case: 'B' (0x42) becomes 'b' (0x62), giving 11.
int hex_value(unsigned char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

}  // namespace

const unsigned char* mem_find(const void* buf, size_t len, const void* pattern, size_t plen) {
  const unsigned char* b = static_cast<const unsigned char*>(buf);
  const unsigned char* pat = static_cast<const unsigned char*>(pattern);
  if (plen == 0) return b;
  if (!b || !pat || len < plen) return nullptr;
  const unsigned char* end = b + len;
  const unsigned char* p = b;
  while ((size_t)(end - p) >= plen) {
    // Searches only the starts at which the whole pattern still fits: with 10 bytes left and a
    // 3-byte pattern, the first 8. The loop condition keeps this subtraction from wrapping.
    const void* hit = memchr(p, pat[0], (size_t)(end - p) - plen + 1);
    if (!hit) return nullptr;
    p = static_cast<const unsigned char*>(hit);
    if (memcmp(p, pat, plen) == 0) return p;
    // Moves on by one byte, not by plen, so overlapping candidates are tried: "aab" in "aaab"
    // fails at 0 and matches at 1.
    ++p;
  }
  return nullptr;
}

void bytestream_set_skip_set(const char* chars, int32_t n, bytestream* bs) {
  if (n > 8) n = 8;
  // A null or negative argument empties the set; is_blank then matches nothing and no byte is
  // skipped as blank.
  if (n < 0 || !chars) n = 0;
  if (n > 0) memcpy(bs->skip_set, chars, (size_t)n);
  bs->skip_count = n;
}

void bytestream_set_delimiter(const void* bytes, int32_t n, bytestream* bs) {
  if (n > 4) n = 4;
  if (n < 0 || !bytes) n = 0;
  if (n > 0) memcpy(bs->delimiter, bytes, (size_t)n);
  bs->delimiter_len = n;
}

void bytestream_skip_blanks(bytestream* bs) {
  while (bs->pos < bs->limit && is_blank(bs, bs->data[bs->pos])) ++bs->pos;
}

int32_t bytestream_find_delimiter(const bytestream* bs) {
  // pos equal to limit goes on to the search, because an empty delimiter still matches there.
  if (bs->pos > bs->limit) return -1;
  const unsigned char* base = bs->data + bs->pos;
  const unsigned char* hit = mem_find(base, readable(bs), bs->delimiter, (size_t)bs->delimiter_len);
  return hit ? (int32_t)(hit - bs->data) : -1;
}

void bytestream_skip_past_delimiter(bytestream* bs) {
  const int32_t at = bytestream_find_delimiter(bs);
  if (at >= 0) bs->pos = at + bs->delimiter_len;
}

int32_t bytestream_find_before_delimiter(const char* text, const bytestream* bs) {
  const int32_t delim = bytestream_find_delimiter(bs);
  if (delim < 0 || !text) return -1;
  const unsigned char* base = bs->data + bs->pos;
  const unsigned char* hit = mem_find(base, readable(bs), text, strlen(text));
  if (!hit) return -1;
  const int32_t at = (int32_t)(hit - bs->data);
  // Both indexes count from data, the result from pos. With pos 10 and a 2-byte delimiter at 20,
  // text at 21 gives 11 and text at 22 gives -1. An empty delimiter is found at pos itself, so the
  // answer is then -1.
  return at < delim + bs->delimiter_len ? at - bs->pos : -1;
}

int32_t bytestream_find_text_offset(const char* text, const bytestream* bs) {
  const size_t avail = readable(bs);
  if (avail == 0 || !text) return -1;
  const unsigned char* base = bs->data + bs->pos;
  // The terminated text at pos, never read past limit.
  const void* nul = memchr(base, 0, avail);
  const size_t len = nul ? (size_t)(static_cast<const unsigned char*>(nul) - base) : avail;
  // The search ends at the first zero byte: in "ab", zero, "cd" the text "cd" is not found here,
  // while bytestream_skip_past_text would find it.
  const unsigned char* hit = mem_find(base, len, text, strlen(text));
  return hit ? (int32_t)(hit - base) : -1;
}

int bytestream_skip_past_text(const char* text, bytestream* bs) {
  const size_t avail = readable(bs);
  if (avail == 0 || !text) return -1;
  const size_t tlen = strlen(text);
  const unsigned char* base = bs->data + bs->pos;
  const unsigned char* hit = mem_find(base, avail, text, tlen);
  if (!hit) return -1;
  bytestream_advance((int32_t)((hit - base) + (ptrdiff_t)tlen), bs);
  return 0;
}

// Stopping at 15 digits keeps v below 10^15, so the 64-bit sum cannot overflow before it is
// capped. Further digits stay unread for the next call. Without a digit, out is left as it was.
int bytestream_scan_int(int32_t* out, bytestream* bs) {
  bytestream_skip_blanks(bs);
  const size_t avail = readable(bs);
  const unsigned char* p = bs->data + bs->pos;
  int64_t v = 0;
  size_t n = 0;
  while (n < avail && n < 15 && p[n] >= '0' && p[n] <= '9') v = v * 10 + (p[n++] - '0');
  if (n == 0) return -1;
  *out = v > INT32_MAX ? INT32_MAX : (int32_t)v;
  bytestream_advance((int32_t)n, bs);
  return 0;
}

int bytestream_scan_float(float* out, bytestream* bs) {
  bytestream_skip_blanks(bs);
  const size_t avail = readable(bs);
  const char* p = reinterpret_cast<const char*>(bs->data + bs->pos);
  size_t n = 0;
  while (n < avail && n < 31 && ((p[n] >= '0' && p[n] <= '9') || p[n] == '.')) ++n;
  if (n == 0) return -1;
  // from_chars: the same reading whatever the process locale is.
  float v = 0;
  // The fixed format takes no exponent. Parsing stops at a second point, yet pos later moves over
  // the whole run: "1.2.3" stores 1.2 and consumes five characters.
  const std::from_chars_result r = std::from_chars(p, p + n, v, std::chars_format::fixed);
  if (r.ec == std::errc::invalid_argument) return -1;
  if (r.ec == std::errc::result_out_of_range) v = 0;  // keep going: a number was there
  *out = v;
  bytestream_advance((int32_t)n, bs);
  return 0;
}

// Each digit shifts v by four bits, so 15 digits fill at most 60 of the 64. "1f" gives 1, then 31.
int bytestream_scan_hex(uint64_t* out, bytestream* bs) {
  bytestream_skip_blanks(bs);
  const size_t avail = readable(bs);
  const unsigned char* p = bs->data + bs->pos;
  uint64_t v = 0;
  size_t n = 0;
  while (n < avail && n < 15 && is_hex_digit(p[n])) v = (v << 4) | (uint64_t)hex_value(p[n++]);
  if (n == 0) return -1;
  *out = v;
  bytestream_advance((int32_t)n, bs);
  return 0;
}

int bytestream_scan_text_int(int32_t* out, const char* text, bytestream* bs) {
  // Once text is found, pos stays behind it even when no number follows.
  if (bytestream_skip_past_text(text, bs) != 0) return -1;
  return bytestream_scan_int(out, bs);  // skips the blanks itself
}

int bytestream_scan_text_cstring(char* out, int32_t size, const char* text, bytestream* bs) {
  if (bytestream_skip_past_text(text, bs) != 0) return -1;
  bytestream_skip_blanks(bs);
  return bytestream_get_cstring(out, size, bs);
}

int bytestream_expect_text(const char* text, bytestream* bs) {
  if (!text) return -1;
  bytestream_skip_blanks(bs);
  const size_t tlen = strlen(text);
  // At least one byte must follow the text before limit.
  if (readable(bs) <= tlen) return -1;
  const unsigned char* p = bs->data + bs->pos;
  for (size_t i = 0; i < tlen; ++i) {
    // Folds only A to Z, so the comparison does not depend on the process locale.
    if (ascii_lower(p[i]) != ascii_lower((unsigned char)text[i])) return -1;
  }
  bytestream_advance((int32_t)tlen, bs);
  return 0;
}

int bytestream_scan_until(char* out, int32_t size, char stop, bytestream* bs) {
  if (!out || size <= 0) return -1;
  bytestream_skip_blanks(bs);
  const size_t avail = readable(bs);
  if (avail == 0) {
    out[0] = 0;
    return -1;
  }
  const unsigned char* p = bs->data + bs->pos;
  size_t n = 0;
  while (n < avail && n < (size_t)size - 1 && p[n] != (unsigned char)stop) {
    out[n] = (char)p[n];
    ++n;
  }
  out[n] = 0;
  // The extra byte consumes the stop: "ab,c" with ',' yields "ab" and leaves pos at 'c'. An empty
  // field returns -1 but its stop is consumed too, so the next call starts on the next field.
  bytestream_advance((int32_t)n + 1, bs);
  return n > 0 ? 0 : -1;
}
