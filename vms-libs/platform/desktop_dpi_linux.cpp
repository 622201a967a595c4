#include "platform/desktop_dpi.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <xcb/xcb.h>

#include "platform/internal/line_blanks.h"

namespace plat {
namespace {

// The resource database is read in pieces of this many 32-bit units, and no
// further than kMaxResourceBytes: a desktop's database is a few kilobytes.
constexpr uint32_t kPieceUnits = 8192;
constexpr size_t kMaxResourceBytes = 4u << 20;

// A whole decimal integer with optional blanks around it and an optional sign,
// as the toolkit's conversion takes it; false when it is no such integer or
// leaves the range of int.
bool whole_int(const char* p, const char* end, int* out) {
  while (p < end && is_line_blank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* digits = p;
  long long value = 0;
  while (p < end && *p >= '0' && *p <= '9') {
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
        whole_int(line + name_length, line_end, &value)) {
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
  for (uint32_t offset = 0; screen.rem > 0 && resources.size() < kMaxResourceBytes;) {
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

void keep_desktop_scale_whole() {
  static const char kRounding[] = "QT_SCALE_FACTOR_ROUNDING_POLICY";
  if (std::getenv(kRounding) == nullptr && desktop_dpi() > 0) setenv(kRounding, "PassThrough", 0);
}

}  // namespace plat
