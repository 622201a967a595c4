// Test support: the windows the X server maps on the display's root, its
// top-level windows (on a display without a window manager: with one, the
// root's children are the manager's frames), watched on a connection and a
// thread of its own from before the program starts until Stop. For each, its
// process (_NET_WM_PID) and class (WM_CLASS), read as the notice arrives,
// while the window still lives.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <poll.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace road {

struct ShownWindow {
  uint32_t window = 0;  // mapped on the root
  qint64 pid = 0;       // its _NET_WM_PID, 0 without one
  QByteArray wm_class;  // its WM_CLASS, the parts joined by a blank

  QString Describe() const {
    return QString("0x%1 (pid %2, class \"%3\")").arg(window, 0, 16).arg(pid).arg(QString::fromLatin1(wm_class));
  }
};

// Whether the window shown is one of the browser's: by one of its pids, or by its class.
inline bool OfTheBrowser(const ShownWindow& shown, const QList<qint64>& browser_pids) {
  return browser_pids.contains(shown.pid) || shown.wm_class.split(' ').contains("CEFCLIENT");
}

class RootMapWatch {
 public:
  RootMapWatch() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c_) != 0 || ::pipe(stop_) != 0) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 11, "_NET_WM_PID"), nullptr);
    if (atom != nullptr) pid_atom_ = atom->atom;
    std::free(atom);
    // Any number of clients may hear of the root's children (only redirecting
    // them belongs to the window manager alone).
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* refused =
        xcb_request_check(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask));
    if (refused != nullptr) {
      std::free(refused);
      return;
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~RootMapWatch() {
    Stop();
    for (int fd : stop_) {
      if (fd >= 0) ::close(fd);
    }
    xcb_disconnect(c_);
  }
  RootMapWatch(const RootMapWatch&) = delete;
  RootMapWatch& operator=(const RootMapWatch&) = delete;

  bool Watching() const { return thread_.joinable(); }

  // Ends the watch (after everything the server sent so far) and returns what it saw.
  QList<ShownWindow> Stop() {
    if (thread_.joinable()) {
      // A round trip first: every notice the server made before it is in by then.
      std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
      const char end = 'x';
      if (::write(stop_[1], &end, 1) == 1) thread_.join();
    }
    std::lock_guard<std::mutex> hold(lock_);
    return shown_;
  }

 private:
  void Run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        Take(event);
        std::free(event);
      }
      if (xcb_connection_has_error(c_) != 0) return;
      if (::poll(fds, 2, -1) < 0) return;
      if ((fds[1].revents & POLLIN) != 0) {
        // What came in with the stop's round trip is still taken.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
          Take(event);
          std::free(event);
        }
        return;
      }
    }
  }

  void Take(const xcb_generic_event_t* event) {
    if (event->response_type != XCB_MAP_NOTIFY) return;  // the server's own notice, not one a client sent
    const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    if (e->event != root_) return;
    ShownWindow s;
    s.window = e->window;
    const QByteArray pid = Property(s.window, pid_atom_, XCB_ATOM_CARDINAL);
    if (pid.size() == 4) {
      uint32_t value = 0;
      std::memcpy(&value, pid.constData(), 4);
      s.pid = value;
    }
    s.wm_class = Property(s.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).replace('\0', ' ').trimmed();
    std::lock_guard<std::mutex> hold(lock_);
    shown_.append(s);
  }

  QByteArray Property(uint32_t window, xcb_atom_t name, xcb_atom_t type) {
    if (name == XCB_ATOM_NONE) return QByteArray();
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, name, type, 0, 256), nullptr);
    QByteArray out;
    if (r != nullptr && xcb_get_property_value_length(r) > 0) {
      out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    }
    std::free(r);
    return out;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t pid_atom_ = XCB_ATOM_NONE;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::mutex lock_;
  QList<ShownWindow> shown_;  // guarded by lock_
};

}  // namespace road
