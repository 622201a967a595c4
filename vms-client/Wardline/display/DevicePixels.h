// Drawing on a scaled display's own pixels. At 125 % or 150 % a widget may
// start partway into a device pixel; the display gives it the device pixels
// its rectangle rounds to, each edge to the nearest pixel edge (halves up).
// A line a logical pixel wide drawn at a widget's edge then lies partly
// outside those pixels and is cut away or blended over two of them; drawn on
// the outermost device pixels themselves, a whole number of them wide, it
// shows whole and alike wherever the widget lies. GUI thread.
#pragma once
#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QRectF>

namespace display {

// The device pixels a logical rectangle of the painter covers, rounded as the
// display rounds a widget's place, in the painter's device coordinates.
QRect devicePixels(const QPainter& p, const QRectF& logical);

// The device pixels of a line one logical pixel wide, never wider than that
// pixel: 1 at 100 %, 125 % and 150 %, 2 at 200 %.
int deviceLineWidth(const QPainter& p);

// A frame around the logical rectangle with corners of that logical radius,
// on the outermost device pixels the rectangle covers, deviceLineWidth of them
// wide: its straight sides cover their pixels whole, only the corners' arcs
// are blended.
void drawDeviceFrame(QPainter& p, const QRectF& logical, qreal radius, const QColor& colour);

// Fills the device pixels `device` (in the painter's device coordinates) as a
// rectangle with corners of that logical radius: its straight sides cover
// their pixels whole, only the corners are blended.
void fillDevicePixels(QPainter& p, const QRect& device, qreal radius, const QColor& colour);

// The pixels `from` of a picture onto the painter's device pixels at `to`, one
// for one (the picture's own scale aside).
void copyPixels(QPainter& p, const QPixmap& picture, const QRect& from, const QPoint& to);

}  // namespace display
