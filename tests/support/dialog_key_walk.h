// Test support: a window opened the way the program opens it, once for each
// key, as a keyboard user meets it: which control holds the focus at opening,
// the key typed into that control, whether the window goes (and a dialog's
// closing code), and what the key did; and that no title-bar close button
// takes the focus or Return. Qt widgets; GUI thread only.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "support/key_typing.h"

namespace testsupport {

// A shown top-level window that is, or null.
inline QWidget* ShownTopLevel(const std::function<bool(QWidget*)>& is) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && is(w)) return w;
  }
  return nullptr;
}

struct KeyWalk {
  // Opens the window; returns once its modal run has ended, or at once for a
  // window that is not modal.
  std::function<void()> open;
  // Which shown top-level window is the one opened.
  std::function<bool(QWidget*)> is;
  // Run once it shows, before the focus is read (an answer it waits for).
  std::function<void(QWidget*)> ready;
  // A window the key may open over it (a question): answered with Escape and
  // named in the walk's line by its title.
  std::function<bool(QWidget*)> over;
  // What the key did, read right after it, with the window still at hand.
  std::function<QString(QWidget*)> now;
  // What the key did, read once the opening has returned.
  std::function<QString()> after;
  // Run after each opening, so the next one starts as the first did.
  std::function<void()> reset;
};

// One line for each key: "focus | stays" or "focus | goes, code N" (a
// dialog's closing code), then " | asks <title>" when a window came up over
// it, then " | " and what now() and after() read. A window still shown after
// the key is closed before the next opening.
inline QStringList WalkKeys(const KeyWalk& walk, const std::vector<Qt::Key>& keys) {
  QStringList lines;
  for (Qt::Key key : keys) {
    QString line;
    {
      OnWindow shown(
          [&] { return ShownTopLevel(walk.is); },
          [&](QWidget* w) {
            if (walk.ready) walk.ready(w);
            // A title bar's close button (btnClose in every form of the programs)
            // takes no focus and is never what Return presses: Escape is its key.
            for (QPushButton* close : w->findChildren<QPushButton*>(QStringLiteral("btnClose"))) {
              EXPECT_EQ(close->focusPolicy(), Qt::NoFocus) << Described(close).toStdString();
              EXPECT_FALSE(close->isDefault()) << Described(close).toStdString();
            }
            line = Described(KeyboardTarget(w));
            QString asked;
            std::optional<OnWindow> over;
            if (walk.over) {
              over.emplace([&] { return ShownTopLevel([&](QWidget* c) { return c != w && walk.over(c); }); },
                           [&](QWidget* q) {
                             asked = q->windowTitle();
                             QTest::keyClick(KeyboardTarget(q), Qt::Key_Escape);
                             if (q->isVisible()) q->close();
                           },
                           false);
            }
            QTest::keyClick(KeyboardTarget(w), key);
            over.reset();
            auto* dialog = qobject_cast<QDialog*>(w);
            line += w->isVisible()
                        ? QStringLiteral(" | stays")
                        : QStringLiteral(" | goes") +
                              (dialog != nullptr ? QStringLiteral(", code %1").arg(dialog->result()) : QString());
            if (!asked.isEmpty()) line += QStringLiteral(" | asks ") + asked;
            if (walk.now) line += QStringLiteral(" | ") + walk.now(w);
            if (w->isVisible()) w->close();
          });
      walk.open();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !line.isEmpty(); }, 10000)) << "the window did not show";
    }
    // A key that ended the program asked the application to quit.
    TakeUpQuit();
    if (walk.after) line += QStringLiteral(" | ") + walk.after();
    lines << line;
    if (walk.reset) walk.reset();
  }
  return lines;
}

}  // namespace testsupport
