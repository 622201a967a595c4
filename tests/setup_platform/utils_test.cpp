// Free space, file versions, version comparison, shortcuts and the release list.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <filesystem>
#include <fstream>

#include "SetupKit/InstallContext.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupUtils.h"
#include "platform/fs.h"
#include "platform/result.h"
#include "support/setup_sandbox.h"

namespace {

// Checks the setup helpers for free space, file versions, version comparison, shortcuts, release
// lists and folders. FixedFree stands in for the real disk query while a scoped object points the
// platform layer at it, so the space limit can be tested to the byte. Most other tests build real
// files inside a SetupSandbox and look at what the helpers leave on disk. The shortcut and release
// list tests first set a folder in the shared install context, which is not put back here
// afterwards.
class FixedFree : public plat::DiskFreeSource {
 public:
  FixedFree(int result, int64_t bytes) : result_(result), bytes_(bytes) {}
  // Fills in the byte count even when the result is a failure, so a caller that looked only at the
  // count would be caught.
  int FreeBytes(const char*, int64_t* out) override {
    *out = bytes_;
    return result_;
  }

 private:
  int result_;
  int64_t bytes_;
};

}  // namespace

TEST(setup_platform_Utils, SpaceNeedsOneHundredMebibytes) {
  testsupport::SetupSandbox box;
  struct Case {
    int result;
    int64_t bytes;
    bool enough;
  };
  // The limit is 100 * 1024 * 1024 = 104857600 bytes: exactly that is enough and one byte less is
  // not. The failed query reports a full tebibyte and must still count as too little.
  const Case cases[] = {
      {HV_PLAT_OK, 104857599, false},
      {HV_PLAT_OK, 104857600, true},
      {HV_PLAT_FAILED, int64_t(1) << 40, false},
  };
  for (const Case& c : cases) {
    // Declared before the scoped object that points to it, so it is destroyed after it and the
    // pointer stays valid.
    FixedFree source(c.result, c.bytes);
    plat::ScopedDiskFreeSource scoped(&source);
    // A folder that does not exist yet is measured on the volume above it.
    EXPECT_EQ(setup::HasEnoughSpace(QString::fromStdString(box.At("/opt/Halvern/new"))), c.enough) << c.bytes;
  }
}

TEST(setup_platform_Utils, FileVersionOfStampedUnstampedAndDamagedFiles) {
  testsupport::SetupSandbox box;
  EXPECT_EQ(setup::GetFileVersionText(SETUP_PROBE_PATH), "1.1.4.0");
  std::string probe = testsupport::SetupSandbox::Read(SETUP_PROBE_PATH);
  std::string plain = box.Write("/plain.txt", "not a program");
  std::string cut = box.Write("/cut", probe.substr(0, 200));
  // A copy whose section table points past the end of the file.
  std::string bent = probe;
  // In a 64-bit ELF header the eight bytes from 0x28 hold the file offset of the section table;
  // filled with 0x7f they give a huge offset that is still positive as a signed number.
  for (int i = 0; i < 8; ++i) bent[0x28 + i] = '\x7f';
  std::string bad = box.Write("/bent", bent);
  for (const std::string& p : {plain, cut, bad, box.At("/missing")})
    EXPECT_EQ(setup::GetFileVersionText(QString::fromStdString(p)), "0.0.0.0") << p;
  EXPECT_EQ(setup::GetFileVersionText(QString()), "0.0.0.0");
}

TEST(setup_platform_Utils, VersionRuleComparesNumbers) {
  struct Case {
    const char* registered;
    const char* own;
    bool not_older;
  };
  const Case cases[] = {
      {"1.1.4.0", "1.1.4.0", true},
      {"1.1.5.0", "1.1.4.0", false},
      {"1.2.0.0", "1.1.9.9", false},
      {"1.10.0.0", "1.9.0.0", false},
      {"1.9.0.0", "1.10.0.0", true},
      {"4294967295.0.0.0", "4294967295.0.0.1", true},
      {"1.x", "1.1.4.0", false},
      {"", "1.1.4.0", false},
      {"1.1.4", "1.1.4.0", false},
      {"1.1.4.0", "1.1.-4.0", false},
      {"4294967296.0.0.0", "1.0.0.0", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(setup::IsVersionNotOlder(c.registered, c.own), c.not_older) << c.registered << " vs " << c.own;
}

TEST(setup_platform_Utils, ShortcutWithoutNameTakesTheTargetName) {
  testsupport::SetupSandbox box;
  setup::GetInstallContext().InstallDir = QString::fromStdString(box.At("/opt/Halvern/Omnel Config Tool"));
  std::filesystem::create_directories(box.At("/links"));
  const QString target = QString::fromStdString(box.At("/opt/Halvern/Omnel Config Tool/Uninst"));
  // With no link name given, the last part of the target path names the file, here Uninst.desktop.
  ASSERT_TRUE(setup::CreateShortcut(target, QString::fromStdString(box.At("/links")), QString(), QString()));
  std::string text = testsupport::SetupSandbox::Read(box.At("/links/Uninst.desktop"));
  // The path holds blanks: quoted whole.
  EXPECT_NE(text.find("Exec=\"" + box.At("/opt/Halvern/Omnel Config Tool/Uninst") + "\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=" + box.At("/opt/Halvern/Omnel Config Tool") + "\n"), std::string::npos);
  EXPECT_EQ(text.find("Comment="), std::string::npos);
  EXPECT_FALSE(setup::CreateShortcut(target, QString(), QString(), QString()));
  EXPECT_FALSE(setup::CreateShortcut("no-folder-part", QString::fromStdString(box.At("/links")), QString(), QString()));
}

TEST(setup_platform_Utils, DesktopExecEscapesSpecialCharacters) {
  EXPECT_EQ(setup::DesktopExecLine("/opt/a b/x", {"%u"}), "\"/opt/a b/x\" %u");
  // Two layers of escaping add up. Quoting puts a backslash before the dollar sign, quote,
  // backtick and backslash, then the string rule of desktop files doubles every backslash. So a
  // dollar sign ends up behind two backslashes, one backslash becomes four, and a percent sign is
  // doubled so that it is not read as a field code.
  EXPECT_EQ(setup::DesktopExecLine("/opt/$x\"`\\%", {}), "\"/opt/\\\\$x\\\\\"\\\\`\\\\\\\\%%\"");
}

TEST(setup_platform_Utils, ReleaseListNeedsEntriesAndResources) {
  testsupport::SetupSandbox box;
  setup::GetInstallContext().TempDir = QString::fromStdString(box.At("/tmp/work/unpack"));
  setup::UnPackFromRes list;
  EXPECT_FALSE(list.UnPackFromList());
  ASSERT_TRUE(list.PrepareTarget());
  EXPECT_TRUE(std::filesystem::is_directory(box.At("/tmp/work/unpack")));
  EXPECT_FALSE(list.Append(nullptr));
  // An entry is accepted without a look at its resource; the missing one makes only the unpacking
  // fail. The count of 1 also shows that the null entry was not added.
  ASSERT_TRUE(list.AddEntry(4242, "SETUPFILES", QString::fromStdString(box.At("/tmp/work/unpack/x"))));
  EXPECT_EQ(list.Count(), 1);
  // The resource does not exist: nothing is written.
  EXPECT_FALSE(list.UnPackFromList());
  EXPECT_FALSE(std::filesystem::exists(box.At("/tmp/work/unpack/x")));
  EXPECT_TRUE(list.Clear());
  EXPECT_EQ(list.Count(), 0);
}

TEST(setup_platform_Utils, FolderCreateCopyAndDelete) {
  testsupport::SetupSandbox box;
  const QString dir = QString::fromStdString(box.At("/a/b/c"));
  EXPECT_TRUE(setup::CreateFolderPath(dir));
  EXPECT_FALSE(setup::CreateFolderPath(dir));  // an existing folder is a failure
  box.Write("/src/App/sub/f.txt", "new");
  box.Write("/dst/sub/f.txt", "old");
  box.Write("/dst/keep.txt", "keep");
  // The content of App goes straight into the target, not into a folder App below it: files of the
  // same name are replaced and others stay.
  ASSERT_TRUE(setup::CopyFolder(QString::fromStdString(box.At("/src/App")), QString::fromStdString(box.At("/dst"))));
  EXPECT_EQ(testsupport::SetupSandbox::Read(box.At("/dst/sub/f.txt")), "new");
  EXPECT_EQ(testsupport::SetupSandbox::Read(box.At("/dst/keep.txt")), "keep");
  EXPECT_TRUE(setup::DeleteFolder(QString::fromStdString(box.At("/dst"))));
  EXPECT_FALSE(std::filesystem::exists(box.At("/dst")));
  EXPECT_FALSE(setup::DeleteFolder(QString::fromStdString(box.At("/dst"))));
}

TEST(setup_platform_Utils, ConfigHomeStaysUnderTheRoot) {
  testsupport::SetupSandbox box;
  struct Case {
    std::string xdg;  // "" unsets it
    std::string expected;
  } cases[] = {
      {"", box.At("/home/tester/.config")},                        // ~/.config under the root
      {box.At("/home/tester/.cfg"), box.At("/home/tester/.cfg")},  // already inside the root
      {"/etc/xdg-elsewhere", box.At("/etc/xdg-elsewhere")},        // outside: put under the root
      {"relative/config", box.At("/home/tester/.config")},         // not absolute: ignored
  };
  // The folder is asked for again after each change of the variable, with no new set-up of the
  // context in between, so it must follow the current environment. The second case would show a
  // root that was put in front twice.
  for (const Case& c : cases) {
    box.Set("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(setup::FolderPath(setup::Folder::ConfigHome).toStdString(), c.expected) << c.xdg;
  }
}
