/*
 * Judges a value against the limits and format of its schema entry and answers with a COMM_PROP_
 * code. Integers are tested by entry type, with addresses going on to CheckAddress; texts pass a
 * length limit, then the rule of their subtype, then the minimum length. A good text does not
 * always give COMM_PROP_VALID: passwords return their grade and accounts their kind. Log lines
 * about a text name the entry and leave the text out.
 */
#include "comm/internal/comm_value_check.h"

#include <cctype>
#include <cstring>
#include <regex>

#include "util/hvwlog.h"
#include "util/str_util.h"
#include "util/validate.h"
#include "util/num_parse.h"

namespace {

// Fixed ASCII ranges keep the result independent of the locale, unlike isalnum.
bool IsCLetterOrDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True for empty text too, so a caller that accepts empty text must test the length first.
bool AllSpaces(const char* s) {
  for (const char* p = s; *p != '\0'; ++p)
    if (*p != ' ') return false;
  return true;
}

// True for empty text. Bytes are read as unsigned, so those from 0x80 up reach the predicate as
// 128 to 255, not as negative numbers.
bool AllOf(const char* s, bool (*pred)(unsigned char)) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != '\0'; ++p)
    if (!pred(*p)) return false;
  return true;
}

bool AccountChar(unsigned char c) { return IsCLetterOrDigit(c) || c == '-' || c == '.' || c == '@' || c == '_'; }
bool NameDashChar(unsigned char c) { return IsCLetterOrDigit(c) || c == '-'; }
bool DigitChar(unsigned char c) { return c >= '0' && c <= '9'; }

int GradePassword(const char* value, int threshold) {
  switch (password_strength(value, threshold)) {
    case 0:
      return COMM_PROP_PWD_WEAK;
    case 1:
      return COMM_PROP_PWD_MEDIUM;
    case 2:
      return COMM_PROP_PWD_STRONG;
    default:
      return COMM_PROP_VALID;  // empty text
  }
}

const std::regex& Ipv4Regex() {
  static const std::regex re(
      "(([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])\\.){3}([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])",
      std::regex::ECMAScript);
  return re;
}
// Takes the full form of eight groups; shortened forms such as "::1" do not match.
const std::regex& Ipv6Regex() {
  static const std::regex re("([0-9a-fA-F]{1,4}\\:){7}[0-9a-fA-F]{1,4}", std::regex::ECMAScript);
  return re;
}
// Needs two or more labels of up to 63 characters, each starting with a letter or digit. "a.b" and
// "a.b." match, "a" and "-a.b" do not.
const std::regex& DomainRegex() {
  static const std::regex re("[a-zA-Z0-9][-a-zA-Z0-9]{0,62}(\\.[a-zA-Z0-9][-a-zA-Z0-9]{0,62})+\\.?",
                             std::regex::ECMAScript);
  return re;
}

int CheckAddress(uint32_t v, int subtype) {
  uint32_t f = v >> 24;
  if (subtype == 16 || subtype == 17) {
    if (subtype == 17 && v == 0) return COMM_PROP_VALID;
    if (f >= 224 && f <= 239) return COMM_PROP_MULTICAST;
    if (f >= 240) return COMM_PROP_RESERVED;
    if (f == 127 || f == 0) return (v == 0 && subtype == 16) ? COMM_PROP_NO_ADDRESS : COMM_PROP_INVALID;
    return COMM_PROP_VALID;
  }
  if (subtype == 18) {
    if (v == 0) return COMM_PROP_NO_ADDRESS;
    bool seenZero = false;
    for (int bit = 31; bit >= 0; --bit) {
      bool one = ((v >> bit) & 1u) != 0;
      if (one && seenZero) return COMM_PROP_INVALID;
      if (!one) seenZero = true;
    }
  }
  return COMM_PROP_VALID;
}

}  // namespace

int comm_check_int(int32_t v, const CommEntry* e) {
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  switch (e->type) {
    case HVWCOMM_ENTRY_TYPE_B:
      // The cast turns negative numbers into large ones, so this test refuses -1 as well as 2.
      if (static_cast<uint32_t>(v) > 1) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value bool [%s][%d] not 0/1\n", e->name, v);
        return COMM_PROP_INVALID;
      }
      return COMM_PROP_VALID;
    case HVWCOMM_ENTRY_TYPE_E:
      // Here max is a count, so with max 3 the values 0 to 2 pass. The integer case below includes
      // both of its ends.
      if (v < 0 || v >= e->max) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value bool [%s][%d] >= %d\n", e->name, v,
                     static_cast<int>(e->max));
        return COMM_PROP_INVALID;
      }
      return COMM_PROP_VALID;
    case HVWCOMM_ENTRY_TYPE_I:
      if (v < e->min || v > e->max) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value int [%s][%d] not in %d~%d\n", e->name, v,
                     static_cast<int>(e->min), static_cast<int>(e->max));
        return COMM_PROP_INVALID;
      }
      return COMM_PROP_VALID;
    case HVWCOMM_ENTRY_TYPE_P:
      return CheckAddress(static_cast<uint32_t>(v), e->subtype);
    default:
      return COMM_PROP_VALID;
  }
}

int comm_check_long(int64_t v, const CommEntry* e) {
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  // Type M has no range test, so its min and max are ignored.
  if (e->type == HVWCOMM_ENTRY_TYPE_M) return COMM_PROP_VALID;
  if (v < e->min || v > e->max) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value int [%s][%lld] not in %lld~%lld\n", e->name,
                 static_cast<long long>(v), static_cast<long long>(e->min), static_cast<long long>(e->max));
    return COMM_PROP_INVALID;
  }
  return COMM_PROP_VALID;
}

// Null counts as empty text. The min and max of the entry are lengths here, in bytes except for
// subtype 13.
int comm_check_char(const char* value, const CommEntry* e) {
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  const char* s = value != nullptr ? value : "";
  const char* name = e->name;
  int64_t length = static_cast<int64_t>(strlen(s));
  // Counts characters instead of bytes, so a two-byte "é" has length 1.
  if (e->subtype == 13) {
    int chars = 0;
    if (!str_utf8_check_count(s, &chars)) return COMM_PROP_INVALID;
    length = chars;
  }
  // Empty text that min allows still goes through its subtype, which may refuse it: subtype 11
  // answers that it is too short.
  if (length == 0 && e->min != 0) return COMM_PROP_EMPTY;
  if (length > e->max) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char too long, [%s][%s][length:%d] > %d\n", name, "",
                 static_cast<int>(length), static_cast<int>(e->max));
    return COMM_PROP_TOO_LONG;
  }
  int code = COMM_PROP_VALID;
  switch (e->subtype) {
    case 1:
      // An empty password skips both tests. Any other needs printable ASCII and at least 8
      // characters.
      if (length > 0) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != '\0'; ++p) {
          if (*p < 32 || *p > 126) {
            hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char password type1 invalid, [%s][%s] %c~%c\n",
                         name, "", 32, 126);
            return COMM_PROP_INVALID;
          }
        }
        if (length >= 1 && length <= 7) {
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char password type1 too short, [%s][%s] 0~8 \n",
                       name, "");
          return COMM_PROP_TOO_SHORT;
        }
      }
      code = GradePassword(s, 12);
      break;
    case 2:
      for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != '\0'; ++p) {
        // Unlike subtype 1, this one refuses the space, character 32.
        if (*p < 33 || *p > 126) {
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char password type2 invalid, [%s][%s] %c~%c\n", name,
                       "", 32, 126);
          return COMM_PROP_INVALID;
        }
      }
      code = GradePassword(s, 10);
      break;
    case 5:
      if (AllSpaces(s)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char name type1 every char is space, [%s][%s]\n", name,
                     "");
        return COMM_PROP_INVALID;
      }
      break;
    case 6:
      if (!AllOf(s, AccountChar)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char name type2 invalid, [%s][%s], 0-9/a-z/A-Z\n",
                     name, "");
        return COMM_PROP_INVALID;
      }
      // Allowed characters are not enough: the text must also be an e-mail address or a mobile
      // number, and the code says which.
      if (is_email_address(s))
        code = COMM_PROP_EMAIL;
      else if (is_mobile_number(s))
        code = COMM_PROP_MOBILE;
      else
        return COMM_PROP_NOT_ACCOUNT;
      break;
    case 7:
      if (!AllOf(s, NameDashChar)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char name type3 invalid, [%s][%s], 0-9/a-z/A-Z\n",
                     name, "");
        return COMM_PROP_INVALID;
      }
      break;
    case 8:
      if (!AllOf(s, IsCLetterOrDigit)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char name type4 invalid, [%s][%s], 0-9/a-z/A-Z\n",
                     name, "");
        return COMM_PROP_INVALID;
      }
      break;
    case 9:
      if (AllSpaces(s)) return COMM_PROP_ALL_SPACES;
      break;
    case 10: {
      if (length > 287) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value unicode check too long [%s][%s] >= [%d]\n", name, "",
                     288);
        return COMM_PROP_TOO_LONG;
      }
      // The length is in bytes here, and UTF-8 does not yield more code points than bytes, so the
      // array has room.
      std::vector<uint32_t> points(static_cast<size_t>(length) + 1);
      int n = str_utf8_decode(s, points.data());
      for (int i = 0; i < n; ++i)
        if (points[static_cast<size_t>(i)] > 55295) return COMM_PROP_INVALID;
      // AllSpaces accepts empty text, hence the length test.
      if (length > 0 && AllSpaces(s)) return COMM_PROP_ALL_SPACES;
      break;
    }
    case 11:
      // Exactly nine characters, an A in either case and eight digits: "A12345678" passes.
      if (length < 9) return COMM_PROP_TOO_SHORT;
      if (length > 9) return COMM_PROP_TOO_LONG;
      if (s[0] != 'A' && s[0] != 'a') return COMM_PROP_INVALID;
      if (!AllOf(s + 1, DigitChar)) return COMM_PROP_INVALID;
      break;
    case 12:
      if (is_mobile_number(s) || is_phone_digits(s))
        code = COMM_PROP_MOBILE;
      else
        return COMM_PROP_INVALID;
      break;
    case 14:
      if (!AllOf(s, DigitChar)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char str digital invalid, [%s][%s], 0~9\n", name, "");
        return COMM_PROP_INVALID;
      }
      // Texts of up to four digits cannot exceed 65535, so five is the length to test: "65535"
      // passes and "65536" does not.
      if (strcmp(name, "port") == 0 && length == 5 && num_parse_i32_text(s, 0, 65535, nullptr) != NUM_PARSE_OK) {
        return COMM_PROP_INVALID;
      }
      break;
    case 19:
      if (!std::regex_match(s, Ipv4Regex()) && !std::regex_match(s, Ipv6Regex())) return COMM_PROP_INVALID;
      break;
    case 20:
      if (!std::regex_match(s, DomainRegex())) return COMM_PROP_INVALID;
      break;
    default:
      break;
  }
  // Tested last, so a wrong format is reported ahead of a short length.
  if (length < e->min) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "Set value char too short, [%s][%s] < %d\n", name, "",
                 static_cast<int>(e->min));
    return COMM_PROP_TOO_SHORT;
  }
  return code;
}
