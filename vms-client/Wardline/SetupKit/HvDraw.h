// Drawing helpers of the setup control kit: colour conversion from the kit's
// COLORREF values (0x00BBGGRR) and from #RRGGBB, the two rounded-rectangle
// painters every control uses, and the controls' canvas on a scaled display.
// GUI thread.
#pragma once
#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <cstdint>

class QWidget;

namespace setup {

// COLORREF 0x00BBGGRR, always opaque.
QColor ColorFromRef(uint32_t colorref);
constexpr uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}
// #RRGGBB as a COLORREF.
constexpr uint32_t Hex(uint32_t rrggbb) { return Rgb((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

// The pages' text colours, each at least 4.5:1 against its ground: the accent
// that carries white captions and serves as a text colour on white (5.1:1;
// the product's light teal, kept for the progress bar, reaches only 1.9:1),
// its darker form under the pointer, and the grey of labels and status texts
// on white (5.7:1).
constexpr uint32_t kAccent = Hex(0x007A85);
constexpr uint32_t kAccentHover = Hex(0x00666F);
constexpr uint32_t kTextGrey = Hex(0x666666);

// A radius above half the height is cut to height / 2. On a scaled display the
// shape reaches a device line short of the end of the logical pixel after it,
// where an outline of the shape one pixel larger begins. Antialiased corners.
void FillRoundRect(QPainter& p, int x, int y, int w, int h, int radius, uint32_t colorref);
void FillRoundRectArgb(QPainter& p, int w, int h, int radius, uint32_t argb);
// A one-pixel outline around (x, y) .. (x + w - 1, y + h - 1): on a scaled
// display drawn on the outermost device pixels the rectangle covers there
// (display::drawDeviceFrame), so all four sides show wherever the control
// lies on the device's pixels.
void DrawRoundRectOutline(QPainter& p, int x, int y, int w, int h, int radius, uint32_t colorref);
void DrawRoundRectOutlineArgb(QPainter& p, int w, int h, int radius, uint32_t argb);

// Paints the part of the page's background (built at the page's scale over the
// whole window) that lies under w, pixel for pixel; p paints on w.
void PaintBackgroundUnder(QPainter& p, const QPixmap& background, const QWidget* w);

// A control's face drawn in memory first and copied in one step (it never
// flickers): on exactly the device pixels the control covers on its window
// (display::devicePixels), so what is drawn lands there pixel for pixel and
// stays sharp on a scaled display. GUI thread; one paint event.
class ControlCanvas {
 public:
  // Starts painting on w, and on a canvas of w's device pixels filled with ground.
  ControlCanvas(QWidget* w, const QColor& ground);
  // Copies the canvas onto w.
  ~ControlCanvas();
  ControlCanvas(const ControlCanvas&) = delete;
  ControlCanvas& operator=(const ControlCanvas&) = delete;

  // The canvas's painter, in w's logical coordinates.
  QPainter& painter() { return painter_; }
  // Paints the part of the page's background that lies under w (as PaintBackgroundUnder).
  void PaintBackground(const QPixmap& background);

 private:
  QPainter out_;
  QRect device_;  // w's device pixels on its window
  QPixmap pixmap_;
  QPainter painter_;
};

// Control ids of the pages (the ids of the original dialog templates), kept
// as a property so a page can find its controls by number.
void SetControlId(QWidget* w, int id);
int ControlId(const QWidget* w);
QWidget* FindControl(const QWidget* parent, int id);

}  // namespace setup
