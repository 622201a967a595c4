// Widget kit base: busy overlay nesting, toasts, time-zone helpers, placement and shadow.
#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "widgets/HvBaseDialog.h"
#include "widgets/HvBaseWidget.h"
#include "widgets/HvProgressDialog.h"
#include "widgets/HvShadowEffect.h"
#include "widgets/HvToastDialog.h"
#include "widgets/HvWindowPlacement.h"

namespace {

// Exposes the overlay the mix-in keeps.
class BusyPage : public HvBaseWidget {
 public:
  using HvBaseWidget::HvBaseWidget;
  HvProgressDialog* overlay() const { return m_busyOverlay; }
};

TEST(widgets_base_Busy, NestingTable) {
  enum Op { Show, Hide, HideNow, Prepare };
  struct Step {
    Op op;
    int count;
    bool visible;
    bool ownerEnabled;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"two shows need two hides",
       {{Show, 1, true, false}, {Show, 2, true, false}, {Hide, 1, true, false}, {Hide, 0, false, true}}},
      {"hide at zero hides and enables", {{Show, 1, true, false}, {Hide, 0, false, true}, {Hide, 0, false, true}}},
      {"hide-now keeps the count",
       {{Show, 1, true, false}, {Show, 2, true, false}, {HideNow, 2, false, true}, {Hide, 1, false, true}}},
      {"prepare after show changes nothing", {{Show, 1, true, false}, {Prepare, 1, true, false}}},
      {"prepare creates a hidden overlay", {{Prepare, 0, false, true}, {Show, 1, true, false}}},
  };
  for (const Case& c : cases) {
    BusyPage page;
    page.resize(320, 200);
    page.show();
    for (const Step& s : c.steps) {
      switch (s.op) {
        case Show:
          page.showBusy(false);
          break;
        case Hide:
          page.hideBusy();
          break;
        case HideNow:
          page.hideBusyNow();
          break;
        case Prepare:
          page.prepareBusy(QStringLiteral(":/Wardline/Resources/versioncheck_loading.gif"));
          break;
      }
      EXPECT_EQ(page.busyCount(), s.count) << c.name;
      EXPECT_EQ(page.isBusy(), s.visible) << c.name;
      EXPECT_EQ(page.isEnabled(), s.ownerEnabled) << c.name;
    }
    // The overlay was created once and always covers the page.
    ASSERT_NE(page.overlay(), nullptr) << c.name;
    EXPECT_EQ(page.overlay()->geometry(), QRect(0, 0, 320, 200)) << c.name;
  }
}

TEST(widgets_base_Busy, HideNowWithoutOverlayOnlyEnablesTheOwner) {
  BusyPage page;
  page.setEnabled(false);
  page.hideBusyNow();
  EXPECT_TRUE(page.isEnabled());
  EXPECT_EQ(page.overlay(), nullptr);
}

TEST(widgets_base_Busy, OverlayFollowsResizeAndCentresTheAnimation) {
  BusyPage page;
  page.resize(800, 600);
  page.show();
  page.showBusy(true);
  HvProgressDialog* overlay = page.overlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->size(), QSize(800, 600));
  EXPECT_EQ(overlay->animationLabel()->geometry(), QRect(370, 270, 60, 60));
  EXPECT_TRUE(overlay->animation()->isValid());
  page.resize(400, 300);
  EXPECT_EQ(overlay->geometry(), QRect(0, 0, 400, 300));
  EXPECT_EQ(overlay->animationLabel()->pos(), QPoint(170, 120));
}

// The one toast box, drained between cases by firing its time-outs.
class widgets_base_Toast : public ::testing::Test {
 protected:
  void SetUp() override { drain(); }
  void TearDown() override {
    drain();
    HvToastDialog::setDefaultParent(nullptr);
  }
  static void drain() {
    for (int i = 0; i < 16 && HvToastDialog::instance()->isShowing(); ++i) fire();
  }
  static void fire() { QMetaObject::invokeMethod(HvToastDialog::instance(), "slotTimeOut", Qt::DirectConnection); }
};

TEST_F(widgets_base_Toast, QueuedToastsShowHalfASecondAndTheLastItsFullTime) {
  HvToastDialog* box = HvToastDialog::instance();
  box->showPlain(nullptr, QStringLiteral("one"), 1500);
  box->showPlain(nullptr, QStringLiteral("two"), 1500);
  box->showPlain(nullptr, QStringLiteral("three"), 1500);
  const struct {
    const char* text;
    int ms;
  } shown[] = {{"one", 1500}, {"two", 500}, {"three", 1500}};
  for (const auto& s : shown) {
    EXPECT_TRUE(box->isShowing());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->currentText(), QString::fromLatin1(s.text));
    EXPECT_EQ(box->currentDurationMs(), s.ms) << s.text;
    fire();
  }
  EXPECT_FALSE(box->isShowing());
  EXPECT_FALSE(box->isVisible());
}

TEST_F(widgets_base_Toast, DuplicateOfTheLastQueuedTextIsDropped) {
  HvToastDialog* box = HvToastDialog::instance();
  box->showPlain(nullptr, QStringLiteral("same"), 1500);
  box->showPlain(nullptr, QStringLiteral("same"), 1500);  // equals the one on screen: queued
  EXPECT_EQ(box->queuedCount(), 1);
  box->showPlain(nullptr, QStringLiteral("same"), 1500);  // equals the last queued: dropped
  EXPECT_EQ(box->queuedCount(), 1);
  box->showPlain(nullptr, QStringLiteral("other"), 1500);
  box->showPlain(nullptr, QStringLiteral("same"), 1500);  // only the last queued text counts
  EXPECT_EQ(box->queuedCount(), 3);
}

TEST_F(widgets_base_Toast, NullAnchorLandsTopLeftAfterClamping) {
  HvToastDialog* box = HvToastDialog::instance();
  box->showPlain(nullptr, QStringLiteral("no anchor"), 1500);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(box->pos(), area.topLeft());
}

TEST_F(widgets_base_Toast, AnchorPlacesTheBoxCentredAtEightyPercentAndInsideTheScreen) {
  HvToastDialog* box = HvToastDialog::instance();
  QWidget anchor;
  anchor.setGeometry(100, 100, 400, 300);
  anchor.show();
  HvToastDialog::setDefaultParent(&anchor);
  box->showPlain(&anchor, QStringLiteral("centred"), 1500);
  const QRect a = globalRectOf(&anchor);
  EXPECT_EQ(box->x(), a.left() + (a.width() - box->width()) / 2);
  EXPECT_EQ(box->y(), a.top() + static_cast<int>(a.height() * 0.8f));
  fire();
  // An anchor at the right edge of the screen: the box is pushed left, one pixel short of the edge.
  const QRect area = anchor.screen()->availableGeometry();
  anchor.setGeometry(area.right() - 20, 100, 40, 40);
  box->showPlain(&anchor, QStringLiteral("pushed left, long enough to be wider than the anchor"), 1500);
  EXPECT_EQ(box->x(), area.right() - box->width());
}

// A text wider than its anchor wraps inside the anchor, every line whole; a
// short text stays on one line.
TEST_F(widgets_base_Toast, ALongTextWrapsInsideItsAnchor) {
  HvToastDialog* box = HvToastDialog::instance();
  QWidget anchor;
  anchor.setGeometry(100, 100, 600, 400);
  anchor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));  // the box shows once its window is on the display
  HvToastDialog::setDefaultParent(&anchor);
  auto* label = box->findChild<QLabel*>(QStringLiteral("toastTextLabel"));
  ASSERT_NE(label, nullptr);
  box->showPlain(&anchor, QStringLiteral("Saved."), 1500);
  EXPECT_FALSE(label->wordWrap());
  const int oneLine = label->height();
  fire();
  const QString text = QStringLiteral(
      "The data folder /home/a-user/.local/share/Halvern/Omnel Config Tool cannot be written: settings, devices and "
      "logs cannot be kept. Please make the folder writable and restart.");
  box->showPlain(&anchor, text, 1500);
  ASSERT_GT(label->fontMetrics().horizontalAdvance(text), anchor.width());
  const QRect a = globalRectOf(&anchor);
  EXPECT_TRUE(a.contains(box->geometry())) << box->width() << " px over " << a.width() << " px";
  EXPECT_TRUE(label->wordWrap());
  EXPECT_GT(label->height(), oneLine);
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size())));
  fire();
  box->showPlain(&anchor, QStringLiteral("Saved."), 1500);  // back to one line
  EXPECT_FALSE(label->wordWrap());
  EXPECT_EQ(label->height(), oneLine);
}

TEST_F(widgets_base_Toast, IconKindsAndDurations) {
  HvToastDialog* box = HvToastDialog::instance();
  BusyPage page;
  page.show();
  page.showToast(QStringLiteral("plain"));
  EXPECT_FALSE(box->iconShown());
  EXPECT_EQ(box->currentDurationMs(), 1500);
  fire();
  page.showSuccessToast(QStringLiteral("done"), -1);
  EXPECT_TRUE(box->iconShown());
  EXPECT_EQ(box->currentDurationMs(), 1500);
  fire();
  // A negative time on the pass-through calls falls back to the default instead of a box that never hides.
  page.showToast(QStringLiteral("negative"), -5);
  EXPECT_TRUE(box->isShowing());
  EXPECT_EQ(box->currentDurationMs(), 1500);
  fire();
  page.showErrorToast(QStringLiteral("error"), 3000);
  EXPECT_TRUE(box->iconShown());
  EXPECT_EQ(box->currentDurationMs(), 3000);
}

// A notice posted as its window first shows, while the start keeps the program
// from drawing for seconds: its time counts from when the display shows it, on
// the program's clock; the timer's earlier wake-ups (the time as counted from
// the post, or a coarse timer's early one) only look at that clock.
class widgets_base_ToastTime : public widgets_base_Toast {
 protected:
  void SetUp() override {
    widgets_base_Toast::SetUp();
    plat::clock_set_source(&clock);
  }
  void TearDown() override {
    plat::clock_set_source(nullptr);
    widgets_base_Toast::TearDown();
  }
  // The box's own timer goes off.
  static void wake() {
    QMetaObject::invokeMethod(HvToastDialog::instance()->findChild<QTimer*>(QStringLiteral("toastTimer")), "timeout");
  }
  plat::FakeClock clock;
};

TEST_F(widgets_base_ToastTime, TheTimeCountsFromWhenTheDisplayShowsTheBox) {
  HvToastDialog* box = HvToastDialog::instance();
  QWidget window;
  window.setGeometry(100, 100, 600, 400);
  window.show();
  box->showPlain(&window, QStringLiteral("notice"), 15000);
  EXPECT_TRUE(box->isShowing());
  clock.AdvanceMs(7000);  // the start, before the display shows the window and the box
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  const struct {
    int64_t advanceMs;
    bool showing;
  } steps[] = {{8000, true}, {6999, true}, {1, false}};
  for (const auto& step : steps) {
    clock.AdvanceMs(step.advanceMs);
    wake();
    EXPECT_EQ(box->isShowing(), step.showing) << "after " << step.advanceMs << " ms more";
    EXPECT_EQ(box->isVisible(), step.showing) << "after " << step.advanceMs << " ms more";
  }
}

class widgets_base_Time : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTz = qgetenv("TZ");
    hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "UTC");
  }
  void TearDown() override {
    if (hadTz)
      qputenv("TZ", savedTz);
    else
      qunsetenv("TZ");
  }
  QByteArray savedTz;
  bool hadTz = false;
  HvAbstractTimeImpl time{nullptr};
};

TEST_F(widgets_base_Time, ZoneOffsets) {
  EXPECT_EQ(time.zoneTable().size(), 92);
  const struct {
    const char* zone;
    qint64 ms;
  } cases[] = {{"Asia/Katmandu", 20700000},     {"Canada/Newfoundland", -12600000},
               {"Pacific/Tongatapu", 46800000}, {"UTC", 0},
               {"Asia/Kolkata", 19800000},      {"Pacific/Midway", -39600000}};
  for (const auto& c : cases) EXPECT_EQ(time.zoneOffsetMs(QString::fromLatin1(c.zone)), c.ms) << c.zone;
  EXPECT_EQ(time.zoneOffsetMs(QStringLiteral("Mars/Olympus")), 0);
  EXPECT_EQ(time.zoneTable().size(), 93);
  EXPECT_TRUE(time.zoneTable().contains(QStringLiteral("Mars/Olympus")));
  // The empty name means the default zone.
  time.setZoneRule(QStringLiteral("Asia/Tokyo"), HvDstRule());
  EXPECT_EQ(time.zoneOffsetMs(QString()), 32400000);
}

TEST_F(widgets_base_Time, DstTransitions) {
  const auto at = [](int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toTime_t();
  };
  EXPECT_EQ(time.dstTransition(2026, 3, 2, 0, 2, 0), at(2026, 3, 8, 2, 0));
  EXPECT_EQ(time.dstTransition(2026, 10, 5, 0, 3, 0), at(2026, 10, 25, 3, 0));  // week 5: the last Sunday
  EXPECT_EQ(time.dstTransition(2026, 2, 1, 0, 0, 0), at(2026, 2, 1, 0, 0));     // the 1st is a Sunday
  EXPECT_EQ(time.dstTransition(2026, 4, 1, 3, 1, 30), at(2026, 4, 1, 1, 30));   // Wednesday the 1st
  HvDstDate date;
  date.month = 3;
  date.week = 2;
  date.weekday = 0;
  date.hour = 2;
  // March 2026 starts on a Sunday: week 1 begins a full week earlier, on 22 February.
  EXPECT_EQ(time.dstTransitionFromSunday(date, 2026), at(2026, 3, 1, 2, 0));
}

TEST_F(widgets_base_Time, DstShiftSeconds) {
  EXPECT_EQ(time.dstShiftSeconds(1000, true), 0);  // rule disabled
  HvDstRule rule;
  rule.enabled = true;
  rule.biasMs = 3600000;
  rule.start = {3, 2, 0, 2, 0};
  rule.end = {11, 1, 0, 2, 0};
  time.setZoneRule(QStringLiteral("America/New_York"), rule);
  const int year = QDate::currentDate().year();
  const qint64 s = time.dstTransition(year, 3, 2, 0, 2, 0);
  const qint64 e = time.dstTransition(year, 11, 1, 0, 2, 0);
  const struct {
    qint64 t;
    bool whole;
    qint64 shift;
  } cases[] = {{s + 600, false, 600}, {s + 3601, false, 3600}, {s + 600, true, 3600}, {e, false, 3600},
               {s - 1, true, 0},      {e + 1, true, 0},        {s, false, 0}};
  for (const auto& c : cases) EXPECT_EQ(time.dstShiftSeconds(c.t, c.whole), c.shift) << c.t - s;
}

TEST_F(widgets_base_Time, UtcTextsAndConversions) {
  EXPECT_TRUE(time.formatUtcSeconds(-1).isNull());
  EXPECT_FALSE(time.dateFromUtcSeconds(-1).isValid());
  EXPECT_EQ(time.formatUtcSeconds(0), QStringLiteral("1970-01-01 00:00:00"));
  EXPECT_EQ(time.formatUtcSeconds(1767225599), QStringLiteral("2025-12-31 23:59:59"));
  EXPECT_EQ(time.dateFromUtcSeconds(86400 * 365), QDate(1971, 1, 1));
  EXPECT_EQ(HvAbstractTimeImpl::twoDigits(7), QStringLiteral("07"));
  EXPECT_EQ(HvAbstractTimeImpl::twoDigits(12), QStringLiteral("12"));
  const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
  EXPECT_EQ(time.localTextToUtcMs(QStringLiteral("2026-01-01 09:00:00"), false, format, QStringLiteral("Asia/Tokyo")),
            QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
}

TEST(widgets_base_Placement, CentredAndClampedIntoTheArea) {
  const QRect area(0, 0, 1920, 1040);
  EXPECT_EQ(centredPosition(area, QSize(400, 300), area), QPoint(760, 370));
  // A parent near the right edge: pushed left, one pixel short of the edge.
  EXPECT_EQ(centredPosition(QRect(1800, 100, 200, 200), QSize(400, 300), area), QPoint(1919 - 400, 50));
  // Larger than the area: the lower bound wins.
  EXPECT_EQ(clampIntoArea(QPoint(50, 50), QSize(3000, 2000), area), QPoint(0, 0));
}

TEST(widgets_base_Placement, DialogCentresOnItsParentWhenShownAndResized) {
  QWidget parent;
  parent.setGeometry(100, 100, 600, 400);
  parent.show();
  HvBaseDialog dialog(&parent);
  dialog.resize(200, 100);
  dialog.show();
  EXPECT_EQ(dialog.pos(), QPoint(300, 250));
  dialog.resize(300, 200);
  EXPECT_EQ(dialog.pos(), QPoint(250, 200));
}

// Contents that ask a height of their own (their size hint), not a minimum.
class AskedHeight : public QWidget {
 public:
  AskedHeight(int height, QWidget* parent) : QWidget(parent), height_(height) {}
  QSize sizeHint() const override { return QSize(200, height_); }

 private:
  int height_;
};

// A dialog shown without a size of its own takes what its contents ask, past
// two thirds of the screen (where Qt's own sizing stops), up to the screen's
// available area (the kit's dialogs are frameless).
TEST(widgets_base_Placement, DialogTakesTheHeightItsContentsAskUpToTheScreensArea) {
  QWidget parent;
  parent.setGeometry(0, 0, 400, 300);
  parent.show();
  const QRect area = parent.screen()->availableGeometry();
  for (const int asked : {area.height() * 5 / 6, area.height() * 2}) {
    HvBaseDialog dialog(&parent);
    dialog.setFramelessWindow();
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AskedHeight(asked, &dialog));
    dialog.show();
    EXPECT_EQ(dialog.height(), qMin(asked, area.height())) << asked;
    EXPECT_TRUE(area.contains(dialog.frameGeometry())) << asked;
  }
}

QImage grabOf(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(widgets_base_Look, ShadowedDialogHasAlphaInItsBand) {
  QWidget parent;
  parent.resize(600, 400);
  HvBaseDialog dialog(&parent);
  auto* layout = new QVBoxLayout(&dialog);
  auto* panel = new QWidget(&dialog);
  panel->setAutoFillBackground(true);
  panel->setStyleSheet(QStringLiteral("background-color: white;"));
  layout->addWidget(panel);
  dialog.setFramelessWindow();
  dialog.enableShadow();
  dialog.resize(200, 120);
  EXPECT_EQ(layout->contentsMargins(), QMargins(5, 5, 5, 5));
  const QImage image = grabOf(&dialog);
  ASSERT_FALSE(image.isNull());
  int bandAlpha = 0;
  for (int x = 20; x < 180; ++x) bandAlpha = qMax(bandAlpha, qAlpha(image.pixel(x, image.height() - 2)));
  EXPECT_GT(bandAlpha, 0);
  EXPECT_LT(bandAlpha, 255);                     // a soft shadow, not the panel
  EXPECT_EQ(qAlpha(image.pixel(100, 60)), 255);  // the panel itself
  EXPECT_NE(dynamic_cast<HvShadowEffect*>(dialog.graphicsEffect()), nullptr);
}

TEST(widgets_base_Look, BaseWidgetPaintsStyleSheetBackground) {
  HvBaseWidget page;
  page.setStyleSheet(QStringLiteral("HvBaseWidget { background-color: rgb(10, 120, 200); }"));
  page.resize(60, 40);
  const QImage image = grabOf(&page);
  EXPECT_EQ(image.pixel(30, 20), qRgb(10, 120, 200));
}

}  // namespace
