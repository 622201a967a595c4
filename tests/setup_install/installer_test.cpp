// Whole installer runs in a sandbox root, driven by scripted input. The fresh
// install that starts the installed program runs on a virtual display in
// tests/setup_install_e2e.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "Install/CInstallApp.h"
#include "Install/CInstallDlg.h"
#include "Install/CInstallProgressDlg.h"
#include "SetupKit/CHvEdit.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/PlainMessage.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupRegistry.h"
#include "SetupKit/SetupStrings.h"
#include "support/setup_install_pages.h"
#include "support/setup_script.h"
#include "support/setup_sandbox.h"
#include "support/wait_for.h"
#include "platform/lock_file.h"

namespace fs = std::filesystem;
using installsupport::Answers;
using installsupport::FinishProgress;
using installsupport::PageScript;
using installsupport::Shown;
using installsupport::TryFolder;
using setup::Hive;
using setup::SetupRegistry;

namespace {

std::vector<int>& Values() {
  static std::vector<int> values;
  return values;
}
void RecordValue(int32_t value, const QString&) { Values().push_back(value); }

const QString kKey = QString::fromUtf8(setup::kUninstallRoot) + "\\Omnel Config Tool";

}  // namespace

class InstallerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    box.Set("LANG", "en_US.UTF-8");
    box.Set("LC_ALL", "");
    box.Set("LC_MESSAGES", "");
    setup::GetInstallContext().InstallDir.clear();
    setup::GetInstallContext().TempDir.clear();
    Shown().clear();
    Answers().clear();
    Values().clear();
    setup::SetMessageHook(&installsupport::Hook);
    setup::GetInstallContext().SetProgressObserver(&RecordValue);
  }
  void TearDown() override {
    setup::SetMessageHook(nullptr);
    setup::GetInstallContext().SetProgressObserver(nullptr);
    setup::ReleaseSingleInstance();
  }
  // Registers an installation of the given version in folder (with a main program file).
  void Register(const std::string& folder, const char* version) {
    box.Write(folder.substr(box.root().size()) + "/wardline", "x");
    ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, kKey, "InstallLocation", QString::fromStdString(folder)));
    ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, kKey, "DisplayVersion", version));
  }
  testsupport::SetupSandbox box;
};

TEST_F(InstallerRun, setup_install_RegistryFailureRollsBack) {
  const std::string dir = box.At("/opt/Halvern/Omnel Config Tool");
  // The machine hive cannot be written: a folder stands where its file goes.
  fs::create_directories(SetupRegistry::HiveFile(Hive::LocalMachine).toStdString());
  QString step, button;
  PageScript options("setup::CInstallDlg",
                     [&](QDialog* d) { TryFolder(static_cast<setup::CInstallDlg*>(d), QString::fromStdString(dir)); });
  PageScript progress("setup::CInstallProgressDlg", [&](QDialog* d) { FinishProgress(d, &step, &button); });
  setup::CInstallApp app;
  app.Run();
  EXPECT_EQ(Shown(), std::vector<int>{147});
  ASSERT_GE(Values().size(), 5u);
  EXPECT_EQ(std::vector<int>(Values().end() - 5, Values().end()), (std::vector<int>{66, 55, 45, 23, 0}));
  EXPECT_EQ(step, "Failed to install. Rollback complete.");
  EXPECT_EQ(button, "Close");
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_FALSE(fs::exists(box.At("/usr/share/applications/Omnel Config Tool")));
  EXPECT_FALSE(fs::exists(box.At("/home/tester/Desktop/Omnel Config Tool.desktop")));
}

// Runs an upgrade over the registered installation (its page answers yes) and
// returns the progress page's last step text.
QString RunUpgrade() {
  QString step, button;
  PageScript progress("setup::CInstallProgressDlg", [&](QDialog* d) { FinishProgress(d, &step, &button); });
  Answers()[142] = 1;
  setup::CInstallApp app;
  app.Run();
  return step;
}

std::string TextOf(const std::string& path) { return testsupport::SetupSandbox::Read(path); }

TEST_F(InstallerRun, setup_install_UpgradeNeverWritesThroughLinksInTheFolder) {
  const std::string dir = box.At("/opt/Halvern/Omnel Config Tool");
  Register(dir, "1.0.0.0");
  // Links planted in the installation folder by someone who may write there.
  box.Write("/outside/victim.ini", "keep\n");
  fs::create_directories(box.At("/outside/dir"));
  fs::create_symlink(box.At("/outside/victim.ini"), dir + "/deployment.ini");
  fs::create_symlink(box.At("/outside/dir"), dir + "/server");
  EXPECT_EQ(RunUpgrade().toStdString(), "Installed. Click Finish to exit.");
  EXPECT_EQ(TextOf(box.At("/outside/victim.ini")), "keep\n");
  EXPECT_TRUE(fs::is_empty(box.At("/outside/dir")));
  EXPECT_FALSE(fs::is_symlink(dir + "/deployment.ini"));
  EXPECT_NE(TextOf(dir + "/deployment.ini").find("tls.pin.1.pattern"), std::string::npos);
  EXPECT_FALSE(fs::is_symlink(dir + "/server"));
  EXPECT_TRUE(fs::is_regular_file(dir + "/server/start.sh"));
}

TEST_F(InstallerRun, setup_install_FailedUpgradeRestoresTheEarlierRegistration) {
  const std::string dir = box.At("/opt/Halvern/Omnel Config Tool");
  Register(dir, "1.0.0.0");
  box.Write("/opt/Halvern/Omnel Config Tool/deployment.ini", "old settings\n");
  // What the earlier installation and its program had registered besides the uninstall key.
  const QString user_key = "Software\\Halvern\\HVWIPC";
  const QString run_key = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
  ASSERT_TRUE(SetupRegistry::SetString(Hive::CurrentUser, user_key, "ProductKey", "old-key"));
  ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, run_key, "Halvern Omnel Config Tool", "old run"));
  ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, run_key, "Other Program", "other run"));
  const std::string autostart = setup::AutostartEntryPath("Halvern Omnel Config Tool").toStdString();
  ASSERT_EQ(autostart.rfind(box.root() + "/", 0), 0u) << autostart;  // under the sandbox root
  box.Write(autostart.substr(box.root().size()), "old autostart\n");
  box.Write(setup::SchemeHandlerEntryPath().toStdString().substr(box.root().size()), "old handler\n");
  box.Write("/home/tester/Desktop/Omnel Config Tool.desktop", "old desktop shortcut\n");
  box.Write("/usr/share/applications/Omnel Config Tool/Omnel Config Tool.desktop", "old menu entry\n");
  const QJsonObject uninstall_before = SetupRegistry::SaveKeyTree(Hive::LocalMachine, kKey);
  // The scheme hive cannot be written: the registration fails at its last step.
  fs::create_directories(SetupRegistry::HiveFile(Hive::ClassesRoot).toStdString());
  EXPECT_EQ(RunUpgrade().toStdString(), "Failed to install. Rollback complete.");
  EXPECT_EQ(Shown().back(), 147);

  EXPECT_EQ(SetupRegistry::SaveKeyTree(Hive::LocalMachine, kKey), uninstall_before);
  QString value;
  EXPECT_TRUE(SetupRegistry::GetString(Hive::CurrentUser, user_key, "ProductKey", &value));
  EXPECT_EQ(value, "old-key");
  EXPECT_TRUE(SetupRegistry::GetString(Hive::LocalMachine, run_key, "Halvern Omnel Config Tool", &value));
  EXPECT_EQ(value, "old run");
  EXPECT_TRUE(SetupRegistry::GetString(Hive::LocalMachine, run_key, "Other Program", &value));
  EXPECT_EQ(TextOf(autostart), "old autostart\n");
  EXPECT_EQ(TextOf(setup::SchemeHandlerEntryPath().toStdString()), "old handler\n");
  EXPECT_EQ(TextOf(box.At("/home/tester/Desktop/Omnel Config Tool.desktop")), "old desktop shortcut\n");
  EXPECT_EQ(TextOf(box.At("/usr/share/applications/Omnel Config Tool/Omnel Config Tool.desktop")), "old menu entry\n");
  EXPECT_EQ(TextOf(dir + "/deployment.ini"), "old settings\n");
  EXPECT_EQ(TextOf(dir + "/wardline"), "x");
}

TEST_F(InstallerRun, setup_install_RegisteredVersionDecides) {
  struct Case {
    const char* version;
    int message;
  };
  for (const Case& c : {Case{"1.1.4.0", 142}, Case{"1.1.5.0", 141}}) {
    Register(box.At("/opt/Halvern/Omnel Config Tool"), c.version);
    Shown().clear();
    Answers()[142] = 2;  // no upgrade
    setup::CInstallApp app;
    app.Run();
    setup::ReleaseSingleInstance();
    EXPECT_EQ(Shown(), std::vector<int>{c.message}) << c.version;
  }
}

TEST_F(InstallerRun, setup_install_RunningProgramAndBackEndAreStoppedOnlyInsideTheFolder) {
  const std::string dir = box.At("/opt/Halvern/Omnel Config Tool");
  Register(dir, "1.1.4.0");
  installsupport::Sleeper main_program(dir + "/wardline");
  installsupport::Sleeper backend(dir + "/server/backend");
  installsupport::Sleeper elsewhere(box.At("/elsewhere/backend"));
  ASSERT_TRUE(main_program.ok() && backend.ok() && elsewhere.ok());
  // Too little temporary space ends each run right after the stop steps.
  installsupport::SpaceBelow space(box.At("/tmp"));
  plat::ScopedDiskFreeSource scoped(&space);
  for (const std::string& text : {std::string("1 /IM *"), std::string("12x"), std::to_string(elsewhere.pid())}) {
    box.Write("/opt/Halvern/Omnel Config Tool/server/app.pid", text);
    Answers()[140] = 2;  // leave the main program running this time
    Shown().clear();
    setup::CInstallApp app;
    app.Run();
    setup::ReleaseSingleInstance();
    EXPECT_EQ(Shown(), (std::vector<int>{142, 140})) << text;
    EXPECT_TRUE(backend.Running()) << text;
    EXPECT_TRUE(elsewhere.Running()) << text;
  }
  box.Write("/opt/Halvern/Omnel Config Tool/server/app.pid", std::to_string(backend.pid()) + "\n");
  Answers()[140] = 1;
  Shown().clear();
  setup::CInstallApp app;
  app.Run();
  EXPECT_EQ(Shown(), (std::vector<int>{142, 140, 151}));
  EXPECT_TRUE(main_program.Ended());
  EXPECT_TRUE(backend.Ended());
  EXPECT_TRUE(elsewhere.Running());
}

TEST_F(InstallerRun, setup_install_SecondInstanceEndsSilently) {
  ASSERT_TRUE(setup::CheckSingleInstance(setup::kInstallMutexName));
  PageScript options("setup::CInstallDlg", [](QDialog* d) { static_cast<setup::CInstallDlg*>(d)->OnCancel(); });
  // Another holder of the lock: a separate descriptor, as another process has.
  int fd = -1;
  setup::ReleaseSingleInstance();
  const QByteArray lock = QFile::encodeName(setup::InstanceLockPath(setup::kInstallMutexName));
  ASSERT_EQ(plat::lock_file_acquire(lock.constData(), 0, &fd), HV_PLAT_OK);
  setup::CInstallApp app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(options.runs, 0);
  plat::lock_file_release(fd);
}

// Counts the free-space questions about the temporary folder (plenty there).
class CountedSpace : public plat::DiskFreeSource {
 public:
  explicit CountedSpace(std::string temp) : temp_(std::move(temp)) {}
  int FreeBytes(const char* path, int64_t* out) override {
    if (std::string(path).rfind(temp_, 0) == 0) ++asked;
    *out = int64_t(1) << 40;
    return HV_PLAT_OK;
  }
  int asked = 0;

 private:
  std::string temp_;
};

TEST_F(InstallerRun, setup_install_LanguageChangeRunsEveryCheckAgain) {
  box.Write("/home/tester/.local/share/Halvern/Omnel Config Tool/Language.ini", "0x40c");
  CountedSpace space(box.At("/tmp"));
  plat::ScopedDiskFreeSource scoped(&space);
  std::vector<int> selections;
  std::vector<uint16_t> languages;
  std::vector<int> spaceChecks;
  std::vector<QString> temps;
  std::vector<bool> statements;
  PageScript options("setup::CInstallDlg", [&](QDialog* d) {
    auto* page = static_cast<setup::CInstallDlg*>(d);
    const setup::InstallContext& c = setup::GetInstallContext();
    selections.push_back(page->LanguageList()->currentIndex());
    languages.push_back(c.CurrentLanguage);
    spaceChecks.push_back(space.asked);
    temps.push_back(c.TempDir);
    statements.push_back(QFile::exists(QDir(c.TempDir).filePath(setup::PrivacyFileName(c.CurrentLanguage))));
    if (selections.size() == 1)
      page->OnLanguageChanged(0);  // "English", from "Français" (position 2)
    else
      page->OnCancel();
  });
  setup::CInstallApp app;
  app.Run();
  EXPECT_EQ(selections, (std::vector<int>{2, 0}));
  EXPECT_EQ(languages, (std::vector<uint16_t>{1036, 1033}));
  // The space check, a new temporary folder and the release of the run's
  // statement, each once per run.
  EXPECT_EQ(spaceChecks, (std::vector<int>{1, 2}));
  ASSERT_EQ(temps.size(), 2u);
  EXPECT_NE(temps[0], temps[1]);
  EXPECT_EQ(statements, (std::vector<bool>{true, true}));
}

// Only a program of the installation being replaced is the user's to close:
// the product's program running from anywhere else (another user's, another
// copy) is never asked about, with or without a registered installation, and
// keeps running. Too little temporary space ends each run after the question.
TEST_F(InstallerRun, setup_install_ProgramOutsideTheInstallationIsNotAskedAbout) {
  installsupport::Sleeper other(box.At("/elsewhere/wardline"));
  ASSERT_TRUE(other.ok());
  installsupport::SpaceBelow space(box.At("/tmp"));
  plat::ScopedDiskFreeSource scoped(&space);
  struct Case {
    bool registered;
    std::vector<int> shown;
  };
  for (const Case& c : {Case{false, {151}}, Case{true, {142, 151}}}) {
    if (c.registered) Register(box.At("/opt/Halvern/Omnel Config Tool"), "1.1.4.0");
    Answers()[140] = 2;  // asked anyway, the run would end here
    Shown().clear();
    setup::CInstallApp app;
    app.Run();
    setup::ReleaseSingleInstance();
    EXPECT_EQ(Shown(), c.shown) << c.registered;
    EXPECT_TRUE(other.Running()) << c.registered;
  }
}

// The list offers Chinese as Traditional Chinese; choosing it must bring the
// Chinese page, its messages and its statement, not the English fallback.
TEST_F(InstallerRun, setup_install_ChoosingChineseShowsChineseTexts) {
  box.Write("/home/tester/.local/share/Halvern/Omnel Config Tool/Language.ini", "0x409");
  std::vector<QString> installTexts;
  std::vector<QString> messages;
  PageScript options("setup::CInstallDlg", [&](QDialog* d) {
    auto* page = static_cast<setup::CInstallDlg*>(d);
    installTexts.push_back(page->InstallButton()->text());
    if (installTexts.size() == 1) {
      EXPECT_EQ(page->LanguageList()->itemText(12), QString::fromUtf8("中文（繁體）"));
      page->OnLanguageChanged(12);
      return;
    }
    EXPECT_EQ(page->LanguageList()->currentIndex(), 12);
    messages.push_back(setup::LoadSetupString(153));
    QFile statement(QDir(setup::GetInstallContext().TempDir).filePath(setup::PrivacyFileName(3076)));
    EXPECT_TRUE(statement.open(QIODevice::ReadOnly)) << statement.fileName().toStdString();
    EXPECT_TRUE(QString::fromUtf8(statement.readAll()).contains(QString::fromUtf8("開放原始碼軟體聲明")));
    page->OnCancel();
  });
  setup::CInstallApp app;
  app.Run();
  EXPECT_EQ(installTexts, (std::vector<QString>{"Install", QString::fromUtf8("安裝")}));
  EXPECT_EQ(messages, (std::vector<QString>{QString::fromUtf8("輸入不能為空。")}));
}

// A name typed into the folder browser that names no folder (a file beside
// the folder shown, nothing at all) is refused in the browser: the
// installer's message, OK disabled, the browser still open for another name;
// a folder's name is taken into the page's field.
TEST_F(InstallerRun, setup_install_FolderBrowserRefusesATypedNameThatIsNoFolder) {
  // The browser opens on the page's folder; these lie in it.
  const std::string shown = box.At("/opt/Halvern/Omnel Config Tool");
  box.Write("/opt/Halvern/Omnel Config Tool/notes.txt", "x");
  fs::create_directories(shown + "/sub");
  QStringList plain;
  setup::SetPlainMessageSink([&](const QString& text) { plain << text; });
  // A box of the toolkit's own in place of the installer's message: noted and closed.
  QStringList toolkitBoxes;
  PageScript boxes("QMessageBox", [&](QDialog* d) {
    toolkitBoxes << static_cast<QMessageBox*>(d)->text();
    d->reject();
  });
  struct Typed {
    QString name;
    bool refused;
  };
  const std::vector<Typed> typed = {
      {"notes.txt", true}, {"missing", true}, {QString::fromStdString(box.At("/srv/none")), true}, {"sub", false}};
  PageScript browser("QFileDialog", [&](QDialog* d) {
    auto* field = d->findChild<QLineEdit*>("fileNameEdit");  // the browser's own field for a name
    auto* buttons = d->findChild<QDialogButtonBox*>();
    QPushButton* ok = buttons == nullptr ? nullptr : buttons->button(QDialogButtonBox::Open);
    if (field == nullptr || ok == nullptr) {
      ADD_FAILURE() << "the browser has no field for a typed name";
      d->reject();
      return;
    }
    for (const Typed& t : typed) {
      plain.clear();
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);  // what was there is replaced
      QTest::keyClicks(field, t.name);
      QTest::keyClick(field, Qt::Key_Return);
      if (!t.refused) break;
      EXPECT_EQ(plain, QStringList{"Folder selected incorrect."}) << t.name.toStdString();
      EXPECT_TRUE(d->isVisible()) << t.name.toStdString();
      EXPECT_FALSE(ok->isEnabled()) << t.name.toStdString();
    }
    EXPECT_EQ(d->result(), QDialog::Accepted);
    if (d->isVisible()) d->reject();
  });
  QString field;
  PageScript options("setup::CInstallDlg", [&](QDialog* d) {
    auto* page = static_cast<setup::CInstallDlg*>(d);
    QTest::mouseClick(page->BrowseButton(), Qt::LeftButton);
    field = page->FolderField()->text();
    page->OnCancel();
  });
  setup::CInstallApp app;
  app.Run();
  setup::SetPlainMessageSink({});
  EXPECT_EQ(browser.runs, 1);
  EXPECT_EQ(field.toStdString(), shown + "/sub/Halvern/Omnel Config Tool");
  EXPECT_TRUE(toolkitBoxes.isEmpty()) << toolkitBoxes.join(" | ").toStdString();
}
