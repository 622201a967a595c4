// Finds a top-level window of another process on the X display by its class,
// title and (when given) process id: the counterpart of looking a window up by
// class and caption. Works only on the xcb platform; elsewhere it finds nothing.
// GUI thread only; holds its own display connection while it lives.
// releaseNativeWindow lets go of such a window once embedded in one of ours.
#pragma once
#include <QByteArray>
#include <QtGlobal>

class QWindow;

// Hands the window of another process that `embedded` stands for back to the
// display's root, unshown, and returns once the display has done so: the
// owner may end it from then on without our windows still naming it, and
// `embedded` may be deleted without a call on the display. The requests go on
// the toolkit's own connection, in order with its own.
void releaseNativeWindow(QWindow* embedded);

class NativeWindowFinder {
 public:
  NativeWindowFinder();
  ~NativeWindowFinder();
  NativeWindowFinder(const NativeWindowFinder&) = delete;
  NativeWindowFinder& operator=(const NativeWindowFinder&) = delete;

  // The window id, or 0 when no window has that class (either part of
  // WM_CLASS) and title, or when pid > 0 and the window names another process.
  quintptr find(const QByteArray& wmClass, const QByteArray& title, qint64 pid);

 private:
  struct Connection;
  Connection* conn_;
};
