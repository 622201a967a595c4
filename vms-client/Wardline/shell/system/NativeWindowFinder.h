// Finds a top-level window of another process on the X display by its class,
// title and (when given) process id: the counterpart of looking a window up by
// class and caption. Works only on the xcb platform; elsewhere it finds nothing.
// GUI thread only; holds its own display connection while it lives.
#pragma once
#include <QByteArray>
#include <QtGlobal>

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
