// The main window's looks at one scale (QT_SCALE_FACTOR, set by CTest) in
// English, German and Chinese: the loading page with the CPU and memory gauges, and
// the welcome page; the title bar's buttons in each of their states. Each is
// saved under build/screens/ and checked: every visible control lies inside
// its window, no text is a raw translation key, no label is cut, texts and
// the buttons' glyphs stand out from their ground.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <cstdlib>
#include <utility>

#include "display/DesktopScale.h"
#include "mainwindow_screens/screens_support.h"
#include "shell/QtLeakSuppressions.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ProgramMain.h"
#include "shell_update/help_badge.h"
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
  QTranslator translation;
  if (language != "en") {
    ASSERT_TRUE(translation.load(QString("wardline_%1.qm").arg(language == "de" ? "ge" : language), ":/Wardline"));
    QCoreApplication::installTranslator(&translation);  // a LanguageChange: the window retranslates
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
  if (language == "de") {
    EXPECT_EQ(window.findChild<QLabel*>("labelWelcome")->text(),
              QString::fromUtf8("Wird initialisiert... Bitte warten"))
        << window.findChild<QLabel*>("labelWelcome")->text().toStdString();
  }
  EXPECT_EQ(Save(&window, "mainwindow", language), QStringList());

  // The welcome page runs modally over the shade; looked at while it runs.
  QStringList welcomeFaults;
  QTimer::singleShot(0, [&] {
    auto* page = window.findChild<AccountWelcomePageWidget*>();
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
  QCoreApplication::removeTranslator(&translation);
}

// German for its long words, Chinese for its script.
INSTANTIATE_TEST_SUITE_P(Languages, MainWindowLooks, ::testing::Values("en", "de", "ch"));

// The least share of a button's pixels that must change clearly between two of
// its looks (normal, under the pointer, pressed) for a person to tell them
// apart at a glance: a square filled behind the glyph (as the close button's)
// changes most of them; a thin glyph that only takes another colour (the
// minimise dash is a twentieth of its button) is not enough.
constexpr double kMinLookChange = 0.08;

// The bar as its window paints it, in the display's pixels.
QImage PaintedBar(QWidget* bar) {
  QWidget* window = bar->window();
  QImage picture = window->grab(QRect(bar->mapTo(window, QPoint(0, 0)), bar->size()))
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
  picture.setDevicePixelRatio(1.0);
  return picture;
}

// A button's part of the bar's picture.
QImage ButtonIn(const QImage& barPicture, QWidget* bar, QWidget* button) {
  const qreal scale = barPicture.width() / static_cast<qreal>(qMax(1, bar->width()));
  const QRect r(button->mapTo(bar, QPoint(0, 0)), button->size());
  return barPicture.copy(qRound(r.x() * scale), qRound(r.y() * scale), qRound(r.width() * scale),
                         qRound(r.height() * scale));
}

// Moves the pointer to a point of the window through the toolkit's own pointer
// handling (enter, leave and move, as from the display).
void PointerTo(QWidget* window, const QPoint& at) {
  QTest::mouseMove(window->windowHandle(), at);
  QApplication::processEvents();
}

// The title-bar buttons' looks under the pointer and pressed (under the pointer
// too, as a press is), each against the normal look and against each other, as
// the window paints them. The bar is saved with every button in each of those
// looks (each button's look is its own).
QStringList StateLookFaults(QWidget* bar, const QList<QPushButton*>& buttons, const QString& name) {
  QWidget* window = bar->window();
  const QPoint away = bar->mapTo(window, QPoint(bar->width() / 3, bar->height() / 2));  // the bar's empty middle
  PointerTo(window, away);
  const QImage normal = PaintedBar(bar);
  QImage allHovered = normal;
  QImage allPressed = normal;
  QStringList faults;
  for (QPushButton* b : buttons) {
    PointerTo(window, b->mapTo(window, b->rect().center()));
    if (!b->underMouse()) faults << b->objectName() + " not under the pointer";
    const QImage hovered = PaintedBar(bar);
    b->setDown(true);
    const QImage pressed = PaintedBar(bar);
    b->setDown(false);
    const QImage looks[] = {ButtonIn(normal, bar, b), ButtonIn(hovered, bar, b), ButtonIn(pressed, bar, b)};
    const char* const names[] = {"normal", "under the pointer", "pressed"};
    for (const auto& pair : {std::make_pair(0, 1), std::make_pair(0, 2), std::make_pair(1, 2)}) {
      const double change = screens::ChangedShare(looks[pair.first], looks[pair.second]);
      if (change < kMinLookChange)
        faults << QString("%1 looks alike %2 and %3 (%4 % changed)")
                      .arg(b->objectName(), names[pair.first], names[pair.second])
                      .arg(change * 100.0, 0, 'f', 1);
    }
    const qreal scale = normal.width() / static_cast<qreal>(qMax(1, bar->width()));
    const QPoint at = b->mapTo(bar, QPoint(0, 0)) * scale;
    QPainter(&allHovered).drawImage(at, looks[1]);
    QPainter(&allPressed).drawImage(at, looks[2]);
  }
  PointerTo(window, away);
  screens::SavePicture(allHovered, name + "-hover", "en");
  screens::SavePicture(allPressed, name + "-pressed", "en");
  return faults;
}

// Each title-bar button's glyph in its normal state stands out from the bar at
// 3:1 or more, as the display shows the bar (`shot`, from ShowSettled).
QStringList BarContrastFaults(QWidget* bar, const QList<QPushButton*>& buttons, const QImage& shot) {
  const QRgb ground = screens::MostCommonColour(screens::ShownPart(bar, shot));
  QStringList faults;
  for (QPushButton* b : buttons) {
    const double ratio = screens::IconContrast(screens::ShownPart(b, shot), ground);
    if (ratio < screens::kMinIconContrast)
      faults << QString("%1 hard to see on the bar (contrast %2)").arg(b->objectName()).arg(ratio, 0, 'f', 2);
  }
  return faults;
}

// The title bar of the front end's page, in the program's look: the folder,
// help, gear, minimise, maximise and close buttons, then the help button with
// the update badge and the restore button of a maximised window. Each glyph
// stands out from the bar in its normal state (the usual rule for controls:
// 3:1); under the pointer and pressed each button looks clearly otherwise, and
// those two looks differ. Icons and bar look alike in every language.
TEST(MainWindowTitleBar, ButtonsStandOutFromTheBarInEveryState) {
  Wardline window(nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  screens::DropStartNotices();
  window.slotShowCEF(0);  // the front end's page: the title bar's buttons
  QWidget* bar = window.findChild<QWidget*>("topWidget");
  ASSERT_NE(bar, nullptr);
  const auto button = [&](const char* name) { return window.findChild<QPushButton*>(name); };
  for (const char* name : {"btnFileOpen", "btnHelp", "btnSet", "btnMin", "btnMax", "btnClose", "btnRestore"})
    ASSERT_NE(button(name), nullptr) << name;
  button("btnClose")->show();          // as at the end of the loading page
  button("btnSet")->setEnabled(true);  // as once the front end has loaded
  const QList<QPushButton*> shown = {button("btnFileOpen"), button("btnHelp"), button("btnSet"),
                                     button("btnMin"),      button("btnMax"),  button("btnClose")};
  for (QPushButton* b : shown) ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
  screens::ShownWindow seen;
  EXPECT_EQ(screens::Shoot(&window, "mainwindow-titlebar", "en", &seen), QStringList());
  EXPECT_EQ(BarContrastFaults(bar, shown, seen.shot), QStringList());
  EXPECT_EQ(StateLookFaults(bar, shown, "titlebar"), QStringList());

  update_test::HelpBadge badge(&window, button("btnHelp"));
  badge.Put();
  button("btnMax")->hide();  // as a maximised window shows its buttons
  button("btnRestore")->show();
  const QList<QPushButton*> second = {button("btnHelp"), button("btnRestore")};
  seen = screens::ShowSettled(&window);  // the rest of the window as before: the bar alone is saved
  screens::SavePicture(screens::ShownPart(bar, seen.shot), "titlebar-badge-maximised", "en");
  EXPECT_EQ(BarContrastFaults(bar, second, seen.shot), QStringList());
  EXPECT_EQ(StateLookFaults(bar, second, "titlebar-badge-maximised"), QStringList());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // no desktop services on the virtual display
  display::prepareDesktopScale();         // the display's scale as the program takes it
  QApplication app(argc, argv);
  AppGlobals::instance().setApplication(&app);  // the translator is the application's child
  applyProgramLook(app);                        // the style sheet, font and style of the program
  screens::DesktopRun desktop;                  // the window manager and compositor HV_DESKTOP asks for
  if (!desktop.start()) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
