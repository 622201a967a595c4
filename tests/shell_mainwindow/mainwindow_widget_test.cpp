// The main window and the splash screen on the offscreen platform: the loading
// page runs to 99 and stops, the page switch shows the title bar, the help
// menu pops up under the help button, and the splash's progress handling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "shell/QtLeakSuppressions.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/splash/HvSplashScreen.h"
#include "widgets/LoginServiceChangeWidget.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "shell_mainwindow_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
}

TEST(WardlineWindow, LoadingRunsTo99AndTheFrontEndPageShowsTheTitleBar) {
  EnsureApp();
  QPixmap background(820, 420);
  HvSplashScreen splash(background);
  Wardline window(&splash);
  window.show();
  auto* value = window.findChild<QLabel*>("labelValue");
  auto* bar = window.findChild<QProgressBar*>("progressBar");
  auto* close = window.findChild<QPushButton*>("btnClose");
  auto* minimize = window.findChild<QPushButton*>("btnMin");
  ASSERT_TRUE(value && bar && close && minimize);
  EXPECT_EQ(window.currentPage(), 1);
  EXPECT_EQ(splash.barValue(), 80);
  EXPECT_FALSE(close->isVisible());

  ASSERT_TRUE(QTest::qWaitFor([&] { return close->isVisible(); }, 60000));
  EXPECT_EQ(value->text(), "99%");
  EXPECT_EQ(bar->value(), 99);
  QTest::qWait(200);  // several more ticks: it stays at 99
  EXPECT_EQ(value->text(), "99%");
  EXPECT_EQ(window.loadingPercent(), 99);
  EXPECT_FALSE(minimize->isVisible());

  window.slotShowCEF(0);
  EXPECT_EQ(window.currentPage(), 0);
  EXPECT_TRUE(minimize->isVisible());
  window.slotShowCEF(1);
  EXPECT_EQ(window.currentPage(), 1);
  EXPECT_EQ(window.loadingPercent(), 0);

  window.hideToTray();
  EXPECT_FALSE(window.isVisible());
}

TEST(WardlineWindow, TheHelpButtonPopsTheHelpMenuUnderIt) {
  EnsureApp();
  Wardline window(nullptr);
  window.show();
  auto* help = window.findChild<QPushButton*>("btnHelp");
  auto* menu = window.findChild<LoginServiceChangeWidget*>("helpMenu");
  ASSERT_TRUE(help && menu);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(menu->firstButton()->toolTip(), "Software version");
  EXPECT_EQ(menu->secondButton()->toolTip(), "Open source licenses");
  help->click();
  EXPECT_TRUE(menu->isVisible());
  const QPoint corner = help->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(menu->pos(), QPoint(corner.x() - (menu->width() - help->width()) / 2, corner.y() + help->height() + 10));
  // Without an SDK context there is no self-update: its entry does nothing.
  menu->firstButton()->click();
  EXPECT_FALSE(menu->isVisible());
}

TEST(SplashScreen, ProgressTable) {
  EnsureApp();
  QPixmap background(820, 420);
  HvSplashScreen splash(background);
  EXPECT_EQ(splash.size(), QSize(820, 420));
  QProgressBar* bar = splash.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  QSignalSpy changes(bar, SIGNAL(valueChanged(int)));
  splash.setProgress(30);
  splash.setProgress(30);  // same value: the text only
  EXPECT_EQ(changes.count(), 1);
  splash.setProgress(150);  // out of range: the label shows it, the bar keeps 30
  EXPECT_EQ(splash.percentText(), "150%");
  EXPECT_EQ(splash.barValue(), 30);

  HvSplashScreen empty{QPixmap()};  // a picture that did not load
  EXPECT_EQ(empty.size(), QSize(0, 0));
  empty.setProgress(10);
  EXPECT_EQ(empty.percentText(), "10%");
}

}  // namespace
