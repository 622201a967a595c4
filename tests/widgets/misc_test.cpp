// Welcome page, two-entry pop-up, download-success dialog, message dialog, pie gauge,
// drop-down delegate and the system load readers behind the gauges.
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/sys_info.h"
#include "support/temp_dir.h"
#include "widget_test_helpers.h"
#include "widgets/AccountWelcomePageWidget.h"
#include "widgets/DrawPie.h"
#include "widgets/EvidenceDownloadSuccessDialog.h"
#include "widgets/HvComboListDelegate.h"
#include "widgets/HvMessageDialog.h"
#include "widgets/LoginServiceChangeWidget.h"

namespace {

using widgettest::EnglishTexts;
using widgettest::sendMouse;
using widgettest::whenModal;

class widgets_misc_Welcome : public ::testing::Test {
 protected:
  EnglishTexts english;
};

TEST_F(widgets_misc_Welcome, ButtonsEndTheDialog) {
  enum Press { LogIn, NotNow, Exit };
  const struct {
    Press press;
    int result;
    int loginSignals;
  } cases[] = {{LogIn, 1, 1}, {NotNow, 0, 0}, {Exit, 0, 0}};
  for (const auto& c : cases) {
    AccountWelcomePageWidget page(nullptr);
    EXPECT_EQ(page.loginButton()->text(), QStringLiteral("Log In"));
    QSignalSpy login(&page, &AccountWelcomePageWidget::signalLoginNow);
    whenModal([&] {
      QPushButton* b = c.press == LogIn    ? page.loginButton()
                       : c.press == NotNow ? page.notNowButton()
                                           : page.exitButton();
      QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(page.exec(), c.result) << c.press;
    EXPECT_EQ(login.count(), c.loginSignals) << c.press;
  }
}

// A window dragged by an area: moves only after a left press inside it.
template <typename Window>
void expectDragInsideTheBandOnly(Window* w, const QRect& band) {
  w->setGeometry(300, 200, w->width(), w->height());
  w->show();
  const QPoint start = w->pos();
  // Moves before any press do nothing.
  sendMouse(w, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::LeftButton, QPoint(40, 40));
  EXPECT_EQ(w->pos(), start);
  const QPoint inside(band.center());
  sendMouse(w, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
  sendMouse(w, QEvent::MouseMove, inside, Qt::NoButton, Qt::LeftButton, QPoint(25, -15));
  sendMouse(w, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton, QPoint(25, -15));
  EXPECT_EQ(w->pos(), start + QPoint(25, -15));
  const QPoint moved = w->pos();
  const QPoint below(band.center().x(), band.bottom() + 10);
  sendMouse(w, QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
  sendMouse(w, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton, QPoint(25, 25));
  sendMouse(w, QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
  sendMouse(w, QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::RightButton);
  sendMouse(w, QEvent::MouseMove, inside, Qt::NoButton, Qt::RightButton, QPoint(25, 25));
  EXPECT_EQ(w->pos(), moved);
}

TEST_F(widgets_misc_Welcome, DragsInsideTheTopBandOnly) {
  AccountWelcomePageWidget page(nullptr);
  EXPECT_EQ(page.dragArea(), QRect(0, 0, 460, 30));
  expectDragInsideTheBandOnly(&page, page.dragArea());
}

TEST_F(widgets_misc_Welcome, MessageDialogDragsByItsUpperArea) {
  HvMessageDialog dialog(nullptr);
  EXPECT_EQ(dialog.dragArea(), QRect(0, 0, 400, 80));
  expectDragInsideTheBandOnly(&dialog, dialog.dragArea());
}

// A language change back to shorter texts narrows the pop-up again: its entries'
// faces are laid out for the width the texts need, so a wider window would
// show them shifted.
TEST_F(widgets_misc_Welcome, PopupNarrowsAgainForShorterTexts) {
  LoginServiceChangeWidget popup(nullptr);
  popup.setFirstButtonText(QStringLiteral("Netzwerkeinstellungen"));
  popup.setSecondButtonText(QStringLiteral("Systemeinstellungen"));
  ASSERT_GT(popup.width(), 180);
  popup.setFirstButtonText(QStringLiteral("Network"));
  popup.setSecondButtonText(QStringLiteral("System"));
  EXPECT_EQ(popup.width(), 180);
  EXPECT_EQ(popup.widening(), 0);
}

TEST_F(widgets_misc_Welcome, PopupEntriesElideAndReport) {
  LoginServiceChangeWidget popup(nullptr);
  // A translation longer than the designed 180 pixels widens the pop-up and shows whole.
  const QString german = QStringLiteral("Netzwerkeinstellungen");
  popup.setFirstButtonText(german);
  popup.setSecondButtonText(QStringLiteral("Local"));
  EXPECT_EQ(popup.firstButton()->text(), german);
  EXPECT_TRUE(popup.firstButton()->toolTip().isEmpty());  // a tip repeating it would cover the next entry
  EXPECT_GE(popup.width(), 180);
  EXPECT_EQ(popup.widening(), popup.width() - 180);
  EXPECT_EQ(popup.secondButton()->text(), QStringLiteral("Local"));
  // Only a text past the widest pop-up (420 pixels) is shortened, its whole text the tip.
  const QString longText = QStringLiteral(
      "A very long entry text that cannot fit into the pop-up at all, not even when the pop-up widens for it");
  popup.setFirstButtonText(longText);
  EXPECT_EQ(popup.width(), 420);
  EXPECT_TRUE(popup.firstButton()->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(popup.firstButton()->toolTip(), longText);
  popup.setPopupWidth(900);
  popup.setFirstButtonText(longText);
  EXPECT_EQ(popup.firstButton()->text(), longText);

  popup.show();
  QSignalSpy clicked(&popup, &LoginServiceChangeWidget::signalButtonClicked);
  QTest::mouseClick(popup.secondButton(), Qt::LeftButton);
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
  EXPECT_FALSE(popup.isVisible());
  popup.show();
  QSignalSpy hidden(&popup, &LoginServiceChangeWidget::signalHideWidget);
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&popup, &deactivate);
  EXPECT_EQ(hidden.count(), 1);
  EXPECT_FALSE(popup.isVisible());
}

// Receives what QDesktopServices hands to the registered "file" handler.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void slotOpenUrl(const QUrl& url) { urls << url; }
};

class widgets_misc_Download : public ::testing::Test {
 protected:
  void SetUp() override { QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "slotOpenUrl"); }
  void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  UrlCatcher catcher;
  EnglishTexts english;
};

// Open hands today's folder under the source's storage folder to the desktop
// whole, as a file URL; before that folder exists (a day changed since the
// download), the storage folder itself, and nothing is made. With the storage
// folder gone too (removed after the download) the notice says so and stays,
// and the desktop is handed nothing.
TEST_F(widgets_misc_Download, OpenHandsTheDayFolderToTheDesktopAsAFileUrl) {
  testsupport::TempDir dir("download");
  const QString root = QString::fromStdString(dir.path());
  enum Made { kDayFolder, kStorageFolder, kNothing };
  const struct {
    const char* storage;  // below root
    bool withSeparator;   // the source names it with a trailing separator
    Made made;
  } cases[] = {
      {"Omnel Data", false, kDayFolder},
      {"Omnel Data", true, kDayFolder},
      // Quotes, spaces and shell characters stay part of the one path.
      {"a \"quoted\" dir; rm -rf x", false, kDayFolder},
      {"Omnel Data", false, kStorageFolder},
      {"Omnel Data", true, kStorageFolder},
      {"Omnel Data", false, kNothing},
      {"Omnel Data", true, kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.storage) + (c.withSeparator ? "/" : "") + " made " + std::to_string(c.made));
    catcher.urls.clear();
    const QString storage = root + "/" + QString::fromUtf8(c.storage);
    const QDate today = QDate::currentDate();
    const QString day = storage + "/" + today.toString(QStringLiteral("yyyyMMdd"));
    QDir(storage).removeRecursively();
    if (c.made != kNothing) {
      ASSERT_TRUE(QDir().mkpath(c.made == kDayFolder ? day : storage));
    }
    EvidenceDownloadSuccessDialog dialog(nullptr);
    auto* savedTo = dialog.findChild<QLabel*>(QStringLiteral("labelTitle_2"));
    ASSERT_NE(savedTo, nullptr);
    const QString savedToText = savedTo->text();
    const QString source = storage + (c.withSeparator ? "/" : "");
    dialog.setExternalDataPathSource([source] { return source; });
    dialog.setFilePath(EvidenceDownloadSuccessDialog::dayFolder(source, today));
    QSignalSpy hidden(&dialog, &EvidenceDownloadSuccessDialog::signalHideWidget);
    dialog.show();
    QTest::mouseClick(dialog.openButton(), Qt::LeftButton);
    if (QDate::currentDate() != today) continue;  // midnight passed: the click named another day
    EXPECT_EQ(QFileInfo(day).isDir(), c.made == kDayFolder);
    if (c.made == kNothing) {
      EXPECT_TRUE(catcher.urls.isEmpty());
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(hidden.count(), 0);
      EXPECT_EQ(savedTo->text(), QStringLiteral("This folder no longer exists:"));
      EXPECT_EQ(dialog.pathLabel()->toolTip(), EvidenceDownloadSuccessDialog::dayFolder(source, today));
      // The next download's folder: the line says again where the file went.
      dialog.setFilePath(EvidenceDownloadSuccessDialog::dayFolder(source, today));
      EXPECT_EQ(savedTo->text(), savedToText);
      continue;
    }
    EXPECT_EQ(savedTo->text(), savedToText);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.at(0), QUrl::fromLocalFile(c.made == kDayFolder ? day + "/" : source));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(hidden.count(), 1);
  }
}

TEST_F(widgets_misc_Download, PathElidesWithTooltipAndButtonsClose) {
  EvidenceDownloadSuccessDialog dialog(nullptr);
  dialog.show();
  const QString longPath = QStringLiteral("/home/user/") + QString(QStringLiteral("deep folder/")).repeated(30);
  dialog.setFilePath(longPath);
  EXPECT_EQ(dialog.pathLabel()->toolTip(), longPath);
  EXPECT_TRUE(dialog.pathLabel()->text().endsWith(QChar(0x2026)));
  QSignalSpy hidden(&dialog, &EvidenceDownloadSuccessDialog::signalHideWidget);
  QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  dialog.show();
  QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
  EXPECT_EQ(hidden.count(), 2);
  EXPECT_TRUE(catcher.urls.isEmpty());
}

TEST(widgets_misc_Message, SetErrorCodeTable) {
  EnglishTexts english;
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {-82400, "Invalid parameter."},
      {-55001, "Connection time out."},
      {-55000, "Rovo internal error."},
      {-5803, "The evidence name already exists."},
      {-5802, "The amount of evidence exceeds the limit."},
      {-5801, "Failed to delete file."},
      {-5404, "The view name already exists."},
      {-5403, "The number of views reached the limit."},
      {-5400, "The view does not exist."},
      {-1, "VMS service request error.Please try again later."},
      {-7, "Unknown Error -7"},
      {0, "Unknown Error 0"},
  };
  HvMessageDialog dialog(nullptr);
  for (const auto& c : cases) {
    dialog.setErrorCode(c.code);
    EXPECT_EQ(dialog.messageLabel()->text(), QString::fromLatin1(c.text)) << c.code;
  }
  dialog.setMessage(QStringLiteral("Free text"));
  EXPECT_EQ(dialog.messageLabel()->text(), QStringLiteral("Free text"));
  EXPECT_TRUE(dialog.messageLabel()->wordWrap());
  dialog.show();
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
}

int g_cpuReading = 0;
int g_memoryReading = 0;
int fakeCpu() { return g_cpuReading; }
int fakeMemory() { return g_memoryReading; }

class widgets_misc_Pie : public ::testing::Test {
 protected:
  void SetUp() override { DrawPie::setLoadReaders(&fakeCpu, &fakeMemory); }
  void TearDown() override { DrawPie::setLoadReaders(nullptr, nullptr); }
};

TEST_F(widgets_misc_Pie, CpuMappingTable) {
  const int readings[] = {0, 15, 16, 17, 32, 33, 64, 65, 100};
  const int shown[] = {2, 17, 19, 24, 43, 43, 82, 73, 100};
  QWidget host;
  DrawPie pie(&host, 0);
  QSignalSpy values(&pie, &DrawPie::updateCPUValue);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(DrawPie::shownCpuValue(readings[i]), shown[i]) << readings[i];
    g_cpuReading = readings[i];
    pie.updataProperties();
    EXPECT_EQ(pie.value(), shown[i]);
    EXPECT_EQ(values.last().at(0).toInt(), shown[i]);
  }
  EXPECT_EQ(pie.samplingTimer().interval(), 5000);
  EXPECT_EQ(DrawPie::spanFor(25), 1440);
  EXPECT_EQ(DrawPie::spanFor(33), 1900);  // 33 x 3.6 x 16 = 1900.8, truncated
}

TEST_F(widgets_misc_Pie, MemoryValueAndPaintedArc) {
  QWidget host;
  DrawPie pie(&host, 1);
  pie.resize(20, 20);
  EXPECT_EQ(pie.samplingTimer().interval(), 10);
  QSignalSpy values(&pie, &DrawPie::updateMemoryValue);
  g_memoryReading = 57;
  pie.updataProperties();
  ASSERT_EQ(values.count(), 1);
  EXPECT_EQ(values.at(0).at(0).toInt(), 57);
  // The arc starts at the bottom and runs counter-clockwise: 57 % covers the right-hand
  // side of the ring, the left-hand side beyond it stays grey.
  const QImage image = widgettest::grabImage(&pie);
  EXPECT_EQ(image.pixelColor(18, 10), QColor(0x4F, 0xDB, 0xE6));
  EXPECT_EQ(image.pixelColor(1, 10), QColor(0x97, 0x97, 0x97));
  g_memoryReading = 0;
  pie.updataProperties();
  EXPECT_EQ(widgettest::grabImage(&pie).pixelColor(18, 10), QColor(0x97, 0x97, 0x97));
}

// A gauge that is not shown takes no sample: its time-out stops the timer; it
// samples again 10 ms after it is shown, then every 5000 ms.
TEST_F(widgets_misc_Pie, HiddenGaugeStopsSamplingUntilShown) {
  QWidget host;
  DrawPie pie(&host, 1);
  QSignalSpy values(&pie, &DrawPie::updateMemoryValue);
  g_memoryReading = 41;
  pie.sampleWhileShown();  // the time-out while the window is not shown
  EXPECT_EQ(values.count(), 0);
  EXPECT_FALSE(pie.samplingTimer().isActive());
  host.show();
  EXPECT_TRUE(pie.samplingTimer().isActive());
  EXPECT_EQ(pie.samplingTimer().interval(), 10);
  ASSERT_TRUE(values.wait(5000));  // the timer's own sample
  EXPECT_EQ(values.last().at(0).toInt(), 41);
  EXPECT_EQ(pie.samplingTimer().interval(), 5000);
  host.hide();
  pie.sampleWhileShown();
  EXPECT_EQ(values.count(), 1);
  EXPECT_FALSE(pie.samplingTimer().isActive());
  g_memoryReading = 0;
}

// System load readers over fixture files.
class widgets_misc_SysInfo : public ::testing::Test {
 protected:
  std::string write(const char* name, const char* text) {
    const std::string path = dir.path() + "/" + name;
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
  }
  testsupport::TempDir dir;
};

TEST_F(widgets_misc_SysInfo, CpuLoadFromProcStat) {
  // user nice system idle iowait irq softirq steal: total 1000, idle 600 + 100
  const std::string first = write("stat1", "cpu  100 50 100 600 100 25 25 0 0 0\ncpu0 1 2 3 4 5 6 7 8\nintr 1 2\n");
  // +200 total, +50 idle
  const std::string second = write("stat2", "cpu  200 50 150 650 100 25 25 0 0 0\n");
  const std::string missing = dir.path() + "/no-such-stat";
  plat::CpuLoadSampler sampler;
  EXPECT_EQ(plat::sys_cpu_load_percent(&sampler, first.c_str()), 30);    // since start: 1 - 700/1000
  EXPECT_EQ(plat::sys_cpu_load_percent(&sampler, second.c_str()), 75);   // 1 - 50/200
  EXPECT_EQ(plat::sys_cpu_load_percent(&sampler, second.c_str()), 100);  // unchanged total
  EXPECT_EQ(plat::sys_cpu_load_percent(&sampler, missing.c_str()), 0);   // unreadable: 0, state kept
  EXPECT_EQ(sampler.prev_total, 1200u);
  const std::string garbage = write("stat3", "cpu  x y z\n");
  EXPECT_EQ(plat::sys_cpu_load_percent(&sampler, garbage.c_str()), 0);
}

TEST_F(widgets_misc_SysInfo, MemoryLoadFromMeminfo) {
  const std::string meminfo = write("meminfo",
                                    "MemTotal:       16000000 kB\nMemFree:         2000000 kB\n"
                                    "MemAvailable:    6880000 kB\nBuffers:          100000 kB\n");
  EXPECT_EQ(plat::sys_memory_load_percent(meminfo.c_str()), 57);
  const std::string old = write("meminfo-old", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 100 kB\nCached: 300 kB\n");
  EXPECT_EQ(plat::sys_memory_load_percent(old.c_str()), 50);
  const std::string empty = write("meminfo-empty", "MemTotal: 0 kB\n");
  EXPECT_EQ(plat::sys_memory_load_percent(empty.c_str()), 0);
}

TEST(widgets_misc_Delegate, RowsAreDarkElidedWithoutFocusFrame) {
  QComboBox combo;
  HvComboListDelegate delegate(&combo);
  EXPECT_EQ(delegate.parent(), nullptr);
  EXPECT_EQ(HvComboListDelegate::textRect(QRect(0, 0, 200, 30)), QRect(QPoint(13, 0), QPoint(184, 29)));
  QStandardItemModel model;
  const QString longName = QStringLiteral("Português (Brasil) with a name far too long for the row");
  model.appendRow(new QStandardItem(longName));
  QImage image(200, 60, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 200, 30);
  option.state = QStyle::State_Selected | QStyle::State_HasFocus;
  delegate.paint(&painter, option, model.index(0, 0));
  option.rect = QRect(0, 30, 200, 30);
  option.state = QStyle::State_None;
  delegate.paint(&painter, option, model.index(0, 0));
  painter.end();
  EXPECT_EQ(image.pixelColor(2, 2), QColor(0x4c, 0x54, 0x5c));
  EXPECT_EQ(image.pixelColor(199, 29), QColor(0x4c, 0x54, 0x5c));  // no focus frame on the edge
  EXPECT_EQ(image.pixelColor(2, 32), QColor(0x3d, 0x45, 0x4e));
  // No text beyond the right inset.
  for (int x = 186; x < 200; ++x) EXPECT_EQ(image.pixelColor(x, 15), QColor(0x4c, 0x54, 0x5c)) << x;

  // A mouse move over an entry shows its full text; other events show nothing; the list keeps the event.
  QToolTip::hideText();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  EXPECT_FALSE(delegate.editorEvent(&key, &model, option, model.index(0, 0)));
  EXPECT_FALSE(QToolTip::isVisible());
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 40), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  EXPECT_FALSE(delegate.editorEvent(&move, &model, option, model.index(0, 0)));
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), longName);
  QToolTip::hideText();
}

}  // namespace

#include "misc_test.moc"
