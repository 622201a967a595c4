#include "util/bounded_copy.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int str_copy_bounded_n(char* dst, size_t cap, const char* src, size_t n) {
  if (!dst || cap == 0) return -1;
  if (!src) {
    dst[0] = '\0';
    return 0;
  }
  size_t len = strnlen(src, n);
  int cut = 0;
  if (len >= cap) {
    len = cap - 1;
    cut = 1;
  }
  std::memcpy(dst, src, len);
  dst[len] = '\0';
  return cut;
}

int str_copy_bounded(char* dst, size_t cap, const char* src) {
  if (!dst || cap == 0) return -1;
  if (!src) {
    dst[0] = '\0';
    return 0;
  }
  // cap bytes are enough to tell whether the source fits.
  size_t len = strnlen(src, cap);
  if (len < cap) {
    std::memcpy(dst, src, len + 1);
    return 0;
  }
  std::memcpy(dst, src, cap - 1);
  dst[cap - 1] = '\0';
  return 1;
}

int str_copy_bounded_utf8(char* dst, size_t cap, const char* src) {
  const int rc = str_copy_bounded(dst, cap, src);
  if (rc != 1) return rc;
  // The byte after the cut is a continuation byte: the last character is split,
  // so drop back to its lead byte.
  size_t len = cap - 1;
  if ((static_cast<unsigned char>(src[len]) & 0xC0) == 0x80) {
    while (len > 0 && (static_cast<unsigned char>(dst[len - 1]) & 0xC0) == 0x80) --len;
    if (len > 0 && (static_cast<unsigned char>(dst[len - 1]) & 0xC0) == 0xC0) --len;
    dst[len] = '\0';
  }
  return 1;
}

int str_format_bounded(char* dst, size_t cap, const char* fmt, ...) {
  if (!dst || cap == 0 || !fmt) return -1;
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(dst, cap, fmt, ap);
  va_end(ap);
  if (n < 0) {
    dst[0] = '\0';
    return -1;
  }
  return static_cast<size_t>(n) >= cap ? 1 : 0;
}
