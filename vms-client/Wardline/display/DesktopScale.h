// How our programs meet the display's scale: high-DPI scaling on, texts sized
// at 96 DPI, and a scale the desktop sets through its DPI (the X resource
// Xft.dpi: 120 at 125 %, 144 at 150 %) drawn whole rather than rounded to a
// whole factor. Set through the toolkit's own calls, never in the environment:
// the programs the desktop opens for us (a file manager, a viewer) take the
// desktop's scale their own way; the one program that draws inside our window
// (the browser) is told explicitly. GUI thread.
#pragma once
#include <QProcessEnvironment>

namespace display {

// The toolkit's variable for how it rounds a fractional scale.
constexpr char kScaleRoundingVariable[] = "QT_SCALE_FACTOR_ROUNDING_POLICY";

// Before the application object exists. Left to itself the toolkit rounds a
// scale the desktop sets (125 % to 100 %, 150 % to 200 %) and sizes the texts
// given in points by the desktop's DPI: two sizes of text in one window, or a
// window twice as large as chosen. A rounding the user set in the environment
// stands (the toolkit prefers it).
void prepareDesktopScale();

// The environment for a program that draws inside our windows and must take
// the scale we take: this process's, with the rounding variable where the
// desktop's scale is drawn whole and the user set no rounding.
QProcessEnvironment scaledChildEnvironment();

}  // namespace display
