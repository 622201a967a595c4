/*
 * Turns result codes and Linux errno values into names and printable text. Name and text lookups
 * scan one constant table, while the errno side keeps one value per thread that failures overwrite
 * and only an explicit clear sets back to 0. A caller therefore reads it after a failure, on the
 * thread that failed.
 */
#include "platform/result.h"

#include <cerrno>
#include <cstring>

#include <cstdio>

namespace {

struct ResultRow {
  HvResultFamily family;
  int value;
  const char* name;
  const char* text;
};

#define HV_RESULT_ROW_(family, name, value, text) {HV_FAMILY_##family, value, "HV_" #family "_" #name, text},
// Each map entry becomes one row; family X with name Y yields the string "HV_X_Y".
constexpr ResultRow kRows[] = {HV_RESULT_MAP(HV_RESULT_ROW_)};
#undef HV_RESULT_ROW_

const ResultRow* FindRow(HvResultFamily family, int code) {
  for (const ResultRow& row : kRows) {
    if (row.family == family && row.value == code) return &row;
  }
  return nullptr;
}

thread_local int t_last_error = 0;

}  // namespace

const char* hv_result_name(HvResultFamily family, int code) {
  const ResultRow* row = FindRow(family, code);
  return row != nullptr ? row->name : "unknown";
}

const char* hv_result_text(HvResultFamily family, int code) {
  const ResultRow* row = FindRow(family, code);
  return row != nullptr ? row->text : "unknown";
}

namespace plat {

int result_from_errno(int err) {
  // A zero err returns success but keeps the error recorded earlier.
  if (err != 0) t_last_error = err;
  switch (err) {
    case 0:
      return HV_PLAT_OK;
    case ETIMEDOUT:
      return HV_PLAT_TIMEOUT;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
      return HV_PLAT_WOULD_BLOCK;
    default:
      return HV_PLAT_FAILED;
  }
}

int record_errno() {
  // With errno at 0, EIO is stored so that a recorded failure cannot read as no error.
  t_last_error = errno != 0 ? errno : EIO;
  return HV_PLAT_FAILED;
}

int last_error() { return t_last_error; }

void clear_last_error() { t_last_error = 0; }

const char* error_text(int err, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return out;
  if (err == 0) {
    std::snprintf(out, cap, "no system error");
    return out;
  }
  // Null for a number glibc has no name for, which selects the "errno %d" form below.
  const char* name = strerrorname_np(err);
  char description[64];
  // The GNU strerror_r: the text may be a constant rather than the buffer.
  const char* text = strerror_r(err, description, sizeof(description));
  if (name != nullptr) {
    std::snprintf(out, cap, "%s (%s)", name, text);
  } else {
    std::snprintf(out, cap, "errno %d (%s)", err, text);
  }
  return out;
}

LastErrorText::LastErrorText() { error_text(t_last_error, text, sizeof(text)); }

}  // namespace plat
