// Install steps: release, extraction, registration, shortcuts, folder removal.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/PlainMessage.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupRegistry.h"
#include "archive_support.h"
#include "platform/autostart.h"
#include "platform/result.h"
#include "support/setup_sandbox.h"

namespace fs = std::filesystem;
using setup::Hive;
using setup::SetupRegistry;

namespace {

// Sandbox paths are std::string while the setup functions take QString; the bytes are read as
// UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A sandbox with a fresh private TempDir and the context at its start values.
}  // namespace

// Plain messages are gathered in order, so a test can compare the whole list and also notice a
// message too many.
class StepsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setup::InitInstallContext();
    // Set after InitInstallContext, which would otherwise overwrite it, so the expected message
    // texts do not depend on the language of the machine.
    setup::GetInstallContext().CurrentLanguage = 1033;
    ASSERT_TRUE(setup::CreateTempFolder());
    temp = setup::GetInstallContext().TempDir.toStdString();
    setup::SetPlainMessageSink([this](const QString& t) { messages << t; });
  }
  // The sink holds a pointer to this fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { setup::SetPlainMessageSink(nullptr); }

  testsupport::SetupSandbox box;
  std::string temp;
  QStringList messages;
};

TEST_F(StepsFixture, setup_steps_TempFolderIsPrivateAndFresh) {
  // rfind with start position 0 can match only at the very beginning, so this is a test for the
  // prefix; the rest of the folder's name is left open.
  EXPECT_EQ(temp.rfind(box.At("/tmp/Halvern_Omnel_Config_Tool."), 0), 0u) << temp;
  struct stat st;
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: all rights for the
  // owner, none for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string first = temp;
  // A second call makes another folder and points the context at it. The fixture's temp does not
  // follow and still names the first one.
  ASSERT_TRUE(setup::CreateTempFolder());
  EXPECT_NE(setup::GetInstallContext().TempDir.toStdString(), first);
}

TEST_F(StepsFixture, setup_steps_ReleaseWritesFiveFilesNamedByLanguage) {
  struct Case {
    uint16_t lang;
    const char* file;
    const char* content;
  };
  // 1036 has a privacy text of its own, while 1031 has none and gets the default text under the
  // English file name.
  const Case cases[] = {
      {1036, "FrenchPrivacy.html", "privacy fr\n"},
      {1031, "EnglishPrivacy.html", "privacy default\n"},
  };
  for (const Case& c : cases) {
    setup::GetInstallContext().CurrentLanguage = c.lang;
    ASSERT_TRUE(setup::ReleaseSetupResources()) << c.lang;
    EXPECT_EQ(testsupport::SetupSandbox::Read(temp + "/" + c.file), c.content);
    // These four have the same names in every language; with the privacy page they make up the
    // five.
    for (const char* f : {"softwareLicense.htm", "SetupFiles.7z", "Fonts.7z", "lib7zdec.so"})
      EXPECT_TRUE(fs::is_regular_file(temp + "/" + f)) << f;
  }
}

TEST_F(StepsFixture, setup_steps_PayloadExtractsWithFoldersAndIsChecked) {
  stepsupport::PlaceLibrary(temp);
  // The content of wardline matters here: ExtractPayload compares the program with a digest it
  // carries, so changing this text makes the extraction fail.
  ASSERT_TRUE(
      stepsupport::Write7z(temp + "/SetupFiles.7z", {{"SetupFiles/App/win7+_x86/wardline", "main-program\n"},
                                                     {"SetupFiles/App/win7+_x86/server/start.sh", "#!/bin/sh\n"},
                                                     {"SetupFiles/Uninst/Uninst", "uninstaller"}}));
  ASSERT_TRUE(setup::ExtractPayload());
  EXPECT_EQ(testsupport::SetupSandbox::Read(temp + "/SetupFiles/App/win7+_x86/server/start.sh"), "#!/bin/sh\n");
  EXPECT_EQ(testsupport::SetupSandbox::Read(temp + "/SetupFiles/Uninst/Uninst"), "uninstaller");
  int32_t value = 0;
  QString text;
  setup::GetInstallContext().GetInstallProgress(&value, &text);
  // Progress stays where the last extracted file left it, so the text is the name of the archive's
  // final entry.
  EXPECT_EQ(value, 11);
  EXPECT_EQ(text, "SetupFiles/Uninst/Uninst");
  EXPECT_TRUE(messages.isEmpty());

  // A payload whose program differs from the carried digest is refused.
  fs::remove_all(temp + "/SetupFiles");
  ASSERT_TRUE(stepsupport::Write7z(temp + "/SetupFiles.7z", {{"SetupFiles/App/win7+_x86/wardline", "swapped\n"}}));
  EXPECT_FALSE(setup::ExtractPayload());
}

namespace {
// ExtractArchive is given a plain function pointer, which cannot capture anything, so the names go
// into a global that each user has to clear first.
std::vector<std::string> g_seen;
// A null name is stored as an empty string, because building a std::string from null is undefined.
void Collect(const char* name) { g_seen.push_back(name ? name : ""); }
}  // namespace

TEST_F(StepsFixture, setup_steps_HostileEntriesStayInside) {
  stepsupport::PlaceLibrary(temp);
  // temp lies directly under the sandbox's /tmp, so "../evil" and "SetupFiles/../../evil2" would
  // both land in /tmp if followed. The link points at the sandbox root, so writing "through" by
  // way of it would create /through there.
  ASSERT_TRUE(stepsupport::Write7z(temp + "/evil.7z", {{"../evil", "x"},
                                                       {"SetupFiles/../../evil2", "x"},
                                                       {box.At("/abs-evil"), "x"},
                                                       {"SetupFiles/link", box.root(), true},
                                                       {"SetupFiles/link/through", "x"},
                                                       {"SetupFiles/ok.txt", "fine"}}));
  g_seen.clear();
  // Entries that would leave the folder are skipped and do not fail the call, so the good file
  // after them is still written.
  ASSERT_TRUE(setup::ExtractArchive("evil.7z", &Collect));
  EXPECT_EQ(testsupport::SetupSandbox::Read(temp + "/SetupFiles/ok.txt"), "fine");
  EXPECT_FALSE(fs::exists(box.At("/tmp/evil")));
  EXPECT_FALSE(fs::exists(box.At("/evil2")));
  EXPECT_FALSE(fs::exists(box.At("/tmp/evil2")));
  EXPECT_FALSE(fs::exists(box.At("/abs-evil")));
  // symlink_status looks at the entry itself and does not follow it. With no link made, "link"
  // becomes an ordinary folder that holds "through".
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(temp + "/SetupFiles/link")));
  EXPECT_FALSE(fs::exists(box.At("/through")));
  // The callback hears of the files written and of nothing else.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"SetupFiles/link/through", "SetupFiles/ok.txt"}));
}

TEST_F(StepsFixture, setup_steps_MissingLibraryIsReported) {
  // The archive is in place but PlaceLibrary is not called, so the library is the only thing
  // lacking.
  ASSERT_TRUE(stepsupport::Write7z(temp + "/SetupFiles.7z", {{"SetupFiles/a", "a"}}));
  EXPECT_FALSE(setup::ExtractPayload());
  EXPECT_EQ(messages, QStringList{"Load library error,Setup is not complete!"});
  EXPECT_FALSE(fs::exists(temp + "/SetupFiles"));
}

TEST_F(StepsFixture, setup_steps_RegisterWritesValuesAndSchemeAndUnregisterRemovesThem) {
  setup::InstallContext& c = setup::GetInstallContext();
  c.InstallDir = Q(box.At("/opt/Halvern/Omnel Config Tool"));
  const QString program = c.InstallDir + "/wardline";
  ASSERT_TRUE(setup::RegisterProduct());
  const QString key = QString::fromUtf8(setup::kUninstallRoot) + "\\Omnel Config Tool";
  struct Value {
    const char* name;
    QString data;
  };
  // These are the values expected under the uninstall key. The install path contains spaces, which
  // is why the uninstall command is wrapped in quotes.
  const Value values[] = {
      {"DisplayIcon", program},
      {"DisplayName", "Omnel Config Tool"},
      {"DisplayVersion", "0.0.0.0"},
      {"InstallLocation", c.InstallDir},
      {"Publisher", "Halvern Global Inc"},
      {"UninstallString", "\"" + c.InstallDir + "/Uninst\""},
      {"URLInfoAbout", QString()},
  };
  for (const Value& v : values) {
    QString got;
    // The value must exist even where its data is empty: URLInfoAbout is expected as a present,
    // empty string, and a missing value would stop the test here.
    ASSERT_TRUE(SetupRegistry::GetString(Hive::LocalMachine, key, v.name, &got)) << v.name;
    EXPECT_EQ(got, v.data) << v.name;
  }
  QString got;
  // An empty value name reads the key's default value, which is where the command, the icon and
  // the scheme's description are kept.
  ASSERT_TRUE(SetupRegistry::GetString(Hive::ClassesRoot, "OmnelConfig\\shell\\open\\command", "", &got));
  EXPECT_EQ(got, "\"" + program + "\" \"%1\"");
  ASSERT_TRUE(SetupRegistry::GetString(Hive::ClassesRoot, "OmnelConfig\\DefaultIcon", "", &got));
  EXPECT_EQ(got, program + ",1");
  ASSERT_TRUE(SetupRegistry::GetString(Hive::ClassesRoot, "OmnelConfig", "", &got));
  EXPECT_EQ(got, "OmnelConfigProtocol");
  ASSERT_TRUE(SetupRegistry::GetString(Hive::ClassesRoot, "OmnelConfig", "URL Protocol", &got));
  EXPECT_EQ(got, program);
  std::string handler = testsupport::SetupSandbox::Read(setup::SchemeHandlerEntryPath().toStdString());
  EXPECT_NE(handler.find("MimeType=x-scheme-handler/omnelconfig;"), std::string::npos);
  // The desktop entry does the same job as the registry command above, with %u in place of %1 for
  // the address being opened.
  EXPECT_NE(handler.find("Exec=\"" + program.toStdString() + "\" %u"), std::string::npos) << handler;

  // The test plants the Run value, a nested key and an autostart entry itself, so that
  // UnregisterProduct has each of them to remove.
  ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine,
                                       "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                                       "Halvern Omnel Config Tool", program));
  ASSERT_TRUE(SetupRegistry::SetString(Hive::CurrentUser, "Software\\Halvern\\HVWIPC\\x", "v", "1"));
  ASSERT_EQ(plat::autostart_write("Halvern Omnel Config Tool", program.toUtf8().constData(), 1), HV_PLAT_OK);
  // With no buffer the call serves as a question: 1 means that the entry exists, 0 that it does
  // not.
  ASSERT_EQ(plat::autostart_read("Halvern Omnel Config Tool", nullptr, 0), 1);
  setup::UnregisterProduct();
  EXPECT_EQ(plat::autostart_read("Halvern Omnel Config Tool", nullptr, 0), 0);
  EXPECT_FALSE(SetupRegistry::KeyExists(Hive::LocalMachine, key));
  EXPECT_FALSE(SetupRegistry::KeyExists(Hive::ClassesRoot, "OmnelConfig"));
  // Only the subkey x was given a value, so its parent has to go together with everything beneath
  // it.
  EXPECT_FALSE(SetupRegistry::KeyExists(Hive::CurrentUser, "Software\\Halvern\\HVWIPC"));
  // Only the values under Run are checked, not whether the key itself is gone.
  EXPECT_TRUE(
      SetupRegistry::ValueNames(Hive::LocalMachine, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run")
          .isEmpty());
  EXPECT_FALSE(fs::exists(setup::SchemeHandlerEntryPath().toStdString()));
  // Nothing left to remove is no error.
  setup::UnregisterProduct();
  // The first call finds no old product and must simply return. The key is planted afterwards,
  // under the older product name, and the second call has to remove it.
  setup::UnregisterOldProduct();
  ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine,
                                       QString::fromUtf8(setup::kUninstallRoot) + "\\Omnel Configuration Tools",
                                       "InstallLocation", "/old"));
  setup::UnregisterOldProduct();
  EXPECT_FALSE(SetupRegistry::KeyExists(Hive::LocalMachine,
                                        QString::fromUtf8(setup::kUninstallRoot) + "\\Omnel Configuration Tools"));
}

TEST_F(StepsFixture, setup_steps_ShortcutsRecreateTheMenuFolderAndSkipThePin) {
  setup::InstallContext& c = setup::GetInstallContext();
  c.InstallDir = Q(box.At("/opt/Halvern/Omnel Config Tool"));
  const std::string menu = box.At("/usr/share/applications/Omnel Config Tool");
  // A leftover entry in the menu folder shows whether the folder is emptied first or merely added
  // to.
  box.Write("/usr/share/applications/Omnel Config Tool/stale.desktop", "old");
  setup::OsVersionInfo os{0, 11, 0};
  ASSERT_TRUE(setup::CreateShortcuts(os));
  EXPECT_FALSE(fs::exists(menu + "/stale.desktop"));
  EXPECT_TRUE(fs::exists(menu + "/Omnel Config Tool.desktop"));
  EXPECT_TRUE(fs::exists(menu + "/Uninstall Omnel Config Tool.desktop"));
  EXPECT_TRUE(fs::exists(box.At("/home/tester/Desktop/Omnel Config Tool.desktop")));
  // Below kind 11 the pin is tried, and it has no form here: the result says so.
  os.os_kind = 10;
  EXPECT_FALSE(setup::CreateShortcuts(os));

  // Removal takes the product's own menu folder and the desktop entry, but leaves the applications
  // folder that other programs share.
  setup::RemoveShortcuts();
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_FALSE(fs::exists(box.At("/home/tester/Desktop/Omnel Config Tool.desktop")));
  EXPECT_TRUE(fs::exists(box.At("/usr/share/applications")));
}

TEST_F(StepsFixture, setup_steps_FolderTreeSkipsDotFoldersUntilTheEnd) {
  const std::string dir = "/opt/Halvern/Omnel Config Tool";
  // wardline and Uninst are both there so that the folder passes as an installation. The file
  // under .cache checks that a dot folder does not keep the tree from being removed in the end.
  for (const char* f : {"/wardline", "/Uninst", "/sub/a.txt", "/sub/deeper/b.txt", "/.cache/c.txt"})
    box.Write(dir + f, "x");
  setup::DeleteFolderTree(Q(box.At(dir)));
  EXPECT_FALSE(fs::exists(box.At(dir)));
  EXPECT_TRUE(fs::exists(box.At("/opt/Halvern")));
}

TEST_F(StepsFixture, setup_steps_FolderTreeRefusesFoldersThatAreNotAnInstallation) {
  // NotOurs has the program but no Uninst beside it, which is not enough. The home folder has both
  // files and must be refused all the same.
  box.Write("/opt/Halvern/NotOurs/wardline", "x");
  box.Write("/home/tester/wardline", "x");
  box.Write("/home/tester/Uninst", "x");
  // Besides those two, the list covers a parent of the installation, the sandbox root, the file
  // system root and a path that is not absolute.
  const std::string cases[] = {
      box.At("/opt/Halvern/NotOurs"), box.At("/opt"), box.At("/home/tester"), box.root(), "/", "relative/path"};
  for (const std::string& d : cases) EXPECT_FALSE(setup::IsRemovableInstallFolder(Q(d))) << d;
  // DeleteFolderTree makes the check itself, so a caller that did not ask first still cannot
  // remove the folder.
  setup::DeleteFolderTree(Q(box.At("/opt/Halvern/NotOurs")));
  EXPECT_TRUE(fs::exists(box.At("/opt/Halvern/NotOurs/wardline")));
}
