// The main window under a window manager, as a user handles it: dragging the title
// by (+100,+100) moves the window by that much, dragging the bottom-right corner by
// (+100,+50) grows it by that much, a double click on the title maximises and a
// second one restores; the update badge on the help button comes and goes and
// leaves no copy of the title bar's buttons. Real pointer input (xdotool) on a
// virtual display with openbox, the program's own settings (every widget a
// window of its own) and look.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QMoveEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "shell/QtLeakSuppressions.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ProgramMain.h"
#include "shell_update/help_badge.h"

namespace {

// Runs xdotool with the words given; true when it ended well.
bool Pointer(const QStringList& words) { return QProcess::execute(XDOTOOL, words) == 0; }

// Presses at from, moves to to in steps (a window manager and Qt see a drag), releases.
bool Drag(const QPoint& from, const QPoint& to) {
  QStringList words = {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
  for (int step = 1; step <= 4; ++step) {
    const QPoint p = from + (to - from) * step / 4;
    words << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
          << "0.05";
  }
  words << "mouseup"
        << "1";
  return Pointer(words);
}

class WindowHandling : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wm = new QProcess;
    wm->start(QString::fromUtf8(OPENBOX), QStringList());
    ASSERT_TRUE(wm->waitForStarted());
    // The manager is running once it has published its check window.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
          QProcess prop;
          prop.start(XPROP, {"-root", "_NET_SUPPORTING_WM_CHECK"});
          return prop.waitForFinished() && prop.readAllStandardOutput().contains("window id");
        },
        20000));
  }
  static void TearDownTestSuite() {
    wm->terminate();
    if (!wm->waitForFinished(5000)) wm->kill();
    delete wm;
    wm = nullptr;
  }

  // The main window as after the page was shown (its title-bar buttons visible).
  void ShowWindow(Wardline* window) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->slotShowCEF(0);  // the page is up: the window shows its title-bar buttons itself
    QTest::qWait(300);  // the manager's own placement after mapping
  }
  // A point of the title bar clear of its buttons and logo, in screen coordinates.
  QPoint TitlePoint(Wardline* window) { return window->mapToGlobal(QPoint(window->width() / 3, 16)); }

  static QProcess* wm;
};

QProcess* WindowHandling::wm = nullptr;

TEST_F(WindowHandling, TitleDragMovesByTheTravel) {
  Wardline window(nullptr);
  ShowWindow(&window);
  const QPoint start = window.pos();
  const QPoint from = TitlePoint(&window);
  ASSERT_TRUE(Drag(from, from + QPoint(100, 100)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.pos() == start + QPoint(100, 100); }, 5000))
      << "from (" << start.x() << "," << start.y() << ") to (" << window.pos().x() << "," << window.pos().y() << ")";
}

TEST_F(WindowHandling, CornerDragGrowsByTheTravel) {
  Wardline window(nullptr);
  ShowWindow(&window);
  const QSize start = window.size();
  const QPoint corner = window.mapToGlobal(QPoint(window.width() - 3, window.height() - 3));
  ASSERT_TRUE(Drag(corner, corner + QPoint(100, 50)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == start + QSize(100, 50); }, 5000))
      << start.width() << "x" << start.height() << " became " << window.width() << "x" << window.height();
  // Every title-bar button still inside the window.
  for (const char* name : {"btnMin", "btnMax", "btnClose"}) {
    auto* b = window.findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_TRUE(window.rect().contains(QRect(b->mapTo(&window, QPoint(0, 0)), b->size()))) << name;
  }
}

TEST_F(WindowHandling, TitleDoubleClickMaximisesAndRestores) {
  Wardline window(nullptr);
  ShowWindow(&window);
  const QRect start = window.geometry();
  const QPoint title = TitlePoint(&window);
  ASSERT_TRUE(Pointer({"mousemove", QString::number(title.x()), QString::number(title.y()), "click", "--repeat", "2",
                       "--delay", "80", "1"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }, 5000));
  QTest::qWait(300);
  const QPoint again = TitlePoint(&window);
  ASSERT_TRUE(Pointer({"mousemove", QString::number(again.x()), QString::number(again.y()), "click", "--repeat", "2",
                       "--delay", "80", "1"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized() && window.geometry() == start; }, 5000))
      << window.geometry().x() << "," << window.geometry().y() << " " << window.width() << "x" << window.height();
}

// Whether the button shows itself hovered exactly when the pointer is on it.
bool HoveredOnlyUnderThePointer(const QWidget* button) {
  return button->underMouse() == button->rect().contains(button->mapFromGlobal(QCursor::pos()));
}

// The size button after the window changed its size under a pointer that
// stays where it clicked: the button that takes the clicked one's place after
// Maximise (restore) and after Restore (maximise) shows no hover, its plate,
// unless the pointer is on it; moved onto it, the pointer brings the hover.
TEST_F(WindowHandling, TheSizeButtonShowsItsHoverOnlyUnderThePointer) {
  Wardline window(nullptr);
  ShowWindow(&window);
  const QRect normal = window.geometry();
  auto* max = window.findChild<QPushButton*>("btnMax");
  auto* restore = window.findChild<QPushButton*>("btnRestore");
  ASSERT_TRUE(max != nullptr && restore != nullptr);
  const auto clickOn = [](QWidget* button) {
    const QPoint at = button->mapToGlobal(button->rect().center());
    return Pointer({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  };
  const auto settled = [&](QWidget* shown) {
    return QTest::qWaitFor([&] { return shown->isVisible() && HoveredOnlyUnderThePointer(shown); }, 5000);
  };

  ASSERT_TRUE(clickOn(max));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized() && window.geometry() != normal; }, 5000));
  EXPECT_TRUE(settled(restore)) << "restore hovered " << restore->underMouse();
  EXPECT_FALSE(restore->underMouse());

  ASSERT_TRUE(clickOn(restore));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized() && window.geometry() == normal; }, 5000));
  EXPECT_TRUE(settled(max)) << "maximise hovered " << max->underMouse();
  EXPECT_FALSE(max->underMouse());

  // The pointer onto the maximise button: its hover shows.
  const QPoint on = max->mapToGlobal(max->rect().center());
  ASSERT_TRUE(Pointer({"mousemove", QString::number(on.x()), QString::number(on.y())}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return max->underMouse(); }, 5000));
}

// The title bar as the display shows it, in the toolkit's coordinates.
QImage Displayed(QWidget* bar) {
  const QPoint at = bar->mapToGlobal(QPoint(0, 0));
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, at.x(), at.y(), bar->width(), bar->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Where each control of the title bar lies.
QList<QRect> Places(QWidget* bar) {
  QList<QRect> places;
  for (QWidget* w : bar->findChildren<QWidget*>()) places << QRect(w->mapTo(bar, QPoint(0, 0)), w->size());
  return places;
}

// Whether the display comes to show the widget as it paints itself.
bool ShownAsPainted(QWidget* w) {
  return QTest::qWaitFor(
      [&] { return Displayed(w) == w->grab().toImage().convertToFormat(QImage::Format_RGB32); }, 3000);
}

// The update badge on the help button, put on by a check that finds a newer
// version and taken off again, many times and at odd moments (before the title
// bar was laid out again, in the turn of the page switch): each time the display
// shows the title bar as the window paints it, every control where it was, and
// without the badge as at first.
TEST_F(WindowHandling, TheHelpBadgeComesAndGoesWithoutLeavingCopies) {
  Wardline window(nullptr);
  ShowWindow(&window);
  QWidget* bar = window.findChild<QWidget*>("topWidget");
  auto* help = window.findChild<QPushButton*>("btnHelp");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(help, nullptr);
  update_test::HelpBadge badge(&window, help);
  const auto shownAsPainted = [&] { return ShownAsPainted(bar); };
  window.slotShowCEF(0);  // the front end's page: the title bar's buttons
  ASSERT_TRUE(help->isVisible());
  ASSERT_NE(help->internalWinId(), 0u) << "not a window of its own, as in the program";
  ASSERT_TRUE(shownAsPainted());
  const QImage first = Displayed(bar);
  const QList<QRect> places = Places(bar);
  for (int round = 0; round < 30; ++round) {
    if (round % 3 == 1) window.slotShowCEF(0);  // the page switch in the same turn
    badge.Put();
    if (round % 3 == 2) QCoreApplication::processEvents();
    EXPECT_TRUE(shownAsPainted()) << "with the badge, round " << round;
    EXPECT_EQ(Places(bar), places) << "round " << round;
    help->setStyleSheet(QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Displayed(bar) == first; }, 3000)) << "without the badge, round " << round;
  }
}

// Counts the moves of the title bar's controls while they show: each of them is
// a window of its own, and one moved within the bar leaves its old picture in the
// bar's window until the bar is painted there again.
class ShownMoves : public QObject {
 public:
  explicit ShownMoves(QWidget* bar) {
    for (QWidget* w : bar->findChildren<QWidget*>()) w->installEventFilter(this);
  }
  QStringList moved;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Move && w->isVisible() && w->internalWinId() != 0) {
      const auto* move = static_cast<QMoveEvent*>(event);
      moved << QString("%1 %2->%3").arg(w->objectName()).arg(move->oldPos().x()).arg(move->pos().x());
    }
    return false;
  }
};

// The front end's page shown after the loading page (only the close button in the
// title bar), with the update badge put on the help button before (the version
// check answered first) or in the same turn after: the buttons the page brings
// appear at their places and none already shown moves (the folder, help and gear
// buttons went 16 pixels left when the separator came last, their old pictures
// left in the bar); the display shows the bar as the window paints it.
TEST_F(WindowHandling, ThePageBringsTheTitleButtonsWithoutMovingTheShownOnes) {
  for (const bool badgeFirst : {true, false}) {
    SCOPED_TRACE(badgeFirst ? "badge before the page" : "badge after the page");
    Wardline window(nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* bar = window.findChild<QWidget*>("topWidget");
    auto* help = window.findChild<QPushButton*>("btnHelp");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(help, nullptr);
    window.findChild<QAbstractButton*>("btnClose")->show();  // as at the end of the loading page
    update_test::HelpBadge badge(&window, help);
    if (badgeFirst) badge.Put();
    ASSERT_TRUE(ShownAsPainted(bar));  // the loading page's bar, settled
    ShownMoves moves(bar);
    window.slotShowCEF(0);
    if (!badgeFirst) badge.Put();
    for (const char* name : {"btnFileOpen", "btnHelp", "btnSet", "verticalWidget11_3", "btnMin", "btnMax"}) {
      EXPECT_TRUE(window.findChild<QWidget*>(name)->isVisible()) << name;
    }
    EXPECT_TRUE(moves.moved.isEmpty()) << moves.moved.join(", ").toStdString();
    EXPECT_TRUE(ShownAsPainted(bar));
    QDir().mkpath(SCREENSHOT_DIR);
    Displayed(bar).save(QString("%1/title-bar-page-shown-%2.png").arg(SCREENSHOT_DIR, badgeFirst ? "badge-first" : "badge-after"));
    EXPECT_TRUE(moves.moved.isEmpty()) << moves.moved.join(", ").toStdString();
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // no desktop services on the virtual display
  // The program's own settings: every widget a window of its own, its look.
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
  QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
  QApplication app(argc, argv);
  QCoreApplication::setAttribute(Qt::AA_NativeWindows, true);
  AppGlobals::instance().setApplication(&app);  // the translator is the application's child
  applyProgramLook(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
