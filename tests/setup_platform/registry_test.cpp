// The registry store, the install folder lookup and the setup context.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QString>

#include <thread>
#include <vector>

#include "SetupKit/InstallContext.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupRegistry.h"
#include "SetupKit/SetupUtils.h"
#include "support/setup_sandbox.h"

using setup::Hive;
using setup::SetupRegistry;

namespace {
// Exercises the registry store, the install folder lookup that reads it, and the shared setup
// context. The registry tests write values through SetupRegistry and read them back, while
// HiveBytes and WriteHive go straight to the JSON hive file, so a test can plant content the store
// would not write itself and prove that a refused change left the bytes as they were. Tests that
// touch a hive or a folder create a SetupSandbox first and use it until they end. The context
// tests compare start values and folder paths with the sandbox root, then update the progress pair
// from a second thread.
const QString kUninst = QString::fromUtf8(setup::kUninstallRoot);
}

TEST(setup_platform_Registry, TextValuesRoundTripWithTheirZeroCounted) {
  testsupport::SetupSandbox box;
  const QString key = kUninst + QStringLiteral("\\Omnel Config Tool");
  struct Case {
    const char* name;
    QString value;
    int bytes;
  };
  // The byte count is two for each UTF-16 unit plus two for the closing zero: the 17 characters of
  // the display name give (17 + 1) * 2 = 36, an empty text gives 2, and the two wide characters
  // give 6 although they take six bytes in UTF-8 without any zero.
  const Case cases[] = {
      {"DisplayName", QStringLiteral("Omnel Config Tool"), 36},
      {"Empty", QString(), 2},
      {"Wide", QString::fromUtf8("\xe5\xae\x89\xe8\xa3\x85"), 6},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, key, c.name, c.value)) << c.name;
  }
  // Reading starts only after all the values are written, so a write that damaged an earlier value
  // of the same key would show here.
  for (const Case& c : cases) {
    QString got;
    int bytes = 0;
    // Key and value names compare without regard to case.
    ASSERT_TRUE(
        SetupRegistry::GetString(Hive::LocalMachine, key.toUpper(), QString::fromUtf8(c.name).toLower(), &got, &bytes));
    EXPECT_EQ(got, c.value) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
  // Hives are separate.
  EXPECT_FALSE(SetupRegistry::KeyExists(Hive::CurrentUser, key));
  EXPECT_TRUE(SetupRegistry::DeleteValue(Hive::LocalMachine, key, "Empty"));
  // The read is wanted only for its result, so no place for the text is passed.
  EXPECT_FALSE(SetupRegistry::GetString(Hive::LocalMachine, key, "Empty", nullptr));
}

TEST(setup_platform_Registry, KeyTreeDeleteTakesSubKeysButNotSiblings) {
  testsupport::SetupSandbox box;
  ASSERT_TRUE(
      SetupRegistry::SetString(Hive::ClassesRoot, "OmnelConfig\\shell\\open\\command", "", "\"/opt/x\" \"%1\""));
  ASSERT_TRUE(SetupRegistry::SetString(Hive::ClassesRoot, "OmnelConfig\\DefaultIcon", "", "/opt/x,1"));
  // This name begins with the whole name of the deleted key but has no backslash after it; a
  // delete that matched by bare prefix would take it too.
  ASSERT_TRUE(SetupRegistry::SetString(Hive::ClassesRoot, "OmnelConfigOther", "", "stay"));
  // Only the deepest key was written, so this also shows that the keys on the way to it were made.
  EXPECT_TRUE(SetupRegistry::KeyExists(Hive::ClassesRoot, "omnelconfig\\SHELL"));

  EXPECT_TRUE(SetupRegistry::DeleteKeyTree(Hive::ClassesRoot, "OMNELCONFIG"));
  for (const char* k :
       {"OmnelConfig", "OmnelConfig\\shell", "OmnelConfig\\shell\\open\\command", "OmnelConfig\\DefaultIcon"})
    EXPECT_FALSE(SetupRegistry::KeyExists(Hive::ClassesRoot, k)) << k;
  EXPECT_TRUE(SetupRegistry::KeyExists(Hive::ClassesRoot, "OmnelConfigOther"));
  // A missing key is reported.
  EXPECT_FALSE(SetupRegistry::DeleteKeyTree(Hive::ClassesRoot, "OmnelConfig"));
}

TEST(setup_platform_Registry, KeyTreePutBackReadsAsSaved) {
  // A hive file another program left behind, whose stored key name says more
  // than the key: putting the tree back makes no key that was not saved.
  testsupport::SetupSandbox box;
  const QString file = SetupRegistry::HiveFile(Hive::LocalMachine);
  // QFile creates a missing file but not a missing folder, so the path up to the last slash is
  // made first.
  ASSERT_TRUE(QDir().mkpath(file.left(file.lastIndexOf(QLatin1Char('/')))));
  QFile hive(file);
  ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
  // In the raw string the JSON escape reads as one backslash: the entry is filed under a\b while
  // its name field claims a\b\c.
  hive.write(R"({"keys":{"a":{"name":"a","values":{}},)"
             R"("a\\b":{"name":"a\\b\\c","values":{"v":{"name":"v","type":"REG_SZ","data":"1"}}}}})");
  // QFile buffers what it writes, so the file is closed before the store reads it.
  hive.close();
  const QJsonObject saved = SetupRegistry::SaveKeyTree(Hive::LocalMachine, "a\\b");
  ASSERT_EQ(saved.size(), 1);

  // The parent goes as well: it is made again, outside the tree.
  ASSERT_TRUE(SetupRegistry::DeleteKeyTree(Hive::LocalMachine, "a"));
  ASSERT_TRUE(SetupRegistry::RestoreKeyTree(Hive::LocalMachine, "a\\b", saved));
  // Saving again and comparing whole objects covers the stored names and types as well as the
  // value; a restore that followed the name field would make a\b\c, which the next check rules
  // out.
  EXPECT_EQ(SetupRegistry::SaveKeyTree(Hive::LocalMachine, "a\\b"), saved);
  EXPECT_FALSE(SetupRegistry::KeyExists(Hive::LocalMachine, "a\\b\\c"));
  EXPECT_TRUE(SetupRegistry::KeyExists(Hive::LocalMachine, "a"));
  QString value;
  EXPECT_TRUE(SetupRegistry::GetString(Hive::LocalMachine, "a\\b", "v", &value));
  EXPECT_EQ(value, QStringLiteral("1"));
}

namespace {

// Reads the raw file past the store's own parser. A file that cannot be opened and an empty one
// both give an empty array, so a comparison means something only once the hive is known to have
// content.
QByteArray HiveBytes(Hive hive) {
  QFile f(SetupRegistry::HiveFile(hive));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole hive file. A failed ASSERT leaves only this helper, not the calling test,
// which runs on with the failure recorded. The file is flushed and closed when f goes out of
// scope, so the caller can use the store right after the call.
void WriteHive(Hive hive, const QByteArray& text) {
  const QString file = SetupRegistry::HiveFile(hive);
  ASSERT_TRUE(QDir().mkpath(file.left(file.lastIndexOf(QLatin1Char('/')))));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

}  // namespace

TEST(setup_platform_Registry, NamesHoldingAZeroAreRefusedAndWriteNothing) {
  // The hive's reader ends names at U+0000: such a name would read back as
  // another one, or as a repeat that makes the whole hive unreadable.
  testsupport::SetupSandbox box;
  const QString keep = QStringLiteral("Software\\Halvern\\Keep");
  ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, keep, "", "default"));
  ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, keep, "Kept", "yes"));
  const QByteArray stored = HiveBytes(Hive::LocalMachine);
  // Built from a QChar so that the string has length 1; a C string literal holding only a zero
  // would give an empty text.
  const QString zero(QChar(0));
  // Cut at the zero, the first name would become the default value and the second "Kept", both
  // already stored; the third key would become the existing key itself, and the fourth a new key
  // "a" below it.
  const struct {
    QString key;
    QString name;
  } cases[] = {
      {keep, zero},
      {keep, "Kept" + zero + "x"},
      {keep + zero, "v"},
      {keep + "\\a" + zero + "b", "v"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(SetupRegistry::SetString(Hive::LocalMachine, c.key, c.name, "lost")) << c.key.size() << c.name.size();
    // Comparing bytes is stricter than reading values back: it also catches a file that was
    // rewritten with the same content in another form.
    EXPECT_EQ(HiveBytes(Hive::LocalMachine), stored);
  }
  EXPECT_FALSE(SetupRegistry::CreateKey(Hive::LocalMachine, keep + "\\a" + zero + "b"));
  EXPECT_EQ(HiveBytes(Hive::LocalMachine), stored);
  QString value;
  EXPECT_TRUE(SetupRegistry::GetString(Hive::LocalMachine, keep, "", &value));
  EXPECT_EQ(value, "default");
  EXPECT_TRUE(SetupRegistry::GetString(Hive::LocalMachine, keep, "Kept", &value));
  EXPECT_EQ(value, "yes");

  // A name holding U+0000 that another program left in the hive: a change that
  // would make it read as a repeated name is not written.
  const QByteArray left = R"({"keys":{"k":{"name":"k","values":{"\u0000":{"name":"\u0000","data":"z"},)"
                          R"("w":{"name":"w","data":"1"}}}}})";
  WriteHive(Hive::LocalMachine, left);
  // The empty name is the one the planted name turns into when cut at its zero, so storing it
  // would give the key two values of the same name.
  EXPECT_FALSE(SetupRegistry::SetString(Hive::LocalMachine, "k", "", "lost"));
  EXPECT_EQ(HiveBytes(Hive::LocalMachine), left);
  // The hive stays readable with a single such name in it; only the change is refused. The value
  // "w" has no type field and still reads as text.
  EXPECT_TRUE(SetupRegistry::GetString(Hive::LocalMachine, "k", "w", &value));
  EXPECT_EQ(value, "1");
}

TEST(setup_platform_Registry, AHiveThatCannotBeReadIsNeverWrittenOver) {
  testsupport::SetupSandbox box;
  // The third text has two keys that differ only after the zero, so both read as "a". In the last
  // two the JSON is valid but has the wrong shape: an array where the keys object belongs, and an
  // array as the whole document.
  const QByteArray unreadable[] = {
      "not json",
      R"({"keys":{"a":{"name":"a","values":{}}},"keys":{"b":{}}})",  // a repeated key
      R"({"keys":{"a\u0000x":{"name":"a","values":{}},"a\u0000y":{"name":"b","values":{}}}})",
      R"({"keys":[{"name":"a","values":{}}]})",
      "[1,2]",
  };
  for (const QByteArray& text : unreadable) {
    WriteHive(Hive::CurrentUser, text);
    EXPECT_FALSE(SetupRegistry::SetString(Hive::CurrentUser, "Software\\New", "v", "1")) << text.constData();
    EXPECT_FALSE(SetupRegistry::CreateKey(Hive::CurrentUser, "Software\\New")) << text.constData();
    // False is also the answer for a key that is missing, so the byte comparison after it is what
    // proves the file was left alone.
    EXPECT_FALSE(SetupRegistry::DeleteKeyTree(Hive::CurrentUser, "a")) << text.constData();
    EXPECT_EQ(HiveBytes(Hive::CurrentUser), text);
  }
  // An empty file holds no keys yet.
  WriteHive(Hive::CurrentUser, "");
  EXPECT_TRUE(SetupRegistry::SetString(Hive::CurrentUser, "Software\\New", "v", "1"));
  EXPECT_TRUE(SetupRegistry::GetString(Hive::CurrentUser, "Software\\New", "v", nullptr));
}

TEST(setup_platform_Registry, ConcurrentWritersLoseNothing) {
  testsupport::SetupSandbox box;
  // The two bases keep the names apart: one thread writes v0 to v39, the other v1000 to v1039. If
  // two writers changed the hive from the same old state, one would drop the other's value and the
  // count would fall below 80. The results of SetString are not checked here, so a failed write
  // shows up only in that count.
  auto writer = [](int base) {
    for (int i = 0; i < 40; ++i)
      SetupRegistry::SetString(Hive::CurrentUser, "Software\\Halvern\\HVWIPC", QStringLiteral("v%1").arg(base + i),
                               QString::number(i));
  };
  std::thread a(writer, 0), b(writer, 1000);
  a.join();
  b.join();
  EXPECT_EQ(SetupRegistry::ValueNames(Hive::CurrentUser, "Software\\Halvern\\HVWIPC").size(), 80);
}

TEST(setup_platform_Registry, InstallLocationOfOldAndCurrentProduct) {
  testsupport::SetupSandbox box;
  QString out;
  EXPECT_FALSE(setup::ReadInstallLocation("Omnel Config Tool", &out));
  ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, kUninst + "\\Omnel Config Tool", "InstallLocation",
                                       "/opt/Halvern/Omnel Config Tool"));
  // Both products are registered before either is looked up, so a lookup that mixed up their keys
  // would return the wrong folder.
  ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, kUninst + "\\Omnel Configuration Tools", "InstallLocation",
                                       "/opt/Halvern/Old"));
  ASSERT_TRUE(setup::ReadInstallLocation("Omnel Config Tool", &out));
  EXPECT_EQ(out, "/opt/Halvern/Omnel Config Tool");
  ASSERT_TRUE(setup::ReadInstallLocation("Omnel Configuration Tools", &out));
  EXPECT_EQ(out, "/opt/Halvern/Old");
}

TEST(setup_platform_Context, StartValuesAndFolderTableUnderTheRoot) {
  testsupport::SetupSandbox box;
  // Called after the sandbox exists, because the folders checked below are expected under its
  // root.
  setup::InitInstallContext();
  const setup::InstallContext& c = setup::GetInstallContext();
  EXPECT_EQ(c.CopyList, "wardline");
  EXPECT_EQ(c.UninstallLinkName, "Uninstall Omnel Config Tool");
  EXPECT_EQ(c.UninstallKeyName, "Omnel Config Tool");
  const QString root = QString::fromStdString(box.root());
  EXPECT_EQ(c.CommonStartMenuDir, root + "/usr/share/applications");
  EXPECT_EQ(setup::FolderPath(setup::Folder::ProgramFiles), root + "/opt");
  EXPECT_EQ(setup::FolderPath(setup::Folder::AppData), root + "/home/tester/.local/share");
  EXPECT_EQ(setup::FolderPath(setup::Folder::Fonts), root + "/usr/local/share/fonts");
}

TEST(setup_platform_Context, TempFolderWithTrailingSeparatorIsNotDoubled) {
  testsupport::SetupSandbox box;
  for (const char* tmp : {"/var/tmp/", "/var/tmp"}) {
    box.Set("TMPDIR", tmp);
    // Both spellings of TMPDIR give exactly one closing slash, and unlike the folders above the
    // result carries no sandbox root.
    EXPECT_EQ(setup::TempPath(), "/var/tmp/");
    EXPECT_EQ(setup::JoinPath(setup::TempPath(), "Halvern_Omnel_Config_Tool"), "/var/tmp/Halvern_Omnel_Config_Tool");
  }
}

// Value and text are set together: a reader never sees one without the other.
TEST(setup_platform_Context, ProgressPairIsConsistentAcrossThreads) {
  setup::InstallContext& c = setup::GetInstallContext();
  // Sets a matching pair before the thread starts, so the reader finds one even if it runs ahead
  // of the writer.
  c.SetInstallProgress(0, QStringLiteral("0"));
  std::thread writer([&c] {
    // The remainder keeps the value between 0 and 100, and the text is made from the same number,
    // so a value paired with the text of another step can be told apart.
    for (int i = 1; i <= 2000; ++i) c.SetInstallProgress(i % 101, QString::number(i % 101));
  });
  int mismatches = 0;
  for (int i = 0; i < 2000; ++i) {
    // Starts from a pair that does not match, -1 and an empty text, so a read that filled in
    // nothing counts as a mismatch.
    int32_t v = -1;
    QString t;
    c.GetInstallProgress(&v, &t);
    if (t != QString::number(v)) ++mismatches;
  }
  writer.join();
  EXPECT_EQ(mismatches, 0);
  int32_t v = 0;
  QString t;
  c.GetInstallProgress(&v, &t);
  // After the join the last write must be the one seen: 2000 - 19 * 101 = 81.
  EXPECT_EQ(v, 2000 % 101);
}
