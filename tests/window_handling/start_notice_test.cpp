// The start notice over a main window as large as the screen (200 % on a
// 1920x1080 display, set by CTest): openbox takes a frameless window of the
// screen's size for a full-screen one and stacks it above every window that is
// not its own. The notice, posted as the window first shows, is transient for
// the window and the display shows it above the window for its whole time, also
// after a click on the window. Pictures under build/screens/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "mainwindow_screens/screens_support.h"
#include "platform/clock.h"
#include "shell/mainwindow/Wardline.h"
#include "widgets/HvToastDialog.h"

namespace {

// The window the display's WM_TRANSIENT_FOR of this one names; 0 without one.
WId TransientFor(QWidget* window) {
  QProcess prop;
  prop.start(QStringLiteral(XPROP), {"-id", QString::number(window->winId()), "WM_TRANSIENT_FOR"});
  if (!prop.waitForFinished()) return 0;
  const auto m =
      QRegularExpression("window id # (0x[0-9a-f]+)").match(QString::fromLatin1(prop.readAllStandardOutput()));
  return m.hasMatch() ? static_cast<WId>(m.captured(1).toULongLong(nullptr, 16)) : 0;
}

// Whether a mouse button was let go over a window of the program.
class ClickSeen : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) released = true;
    return false;
  }
  bool released = false;
};

// Whatever the display shows, with the notice and the window and anything else.
void SaveScreen(const QString& name) {
  screens::SavePicture(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name, QStringLiteral("en"));
}

class StartNotice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop = new screens::DesktopRun;
    ASSERT_TRUE(desktop->start());
  }
  static void TearDownTestSuite() {
    delete desktop;
    desktop = nullptr;
  }
  void SetUp() override { plat::clock_set_source(&clock); }
  void TearDown() override {
    settings_test::DrainToasts();
    plat::clock_set_source(nullptr);
  }
  // The box's own timer goes off.
  static void Wake() {
    QMetaObject::invokeMethod(HvToastDialog::instance()->findChild<QTimer*>(QStringLiteral("toastTimer")), "timeout");
  }
  static screens::DesktopRun* desktop;
  plat::FakeClock clock;
};

screens::DesktopRun* StartNotice::desktop = nullptr;

TEST_F(StartNotice, StaysAboveAWindowAsLargeAsTheScreenForItsWholeTime) {
  const QString folder = QDir::tempPath() + "/no-such-home/.local/share/Halvern/Omnel Config Tool";
  Wardline window(nullptr);
  window.show();
  // As the first show posts it: before the display shows the window.
  window.showDataFolderNotice(folder, folder);
  HvToastDialog* box = HvToastDialog::instance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }, 5000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  ASSERT_EQ(screens::PlaceOnDisplay(&window).frame, window.screen()->geometry()) << "not the case asked for";
  EXPECT_EQ(TransientFor(box), window.winId());
  EXPECT_EQ(screens::Shoot(box, "start-notice", "en"), QStringList());
  SaveScreen("start-notice-screen");

  // A click on the window raises it (and makes it the focused full-screen one);
  // the window manager has done so once the click reaches the window.
  ClickSeen seen;
  qApp->installEventFilter(&seen);
  const QPoint at = window.mapToGlobal(QPoint(window.width() / 2, window.height() / 3)) * window.devicePixelRatioF();
  ASSERT_EQ(QProcess::execute(XDOTOOL, {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}),
            0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.released; }, 5000));
  qApp->removeEventFilter(&seen);
  EXPECT_EQ(screens::Shoot(box, "start-notice-after-click", "en"), QStringList());
  SaveScreen("start-notice-screen-after-click");

  // Its whole time, as the program's clock counts it from the display's first showing.
  clock.AdvanceMs(15000 - 1);
  Wake();
  ASSERT_TRUE(box->isVisible());
  EXPECT_TRUE(box->currentText().contains(folder)) << box->currentText().toStdString();
  EXPECT_EQ(screens::Shoot(box, "start-notice-at-its-end", "en"), QStringList());
  SaveScreen("start-notice-screen-at-its-end");
  clock.AdvanceMs(1);
  Wake();
  // Tests beside this one may hold the bridge's port, and the window's notice
  // of a port in use then waits behind this one: the box may go on showing it.
  EXPECT_FALSE(box->isVisible() && box->currentText().contains(folder)) << box->currentText().toStdString();
}

}  // namespace
