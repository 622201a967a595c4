#include "util/log_redact.h"

#include <atomic>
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

bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.'; }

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
  return c == '\0' || c == '&' || c == ';' || c == ',' || c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' ||
         c == '\r' || c == '\n' || c == '#' || c == '}' || c == ']';
}

// Backslashes directly before in[p].
size_t RunBefore(const char* in, size_t p) {
  size_t r = 0;
  while (r < p && in[p - 1 - r] == '\\') ++r;
  return r;
}

// 1 when in[p..] is a quote of escaping depth n: exactly n backslashes, then '"'.
bool QuoteAt(const char* in, size_t p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (in[p + i] != '\\') return false;
  }
  return in[p + n] == '"';
}

// Past JSON white space, raw (blank, tab, CR, LF) or escaped at any depth
// (backslashes, then n, r or t).
size_t SkipJsonSpace(const char* in, size_t p) {
  for (;;) {
    char c = in[p];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++p;
      continue;
    }
    if (c == '\\') {
      size_t r = 0;
      while (in[p + r] == '\\') ++r;
      char e = in[p + r];
      if (e == 'n' || e == 'r' || e == 't') {
        p += r + 1;
        continue;
      }
    }
    return p;
  }
}

// Index just past a JSON string whose opening quote of depth n starts at in[p].
// At depth 0 escapes are read exactly; deeper, the string ends at the first
// quote with at most n backslashes before it (a value ending in an escaped
// backslash is then masked a little too far, never too short). Stops at the
// terminator when the string is not closed.
size_t SkipJsonString(const char* in, size_t p, size_t n) {
  p += n + 1;
  if (n == 0) {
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
  while (in[p] != '\0') {
    if (in[p] == '"' && RunBefore(in, p) <= n) return p + 1;
    ++p;
  }
  return p;
}

// Index just past a JSON array or object of depth n starting at in[p], its
// strings skipped whole; stops at a quote of a shallower depth (the end of the
// text holding it) or at the terminator.
size_t SkipJsonComposite(const char* in, size_t p, size_t n) {
  int depth = 0;
  while (in[p] != '\0') {
    if (in[p] == '\\' || in[p] == '"') {
      size_t r = 0;
      while (in[p + r] == '\\') ++r;
      if (in[p + r] == '"') {
        if (r < n) return p;
        if (r == n) {
          p = SkipJsonString(in, p, n);
          continue;
        }
      }
      p += r > 0 ? r : 1;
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

void PutQuote(RedactOut* w, size_t n) {
  for (size_t i = 0; i < n; ++i) w->PutChar('\\');
  w->PutChar('"');
}

}  // namespace

int log_redact_is_secret_key(const char* key, size_t len) {
  if (key == nullptr || len == 0) return 0;
  static const char* const kTails[] = {"password", "passwd",    "token", "cookie",    "secret",  "key",
                                       "sign",     "signature", "sid",   "sessionid", "prepayid"};
  for (const char* tail : kTails) {
    if (EndsWithNoCase(key, len, tail)) return 1;
  }
  static const char* const kWhole[] = {"stok", "authorization", "x-authorization", "iv"};
  for (const char* word : kWhole) {
    if (EqualsNoCase(key, len, word)) return 1;
  }
  return 0;
}

namespace {
std::atomic<unsigned long> g_redact_count{0};

// Letters that, after a backslash, write white space in JSON carried as a string.
bool IsEscapedSpaceLetter(char c) { return c == 'n' || c == 'r' || c == 't'; }

// A key starts after a character that cannot be part of it, and also after an
// escaped line break or tab ("...\r\nCookie: ..." in a string): the letter of the
// escape then sits directly before the key.
bool KeyStartsAt(const char* in, size_t p) {
  if (!IsKeyChar(in[p])) return false;
  if (p == 0 || !IsKeyChar(in[p - 1])) return true;
  return p >= 2 && in[p - 2] == '\\' && IsEscapedSpaceLetter(in[p - 1]);
}

enum class FormKind { kQuery, kJsonString, kJsonComposite, kJsonBare, kHeader };

// A secret key in one of the recognised forms: the text from the key up to
// value_start (the key, quote, white space, colon or '=') is kept, the value runs
// to value_end.
struct SecretForm {
  FormKind kind;
  size_t value_start;
  size_t value_end;
  size_t depth;  // escaping depth of a JSON member
};

// Reads the form of the key starting at in[p]; false when it is no secret key
// or no recognised form follows it.
bool FindSecretForm(const char* in, size_t p, SecretForm* f) {
  size_t k = p;
  while (IsKeyChar(in[k])) ++k;
  if (!log_redact_is_secret_key(in + p, k - p)) return false;
  // A JSON key is quoted at some escaping depth n (n backslashes before each
  // quote): the text may be JSON carried inside JSON strings, any number of times.
  bool quoted = p > 0 && in[p - 1] == '"';
  size_t n = quoted ? RunBefore(in, p - 1) : 0;
  size_t q = k;
  if (quoted && QuoteAt(in, k, n)) {
    q = k + n + 1;
  } else {
    quoted = false;
  }
  f->depth = n;
  if (!quoted && in[q] == '=') {
    // Query, form or cookie pair.
    size_t v = q + 1;
    size_t e = v;
    while (!EndsQueryValue(in[e])) ++e;
    *f = SecretForm{FormKind::kQuery, v, e, 0};
    return true;
  }
  size_t colon = q;
  if (quoted) {
    colon = SkipJsonSpace(in, q);
  } else {
    while (IsBlank(in[colon])) ++colon;
  }
  if (in[colon] != ':') return false;
  size_t v = colon + 1;
  if (quoted) {
    v = SkipJsonSpace(in, v);
  } else {
    while (IsBlank(in[v])) ++v;
  }
  f->value_start = v;
  if (!quoted) {
    // Header line: the value runs to the line end.
    size_t e = v;
    while (in[e] != '\0' && in[e] != '\r' && in[e] != '\n') ++e;
    f->kind = FormKind::kHeader;
    f->value_end = e;
  } else if (QuoteAt(in, v, n)) {
    f->kind = FormKind::kJsonString;
    f->value_end = SkipJsonString(in, v, n);
  } else if (in[v] == '[' || in[v] == '{') {
    // A secret held in an array or object is masked whole.
    f->kind = FormKind::kJsonComposite;
    f->value_end = SkipJsonComposite(in, v, n);
  } else {
    size_t e = v;
    while (in[e] != '\0' && in[e] != ',' && in[e] != '}' && in[e] != ']' && in[e] != '"' && !IsBlank(in[e]) &&
           in[e] != '\r' && in[e] != '\n' && in[e] != '\\') {
      ++e;
    }
    f->kind = FormKind::kJsonBare;
    f->value_end = e;
  }
  return true;
}

// Secret forms inside secret forms deeper than this mask the rest of the text:
// bounds the work on hostile nesting.
constexpr int kMaxCoverLevel = 32;

// The end of what masking the value in[v..e) must take: the value, grown over
// every secret form that starts inside it and runs past its end (a header value
// that holds a JSON key whose colon and value follow on the next line, a bare
// JSON value that runs into a header line), at any nesting.
size_t CoveredEnd(const char* in, size_t v, size_t e, int level) {
  if (level > kMaxCoverLevel) {
    while (in[e] != '\0') ++e;
    return e;
  }
  size_t p = v;
  while (p < e) {
    if (!KeyStartsAt(in, p)) {
      ++p;
      continue;
    }
    SecretForm f;
    if (!FindSecretForm(in, p, &f)) {
      ++p;
      continue;
    }
    // Everything the inner form covers is accounted for: no form inside it
    // reaches past it, so the scan goes on after it.
    size_t inner = CoveredEnd(in, f.value_start, f.value_end, level + 1);
    if (inner > e) e = inner;
    p = inner > f.value_start ? inner : f.value_start;
  }
  return e;
}

}  // namespace

unsigned long log_redact_count() { return g_redact_count.load(std::memory_order_relaxed); }

int log_redact(const char* in, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  g_redact_count.fetch_add(1, std::memory_order_relaxed);
  RedactOut w{out, cap, 0, 0};
  if (in == nullptr) in = "";
  size_t p = 0;
  while (in[p] != '\0') {
    SecretForm f;
    if (!KeyStartsAt(in, p) || !FindSecretForm(in, p, &f)) {
      w.PutChar(in[p++]);
      continue;
    }
    // The key and what stands between it and the value are kept.
    w.Put(in + p, f.value_start - p);
    size_t e = CoveredEnd(in, f.value_start, f.value_end, 1);
    if (f.kind == FormKind::kJsonString) {
      PutQuote(&w, f.depth);
      w.Put(kMask, 3);
      PutQuote(&w, f.depth);
    } else if (e > f.value_start) {
      w.Put(kMask, 3);
    }
    p = e;
  }
  w.buf[w.len] = '\0';
  return w.cut;
}
