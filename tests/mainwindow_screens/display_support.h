// The virtual display the screens tests run on: the desktop asked for (no
// window manager, openbox, or openbox with a compositing manager), run for the
// whole test program, and what the X server really shows of a window.
#pragma once
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QTest>
#include <QVector>
#include <QX11Info>
#include <xcb/xcb.h>

#include "support/contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace screens {

// The desktop the test runs on (HV_DESKTOP): "bare" (no window manager),
// "openbox", or "composited" (openbox with a compositing manager).
inline QString Desktop() { return qEnvironmentVariable("HV_DESKTOP", "bare"); }
inline QString ScaleTag() { return qEnvironmentVariable("HV_SCALE", "1") + "x"; }

// Whether a compositing manager runs on the display.
inline bool Composited() { return QX11Info::isCompositingManagerRunning(); }

// The share of black pixels in a shot: where a translucent window is not
// composed, the display shows black.
inline double BlackShare(const QImage& shot) {
  if (shot.isNull()) return 1.0;
  long black = 0;
  for (int y = 0; y < shot.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x) {
      if (qRed(row[x]) < 6 && qGreen(row[x]) < 6 && qBlue(row[x]) < 6) ++black;
    }
  }
  return static_cast<double>(black) / (static_cast<double>(shot.width()) * shot.height());
}

// Where the X server has a shown top-level window, in the toolkit's
// coordinates: the window manager's frame around it (the window itself where
// none frames it) and the window inside it. Asked of the server each time:
// the toolkit keeps a frame's margins from when it last looked, which may be a
// moment when the window manager's frame was not yet laid out.
struct DisplayPlace {
  QRect frame;
  QRect window;
};

inline DisplayPlace PlaceOnDisplay(QWidget* window) {
  xcb_connection_t* c = QX11Info::connection();
  const xcb_window_t root = static_cast<xcb_window_t>(QX11Info::appRootWindow());
  const xcb_window_t own = static_cast<xcb_window_t>(window->winId());
  const auto geometry = [&](xcb_window_t w, QRect* r) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (g == nullptr) return false;
    *r = QRect(0, 0, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    std::free(g);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    if (t == nullptr) return false;
    r->moveTo(t->dst_x, t->dst_y);
    std::free(t);
    return true;
  };
  // The frame is the window's ancestor that is a child of the root.
  xcb_window_t top = own;
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
    if (tree == nullptr) return {};
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == root || parent == XCB_WINDOW_NONE) break;
    top = parent;
  }
  QRect frame;
  QRect inner;
  if (!geometry(top, &frame) || !geometry(own, &inner)) return {};
  const qreal dpr = window->devicePixelRatioF();
  const auto logical = [dpr](const QRect& r) {
    return QRect(qRound(r.x() / dpr), qRound(r.y() / dpr), qRound(r.width() / dpr), qRound(r.height() / dpr));
  };
  return {logical(frame), logical(inner)};
}

inline QImage GrabFromDisplay(QWidget* window) {
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  const QRect frame = PlaceOnDisplay(window).frame;
  return screen
      ->grabWindow(0, frame.x() - screen->geometry().x(), frame.y() - screen->geometry().y(), frame.width(),
                   frame.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// A window's own picture as the display shows it, pixel for pixel (its frame
// left out).
inline QImage GrabOwnWindow(QWidget* window) {
  return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The width in device pixels of a frame drawn one pixel wide at that scale:
// the whole device pixels a pixel spans, at least one.
inline int FrameLine(qreal scale) { return qMax(1, static_cast<int>(std::floor(scale + 1e-6))); }

// The device pixels at either end of a frame's side that MissingFrameSides
// leaves unread for a corner of that radius at that scale: the arc, and a margin.
inline int FrameCorner(int radius, qreal scale) { return static_cast<int>(std::ceil(radius * scale)) + 2; }

// The device pixels a control covers in its window's picture at that scale:
// each edge of its place on the nearest pixel edge, halves up, as the display
// rounds a widget's place.
inline QRect DevicePlace(QWidget* control, qreal scale) {
  const QPoint at = control->mapTo(control->window(), QPoint(0, 0));
  return QRect(
      QPoint(qRound(at.x() * scale), qRound(at.y() * scale)),
      QPoint(qRound((at.x() + control->width()) * scale) - 1, qRound((at.y() + control->height()) * scale) - 1));
}

// The sides of a frame meant on the outermost device pixels of `place` in a
// window's picture that are not `line` pixels of `colour` with another colour
// inside them, each read along its length but for `corner` pixels at either
// end (the corners' arcs): "top", "left" and so on, each with the count of
// its pixels otherwise.
inline QStringList MissingFrameSides(const QImage& picture, const QRect& place, int corner, const QColor& colour,
                                     int line) {
  const struct {
    const char* side;
    QPoint from, along, inwards;
    int length;
  } sides[] = {{"top", {place.left() + corner, place.top()}, {1, 0}, {0, 1}, place.width() - 2 * corner},
               {"bottom", {place.left() + corner, place.bottom()}, {1, 0}, {0, -1}, place.width() - 2 * corner},
               {"left", {place.left(), place.top() + corner}, {0, 1}, {1, 0}, place.height() - 2 * corner},
               {"right", {place.right(), place.top() + corner}, {0, 1}, {-1, 0}, place.height() - 2 * corner}};
  QStringList missing;
  for (const auto& side : sides) {
    int wrong = 0;
    for (int i = 0; i < side.length; ++i) {
      for (int k = 0; k <= line; ++k) {
        const QPoint at = side.from + side.along * i + side.inwards * k;
        const bool frame = picture.valid(at) && QColor(picture.pixel(at)).rgb() == colour.rgb();
        if (frame != (k < line)) ++wrong;
      }
    }
    if (wrong > 0) missing << QString("%1 (%2 pixels otherwise)").arg(side.side).arg(wrong);
  }
  return missing;
}

// The window manager (and compositing manager) of the desktop asked for, run
// for the whole test program; "bare" runs none.
class DesktopRun {
 public:
  ~DesktopRun() {
    for (QProcess* p : {&compositor_, &manager_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(5000);
    }
  }
  bool start() {
    const QString desktop = Desktop();
    if (desktop == "bare") return !Composited();
    manager_.start(QStringLiteral(OPENBOX), QStringList());
    if (!manager_.waitForStarted()) return false;
    // Running once it has published its check window.
    const bool managed = QTest::qWaitFor(
        [] {
          QProcess prop;
          prop.start(QStringLiteral(XPROP), {"-root", "_NET_SUPPORTING_WM_CHECK"});
          return prop.waitForFinished() && prop.readAllStandardOutput().contains("window id");
        },
        20000);
    if (!managed) return false;
    if (desktop != "composited") return !Composited();
    compositor_.start(QStringLiteral(XCOMPMGR), QStringList());
    return compositor_.waitForStarted() && QTest::qWaitFor([] { return Composited(); }, 20000);
  }

 private:
  QProcess manager_;
  QProcess compositor_;
};

}  // namespace screens
