// Test support: keys typed the way a person's keyboard reaches a window, into
// the widget that holds the keyboard focus once the window is active (never
// into a widget the test picks). Qt widgets; GUI thread only.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace testsupport {

// The widget a key typed into a shown window reaches: the one holding the
// keyboard focus once the window is active, or the window itself when nothing
// in it takes the focus.
inline QWidget* KeyboardTarget(QWidget* window) {
  // The offscreen platform leaves a hidden window the focus window, and then
  // cannot activate it when it shows again (a dialog built once and shown at
  // each need): a small window of its own takes the activation first.
  if (QApplication::activeWindow() != window && QGuiApplication::focusWindow() != nullptr &&
      QGuiApplication::focusWindow() == window->windowHandle()) {
    QWidget other(window, Qt::Tool);
    other.resize(1, 1);
    other.show();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&other] { return QApplication::activeWindow() == &other; }, 5000));
  }
  // Its own activation, not its parent's: a dialog counts as active for Qt's
  // window test while the window it belongs to is.
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000))
      << "the window did not become active";
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr ? focus : window;
}

// "class objectName" of a widget, for a test's messages.
inline QString Described(const QWidget* w) {
  return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// Presses Tab as often as asked, then the key, each into the focus of the
// window; says which widget the key reached.
inline QString KeyAfterTabs(QWidget* window, int tabs, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  for (int i = 0; i < tabs; ++i) QTest::keyClick(KeyboardTarget(window), Qt::Key_Tab);
  QWidget* target = KeyboardTarget(window);
  const QString reached = Described(target);
  QTest::keyClick(target, key, mods);
  return reached;
}

// Presses Tab until the wanted widget holds the focus (at most a round of a
// dozen stops); whether it came to hold it.
inline bool TabTo(QWidget* window, QWidget* wanted) {
  for (int i = 0; i < 12 && KeyboardTarget(window) != wanted; ++i) QTest::keyClick(KeyboardTarget(window), Qt::Key_Tab);
  return KeyboardTarget(window) == wanted;
}

// Takes up a quit the application was asked for with no loop running to take
// it (a window's exit): a loop run here ends with it. Left waiting, it would
// end every later modal run and signal wait of the process at once.
inline void TakeUpQuit() {
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
}

// Runs the action with the window find() names as soon as it names one
// (looked for every 10 ms by whichever event loop runs, a modal run's own too,
// while the object lives): once, or with once false at each look that finds
// one.
class OnWindow {
 public:
  OnWindow(std::function<QWidget*()> find, std::function<void(QWidget*)> action, bool once = true)
      : find_(std::move(find)), action_(std::move(action)) {
    QObject::connect(&poll_, &QTimer::timeout, [this, once] {
      QWidget* window = find_();
      if (window == nullptr) return;
      if (once) poll_.stop();
      ran_ = true;
      action_(window);
    });
    poll_.start(10);
  }
  OnWindow(const OnWindow&) = delete;
  OnWindow& operator=(const OnWindow&) = delete;
  bool Ran() const { return ran_; }

 private:
  QTimer poll_;
  std::function<QWidget*()> find_;
  std::function<void(QWidget*)> action_;
  bool ran_ = false;
};

// Runs the action once, with the modal window, as soon as a modal window shows.
class OnModalWindow : public OnWindow {
 public:
  explicit OnModalWindow(std::function<void(QWidget*)> action)
      : OnWindow(
            [] {
              QWidget* modal = QApplication::activeModalWidget();
              return modal != nullptr && modal->isVisible() ? modal : nullptr;
            },
            std::move(action)) {}
};

}  // namespace testsupport
