/*
 * Converts text between UTF-8 and UTF-16 and checks UTF-8, one character at a time. Everything
 * that reads UTF-8 goes through one decoder, so validation and conversion accept exactly the same
 * input. The converters run the same loop to measure and to write, and the ANSI functions forward
 * to them. No state is kept between calls.
 */
#include "platform/codepage.h"

#include <cstdint>

namespace plat {

namespace {

// Decodes one well-formed UTF-8 character at p; returns its length (1-4) or 0.
size_t cp_decode_utf8(const unsigned char* p, uint32_t* cp) {
  unsigned char c = p[0];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t len;
  uint32_t v;
  uint32_t min;
  // C0 and C1 could only begin overlong forms of ASCII, and bytes from F5 up only values above
  // U+10FFFF, so they fall to the final else together with stray continuation bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    v = c & 0x1F;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    v = c & 0x0F;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    v = c & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  // Stops at the terminator, which is not a continuation byte.
  for (size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts at 0x2, becomes 0x82, then 0x20AC.
    v = (v << 6) | (p[k] & 0x3F);
  }
  // min catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below 0x800.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return len;
}

}  // namespace

bool utf8_is_valid(const char* text) {
  if (text == nullptr) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t cp;
    size_t n = cp_decode_utf8(p, &cp);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

size_t utf8_to_utf16(const char* text, char16_t* out, size_t out_cap) {
  if (text == nullptr) return 0;
  const bool measure = out == nullptr;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t o = 0;
  while (*p) {
    uint32_t cp;
    size_t n = cp_decode_utf8(p, &cp);
    if (n == 0) return 0;
    p += n;
    size_t units = cp >= 0x10000 ? 2 : 1;
    if (!measure) {
      // Each pass leaves at least one free unit, so o stays below out_cap and the subtraction
      // cannot wrap.
      if (out_cap - o < units + 1) return 0;  // room for these units and the terminator
      if (units == 2) {
        // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
        cp -= 0x10000;
        out[o] = static_cast<char16_t>(0xD800 + (cp >> 10));
        out[o + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      } else {
        out[o] = static_cast<char16_t>(cp);
      }
    }
    o += units;
  }
  if (!measure) {
    if (out_cap - o < 1) return 0;
    out[o] = 0;
  }
  // Empty text gives 1, the terminator alone, which keeps it apart from the 0 of a failure.
  return o + 1;
}

// When this returns 0 part way, out may hold converted bytes with no terminator, so callers must
// not read it.
size_t utf16_to_utf8(const char16_t* text, char* out, size_t out_cap) {
  if (text == nullptr) return 0;
  const bool measure = out == nullptr;
  size_t o = 0;
  for (const char16_t* p = text; *p; ++p) {
    uint32_t cp = *p;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      uint32_t lo = p[1];  // the terminator is not a low surrogate
      if (lo < 0xDC00 || lo > 0xDFFF) return 0;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
      ++p;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return 0;  // a lone low surrogate
    }
    unsigned char b[4];
    size_t n;
    if (cp < 0x80) {
      b[0] = static_cast<unsigned char>(cp);
      n = 1;
    } else if (cp < 0x800) {
      b[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      b[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      n = 2;
    } else if (cp < 0x10000) {
      b[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      b[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      b[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      n = 3;
    } else {
      b[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      b[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      b[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      b[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      n = 4;
    }
    if (!measure) {
      if (out_cap - o < n + 1) return 0;
      for (size_t k = 0; k < n; ++k) out[o + k] = static_cast<char>(b[k]);
    }
    o += n;
  }
  if (!measure) {
    if (out_cap - o < 1) return 0;
    out[o] = '\0';
  }
  return o + 1;
}

size_t ansi_to_utf16(const char* text, char16_t* out, size_t out_cap) { return utf8_to_utf16(text, out, out_cap); }

size_t utf16_to_ansi(const char16_t* text, char* out, size_t out_cap) { return utf16_to_utf8(text, out, out_cap); }

bool file_names_are_ansi() { return true; }

}  // namespace plat
