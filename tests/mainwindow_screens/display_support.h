// The virtual display the screens tests run on: the desktop asked for (no
// window manager, openbox, or openbox with a compositing manager), run for the
// whole test program, and what the X server really shows of a window.
#pragma once
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QVector>
#include <QX11Info>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace screens {

// The relative luminance of a colour (sRGB), for contrast ratios.
inline double Luminance(QRgb c) {
  const auto channel = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast ratio of two colours: 1 for the same, 21 for black on white.
inline double ContrastRatio(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// How many pixels of each colour a region (RGB32) has.
inline QHash<QRgb, int> ColourCounts(const QImage& region) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < region.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(region.constScanLine(y));
    for (int x = 0; x < region.width(); ++x) ++counts[row[x] | 0xff000000u];
  }
  return counts;
}

inline QRgb MostCommonOf(const QHash<QRgb, int>& counts) {
  QRgb ground = 0;
  int most = -1;
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
    if (it.value() > most) {
      most = it.value();
      ground = it.key();
    }
  }
  return ground;
}

// The most common colour of a region (RGB32): the ground a text or a picture
// is drawn on.
inline QRgb MostCommonColour(const QImage& region) { return MostCommonOf(ColourCounts(region)); }

// The best contrast ratio between the most common colour of a region (its
// ground) and any other pixel in it: near 1 where a text is drawn in its
// ground's colour (white on white) or not at all.
inline double TextContrast(const QImage& region) {
  if (region.isNull() || region.width() == 0 || region.height() == 0) return 1.0;
  const QHash<QRgb, int> counts = ColourCounts(region);
  const QRgb ground = MostCommonOf(counts);
  double best = 1.0;
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) best = qMax(best, ContrastRatio(it.key(), ground));
  return best;
}

// How far a picture (a button's glyph) stands out from the ground it is drawn
// on: the contrast to `ground` that the strongest quarter of its pixels reach
// (its pixels: those at 1.1 or more from the ground). Measured so, a few strong
// pixels (an update badge's dot) do not stand in for a faint glyph, and a
// glyph's soft edges do not pull a clear one down; 1 where nothing is drawn.
inline double IconContrast(const QImage& region, QRgb ground) {
  QVector<double> ink;
  for (int y = 0; y < region.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(region.constScanLine(y));
    for (int x = 0; x < region.width(); ++x) {
      const double ratio = ContrastRatio(row[x], ground);
      if (ratio >= 1.1) ink << ratio;
    }
  }
  if (ink.isEmpty()) return 1.0;
  const int weakestOfTheQuarter = ink.size() - qMax(1, ink.size() / 4);
  std::nth_element(ink.begin(), ink.begin() + weakestOfTheQuarter, ink.end());
  return ink[weakestOfTheQuarter];
}

// The share of two pictures' pixels (32-bit, of one size) that differ clearly
// (by more than 60 over the three colour channels): how much a control's look
// changes from one state to another.
inline double ChangedShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0.0;
  long changed = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (qAbs(qRed(ra[x]) - qRed(rb[x])) + qAbs(qGreen(ra[x]) - qGreen(rb[x])) + qAbs(qBlue(ra[x]) - qBlue(rb[x])) >
          60)
        ++changed;
    }
  }
  return static_cast<double>(changed) / (static_cast<double>(a.width()) * a.height());
}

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
