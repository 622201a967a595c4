// Typed setters and the value checks of the request engine. A rejected value is
// never written to the log: only entry names and codes are.
#include "comm/hvwcommunication.h"

#include <cctype>
#include <cstring>
#include <regex>
#include <vector>

#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/str_util.h"
#include "util/validate.h"
#include "util/num_parse.h"

namespace {

bool IsCLetterOrDigit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllSpaces(const char* s) {
  for (const char* p = s; *p != '\0'; ++p)
    if (*p != ' ') return false;
  return true;
}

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
    case 0: return COMM_PROP_PWD_WEAK;
    case 1: return COMM_PROP_PWD_MEDIUM;
    case 2: return COMM_PROP_PWD_STRONG;
    default: return COMM_PROP_VALID;  // empty text
  }
}

const std::regex& Ipv4Regex() {
  static const std::regex re(
      "(([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])\\.){3}([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])",
      std::regex::ECMAScript);
  return re;
}
const std::regex& Ipv6Regex() {
  static const std::regex re("([0-9a-fA-F]{1,4}\\:){7}[0-9a-fA-F]{1,4}", std::regex::ECMAScript);
  return re;
}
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

// ---- checks ----

int HVWCOMMUNICATION::CheckValueInt(int32_t v, const CommEntry* e) {
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  switch (e->type) {
    case HVWCOMM_ENTRY_TYPE_B:
      if (static_cast<uint32_t>(v) > 1) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value bool [%s][%d] not 0/1\n", e->name, v);
        return COMM_PROP_INVALID;
      }
      return COMM_PROP_VALID;
    case HVWCOMM_ENTRY_TYPE_E:
      if (v < 0 || v >= e->max) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value bool [%s][%d] >= %d\n", e->name, v, static_cast<int>(e->max));
        return COMM_PROP_INVALID;
      }
      return COMM_PROP_VALID;
    case HVWCOMM_ENTRY_TYPE_I:
      if (v < e->min || v > e->max) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value int [%s][%d] not in %d~%d\n", e->name, v, static_cast<int>(e->min),
                     static_cast<int>(e->max));
        return COMM_PROP_INVALID;
      }
      return COMM_PROP_VALID;
    case HVWCOMM_ENTRY_TYPE_P:
      return CheckAddress(static_cast<uint32_t>(v), e->subtype);
    default:
      return COMM_PROP_VALID;
  }
}

int HVWCOMMUNICATION::CheckValueLong(int64_t v, const CommEntry* e) {
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  if (e->type == HVWCOMM_ENTRY_TYPE_M) return COMM_PROP_VALID;
  if (v < e->min || v > e->max) {
    hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value int [%s][%lld] not in %lld~%lld\n", e->name, static_cast<long long>(v),
                 static_cast<long long>(e->min), static_cast<long long>(e->max));
    return COMM_PROP_INVALID;
  }
  return COMM_PROP_VALID;
}

int HVWCOMMUNICATION::CheckValueChar(const char* value, const CommEntry* e) {
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  const char* s = value != nullptr ? value : "";
  const char* name = e->name;
  int64_t length = static_cast<int64_t>(strlen(s));
  if (e->subtype == 13) {
    int chars = 0;
    if (!str_utf8_check_count(s, &chars)) return COMM_PROP_INVALID;
    length = chars;
  }
  if (length == 0 && e->min != 0) return COMM_PROP_EMPTY;
  if (length > e->max) {
    hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char too long, [%s][%s][length:%d] > %d\n", name, "", static_cast<int>(length),
                 static_cast<int>(e->max));
    return COMM_PROP_TOO_LONG;
  }
  int code = COMM_PROP_VALID;
  switch (e->subtype) {
    case 1:
      if (length > 0) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != '\0'; ++p) {
          if (*p < 32 || *p > 126) {
            hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char password type1 invalid, [%s][%s] %c~%c\n", name, "", 32, 126);
            return COMM_PROP_INVALID;
          }
        }
        if (length >= 1 && length <= 7) {
          hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char password type1 too short, [%s][%s] 0~8 \n", name, "");
          return COMM_PROP_TOO_SHORT;
        }
      }
      code = GradePassword(s, 12);
      break;
    case 2:
      for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != '\0'; ++p) {
        if (*p < 33 || *p > 126) {
          hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char password type2 invalid, [%s][%s] %c~%c\n", name, "", 32, 126);
          return COMM_PROP_INVALID;
        }
      }
      code = GradePassword(s, 10);
      break;
    case 5:
      if (AllSpaces(s)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char name type1 every char is space, [%s][%s]\n", name, "");
        return COMM_PROP_INVALID;
      }
      break;
    case 6:
      if (!AllOf(s, AccountChar)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char name type2 invalid, [%s][%s], 0-9/a-z/A-Z\n", name, "");
        return COMM_PROP_INVALID;
      }
      if (is_email_address(s)) code = COMM_PROP_EMAIL;
      else if (is_mobile_number(s)) code = COMM_PROP_MOBILE;
      else return COMM_PROP_NOT_ACCOUNT;
      break;
    case 7:
      if (!AllOf(s, NameDashChar)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char name type3 invalid, [%s][%s], 0-9/a-z/A-Z\n", name, "");
        return COMM_PROP_INVALID;
      }
      break;
    case 8:
      if (!AllOf(s, IsCLetterOrDigit)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char name type4 invalid, [%s][%s], 0-9/a-z/A-Z\n", name, "");
        return COMM_PROP_INVALID;
      }
      break;
    case 9:
      if (AllSpaces(s)) return COMM_PROP_ALL_SPACES;
      break;
    case 10: {
      if (length > 287) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value unicode check too long [%s][%s] >= [%d]\n", name, "", 288);
        return COMM_PROP_TOO_LONG;
      }
      std::vector<uint32_t> points(static_cast<size_t>(length) + 1);
      int n = str_utf8_decode(s, points.data());
      for (int i = 0; i < n; ++i)
        if (points[static_cast<size_t>(i)] > 55295) return COMM_PROP_INVALID;
      if (length > 0 && AllSpaces(s)) return COMM_PROP_ALL_SPACES;
      break;
    }
    case 11:
      if (length < 9) return COMM_PROP_TOO_SHORT;
      if (length > 9) return COMM_PROP_TOO_LONG;
      if (s[0] != 'A' && s[0] != 'a') return COMM_PROP_INVALID;
      if (!AllOf(s + 1, DigitChar)) return COMM_PROP_INVALID;
      break;
    case 12:
      if (is_mobile_number(s) || is_phone_digits(s)) code = COMM_PROP_MOBILE;
      else return COMM_PROP_INVALID;
      break;
    case 14:
      if (!AllOf(s, DigitChar)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char str digital invalid, [%s][%s], 0~9\n", name, "");
        return COMM_PROP_INVALID;
      }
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
  if (length < e->min) {
    hvwlog_print(HVLOG_MODULE_ENGINE, 3, "Set value char too short, [%s][%s] < %d\n", name, "", static_cast<int>(e->min));
    return COMM_PROP_TOO_SHORT;
  }
  return code;
}

// ---- setters ----

int HVWCOMMUNICATION::SetValueIntImpl(int32_t commId, int32_t value, int32_t index, int32_t second, const char* key,
                                      const char* group, const char* comm) {
  void* self = static_cast<void*>(this);
  CommValueTag tag;
  if (MakeTag(&tag, index, second, key, group, comm) != 0) return COMM_PROP_NOT_FOUND;
  const CommEntry* e = EntryOfTag(tag);
  if (e == nullptr) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Set value int entry not found, [%s][%s][%s] %d\n", self, comm ? comm : "",
                   group ? group : "", key ? key : "", index);
    return COMM_PROP_NOT_FOUND;
  }
  if (e->type == HVWCOMM_ENTRY_TYPE_C || e->type == HVWCOMM_ENTRY_TYPE_M) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Set value int wrong type, [%s][%d] %d\n", self, e->name, value, e->type);
    return COMM_PROP_WRONG_TYPE;
  }
  int code = CheckValueInt(value, e);
  if (code < 0) {
    requestStore_.DeleteCommValues(commId);
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Set value int fail, [%s][%s] %d\n", self, group ? group : "", e->name, value);
    return code;
  }
  // A long entry reads 64 bits when the request is written: keep the number whole.
  if (e->type == HVWCOMM_ENTRY_TYPE_L)
    requestStore_.SetLong(commId, value, tag);
  else
    requestStore_.SetInt(commId, value, tag);
  return code;
}

int HVWCOMMUNICATION::SetValueCharImpl(int32_t commId, const char* value, int32_t index, int32_t second,
                                       const char* key, const char* group, const char* comm) {
  void* self = static_cast<void*>(this);
  CommValueTag tag;
  if (MakeTag(&tag, index, second, key, group, comm) != 0) return COMM_PROP_NOT_FOUND;
  const CommEntry* e = EntryOfTag(tag);
  if (e == nullptr) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Set value char entry not found, [%s][%s][%s] %d\n", self, comm ? comm : "",
                   group ? group : "", key ? key : "", index);
    return COMM_PROP_NOT_FOUND;
  }
  if (e->type != HVWCOMM_ENTRY_TYPE_C) {
    // The value is not logged: it may be a secret.
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Set value char wrong type, [%s][%s] %d\n", self, e->name, "***", e->type);
    return COMM_PROP_WRONG_TYPE;
  }
  int code = CheckValueChar(value, e);
  if (code < 0) {
    requestStore_.DeleteCommValues(commId);
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Set value string fail, [%s][%s] %s\n", self, group ? group : "", e->name, "***");
    return code;
  }
  requestStore_.SetString(commId, value, tag);
  return code;
}

int HVWCOMMUNICATION::SetValueLongImpl(int32_t commId, int64_t value, int32_t index, int32_t second,
                                       const char* key, const char* group, const char* comm) {
  void* self = static_cast<void*>(this);
  CommValueTag tag;
  if (MakeTag(&tag, index, second, key, group, comm) != 0) return COMM_PROP_NOT_FOUND;
  const CommEntry* e = EntryOfTag(tag);
  if (e == nullptr) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Set value long entry not found, [%s][%s][%s] %d\n", self, comm ? comm : "",
                   group ? group : "", key ? key : "", index);
    return COMM_PROP_NOT_FOUND;
  }
  if (e->type != HVWCOMM_ENTRY_TYPE_M && e->type != HVWCOMM_ENTRY_TYPE_L) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Set value int wrong type, [%s][%lld] %d\n", self, e->name,
                   static_cast<long long>(value), e->type);
    return COMM_PROP_WRONG_TYPE;
  }
  int code = CheckValueLong(value, e);
  if (code < 0) {
    requestStore_.DeleteCommValues(commId);
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Set value long fail, [%s][%s] %lld\n", self, group ? group : "", e->name,
                   static_cast<long long>(value));
    return code;
  }
  requestStore_.SetLong(commId, value, tag);
  return code;
}

int HVWCOMMUNICATION::SetValueInt(int32_t id, int32_t v, const char* key, const char* comm) {
  return SetValueIntImpl(id, v, -1, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueIntByIndex(int32_t id, int32_t v, int32_t index, const char* key, const char* comm) {
  return SetValueIntImpl(id, v, index, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueIntInGroup(int32_t id, int32_t v, const char* key, const char* group,
                                         const char* comm) {
  return SetValueIntImpl(id, v, -1, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueIntInGroupByIndex(int32_t id, int32_t v, int32_t index, const char* key,
                                                const char* group, const char* comm) {
  return SetValueIntImpl(id, v, index, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueIntInGroupBySubkey(int32_t id, int32_t v, int32_t index, int32_t second,
                                                 const char* key, const char* group, const char* comm) {
  return SetValueIntImpl(id, v, index, second, key, group, comm);
}
int HVWCOMMUNICATION::SetValueChar(int32_t id, const char* v, const char* key, const char* comm) {
  return SetValueCharImpl(id, v, -1, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueCharByIndex(int32_t id, const char* v, int32_t index, const char* key,
                                          const char* comm) {
  return SetValueCharImpl(id, v, index, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueCharInGroup(int32_t id, const char* v, const char* key, const char* group,
                                          const char* comm) {
  return SetValueCharImpl(id, v, -1, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueCharInGroupByIndex(int32_t id, const char* v, int32_t index, const char* key,
                                                 const char* group, const char* comm) {
  return SetValueCharImpl(id, v, index, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueCharInGroupBySubkey(int32_t id, const char* v, int32_t index, int32_t second,
                                                  const char* key, const char* group, const char* comm) {
  return SetValueCharImpl(id, v, index, second, key, group, comm);
}
int HVWCOMMUNICATION::SetValueLong(int32_t id, int64_t v, const char* key, const char* comm) {
  return SetValueLongImpl(id, v, -1, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueLongByIndex(int32_t id, int64_t v, int32_t index, const char* key, const char* comm) {
  return SetValueLongImpl(id, v, index, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueLongInGroup(int32_t id, int64_t v, const char* key, const char* group,
                                          const char* comm) {
  return SetValueLongImpl(id, v, -1, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueLongInGroupByIndex(int32_t id, int64_t v, int32_t index, const char* key,
                                                 const char* group, const char* comm) {
  return SetValueLongImpl(id, v, index, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueLongInGroupBySubkey(int32_t id, int64_t v, int32_t index, int32_t second,
                                                  const char* key, const char* group, const char* comm) {
  return SetValueLongImpl(id, v, index, second, key, group, comm);
}

// ---- checks without storing ----

int HVWCOMMUNICATION::PropertyText(int code, const char* key, const char* group, const char* comm, char* text,
                                   size_t cap) {
  if (code != 0 && text != nullptr && cap > 0 && schema_ != nullptr) {
    if (group != nullptr)
      schema_->GetPropertyErrorMessageInGroup(code, key, group, comm, text, cap);
    else
      schema_->GetPropertyErrorMessage(code, key, comm, text, cap);
  }
  return code;
}

int HVWCOMMUNICATION::CheckInt(int32_t v, const char* key, const char* comm, char* text, size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetEntryByName(key, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueInt(v, e), key, nullptr, comm, text, cap);
}
int HVWCOMMUNICATION::CheckIntInGroup(int32_t v, const char* key, const char* group, const char* comm, char* text,
                                      size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetGroupEntryByName(key, group, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueInt(v, e), key, group, comm, text, cap);
}
int HVWCOMMUNICATION::CheckChar(const char* v, const char* key, const char* comm, char* text, size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetEntryByName(key, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueChar(v, e), key, nullptr, comm, text, cap);
}
int HVWCOMMUNICATION::CheckCharInGroup(const char* v, const char* key, const char* group, const char* comm,
                                       char* text, size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetGroupEntryByName(key, group, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueChar(v, e), key, group, comm, text, cap);
}
int HVWCOMMUNICATION::CheckLong(int64_t v, const char* key, const char* comm, char* text, size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetEntryByName(key, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueLong(v, e), key, nullptr, comm, text, cap);
}
int HVWCOMMUNICATION::CheckLongInGroup(int64_t v, const char* key, const char* group, const char* comm, char* text,
                                       size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetGroupEntryByName(key, group, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueLong(v, e), key, group, comm, text, cap);
}
