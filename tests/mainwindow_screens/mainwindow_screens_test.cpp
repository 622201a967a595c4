// The main window's looks at one scale (QT_SCALE_FACTOR, set by CTest) in
// English and German: the loading page with the CPU and memory gauges, and
// the welcome page. Each is saved under build/screens/ and checked: every
// visible control lies inside its window, no text is a raw translation key,
// no label is cut.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <cstdlib>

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

// How far a picture drawn in a page is from the SVG drawn at the page's own
// scale (mean difference per colour channel, 0-255): 0 for a sharp picture, a
// few units for a 1x picture stretched to a higher scale.
double DistanceFromSharp(QWidget* page, QWidget* picture, const QString& svg) {
  const qreal dpr = page->devicePixelRatioF();
  const QImage shot = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage drawn = shot.copy(QRect(picture->mapTo(page, QPoint(0, 0)) * dpr, picture->size() * dpr));
  QImage sharp(drawn.size(), QImage::Format_RGB32);
  sharp.fill(drawn.pixel(0, 0));
  sharp.setDevicePixelRatio(dpr);
  {
    QPainter p(&sharp);
    QIcon(svg).paint(&p, QRect(QPoint(0, 0), picture->size()));
  }
  double sum = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const QRgb a = drawn.pixel(x, y);
      const QRgb b = sharp.pixel(x, y);
      sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  }
  return drawn.isNull() ? 255 : sum / (3.0 * drawn.width() * drawn.height());
}

class MainWindowLooks : public ::testing::TestWithParam<const char*> {};

TEST_P(MainWindowLooks, LoadingPageGaugesAndWelcomePage) {
  const QString language = GetParam();
  Wardline window(nullptr);
  window.show();  // installs English, as every show does
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  screens::DropStartNotices();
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
  // Fixed readings through the gauges' own sampling, so that each ring's arc and
  // its label show one value (a label set alone leaves the ring empty).
  DrawPie::setLoadReaders([] { return 36; }, [] { return 67; });
  window.findChild<DrawPie*>("cpuPie")->updataProperties();
  window.findChild<DrawPie*>("memoryPie")->updataProperties();
  DrawPie::setLoadReaders(nullptr, nullptr);
  EXPECT_EQ(window.findChild<DrawPie*>("cpuPie")->value(), DrawPie::shownCpuValue(36));
  EXPECT_EQ(window.findChild<QLabel*>("cpuValueLabel")->text(), QString("%1%").arg(DrawPie::shownCpuValue(36)));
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
    // The logo is as sharp as its SVG at this scale.
    if (auto* logo = page->findChild<QFrame*>("frame")) {
      const double distance = DistanceFromSharp(page, logo, ":/Wardline/Resources/OMNEL_VMS/OMNELVMSLog.svg");
      if (distance > 1.5) welcomeFaults << QString("the welcome logo is blurred (%1)").arg(distance);
    } else {
      welcomeFaults << "the welcome page has no logo";
    }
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
