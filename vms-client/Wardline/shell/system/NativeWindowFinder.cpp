/*
 * Looks up another process's window over a private xcb connection and, separately, gives an
 * embedded window back to the root over the toolkit's connection. The constructor connects, picks
 * the default screen's root and resolves three atoms; find then walks the window tree from that
 * root. Without the xcb platform or a working connection the pointer stays null and find returns
 * 0.
 */
#include "shell/system/NativeWindowFinder.h"

#include <QGuiApplication>
#include <QWindow>
#include <QX11Info>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

struct NativeWindowFinder::Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t net_wm_name = 0;
  xcb_atom_t net_wm_pid = 0;
  xcb_atom_t utf8 = 0;
};

namespace {

// Waits for the server's reply; 0 means there was none, and property() answers that atom with an
// empty value.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t a = r != nullptr ? r->atom : 0;
  std::free(r);
  return a;
}

// The length 1024 counts 32-bit units, so at most 4096 bytes are read. A missing property or one
// of another type gives an empty array.
QByteArray property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
  if (prop == 0) return QByteArray();
  xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1024), nullptr);
  QByteArray out;
  if (r != nullptr) {
    int len = xcb_get_property_value_length(r);
    if (len > 0) out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), len);
  }
  std::free(r);
  return out;
}

}  // namespace

NativeWindowFinder::NativeWindowFinder() : conn_(new Connection) {
  if (QGuiApplication::platformName() != "xcb") return;
  int screen_number = 0;
  conn_->c = xcb_connect(nullptr, &screen_number);
  if (conn_->c == nullptr || xcb_connection_has_error(conn_->c) != 0) {
    // A connection in an error state still has to be released.
    if (conn_->c != nullptr) xcb_disconnect(conn_->c);
    conn_->c = nullptr;
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_->c));
  // The screen number is an index: 0 keeps the first root, 1 steps once to the second. Running out
  // of screens leaves root at 0.
  for (int i = 0; i < screen_number && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem > 0) conn_->root = it.data->root;
  conn_->net_wm_name = atom(conn_->c, "_NET_WM_NAME");
  conn_->net_wm_pid = atom(conn_->c, "_NET_WM_PID");
  conn_->utf8 = atom(conn_->c, "UTF8_STRING");
}

NativeWindowFinder::~NativeWindowFinder() {
  if (conn_->c != nullptr) xcb_disconnect(conn_->c);
  delete conn_;
}

quintptr NativeWindowFinder::find(const QByteArray& wmClass, const QByteArray& title, qint64 pid) {
  xcb_connection_t* c = conn_->c;
  if (c == nullptr || conn_->root == 0) return 0;
  // Top-level windows are children of the root, or of a frame a window manager
  // put around them: two levels are searched.
  QList<xcb_window_t> level{conn_->root};
  for (int depth = 0; depth < 2; ++depth) {
    QList<xcb_window_t> next;
    for (xcb_window_t parent : level) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
      if (tree == nullptr) continue;
      const xcb_window_t* kids = xcb_query_tree_children(tree);
      int n = xcb_query_tree_children_length(tree);
      for (int i = 0; i < n; ++i) {
        xcb_window_t w = kids[i];
        // Queued before any test, since a frame that fails to match may hold the window that does.
        next.append(w);
        // WM_CLASS holds two null-terminated names, so the split yields both, plus an empty last
        // piece.
        QList<QByteArray> classes = property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        if (!classes.contains(wmClass)) continue;
        QByteArray name = property(c, w, conn_->net_wm_name, conn_->utf8);
        if (name.isEmpty()) name = property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (name != title) continue;
        if (pid > 0) {
          QByteArray p = property(c, w, conn_->net_wm_pid, XCB_ATOM_CARDINAL);
          // A window without a 4-byte process id is accepted on class and title alone.
          if (p.size() == 4) {
            uint32_t window_pid = 0;
            std::memcpy(&window_pid, p.constData(), 4);
            if (static_cast<qint64>(window_pid) != pid) continue;
          }
        }
        std::free(tree);
        return static_cast<quintptr>(w);
      }
      std::free(tree);
    }
    level = next;
  }
  return 0;
}

void releaseNativeWindow(QWindow* embedded) {
  if (embedded == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  xcb_connection_t* c = QX11Info::connection();
  const auto window = static_cast<xcb_window_t>(embedded->winId());
  const auto root = static_cast<xcb_window_t>(QX11Info::appRootWindow());
  // Checked requests, each answered before the next: a window its owner has
  // already taken down (a browser that crashed) fails here, quietly, rather
  // than in the toolkit's error log. Not through the toolkit: it holds the
  // window as never shown (its owner showed it), and would name it again.
  std::free(xcb_request_check(c, xcb_unmap_window_checked(c, window)));
  // Moved only after the unmap: the server maps a window again after reparenting if it was mapped
  // before, which would show it on the root.
  std::free(xcb_request_check(c, xcb_reparent_window_checked(c, window, root, 0, 0)));
}
