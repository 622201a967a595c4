// The value checks of a request engine: whether a value may be stored under a
// schema entry (range, enumeration, address kind, text length, form and
// password strength). Pure functions of the value and the entry; any thread.
// A rejected value is never written to the log, only the entry name.
#pragma once
#include <cstdint>

#include "comm/comm_config.h"

// Property codes of the value checks.
enum {
  COMM_PROP_VALID = 0,
  COMM_PROP_EMAIL = 1,
  COMM_PROP_MOBILE = 2,
  COMM_PROP_PWD_STRONG = 3,
  COMM_PROP_PWD_MEDIUM = 4,
  COMM_PROP_PWD_WEAK = 5,
  COMM_PROP_NOT_FOUND = -1,
  COMM_PROP_INVALID = -2,
  COMM_PROP_TOO_SHORT = -3,
  COMM_PROP_TOO_LONG = -4,
  COMM_PROP_WRONG_TYPE = -5,
  COMM_PROP_NOT_ACCOUNT = -6,
  COMM_PROP_EMPTY = -7,
  COMM_PROP_ALL_SPACES = -8,
  COMM_PROP_MULTICAST = -13,
  COMM_PROP_RESERVED = -14,
  COMM_PROP_NO_ADDRESS = -15,
};

// COMM_PROP_VALID (or a password grade for password entries), or the negative
// property code of the first rule the value breaks; COMM_PROP_NOT_FOUND for a
// null entry.
int comm_check_int(int32_t value, const CommEntry* entry);
int comm_check_long(int64_t value, const CommEntry* entry);
int comm_check_char(const char* value, const CommEntry* entry);
