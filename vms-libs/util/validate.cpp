/*
 * Checks short texts byte by byte with ASCII-only character tests, grades passwords and looks a
 * mail domain up in a fixed table. The validators turn null away first and give up at the first
 * byte that breaks a rule. The e-mail check copies the two sides of the '@' into bounded local
 * buffers and tests them apart, with one dot rule shared by both. The MAC parser builds its number
 * while it checks, so a bad group discards what was gathered so far.
 */
#include "util/validate.h"

#include <cstdio>
#include <cstring>

#include "util/bounded_copy.h"

namespace {

struct WebmailRow {
  char domain[64];
  char url[64];
};

// The bound has to equal the number of rows: a spare row would be zero-filled, and its empty
// domain would match an address that ends in '@'.
const WebmailRow kWebmail[24] = {
    {"gmail.com", "https://mail.google.com/"},
    {"googlemail.com", "https://mail.google.com/"},
    {"outlook.com", "https://outlook.live.com/"},
    {"hotmail.com", "https://outlook.live.com/"},
    {"live.com", "https://outlook.live.com/"},
    {"msn.com", "https://outlook.live.com/"},
    {"yahoo.com", "https://login.yahoo.com/"},
    {"ymail.com", "https://login.yahoo.com/"},
    {"aol.com", "https://login.aol.com/"},
    {"icloud.com", "https://www.icloud.com/mail"},
    {"me.com", "https://www.icloud.com/mail"},
    {"mail.com", "https://www.mail.com/"},
    {"gmx.com", "https://www.gmx.com/"},
    {"gmx.de", "https://www.gmx.net/"},
    {"web.de", "https://web.de/"},
    {"yandex.com", "https://mail.yandex.com/"},
    {"yandex.ru", "https://mail.yandex.ru/"},
    {"mail.ru", "https://e.mail.ru/"},
    {"protonmail.com", "https://mail.proton.me/"},
    {"proton.me", "https://mail.proton.me/"},
    {"zoho.com", "https://mail.zoho.com/"},
    {"qq.com", "https://mail.qq.com/"},
    {"163.com", "https://mail.163.com/"},
    {"126.com", "https://mail.126.com/"},
};

// Plain ranges instead of isalpha keep the result independent of the locale and defined for
// negative char values.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Dots may not lead, trail or follow each other.
bool dots_well_placed(const char* s, size_t n) {
  // Must come before the next test, where n - 1 would wrap round for an empty text.
  if (n == 0) return true;
  if (s[0] == '.' || s[n - 1] == '.') return false;
  for (size_t i = 0; i + 1 < n; ++i) {
    if (s[i] == '.' && s[i + 1] == '.') return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int webmail_login_url(const char* address, char* out) {
  if (!address || !out) return -1;
  const char* at = std::strchr(address, '@');
  if (!at) return -1;
  for (const WebmailRow& row : kWebmail) {
    if (std::strcmp(at + 1, row.domain) == 0) {
      str_copy_bounded(out, 64, row.url);
      return 0;
    }
  }
  return -1;
}

// Counts which of three classes occur (letters, digits, everything else, including non-ASCII
// bytes) and then weighs that count against the length.
int password_strength(const char* text, int threshold) {
  if (!text || !*text) return -1;
  int letter = 0, digit = 0, other = 0;
  size_t n = 0;
  for (const char* p = text; *p; ++p, ++n) {
    if (is_letter(*p)) {
      letter = 1;
    } else if (is_digit(*p)) {
      digit = 1;
    } else {
      other = 1;
    }
  }
  int k = letter + digit + other;
  if (threshold == 10) return k - 1;
  // A negative threshold counts as 0, so no text here is too short. With threshold 8, "abc123" has
  // two classes and 6 characters and gives 1, while "abcdef123" with 9 gives 2.
  bool longer = n > static_cast<size_t>(threshold < 0 ? 0 : threshold);
  if (k == 1) return longer ? 1 : 0;
  if (k == 2) return longer ? 2 : 1;
  return 2;
}

int is_digit_string(const char* text) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  // Only the upper length is limited; an empty text passes because the loop finds nothing to
  // refuse.
  if (n > 40) return 0;
  for (size_t i = 0; i < n; ++i) {
    if (!is_digit(text[i])) return 0;
  }
  return 1;
}

int is_phone_digits(const char* text) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  if (n > 20) return 0;
  int hyphens = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '-') {
      // One hyphen is allowed, and only between digits: "010-12345678" passes, "-123" and "1-2-3"
      // do not.
      if (++hyphens > 1 || i == 0 || i == n - 1) return 0;
    } else if (!is_digit(text[i])) {
      return 0;
    }
  }
  return 1;
}

int is_mobile_number(const char* text) {
  if (!text || std::strlen(text) != 11 || text[0] != '1') return 0;
  for (int i = 1; i < 11; ++i) {
    if (!is_digit(text[i])) return 0;
  }
  return 1;
}

int is_email_address(const char* text) {
  if (!text) return 0;
  char local[64];
  char domain[64];
  // A local part of 1-63 characters before the first '@'; the domain is the
  // first run of up to 63 characters without white space after it.
  const char* at = std::strchr(text, '@');
  if (at == nullptr || at == text || at - text > 63) return 0;
  size_t ln = static_cast<size_t>(at - text);
  std::memcpy(local, text, ln);
  local[ln] = '\0';
  const char* d = at + 1;
  while (*d == ' ' || (*d >= '\t' && *d <= '\r')) ++d;
  size_t dn = 0;
  while (dn < 63 && d[dn] != '\0' && d[dn] != ' ' && !(d[dn] >= '\t' && d[dn] <= '\r')) ++dn;
  // Nothing but white space followed the '@'.
  if (dn == 0) return 0;
  std::memcpy(domain, d, dn);
  domain[dn] = '\0';
  for (size_t i = 0; i < ln; ++i) {
    char c = local[i];
    if (!is_letter(c) && !is_digit(c) && c != '-' && c != '_' && c != '.') return 0;
  }
  if (!dots_well_placed(local, ln)) return 0;

  const char* last_dot = std::strrchr(domain, '.');
  if (!last_dot) return 0;
  size_t tld = std::strlen(last_dot + 1);
  if (tld < 2 || tld > 4) return 0;
  for (const char* p = last_dot + 1; *p; ++p) {
    if (!is_letter(*p)) return 0;
  }
  // The head is the domain without its last dot and ending, so for "a..com" it is "a." and the
  // trailing-dot rule refuses it.
  size_t head = static_cast<size_t>(last_dot - domain);
  if (head == 0) return 0;
  for (size_t i = 0; i < head; ++i) {
    char c = domain[i];
    if (!is_letter(c) && !is_digit(c) && c != '-' && c != '.') return 0;
  }
  return dots_well_placed(domain, head) ? 1 : 0;
}

int is_tax_number(const char* text) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  if (n != 15 && n != 18 && n != 20) return 0;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (is_digit(c)) continue;
    // Upper-case letters pass except the five listed; lower-case ones fail the range test.
    if (c < 'A' || c > 'Z' || std::strchr("IOSVZ", c)) return 0;
  }
  return 1;
}

uint64_t mac_text_to_u48(const char* text) {
  // Six pairs and five separators make 17 characters, which keeps the fixed offsets below inside
  // the text.
  if (!text || std::strlen(text) != 17) return 0;
  uint64_t value = 0;
  for (int g = 0; g < 6; ++g) {
    const char* p = text + g * 3;
    int hi = hex_value(p[0]);
    int lo = hex_value(p[1]);
    if (hi < 0 || lo < 0) return 0;
    // The last group is followed by the terminator, hence g < 5. The first group ends up in the
    // highest byte: "00:1A:2B:3C:4D:5E" gives 0x001A2B3C4D5E. An all-zero address gives 0, the
    // same as a bad text.
    if (g < 5 && p[2] != '-' && p[2] != ':') return 0;
    value = (value << 8) | static_cast<uint64_t>(hi * 16 + lo);
  }
  return value;
}
