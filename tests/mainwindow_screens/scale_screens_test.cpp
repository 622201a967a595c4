// The windows at the display's scale, whatever sets it: QT_SCALE_FACTOR, or
// the desktop's own DPI (the X resource Xft.dpi, 120 at 125 %, 144 at 150 %),
// which the program takes whole as the desktop sets it. The main window's first
// show fits what it draws; the main window and the settings windows draw at
// the display's scale with one size of text per role (texts given in points as
// large as those given in pixels of the same design). Each window is shot and
// checked as every window is, and the check of a field's frame reads it
// wherever the field lies on the device pixels.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "mainwindow_screens/scale_support.h"
#include "mainwindow_screens/screens_support.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/settings/NetworkSettingDialog.h"
#include "shell/settings/SettingOptionWidget.h"
#include "shell_settings/fake_settings_context.h"
#include "widgets/HvInputIpLineEdit.h"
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
  // The network settings shown over the main window, their range read
  // (none kept) and their custom ranges chosen.
  static void ShowCustomSearch(NetworkSettingDialog& search, settings_test::FakeSettingsContext& ctx) {
    ctx.config.isDefault = true;
    search.setRequests(&ctx);
    search.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
    settings_test::Answer(search.getRequestId(), 0);
    search.findChild<QRadioButton*>("btnManual")->setChecked(true);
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
  NetworkSettingDialog search(&window);
  ASSERT_NO_FATAL_FAILURE(ShowCustomSearch(search, ctx));
  EXPECT_EQ(ScaleLookFaults(&search, "scale-networksearch"), QStringList());
}

// The screens checks read a field's frame (FieldContrast) wherever the field
// lies. At 125 % a logical pixel starts on a device pixel's edge or a quarter,
// a half or three quarters into it, so a 1-pixel frame is drawn blended over
// two device pixels, and where it shares a device pixel with the ground
// outside, the field paints only the part of it that rounds into its place.
// Fields on the settings page's dark ground at every start and end a device
// pixel can have at 125 % and 150 %: a frame of 3.8:1 reads clear at every
// place; a faint one (2.4:1, a light field's frame on the dark page), one in
// the ground's near colour and a faint one two pixels wide read faint at every
// place.
TEST_F(DesktopScale, FieldFramesReadWhereverTheFieldsLie) {
  struct Frame {
    const char* name;
    const char* border;
    bool clear;
  };
  const Frame frames[] = {{"clear", "1px solid #9aa3ad", true},
                          {"faint", "1px solid #767f8f", false},
                          {"nearground", "1px solid #4d5560", false},
                          {"faintwide", "2px solid #767f8f", false}};
  for (const Frame& frame : frames) {
    QWidget ground;
    ground.setObjectName("ground");
    ground.setAttribute(Qt::WA_StyledBackground, true);
    ground.setStyleSheet(QString("QWidget#ground{ background: #3d454e;} QLineEdit{ background: transparent; border: %1;"
                                 " border-radius: 3px;}")
                             .arg(frame.border));
    ground.setGeometry(40, 40, 568, 232);
    // Row `start` begins its fields `start` pixels past a multiple of four (a
    // device pixel's edge at 125 %), column `extra` makes them `extra` pixels
    // longer: every pair of start and end phase, across and down.
    QList<QLineEdit*> fields;
    for (int start = 0; start < 4; ++start) {
      for (int extra = 0; extra < 4; ++extra) {
        auto* field = new QLineEdit(&ground);
        field->setObjectName(QString("field%1+%2").arg(start).arg(extra));
        field->setGeometry(20 + 132 * extra + start, 20 + 48 * start + start, 100 + extra, 28 + extra);
        fields << field;
      }
    }
    ground.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ground));
    const QImage shot = screens::ShowSettled(&ground).shot;
    screens::SavePicture(shot, QString("scale-fieldframes-%1").arg(frame.name), "en");
    QStringList misread;
    for (QLineEdit* field : fields) {
      const double ratio = screens::FieldContrast(field, shot);
      if ((ratio >= screens::kMinIconContrast) != frame.clear)
        misread << QString("%1 %2 reads %3").arg(frame.border, field->objectName()).arg(ratio, 0, 'f', 2);
    }
    EXPECT_EQ(misread, QStringList());
  }
}

// The range editors of the network settings at the display's scale: each
// side of every editor's frame is one line of device pixels wide (two at 200
// %) in the frame's colour, whether the editor starts on a device pixel's edge
// or partway into one (at 150 % the range's end editor starts halfway into
// one, at 125 % the start editor a half and the second range's a quarter):
// grey, and blue round the editor whose field has the focus. Read in the
// dialog's own window as the display shows it, along each side between the
// corners, the outermost pixels and the one inside them.
TEST_F(DesktopScale, RangeEditorFramesOneLineWideWhereverTheyLie) {
  settings_test::FakeSettingsContext ctx;
  NetworkSettingDialog search(&window);
  ASSERT_NO_FATAL_FAILURE(ShowCustomSearch(search, ctx));
  QTest::mouseClick(search.findChild<QPushButton*>("btnIPSecAddMoreAddress"), Qt::LeftButton);
  const QList<HvInputIpLineEdit*> editors = search.findChildren<HvInputIpLineEdit*>();
  ASSERT_EQ(editors.size(), 4);  // two ranges
  search.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&search));
  QLineEdit* focused = editors.last()->octetField(1);
  focused->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); }, 5000));
  const QImage shot = screens::ShowSettled(&search).shot;  // settled before the window's own pixels are read
  screens::SavePicture(shot, "scale-rangeframes", "en");
  const QImage own = screens::GrabOwnWindow(&search);
  const qreal scale = search.devicePixelRatioF();
  const int line = screens::FrameLine(scale);
  const int corner = screens::FrameCorner(3, scale);  // the frame's 3-pixel radius
  QStringList faults;
  for (HvInputIpLineEdit* editor : editors) {
    const QColor colour(editor == editors.last() ? "#0492eb" : "#9aa3ad");
    const QRect place = screens::DevicePlace(editor, scale);
    const QStringList missing = screens::MissingFrameSides(own, place, corner, colour, line);
    if (!missing.isEmpty())
      faults << QString("%1 at %2,%3 (device %4,%5): frame not %6 px of %7 on its sides: %8")
                    .arg(editor->objectName())
                    .arg(editor->mapTo(&search, QPoint(0, 0)).x())
                    .arg(editor->mapTo(&search, QPoint(0, 0)).y())
                    .arg(place.x())
                    .arg(place.y())
                    .arg(line)
                    .arg(colour.name(), missing.join(", "));
  }
  EXPECT_EQ(faults, QStringList());
}

}  // namespace
