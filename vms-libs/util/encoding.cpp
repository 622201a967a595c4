/*
 * Converts bytes to and from base64, hex and percent-encoded text in buffers the caller owns. The
 * base64 wrappers only choose an alphabet or padding for one shared encoder and one shared
 * decoder. The hex and URL decoders all rest on hex_digit_value_checked and differ in what they
 * make of a bad digit: zero, 255 or a refusal. The two in-place URL functions work over the source
 * text itself, so one needs a private buffer and the other relies on its output never growing.
 */
#include "util/encoding.h"

#include <cstdio>
#include <cstring>

const char kBase64StdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kBase64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

namespace {

const char kHexLower[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";
const unsigned char kB64Foreign = 128;

bool enc_is_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Shared by both URL decoders: the nibble value, or bad_value for a non-hex character.
int enc_nibble_or(unsigned char c, int bad_value) {
  int v = hex_digit_value_checked(static_cast<char>(c));
  return v < 0 ? bad_value : v;
}

}  // namespace

// ---------------------------------------------------------------- base64

int base64_encode_alpha(const void* data, size_t len, char* out, int pad, const char* alphabet) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  size_t o = 0;
  size_t i = 0;
  for (; i + 3 <= len; i += 3) {
    uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
    out[o++] = alphabet[(v >> 18) & 63];
    out[o++] = alphabet[(v >> 12) & 63];
    out[o++] = alphabet[(v >> 6) & 63];
    out[o++] = alphabet[v & 63];
  }
  // Zero, one or two bytes are left over. One byte fills two characters and two bytes fill three,
  // with the spare low bits zero: "M" gives "TQ", or "TQ==" with pad.
  size_t rest = len - i;
  if (rest == 1) {
    uint32_t v = uint32_t(in[i]) << 16;
    out[o++] = alphabet[(v >> 18) & 63];
    out[o++] = alphabet[(v >> 12) & 63];
    if (pad) {
      out[o++] = '=';
      out[o++] = '=';
    }
  } else if (rest == 2) {
    uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
    out[o++] = alphabet[(v >> 18) & 63];
    out[o++] = alphabet[(v >> 12) & 63];
    out[o++] = alphabet[(v >> 6) & 63];
    if (pad) out[o++] = '=';
  }
  out[o] = '\0';
  return static_cast<int>(o);
}

int base64_encode_std(const void* data, size_t len, char* out) {
  return base64_encode_alpha(data, len, out, 1, kBase64StdAlphabet);
}

int base64_encode_url(const void* data, size_t len, int pad, char* out) {
  return base64_encode_alpha(data, len, out, pad, kBase64UrlAlphabet);
}

int base64_decode(const char* text, size_t len, int url_safe, unsigned char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  // Emptied before text is checked, so a caller that ignores the -1 for a null text still finds a
  // terminated string.
  out[0] = 0;
  if (text == nullptr) return -1;
  unsigned char table[256];
  memset(table, kB64Foreign, sizeof table);
  for (int k = 0; k < 26; ++k) {
    table['A' + k] = static_cast<unsigned char>(k);
    table['a' + k] = static_cast<unsigned char>(26 + k);
  }
  for (int k = 0; k < 10; ++k) table['0' + k] = static_cast<unsigned char>(52 + k);
  table[static_cast<unsigned char>(url_safe ? '-' : '+')] = 62;
  table[static_cast<unsigned char>(url_safe ? '_' : '/')] = 63;
  // Padding counts as zero bits, so a padded group goes through the same arithmetic as a full one.
  table[static_cast<unsigned char>('=')] = 0;

  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  size_t count = 0;
  for (size_t i = 0; i < len; i += 4) {
    size_t have = len - i < 4 ? len - i : 4;
    // A lone trailing character carries fewer than 8 bits: nothing to decode.
    if (have < 2) break;
    // A short trailing group (unpadded text) is read as if padded; only the
    // characters that exist are read.
    unsigned char c[4] = {'=', '=', '=', '='};
    for (size_t k = 0; k < have; ++k) c[k] = in[i + k];
    uint32_t v = (uint32_t(table[c[0]]) << 18) | (uint32_t(table[c[1]]) << 12) | (uint32_t(table[c[2]]) << 6) |
                 uint32_t(table[c[3]]);
    // Padding decides how many of the three bytes are real. "TQ==" gives v = 0x4D0000 and adv 1,
    // so only 0x4D is kept; "TWFu" keeps all three and needs cap 4 with the terminator.
    size_t adv = 3;
    if (c[2] == '=') {
      adv = 1;
    } else if (c[3] == '=') {
      adv = 2;
    }
    unsigned char bytes[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v)};
    // Room for the group's bytes and the terminator, or nothing at all.
    if (count + adv + 1 > cap) {
      // Earlier groups may already be stored; zeroing the first byte makes the whole result read
      // as empty.
      out[0] = 0;
      return -1;
    }
    memcpy(out + count, bytes, adv);
    count += adv;
  }
  out[count] = 0;
  return static_cast<int>(count);
}

int base64_decode_std(const char* text, size_t len, unsigned char* out, size_t cap) {
  return base64_decode(text, len, 0, out, cap);
}

int base64_decode_url(const char* text, size_t len, unsigned char* out, size_t cap) {
  return base64_decode(text, len, 1, out, cap);
}

// ---------------------------------------------------------------- hex

int hex_encode_lower(const void* data, size_t len, char* out) {
  if (data == nullptr || out == nullptr) return -1;
  const unsigned char* in = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < len; ++i) {
    out[2 * i] = kHexLower[in[i] >> 4];
    out[2 * i + 1] = kHexLower[in[i] & 15];
  }
  out[2 * len] = '\0';
  return 0;
}

int hex_format(const void* data, size_t len, char* out) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  // Size 3 covers two digits and snprintf's own terminator, which the next pair overwrites.
  for (size_t i = 0; i < len; ++i) snprintf(out + 2 * i, 3, "%02x", in[i]);
  // Needed for len 0, where the loop writes nothing.
  out[2 * len] = '\0';
  return 0;
}

// The loop is bounded by len alone and does not stop at a terminator, so text must really hold len
// / 2 pairs. With len 5 two pairs are read and the fifth character is left.
int hex_decode_raw(const char* text, size_t len, unsigned char* out) {
  if (text == nullptr || out == nullptr) return -1;
  for (size_t i = 0; i < len / 2; ++i) out[i] = hex_pair_to_byte(text + 2 * i);
  return 0;
}

int hex_decode(const char* text, size_t len, unsigned char* out) {
  if (hex_decode_raw(text, len, out) != 0) return -1;
  out[len / 2] = 0;
  return 0;
}

// Bytes are stored as the pairs are read, so a -1 can leave the earlier ones in out. No terminator
// is written and no count returned; an empty text gives 0.
int hex_decode_strict(const char* text, size_t len, unsigned char* out) {
  if (text == nullptr || out == nullptr) return -1;
  size_t i = 0;
  for (; i < len && text[i] != '\0'; i += 2) {
    // The length test comes first, so text[i + 1] is not read when it lies beyond len.
    if (i + 1 >= len || text[i + 1] == '\0') return -1;  // half a pair
    int hi = hex_digit_value_checked(text[i]);
    int lo = hex_digit_value_checked(text[i + 1]);
    if (hi < 0 || lo < 0) return -1;
    out[i / 2] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return 0;
}

unsigned char hex_digit_value(char ch) {
  int v = hex_digit_value_checked(ch);
  return v < 0 ? 0 : static_cast<unsigned char>(v);
}

int hex_digit_value_checked(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char hex_nibble_char(unsigned int n) { return n < 16 ? kHexUpper[n] : static_cast<char>(0xFF); }

// A bad digit counts as 0 without spoiling the other one: "7g" gives 7 * 16 + 0 = 112.
unsigned char hex_pair_to_byte(const char* text) {
  // The second character is not read when the first is the terminator.
  unsigned char hi = hex_digit_value(text[0]);
  unsigned char lo = text[0] == '\0' ? 0 : hex_digit_value(text[1]);
  return static_cast<unsigned char>(hi * 16 + lo);
}

// ---------------------------------------------------------------- URL

int url_encode(const char* text, char* out, size_t cap) {
  if (text == nullptr || out == nullptr || cap == 0) return -1;
  size_t o = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    const bool plain = enc_is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    // Space is checked for the whole character or escape plus the terminator. With cap 4, "a b"
    // stops after "a" and returns 1, because the escape would need 1 + 3 + 1 = 5 bytes.
    if (o + (plain ? 1 : 3) + 1 > cap) {
      out[o] = '\0';
      return 1;
    }
    if (plain) {
      out[o++] = static_cast<char>(c);
    } else {
      out[o++] = '%';
      out[o++] = kHexLower[c >> 4];
      out[o++] = kHexLower[c & 15];
    }
  }
  out[o] = '\0';
  return 0;
}

// The output is never longer than the text, so out needs at most the text's length plus one.
// "a%20b+c" becomes "a b c", and "%4g" becomes 0x40 because the bad digit counts as 0.
int url_decode(const char* text, char* out) {
  if (text == nullptr || out == nullptr) return -1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t o = 0;
  while (*p) {
    // p[1] is read only when it is not past the terminator.
    if (*p == '%' && p[1] != '\0' && p[2] != '\0') {
      out[o++] = static_cast<char>(enc_nibble_or(p[1], 0) * 16 + enc_nibble_or(p[2], 0));
      p += 3;
    } else {
      out[o++] = *p == '+' ? ' ' : static_cast<char>(*p);
      ++p;
    }
  }
  out[o] = '\0';
  return 0;
}

// An escape is three times as long as its source byte, so encoding straight over text would
// destroy characters not yet read. The result is built in buf and copied back only once its size
// is known.
int url_encode_in_place(char* text, size_t size) {
  if (text == nullptr) return -1;
  const size_t kRoom = 2047;  // characters of the private buffer, terminator apart
  char buf[kRoom + 1];
  size_t o = 0;
  int rc = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    // Stop rather than skip: a later character must not appear without this one.
    if (enc_is_alnum(c) || c == '.' || c == '/') {
      if (kRoom - o < 1) {
        rc = 1;
        break;
      }
      buf[o++] = static_cast<char>(c);
    } else {
      // 682 escapes fill 2046 characters; the next one finds room for 1 and ends the loop.
      if (kRoom - o < 3) {
        rc = 1;
        break;
      }
      buf[o++] = '%';
      buf[o++] = kHexUpper[c >> 4];
      buf[o++] = kHexUpper[c & 15];
    }
  }
  // Refused whole: a cut escape or a half-encoded text would read as other data.
  if (o + 1 > size) return -1;
  buf[o] = '\0';
  // A result stopped at the limit is still copied when it fits, and rc 1 tells the caller. "a b"
  // becomes "a%20b" and needs size 6.
  memcpy(text, buf, o + 1);
  return rc;
}

void url_decode_in_place(char* text) {
  if (text == nullptr) return;
  unsigned char* p = reinterpret_cast<unsigned char*>(text);
  // w advances one byte while p advances one or three, so it never overtakes p and no unread
  // character is overwritten.
  unsigned char* w = p;
  while (*p) {
    if (*p == '%' && p[1] != '\0' && p[2] != '\0') {
      // A bad digit counts as 255, so "%4g" gives 64 + 255 = 319, which is 63 modulo 256, unlike
      // the 64 from url_decode.
      int v = enc_nibble_or(p[1], 255) * 16 + enc_nibble_or(p[2], 255);
      *w++ = static_cast<unsigned char>(v % 256);
      p += 3;
    } else {
      *w++ = *p++;
    }
  }
  *w = '\0';
}
