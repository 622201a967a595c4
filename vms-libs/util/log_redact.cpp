#include "util/log_redact.h"

#include <cctype>
#include <cstring>

namespace {

const char kMask[] = "***";

struct RedactOut {
  char* buf;
  size_t cap;
  size_t len;
  int cut;
  void Put(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (len + 1 >= cap) {
        cut = 1;
        return;
      }
      buf[len++] = s[i];
    }
  }
  void PutChar(char c) { Put(&c, 1); }
};

bool IsKeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool EndsWithNoCase(const char* key, size_t len, const char* tail) {
  size_t n = std::strlen(tail);
  if (len < n) return false;
  return SameNoCase(key + len - n, tail, n);
}

bool EqualsNoCase(const char* key, size_t len, const char* word) {
  return std::strlen(word) == len && SameNoCase(key, word, len);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Value end for the query and cookie form.
bool EndsQueryValue(char c) {
  return c == '\0' || c == '&' || c == ';' || c == ',' || c == ' ' || c == '\t' || c == '"' ||
         c == '\'' || c == '\\' || c == '\r' || c == '\n' || c == '#' || c == '}' || c == ']';
}

// Index just past a JSON string value starting at in[p] (the opening quote, escaped
// or not). Stops at the terminator when the string is not closed.
size_t SkipJsonString(const char* in, size_t p, bool escaped_quotes) {
  if (escaped_quotes) {
    p += 2;  // \"
    while (in[p] != '\0') {
      if (in[p] == '\\' && in[p + 1] == '"') return p + 2;
      if (in[p] == '\\' && in[p + 1] == '\\') {
        p += 2;
        continue;
      }
      ++p;
    }
    return p;
  }
  p += 1;
  while (in[p] != '\0') {
    if (in[p] == '\\' && in[p + 1] != '\0') {
      p += 2;
      continue;
    }
    if (in[p] == '"') return p + 1;
    ++p;
  }
  return p;
}

// Index just past a JSON array or object starting at in[p], strings inside
// skipped whole; stops at the terminator when it is not closed.
size_t SkipJsonComposite(const char* in, size_t p, bool escaped_quotes) {
  int depth = 0;
  while (in[p] != '\0') {
    if (escaped_quotes && in[p] == '\\' && in[p + 1] == '"') {
      p = SkipJsonString(in, p, true);
      continue;
    }
    if (!escaped_quotes && in[p] == '"') {
      p = SkipJsonString(in, p, false);
      continue;
    }
    if (in[p] == '[' || in[p] == '{') {
      ++depth;
    } else if ((in[p] == ']' || in[p] == '}') && --depth == 0) {
      return p + 1;
    }
    ++p;
  }
  return p;
}

}  // namespace

int log_redact_is_secret_key(const char* key, size_t len) {
  if (key == nullptr || len == 0) return 0;
  static const char* const kTails[] = {"password", "passwd", "token", "cookie", "secret"};
  for (const char* tail : kTails) {
    if (EndsWithNoCase(key, len, tail)) return 1;
  }
  if (EqualsNoCase(key, len, "stok") || EqualsNoCase(key, len, "authorization") ||
      EqualsNoCase(key, len, "x-authorization")) {
    return 1;
  }
  return 0;
}

int log_redact(const char* in, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  RedactOut w{out, cap, 0, 0};
  if (in == nullptr) in = "";
  size_t p = 0;
  while (in[p] != '\0') {
    bool key_start = IsKeyChar(in[p]) && (p == 0 || !IsKeyChar(in[p - 1]));
    if (!key_start) {
      w.PutChar(in[p++]);
      continue;
    }
    size_t k = p;
    while (IsKeyChar(in[k])) ++k;
    size_t key_len = k - p;
    w.Put(in + p, key_len);
    if (!log_redact_is_secret_key(in + p, key_len)) {
      p = k;
      continue;
    }
    bool quoted = p > 0 && in[p - 1] == '"';
    bool esc_quoted = quoted && p > 1 && in[p - 2] == '\\';
    size_t q = k;
    if (quoted && esc_quoted && in[q] == '\\' && in[q + 1] == '"') {
      q += 2;
    } else if (quoted && !esc_quoted && in[q] == '"') {
      q += 1;
    } else {
      quoted = false;
      esc_quoted = false;
    }
    if (!quoted && in[q] == '=') {
      // Query, form or cookie pair.
      w.PutChar('=');
      size_t v = q + 1;
      while (!EndsQueryValue(in[v])) ++v;
      if (v > q + 1) w.Put(kMask, 3);
      p = v;
      continue;
    }
    size_t colon = q;
    while (IsBlank(in[colon])) ++colon;
    if (in[colon] != ':') {
      p = k;
      continue;
    }
    // Copy the closing quote, blanks and colon, then blanks before the value.
    size_t v = colon + 1;
    while (IsBlank(in[v])) ++v;
    w.Put(in + k, v - k);
    if (quoted) {
      // JSON member value.
      if (esc_quoted && in[v] == '\\' && in[v + 1] == '"') {
        p = SkipJsonString(in, v, true);
        w.Put("\\\"***\\\"", 7);
      } else if (in[v] == '"') {
        p = SkipJsonString(in, v, false);
        w.Put("\"***\"", 5);
      } else if (in[v] == '[' || in[v] == '{') {
        // A secret held in an array or object is masked whole.
        p = SkipJsonComposite(in, v, esc_quoted);
        w.Put(kMask, 3);
      } else {
        size_t e = v;
        while (in[e] != '\0' && in[e] != ',' && in[e] != '}' && in[e] != ']' && !IsBlank(in[e]) &&
               in[e] != '\r' && in[e] != '\n' && in[e] != '\\') {
          ++e;
        }
        if (e > v) w.Put(kMask, 3);
        p = e;
      }
      continue;
    }
    // Header line: the value runs to the line end.
    size_t e = v;
    while (in[e] != '\0' && in[e] != '\r' && in[e] != '\n') ++e;
    if (e > v) w.Put(kMask, 3);
    p = e;
  }
  w.buf[w.len] = '\0';
  return w.cut;
}
