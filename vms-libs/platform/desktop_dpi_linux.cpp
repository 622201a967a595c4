#include "platform/desktop_dpi.h"

#include <locale.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <xcb/xcb.h>

#include "platform/internal/line_blanks.h"

namespace plat {
namespace {

// The resource database is read in pieces of this many 32-bit units, all of
// it: the toolkit reads it whole too (a line past the first 4 MiB counts).
constexpr uint32_t kPieceUnits = 8192;

// The rounding turns a value into a DPI below this, or into none.
constexpr double kDpiLimit = 2147483648.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal integer with optional blanks around it and an optional sign,
// within the range of int; false when [p, end) is no such integer.
bool whole_int(const char* p, const char* end, int* out) {
  while (p < end && is_line_blank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* digits = p;
  long long value = 0;
  while (p < end && is_digit(*p)) {
    value = value * 10 + (*p++ - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (p == digits) return false;
  while (p < end && is_line_blank(*p)) ++p;
  if (p != end) return false;
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return false;
  *out = static_cast<int>(value);
  return true;
}

// Numbers read with a point for the decimals whatever locale the process
// runs in (the toolkit sets the user's as it starts).
locale_t c_numbers() {
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Whether [p, end) is a decimal number: a sign, digits with one optional point
// (at least one digit), then an optional exponent (e or E, a sign, digits);
// *nonzero tells whether a digit before the exponent is not 0.
bool decimal_number(const char* p, const char* end, bool* nonzero) {
  if (p < end && (*p == '+' || *p == '-')) ++p;
  size_t digits = 0;
  *nonzero = false;
  for (bool point = false; p < end; ++p) {
    if (*p == '.' && !point) {
      point = true;
    } else if (is_digit(*p)) {
      ++digits;
      *nonzero = *nonzero || *p != '0';
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* exponent = p;
    while (p < end && is_digit(*p)) ++p;
    if (p == exponent) return false;
  }
  return p == end;
}

// The value of an "Xft.dpi" line (the text after its tab, up to the line's
// end): true with *dpi set when the line gives one (0 for one that is no
// DPI), false when the toolkit passes the line over.
bool line_value(const char* p, const char* end, int* dpi) {
  const size_t length = static_cast<size_t>(end - p);
  // A whole integer is read up to a NUL; any other number with a NUL in it is none.
  const char* nul = static_cast<const char*>(std::memchr(p, '\0', length));
  if (whole_int(p, nul != nullptr ? nul : end, dpi)) return true;
  if (nul != nullptr) return false;
  // Words of infinity and not-a-number, taken only as the whole value: a
  // value, but none of a DPI.
  for (const char* word : {"inf", "+inf", "-inf", "nan"}) {
    if (length == std::strlen(word) && std::memcmp(p, word, length) == 0) {
      *dpi = 0;
      return true;
    }
  }
  if (p == end) return false;
  while (p < end && is_line_blank(*p)) ++p;
  while (end > p && is_line_blank(end[-1])) --end;
  if (p == end) {  // blanks alone read as 0
    *dpi = 0;
    return true;
  }
  bool nonzero = false;
  if (!decimal_number(p, end, &nonzero)) return false;
  const locale_t c = c_numbers();
  if (c == static_cast<locale_t>(nullptr)) return false;  // out of memory: read as no number
  const std::string number(p, end);
  const double value = strtod_l(number.c_str(), nullptr, c);
  // Beyond a double either way: no value at all.
  if (std::isinf(value) || (value == 0 && nonzero)) return false;
  *dpi = value >= 0 && value + 0.5 < kDpiLimit ? static_cast<int>(value + 0.5) : 0;
  return true;
}

}  // namespace

int desktop_dpi_in_resources(const char* text, size_t length) {
  static const char kName[] = "Xft.dpi:\t";
  const size_t name_length = sizeof(kName) - 1;
  int dpi = 0;
  const char* end = text + length;
  for (const char* line = text; line != nullptr && line < end;) {
    const char* newline = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    const char* line_end = newline != nullptr ? newline : end;
    int value = 0;
    if (static_cast<size_t>(line_end - line) >= name_length && std::memcmp(line, kName, name_length) == 0 &&
        line_value(line + name_length, line_end, &value)) {
      dpi = value;
    }
    line = newline != nullptr ? newline + 1 : nullptr;
  }
  return dpi > 0 ? dpi : 0;
}

int desktop_dpi() {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return 0;
  }
  xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && screen.rem > 0; ++i) xcb_screen_next(&screen);
  std::string resources;
  for (uint32_t offset = 0; screen.rem > 0;) {
    xcb_get_property_reply_t* piece = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen.data->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, offset, kPieceUnits),
        nullptr);
    if (piece == nullptr) break;
    bool more = false;
    if (piece->format == 8 && piece->type == XCB_ATOM_STRING) {
      const int bytes = xcb_get_property_value_length(piece);
      resources.append(static_cast<const char*>(xcb_get_property_value(piece)), static_cast<size_t>(bytes));
      offset += static_cast<uint32_t>(bytes) / 4;
      more = piece->bytes_after != 0 && bytes > 0;
    }
    std::free(piece);
    if (!more) break;
  }
  xcb_disconnect(c);
  return desktop_dpi_in_resources(resources.data(), resources.size());
}

}  // namespace plat
