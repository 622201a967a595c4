// The dots per inch the desktop's own settings give the display: what its
// scale setting comes to (96 at 100 %, 120 at 125 %, 144 at 150 %), as the X
// display of the session keeps it in its resource database (the resource
// Xft.dpi, which the toolkit reads too). Asked before the toolkit opens the
// display. Thread-safe; caches nothing.
#pragma once
#include <cstddef>

namespace plat {

// The desktop's DPI on the display $DISPLAY names, 0 when no display answers or
// none is set there.
int desktop_dpi();

// The DPI a resource database's text (the root window's RESOURCE_MANAGER
// property, `length` bytes, not terminated) sets, read as the toolkit (Qt
// 5.15's X11 platform) reads it, so that the two agree on every text:
// - each line (up to a line feed) that begins with "Xft.dpi:<tab>" gives a
//   value or is passed over; the last line that gives one decides;
// - its value is a decimal number with blanks around it (1.2e2, .5e3 and
//   144.0 are numbers), rounded to the nearest integer, halves up (120.5 is
//   121); a whole integer is read up to a NUL byte in it ("12<NUL>0" is 12);
// - a value that is blanks alone, one that rounds to 0 or less or to 2^31 or
//   more, or exactly "inf", "+inf", "-inf" or "nan" gives no DPI: it undoes
//   a line before it;
// - a line of no number (empty, letters, two numbers, 0x78, a NUL after
//   anything but a whole integer) or of one beyond a double (1e400, 1e-400)
//   is passed over: a line before it stands.
// 0 when no DPI is given. Without one the toolkit takes the display's physical
// density, but never less than 96 (a 77-DPI display gives 96), and draws at
// that density / 96 rounded to a whole factor (a 192-DPI display at 200 %, a
// 144-DPI one at 100 % with its texts sized at 144 DPI).
int desktop_dpi_in_resources(const char* text, size_t length);

}  // namespace plat
