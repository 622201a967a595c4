// The system settings page on the offscreen platform against a fake context:
// the exact Language.ini bytes, the storage-folder length limit, a folder that
// cannot be written, and the start-at-log-in entry.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <fstream>
#include <memory>

#include "fake_settings_context.h"
#include "resources/IPCStringConstant.h"
#include "shell/settings/LanguageTable.h"
#include "shell/settings/SettingOptionWidget.h"
#include "support/temp_dir.h"

namespace {
using settings_test::FakeSettingsContext;

// The tests drive the real settings widget through its child controls, found by object name, and
// then look at what reached the disk, the fake context and the toast. SetUp points the data path
// and XDG_CONFIG_HOME into one temporary folder before the page exists, so the language file and
// the autostart entry land there. The page is given a pointer to the context and is destroyed
// before it. ReadAll answers "<missing>" for a file it cannot open, which keeps an absent file
// apart from an empty one.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class SettingsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_test::EnsureApp();
    // A toast left by an earlier test must not be taken for one that this test causes.
    settings_test::DrainToasts();
    ASSERT_TRUE(dir.ok());
    oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.Sub("config")));
    // This path ends in a slash and the external one does not; iniPath() expects the language file
    // directly below it.
    ctx.SetDataPath((dir.path() + "/").c_str());
    ctx.SetExternalDataPath((dir.path() + "/files").c_str());
    page.reset(new SettingOptionWidget(nullptr));
    page->setContext(&ctx);
    page->show();
  }
  void TearDown() override {
    // The page goes first, while XDG_CONFIG_HOME still points into the test's folder.
    page.reset();
    qputenv("XDG_CONFIG_HOME", oldConfigHome);
    settings_test::DrainToasts();
  }
  QString iniPath() const { return QString::fromStdString(dir.Sub("Language.ini")); }
  // The autostart folder lies below XDG_CONFIG_HOME, which SetUp set to "config" in the temporary
  // folder.
  QString entryPath() const {
    return QString::fromStdString(dir.Sub("config/autostart/Halvern-Omnel-Config-Tool.desktop"));
  }
  // findChild returns null for an unknown name and the tests use the result unchecked, so the
  // object names in the page must stay as the tests spell them.
  template <typename T>
  T* child(const char* name) {
    return page->findChild<T*>(name);
  }

  testsupport::TempDir dir;
  QByteArray oldConfigHome;
  FakeSettingsContext ctx;
  std::unique_ptr<SettingOptionWidget> page;
};

TEST_F(SettingsPage, LanguageIniBytes) {
  struct Case {
    int index;
    const char* name;
    const char* bytes;
  } cases[] = {
      {0, "English", "0x409"},   {3, "Deutsch", "0xC07"}, {7, "Latina", "0x80A"},
      {12, "繁體中文", "0xC04"}, {22, "Română", "0x418"},
  };
  auto* combo = child<QComboBox>("comboBoxLanguage");
  // Must hold before the loop: 23 entries give the indexes 0 to 22, and the last case uses 22.
  ASSERT_EQ(combo->count(), 23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(combo->itemText(c.index), QString::fromUtf8(c.name));
    combo->setCurrentIndex(c.index);
    child<QPushButton>("btnOK")->click();
    EXPECT_EQ(ReadAll(iniPath()), QByteArray(c.bytes));  // no line end, no byte-order mark
    EXPECT_EQ(ctx.language, c.index);
  }
  // An index outside the table records English; a negative one does nothing.
  page->slotReloadTranslation(40);
  EXPECT_EQ(ReadAll(iniPath()), QByteArray("0x409"));
  // Only the file falls back to English; the context receives the index 40 as it was given.
  EXPECT_EQ(ctx.language, 40);
  // With the file gone, its absence after the next call proves that -1 wrote nothing.
  QFile::remove(iniPath());
  page->slotReloadTranslation(-1);
  EXPECT_FALSE(QFileInfo::exists(iniPath()));
  // 3079 is 12 * 256 + 7, hence C07 in upper-case hex digits.
  EXPECT_EQ(languageIniText(3079), "0xC07");
}

TEST_F(SettingsPage, StoragePathLengthCountsUtf8Bytes) {
  // "/tmp/a" is 6 bytes and every "é" 2, so 72 of them make exactly 150 bytes.
  QString at150 = QStringLiteral("/tmp/a") + QString(72, QChar(0xE9));
  // These 150 bytes are only 78 characters, so a check that counted characters would let the next
  // case, one "b" longer, pass as well.
  ASSERT_EQ(at150.toUtf8().size(), 150);
  struct Case {
    QString path;
    bool ok;
    const char* key;
  } cases[] = {
      {at150, true, nullptr},
      {at150 + "b", false, IPCStringConstant::IPCAPP_PATH_TOO_LONG_ERROR_MESSAGE},
      {QString(), false, IPCStringConstant::IPCAPP_PATH_INVALID_PATH},
      {QStringLiteral("/"), true, nullptr},
  };
  auto* error = child<QLabel>("labelError");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    page->setChosenPath(c.path);
    EXPECT_EQ(page->checkStoragePath(), c.ok);
    // An accepted path leaves the label empty. The "/" case follows two refused ones, so it also
    // shows that an old error text is cleared.
    EXPECT_EQ(error->text(), c.key ? IPCStringConstant::tr(c.key) : QString());
  }
}

TEST_F(SettingsPage, UnwritableFolderKeepsThePageButAppliesLanguageAndAutostart) {
  QSignalSpy done(page.get(), SIGNAL(signalSimulateDone(int)));
  // A folder below a plain file cannot be made, even by root.
  std::ofstream(dir.Sub("plain")) << "x";
  page->setChosenPath(QString::fromStdString(dir.Sub("plain/sub")));
  child<QComboBox>("comboBoxLanguage")->setCurrentIndex(3);
  child<QCheckBox>("checkBoxAutoBoot")->setChecked(true);
  child<QPushButton>("btnOK")->click();
  // No signal means the page was not confirmed, although the language and the autostart entry
  // below were already applied.
  EXPECT_EQ(done.count(), 0);
  EXPECT_EQ(settings_test::ShownToast(), IPCStringConstant::tr("IPCAPP_PATH_INVALID_PATH"));
  EXPECT_EQ(ReadAll(iniPath()), QByteArray("0xC07"));
  EXPECT_EQ(ctx.language, 3);
  EXPECT_TRUE(QFileInfo::exists(entryPath()));

  // A writable folder confirms with 1; the holder then saves it.
  page->setChosenPath(QString::fromStdString(dir.path()));
  child<QPushButton>("btnOK")->click();
  ASSERT_EQ(done.count(), 1);
  EXPECT_EQ(done.at(0).at(0).toInt(), 1);
  // Neither "new" nor "deeper" exists yet, so applyStoragePath has to make both levels before it
  // saves the path.
  page->setChosenPath(QString::fromStdString(dir.Sub("new/deeper")));
  page->applyStoragePath();
  EXPECT_TRUE(QFileInfo(QString::fromStdString(dir.Sub("new/deeper"))).isDir());
  EXPECT_EQ(ctx.savedExternalPath, dir.Sub("new/deeper"));
  EXPECT_EQ(std::string(ctx.GetExternalDataPath()), dir.Sub("new/deeper"));
}

TEST_F(SettingsPage, FailedSaveOfTheFolderKeepsTheOldOne) {
  ctx.saveFails = true;
  std::string before = ctx.GetExternalDataPath();
  page->setChosenPath(QString::fromStdString(dir.Sub("other")));
  page->applyStoragePath();
  // The context must go on reporting the old folder when the save fails, or the path in use would
  // differ from the stored one.
  EXPECT_EQ(std::string(ctx.GetExternalDataPath()), before);
}

TEST_F(SettingsPage, AutostartEntryIsWrittenAndRemoved) {
  auto* box = child<QCheckBox>("checkBoxAutoBoot");
  page->setChosenPath(QString::fromStdString(dir.path()));
  box->setChecked(true);
  child<QPushButton>("btnOK")->click();
  ASSERT_TRUE(QFileInfo::exists(entryPath()));
  EXPECT_TRUE(ReadAll(entryPath()).contains(QCoreApplication::applicationFilePath().toUtf8()));

  // A new opening shows the entry as set.
  SettingOptionWidget again(nullptr);
  again.setContext(&ctx);
  EXPECT_TRUE(again.findChild<QCheckBox*>("checkBoxAutoBoot")->isChecked());

  box->setChecked(false);
  // Calls the slot directly with 1, the confirming value, without a click on btnOK.
  page->slotSimulateClick(1);  // the holder's own OK applies it too
  EXPECT_FALSE(QFileInfo::exists(entryPath()));
}

TEST_F(SettingsPage, CancelAndCloseChangeNothing) {
  for (const char* name : {"btnCancel", "btnClose"}) {
    SCOPED_TRACE(name);
    // A fresh spy for each button, so the count starts at 0 again on the second pass over the same
    // page.
    QSignalSpy done(page.get(), SIGNAL(signalSimulateDone(int)));
    child<QComboBox>("comboBoxLanguage")->setCurrentIndex(5);
    child<QCheckBox>("checkBoxAutoBoot")->setChecked(true);
    child<QPushButton>(name)->click();
    ASSERT_EQ(done.count(), 1);
    // 2 is the value for leaving without applying, as 1 is for confirming.
    EXPECT_EQ(done.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_EQ(ctx.language, 0);
  }
}

TEST_F(SettingsPage, CloseActionRoundTrips) {
  page->setCloseAction(1);
  EXPECT_TRUE(page->isTrayOnClose());
  page->setCloseAction(0);
  EXPECT_FALSE(page->isTrayOnClose());
  // Of the values tried here only 1 turns the tray on; 7 reads as off.
  page->setCloseAction(7);
  EXPECT_FALSE(page->isTrayOnClose());
}

}  // namespace
