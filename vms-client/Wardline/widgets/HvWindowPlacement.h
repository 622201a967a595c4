#pragma once
// Window placement shared by the kit's windows: centring over a parent, keeping a window
// inside a screen's available area, and sizing a window to its contents. GUI thread only.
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
// Moves a pop-up opened from anchor to topLeft, shifted left and up only as far as it
// takes to lie whole inside the available area of the anchor's screen.
void movePopupInsideScreen(QWidget* popup, const QPoint& topLeft, const QWidget* anchor);
// Resizes a window to what its contents ask (its size hint, or the height its layout
// needs for that width), within its own minimum and maximum and the available area of
// the screen it shows on (its parent's, where it has one).
void fitWindowToContents(QWidget* window);
