// Base64 (standard and URL-safe alphabets), hex text and URL percent-encoding
// over caller-owned buffers. No state, no allocation: every function is reentrant.
// Encoders that take no capacity are for the program's own data, sized by the
// caller: base64 4*ceil(len/3)+1, hex 2*len+1. Decoders of peer text and the URL
// encoder take the output's capacity.
#pragma once
#include <cstddef>
#include <cstdint>

extern const char kBase64StdAlphabet[];  // "A-Za-z0-9+/"
extern const char kBase64UrlAlphabet[];  // "A-Za-z0-9-_"

// ---- base64: results are the number of characters/bytes written; out is terminated.
// pad 1 appends '=' padding. alphabet must hold 64 characters.
int base64_encode_alpha(const void* data, size_t len, char* out, int pad, const char* alphabet);
int base64_encode_std(const void* data, size_t len, char* out);
int base64_encode_url(const void* data, size_t len, int pad, char* out);
// Decodes len characters in groups of four; url_safe selects '-' '_' instead of '+' '/'.
// A trailing group of 2 or 3 characters (unpadded text) decodes to 1 or 2 bytes;
// a lone trailing character is ignored. out (capacity cap) receives the bytes and a
// terminator; the number of bytes, or -1 (out empty when cap > 0) for a null
// argument or when the bytes and the terminator do not fit: a cut key or media
// text is refused, never handed on.
int base64_decode(const char* text, size_t len, int url_safe, unsigned char* out, size_t cap);
int base64_decode_std(const char* text, size_t len, unsigned char* out, size_t cap);
int base64_decode_url(const char* text, size_t len, unsigned char* out, size_t cap);

// ---- hex
// 2*len lower-case digits and a terminator; -1 for a null argument, else 0.
int hex_encode_lower(const void* data, size_t len, char* out);
// The same text built byte by byte with "%02x"; 0.
int hex_format(const void* data, size_t len, char* out);
// len/2 bytes then a zero byte (out needs len/2+1); a non-hex character counts as 0,
// an odd last character is ignored; -1 for a null argument, else 0.
int hex_decode(const char* text, size_t len, unsigned char* out);
// As hex_decode without the terminating byte.
int hex_decode_raw(const char* text, size_t len, unsigned char* out);
// Pairs until len characters or the end of the text; any non-hex character or a
// half pair gives -1; else 0.
int hex_decode_strict(const char* text, size_t len, unsigned char* out);
unsigned char hex_digit_value(char ch);            // 0-15, 0 for a non-hex character
int hex_digit_value_checked(char ch);              // 0-15, -1 for a non-hex character
char hex_nibble_char(unsigned int n);              // '0'-'9','A'-'F'; (char)0xFF above 15
unsigned char hex_pair_to_byte(const char* text);  // first two characters; bad nibble = 0

// ---- URL percent-encoding
// Keeps A-Za-z0-9 - . _ ~, else "%xx" lower case, into out (capacity cap, 3 bytes
// per source byte and one more hold any text), always terminated. 0 whole, 1 cut
// (never inside an escape), -1 for a null argument or capacity 0.
int url_encode(const char* text, char* out, size_t cap);
// "%hh" -> byte (bad nibble = 0), '+' -> space; -1 for null, else 0. A '%' with
// fewer than two characters after it is copied as it stands.
int url_decode(const char* text, char* out);
// Keeps . / 0-9 A-Z a-z, else "%XX" upper case, over text, which holds size
// bytes with the terminator. The result stops at 2047 characters, never inside
// an escape. 0 encoded whole, 1 stopped at that limit; -1 for a null text or
// when the result and its terminator need more than size bytes (text unchanged).
int url_encode_in_place(char* text, size_t size);
// "%hh" -> (hi*16+lo) mod 256 with a bad nibble = 255; '+' kept. A '%' with fewer
// than two characters after it is copied as it stands.
void url_decode_in_place(char* text);
