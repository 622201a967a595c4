// The dots per inch the desktop's own settings give the display: what its
// scale setting comes to (96 at 100 %, 120 at 125 %, 144 at 150 %), as the X
// display of the session keeps it in its resource database (the resource
// Xft.dpi, which the toolkit reads too). Asked before the toolkit opens the
// display. desktop_dpi is thread-safe and caches nothing.
#pragma once
#include <cstddef>

namespace plat {

// The desktop's DPI on the display $DISPLAY names, 0 when no display answers or
// none is set there.
int desktop_dpi();

// The DPI a resource database's text (the root window's RESOURCE_MANAGER
// property, `length` bytes, not terminated) sets, read as the toolkit reads it:
// the last line "Xft.dpi:<tab><integer>" whose integer is whole; 0 when none
// is, or when it is not above 0 (the toolkit then takes the display's physical
// density instead).
int desktop_dpi_in_resources(const char* text, size_t length);

// Where the desktop sets a DPI (125 %, 150 %), asks the toolkit to draw that
// scale whole instead of rounding it to a whole factor (with texts sized in
// points by the DPI beside the rest drawn at the rounded scale): through the
// environment (QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough), so the programs
// started from this one take the same scale. A density the display only
// reports is left to the toolkit's rounding (a screen's 100 or 108 DPI is no
// scale anyone chose); a rounding the user set stands. Before the toolkit
// starts; not thread-safe (it changes the environment).
void keep_desktop_scale_whole();

}  // namespace plat
