// The virtual display the screens tests run on: the desktop asked for (no
// window manager, openbox, or openbox with a compositing manager), run for the
// whole test program, and what the X server really shows of a window.
#pragma once
#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QX11Info>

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

inline QImage GrabFromDisplay(QWidget* window) {
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  const QRect frame = window->frameGeometry();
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
