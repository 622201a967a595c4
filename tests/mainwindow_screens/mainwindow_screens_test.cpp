// The main window's looks at one scale (QT_SCALE_FACTOR, set by CTest) in
// English and German: the loading page with the CPU and memory gauges, and
// the welcome page. Each is saved under build/screens/ and checked: every
// visible control lies inside its window, no text is a raw translation key,
// no label is cut.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "mainwindow_screens/screens_support.h"
#include "shell/QtLeakSuppressions.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ProgramMain.h"
#include "widgets/AccountWelcomePageWidget.h"
#include "widgets/DrawPie.h"

namespace {

using screens::LookFaults;

QStringList Save(QWidget* window, const QString& name, const QString& language) {
  return screens::Shoot(window, name, language);
}

class MainWindowLooks : public ::testing::TestWithParam<const char*> {};

TEST_P(MainWindowLooks, LoadingPageGaugesAndWelcomePage) {
  const QString language = GetParam();
  Wardline window(nullptr);
  window.show();  // installs English, as every show does
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTranslator german;
  if (language != "en") {
    ASSERT_TRUE(german.load("wardline_ge.qm", ":/Wardline"));
    QCoreApplication::installTranslator(&german);  // a LanguageChange: the window retranslates
  }
  // The gauges are hidden in the product's title bar; shown here to see them.
  for (const char* name :
       {"cpuPie", "memoryPie", "cpuValueLabel", "cpuNameLabel", "memoryValueLabel", "memoryNameLabel"}) {
    QWidget* w = window.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    w->show();
  }
  emit window.findChild<DrawPie*>("cpuPie")->updateCPUValue(42);
  emit window.findChild<DrawPie*>("memoryPie")->updateMemoryValue(67);
  QCoreApplication::processEvents();  // the language change arrives as an event
  if (language != "en") {
    EXPECT_EQ(window.findChild<QLabel*>("labelWelcome")->text(),
              QString::fromUtf8("Wird initialisiert... Bitte warten"))
        << window.findChild<QLabel*>("labelWelcome")->text().toStdString();
  }
  EXPECT_EQ(Save(&window, "mainwindow", language), QStringList());

  // The welcome page runs modally over the shade; looked at while it runs.
  QStringList welcomeFaults;
  QTimer::singleShot(0, [&] {
    auto* page = window.findChild<AccountWelcomePageWidget*>("welcomePage");
    if (page == nullptr) return;
    if (!QTest::qWaitForWindowExposed(page)) {
      welcomeFaults << "the welcome page did not show";
      page->close();
      return;
    }
    welcomeFaults = Save(page, "welcome", language);
    page->close();
  });
  window.slotShowWelcomePageTimer();
  EXPECT_EQ(welcomeFaults, QStringList());
  QCoreApplication::removeTranslator(&german);
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowLooks, ::testing::Values("en", "de"));

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // no desktop services on the virtual display
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
  QApplication app(argc, argv);
  AppGlobals::instance().setApplication(&app);  // the translator is the application's child
  applyProgramLook(app);                        // the style sheet, font and style of the program
  screens::DesktopRun desktop;                  // the window manager and compositor HV_DESKTOP asks for
  if (!desktop.start()) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
