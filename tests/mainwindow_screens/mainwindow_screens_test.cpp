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

#include "shell/QtLeakSuppressions.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/startup/AppGlobals.h"
#include "widgets/AccountWelcomePageWidget.h"
#include "widgets/DrawPie.h"

namespace {

QString ScaleTag() { return qEnvironmentVariable("HV_SCALE", "1") + "x"; }

// Faults a person would see: a control outside its window, a raw key, a cut label.
QStringList LookFaults(QWidget* window) {
  QStringList faults;
  const QRect inside = window->rect();
  const QRegularExpression rawKey("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$");
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window) continue;
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!inside.contains(r)) faults << QString("%1 outside its window").arg(w->objectName());
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (rawKey.match(text).hasMatch()) faults << QString("%1 shows the key %2").arg(w->objectName(), text);
    auto* label = qobject_cast<QLabel*>(w);
    if (label != nullptr && !label->wordWrap() && label->textFormat() != Qt::RichText && !text.contains('<') &&
        label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width()) {
      faults << QString("%1 cut: %2").arg(w->objectName(), text);
    }
  }
  return faults;
}

void Save(QWidget* window, const QString& name) {
  QDir().mkpath(SCREENSHOT_DIR);
  QApplication::processEvents();
  window->grab().save(QString(SCREENSHOT_DIR) + "/" + name + "-" + ScaleTag() + ".png");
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
  for (const char* name : {"cpuPie", "memoryPie", "cpuValueLabel", "cpuNameLabel", "memoryValueLabel", "memoryNameLabel"}) {
    QWidget* w = window.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    w->show();
  }
  emit window.findChild<DrawPie*>("cpuPie")->updateCPUValue(42);
  emit window.findChild<DrawPie*>("memoryPie")->updateMemoryValue(67);
  QCoreApplication::processEvents();  // the language change arrives as an event
  if (language != "en") {
    EXPECT_EQ(window.findChild<QLabel*>("labelWelcome")->text(), QString::fromUtf8("Wird initialisiert... Bitte warten"))
        << window.findChild<QLabel*>("labelWelcome")->text().toStdString();
  }
  Save(&window, "mainwindow-" + language);
  EXPECT_EQ(LookFaults(&window), QStringList());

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
    Save(page, "welcome-" + language);
    welcomeFaults = LookFaults(page);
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
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
