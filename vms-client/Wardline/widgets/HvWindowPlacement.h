#pragma once
// Window placement shared by the kit's windows: centring over a parent and keeping a window
// inside a screen's available area. GUI thread only.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Top-left clamped so a window of size stays inside area; right and bottom are the area's
// last pixel column and row, and the lower bound wins when a range is empty.
QPoint clampIntoArea(const QPoint& topLeft, const QSize& size, const QRect& area);
// Position of a window of size centred over parentRect (global), clamped into area.
QPoint centredPosition(const QRect& parentRect, const QSize& size, const QRect& area);
// Moves a window over the centre of its parent widget, inside the parent's screen; nothing
// without a parent.
void centreOnParent(QWidget* widget);
