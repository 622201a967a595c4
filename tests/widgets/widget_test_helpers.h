// Helpers shared by the widget-kit tests: grabs, typing into the focused widget, closing a
// modal box from the event loop, and the English translator in force.
#pragma once
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "resources/WardlineTranslator.h"

namespace widgettest {

inline QImage grabImage(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Shows a top-level window and makes it the active one, so focus moves work offscreen.
inline void showActive(QWidget* w) {
  w->show();
  QApplication::setActiveWindow(w);
  w->activateWindow();
}

// Types each character into whichever widget has the focus at that moment.
inline void typeIntoFocus(const char* keys) {
  for (const char* k = keys; *k != '\0'; ++k) QTest::keyClick(QApplication::focusWidget(), *k);
}

inline void keyIntoFocus(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, mods);
}

// Runs action once the next modal loop has started (a queued call runs inside it).
template <typename F>
void whenModal(F action) {
  QTimer::singleShot(0, qApp, action);
}

inline void sendMouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
                      Qt::MouseButtons buttons, const QPoint& globalShift = QPoint()) {
  QMouseEvent event(type, local, w->mapToGlobal(local) + globalShift, button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// English translator in force for one test; install() delivers the language change to
// every window before it returns (Qt posts it).
class EnglishTexts {
 public:
  EnglishTexts() { install("en"); }
  void install(const char* code) {
    translator.install(QString::fromLatin1(code));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  }
  WardlineTranslator translator;
};

}  // namespace widgettest
