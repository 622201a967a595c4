// Driver service record, font installation and the font wait page.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QString>

#include <filesystem>
#include <fstream>
#include <future>

#include "SetupKit/CWaitDlg.h"
#include "SetupKit/DriverService.h"
#include "SetupKit/FontInstaller.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/LockedJsonFile.h"
#include "SetupKit/PlainMessage.h"
#include "SetupKit/SetupRegistry.h"
#include "archive_support.h"
#include "support/setup_sandbox.h"

namespace fs = std::filesystem;

namespace {}  // namespace

// The sandbox is a member, so it stands before SetUp runs and the context and temp folder are made
// inside it. temp keeps the folder's path as a std::string, the form the archive helpers and fs
// calls take.
class FontsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setup::InitInstallContext();
    ASSERT_TRUE(setup::CreateTempFolder());
    temp = setup::GetInstallContext().TempDir.toStdString();
  }
  // A sink stays set beyond the test that set it, so it is cleared before the next test runs.
  void TearDown() override { setup::SetPlainMessageSink(nullptr); }

  testsupport::SetupSandbox box;
  std::string temp;
};

TEST_F(FontsFixture, setup_steps_NpfServiceIsCreatedUpdatedAndStarted) {
  ASSERT_TRUE(setup::InstallNpfService());
  QJsonObject s = setup::ReadServiceRecord("NPF");
  EXPECT_EQ(s.value("display_name").toString(), "Netgroup Packet Filter Driver");
  EXPECT_EQ(s.value("type").toString(), "kernel_driver");
  EXPECT_EQ(s.value("binary_path").toString(), "system32/drivers/npf.sys");
  EXPECT_TRUE(s.value("running").toBool());
  // A stopped, hand-started service is brought back to the set configuration.
  ASSERT_TRUE(setup::ModifyJsonFile(setup::ServiceListFile(), [](QJsonObject* doc) {
    // toObject gives a copy, so the changed record has to be inserted back or the list would keep
    // the old one.
    QJsonObject npf = doc->value("NPF").toObject();
    npf.insert("start_type", "demand");
    npf.insert("running", false);
    doc->insert("NPF", npf);
    return true;
  }));
  ASSERT_TRUE(setup::InstallNpfService());
  s = setup::ReadServiceRecord("NPF");
  EXPECT_EQ(s.value("start_type").toString(), "auto");
  EXPECT_TRUE(s.value("running").toBool());
  // Already running counts as started.
  EXPECT_TRUE(setup::InstallNpfService());

  // The driver file lands in the system's driver folder, whatever the service step says.
  box.Write(temp.substr(box.root().size()) + "/SetupFiles/drivers/x86/npf.sys", "driver");
  // The driver source was written under temp with the sandbox root cut off the front, since
  // box.Write adds that root itself. InstallCaptureDriver reads it from the temp folder, as if the
  // payload had been extracted.
  setup::OsVersionInfo os{0, 11, 0};
  EXPECT_TRUE(setup::InstallCaptureDriver(os));
  EXPECT_EQ(testsupport::SetupSandbox::Read(box.At("/system/drivers/npf.sys")), "driver");
}

TEST_F(FontsFixture, setup_steps_NpfServiceFailsWhenTheListCannotBeWritten) {
  // A folder standing at the list file's own path makes the write fail whatever rights the test
  // runs with, which permission bits would not do for root.
  fs::create_directories(setup::ServiceListFile().toStdString());
  EXPECT_FALSE(setup::InstallNpfService());
}

TEST_F(FontsFixture, setup_steps_OnlyMissingFontsAreCopiedAndRegistered) {
  // The library has to be in the temp folder before ExtractFonts, which loads it from there.
  stepsupport::PlaceLibrary(temp);
  // The archive holds all six fonts with "new-" contents and the files put in place below say
  // "old-", so the content read back tells which copy survived.
  ASSERT_TRUE(stepsupport::Write7z(temp + "/Fonts.7z", {{"Fonts/HalvernAktiv_vms_Bd.ttf", "new-bd"},
                                                        {"Fonts/HalvernAktiv_vms_Lt.ttf", "new-lt"},
                                                        {"Fonts/HalvernAktiv_vms_Md.ttf", "new-md"},
                                                        {"Fonts/HalvernAktiv_vms_Rg.ttf", "new-rg"},
                                                        {"Fonts/Garuda.ttf", "new-garuda"},
                                                        {"Fonts/wqy-microhei.ttc", "new-wqy"}}));
  // Three of the six fonts are already there: Bd, Md and the wqy collection. Lt, Rg and Garuda are
  // left for InstallFonts to copy and register.
  box.Write("/usr/local/share/fonts/HalvernAktiv_vms_Bd.ttf", "old-bd");
  box.Write("/usr/local/share/fonts/wqy-microhei.ttc", "old-wqy");
  box.Write("/usr/local/share/fonts/HalvernAktiv_vms_Md.ttf", "old-md");
  setup::FontInstaller fonts;
  fonts.SetFontTable(setup::kFontList, setup::kFontCount);
  EXPECT_FALSE(fonts.AreFontsInstalled());
  ASSERT_TRUE(fonts.ExtractFonts());
  ASSERT_TRUE(fonts.InstallFonts());
  EXPECT_TRUE(fonts.AreFontsInstalled());
  const std::string dir = box.At("/usr/local/share/fonts/");
  EXPECT_EQ(testsupport::SetupSandbox::Read(dir + "HalvernAktiv_vms_Bd.ttf"), "old-bd");
  EXPECT_EQ(testsupport::SetupSandbox::Read(dir + "HalvernAktiv_vms_Lt.ttf"), "new-lt");
  EXPECT_EQ(testsupport::SetupSandbox::Read(dir + "HalvernAktiv_vms_Md.ttf"), "old-md");
  EXPECT_EQ(testsupport::SetupSandbox::Read(dir + "HalvernAktiv_vms_Rg.ttf"), "new-rg");
  EXPECT_EQ(testsupport::SetupSandbox::Read(dir + "Garuda.ttf"), "new-garuda");
  EXPECT_EQ(testsupport::SetupSandbox::Read(dir + "wqy-microhei.ttc"), "old-wqy");
  QStringList names = setup::SetupRegistry::ValueNames(setup::Hive::LocalMachine,
                                                       "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
  // Sorted so that the comparison does not depend on the order in which the registry lists its
  // values.
  names.sort();
  EXPECT_EQ(names, (QStringList{"Garuda", "HalvernAktiv_vms_light", "HalvernAktiv_vms_regular"}));
  QString file;
  int bytes = 0;
  ASSERT_TRUE(setup::SetupRegistry::GetString(setup::Hive::LocalMachine,
                                              "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                                              "HalvernAktiv_vms_light", &file, &bytes));
  EXPECT_EQ(file, "HalvernAktiv_vms_Lt.ttf");
  // The reported size counts two bytes per character plus the terminator: the name has 23
  // characters, so (23 + 1) * 2 = 48.
  EXPECT_EQ(bytes, (file.size() + 1) * 2);
}

// The worker is held inside its message until the keys were tried: the page
// stays up through Enter and Escape and ends on the worker's report.
TEST_F(FontsFixture, setup_steps_WaitPageEndsOnTheWorkersReportOnly) {
  struct Case {
    bool library;
    int result;
  };
  // The case without the library has to come first, because a placed library stays in temp for the
  // rest of the test. Neither case writes Fonts.7z, so the library alone makes the difference
  // between 0 and 1.
  for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
    if (c.library) stepsupport::PlaceLibrary(temp);
    std::promise<void> go;
    // A shared future can be copied into the sink's lambda, while a plain future can only be
    // moved. Each case gets its own promise, as one can be fulfilled only once.
    std::shared_future<void> gate = go.get_future().share();
    setup::SetPlainMessageSink([gate](const QString&) { gate.wait(); });
    setup::FontInstaller fonts;
    fonts.SetFontTable(setup::kFontList, setup::kFontCount);
    setup::CWaitDlg page(fonts);
    QSignalSpy done(&page, &setup::CWaitDlg::signalFontsInstalled);
    page.show();
    EXPECT_EQ(page.size(), QSize(297, 116));
    // Only the missing library gives the worker a message to be held in. With the library it may
    // finish at any moment, so checking that the page is still up would be a race.
    if (!c.library) {
      for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&page, &press);
      }
      // Anything the key presses queued is handled here, so a delayed close would show in the next
      // two checks.
      QCoreApplication::processEvents();
      EXPECT_TRUE(page.isVisible());
      EXPECT_EQ(done.count(), 0);
    }
    go.set_value();
    // The signal may have arrived already, and wait only returns true for a new one, so the count
    // is looked at first.
    ASSERT_TRUE(done.count() == 1 || done.wait(10000));
    EXPECT_EQ(done.at(0).at(0).toInt(), c.result);
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(page.result(), QDialog::Accepted);
  }
}
