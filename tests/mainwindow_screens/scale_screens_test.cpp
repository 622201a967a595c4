// The windows at the display's scale, whatever sets it: QT_SCALE_FACTOR, or
// the desktop's own DPI (the X resource Xft.dpi, 120 at 125 %, 144 at 150 %),
// which the program takes whole as the desktop sets it. The main window's first
// show fits what it draws; the main window and the settings windows draw at
// the display's scale with one size of text per role (texts given in points as
// large as those given in pixels of the same design). Each window is shot and
// checked as every window is.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTimer>

#include "mainwindow_screens/scale_support.h"
#include "mainwindow_screens/screens_support.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/settings/NetworkSettingDialog.h"
#include "shell/settings/SettingOptionWidget.h"
#include "shell_settings/fake_settings_context.h"
#include "widgets/HvTitleStyleDialog.h"

namespace {

// The main window as the program shows it first.
class DesktopScale : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    screens::DropStartNotices();
  }
  void TearDown() override { settings_test::DrainToasts(); }
  // What a person would find wrong with a window at this scale.
  static QStringList ScaleLookFaults(QWidget* shown, const QString& name) {
    return screens::ScaleFaults(shown) + screens::TextSizeFaults(shown) + screens::Shoot(shown, name, "en");
  }
  Wardline window{nullptr};
};

TEST_F(DesktopScale, MainWindowFirstShowFitsWhatItDraws) {
  EXPECT_EQ(screens::ScaleFaults(&window), QStringList());
  EXPECT_EQ(screens::FirstShowFaults(&window), QStringList());
  EXPECT_EQ(screens::Shoot(&window, "scale-mainwindow", "en"), QStringList());
}

TEST_F(DesktopScale, TextsOfOneSizeInTheMainAndSettingsWindows) {
  EXPECT_EQ(screens::TextSizeFaults(&window), QStringList());

  // The system settings, looked at while their modal run lasts.
  QStringList settingsFaults;
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (HvTitleStyleDialog* d : window.findChildren<HvTitleStyleDialog*>()) {
      if (seen || !d->isVisible() || qobject_cast<SettingOptionWidget*>(d->contentWidget()) == nullptr) continue;
      seen = true;
      poll.stop();
      if (!QTest::qWaitForWindowExposed(d)) settingsFaults << "the settings were not exposed";
      settingsFaults << ScaleLookFaults(d, "scale-systemsettings");
      d->close();
    }
  });
  poll.start(20);
  window.showSystemSettingsDialog();
  EXPECT_TRUE(seen) << "the settings did not show";
  EXPECT_EQ(settingsFaults, QStringList());

  settings_test::FakeSettingsContext ctx;
  ctx.config.isDefault = true;
  NetworkSettingDialog search(&window);
  search.setRequests(&ctx);
  search.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
  settings_test::Answer(search.getRequestId(), 0);
  search.findChild<QRadioButton*>("btnManual")->setChecked(true);
  EXPECT_EQ(ScaleLookFaults(&search, "scale-networksearch"), QStringList());
}

}  // namespace
