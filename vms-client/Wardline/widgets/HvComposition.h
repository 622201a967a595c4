#pragma once
// Whether the display draws translucent windows as such. On X11 that needs a
// compositing manager (an owner of the _NET_WM_CM_S<screen> selection); without one a
// translucent window's clear areas come out black. Other platforms (offscreen,
// Wayland) always compose. Frameless windows ask here before they are first shown and
// paint an opaque background, without the shadow band, when the answer is no.
// GUI thread only.
class QColor;
class QWidget;

// True when translucent top-level windows are composed on this display now.
bool hvWindowsComposited();
// Tests pin the answer (1 composited, 0 not); -1 asks the display again.
void hvSetCompositedForTests(int composited);

// A frameless top-level window's background: translucent where composited (true
// returned), otherwise opaque in the colour given, so nothing paints black.
bool hvUseTranslucentBackground(QWidget* window, const QColor& opaque);
