// The installer end to end on a virtual X display: scripted pages install its
// real payload (the program folder with the back-end and browser stand-ins)
// into a sandbox root, and the program it starts runs from the installed
// folder with its back end. Everything started is ended at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <filesystem>
#include <string>

#include "Install/CInstallApp.h"
#include "Install/CInstallDlg.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/ProcessControl.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupRegistry.h"
#include "shell/QtLeakSuppressions.h"
#include "platform/process_end.h"
#include "support/setup_install_pages.h"
#include "support/setup_sandbox.h"
#include "support/setup_script.h"
#include "support/wardline_process.h"

namespace fs = std::filesystem;
using installsupport::FinishProgress;
using installsupport::PageScript;
using installsupport::Shown;
using installsupport::TryFolder;
using setup::Hive;
using setup::SetupRegistry;
using testsupport::WaitForProgram;

namespace {

const QString kKey = QString::fromUtf8(setup::kUninstallRoot) + "\\Omnel Config Tool";
// The programs of the installed folder, by file name and sub-folder.
struct Installed {
  const char* name;
  const char* sub;
};
const Installed kPrograms[] = {{"wardline", ""}, {"wardline-backend", "server"}, {"cefclientbasic.bin", "H5"}};

class InstallerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    box.Set("LANG", "en_US.UTF-8");
    box.Set("LC_ALL", "");
    box.Set("LC_MESSAGES", "");
    // The program the installer starts keeps its data, caches and single-instance
    // lock inside the sandbox (it reads these as real paths).
    box.Set("XDG_DATA_HOME", box.At("/home/tester/.local/share"));
    box.Set("XDG_CACHE_HOME", box.At("/home/tester/.cache"));
    box.Set("XDG_DOCUMENTS_DIR", box.At("/home/tester/Documents"));
    box.Set("XDG_RUNTIME_DIR", box.At("/run/tester"));
    fs::create_directories(box.At("/run/tester"));
    fs::permissions(box.At("/run/tester"), fs::perms::owner_all);
    setup::GetInstallContext().InstallDir.clear();
    setup::GetInstallContext().TempDir.clear();
    Shown().clear();
    setup::SetMessageHook(&installsupport::Hook);
  }
  void TearDown() override {
    // Whatever still runs from the installed folder (a failed check) goes too.
    for (const Installed& p : kPrograms) setup::KillProcessesByName(p.name, QString::fromStdString(dir + "/" + p.sub));
    setup::SetMessageHook(nullptr);
    setup::ReleaseSingleInstance();
  }
  // Pids of the installed programs of one kind that run now.
  std::vector<int32_t> Running(const std::string& dir, const Installed& p) const {
    std::vector<int32_t> pids;
    for (const setup::RunningProcess& r : setup::FindProcesses(p.name, QString::fromStdString(dir + "/" + p.sub)))
      pids.push_back(r.pid);
    return pids;
  }

  testsupport::SetupSandbox box;
  const std::string dir = box.At("/opt/Halvern/Omnel Config Tool");
};

TEST_F(InstallerEndToEnd, setup_install_FreshInstallFolderRulesAndStart) {
  box.Write("/opt/full/file.txt", "x");
  installsupport::SpaceBelow space(box.At("/opt/small"));
  plat::ScopedDiskFreeSource scoped(&space);
  QString shown_folder, step, button;
  std::vector<std::pair<std::string, int>> rules = {
      {"   ", 153}, {"relative/path", 154},     {"//host/x", 155},
      {"/", 157},   {box.At("/opt/full"), 149}, {box.At("/opt/small/x"), 152}};
  std::vector<int> got;
  PageScript options("setup::CInstallDlg", [&](QDialog* d) {
    auto* page = static_cast<setup::CInstallDlg*>(d);
    shown_folder = page->FolderField()->text();
    for (const auto& r : rules) got.push_back(TryFolder(page, QString::fromStdString(r.first)));
    EXPECT_TRUE(page->isVisible());
    TryFolder(page, QString::fromStdString(dir));
  });
  PageScript progress("setup::CInstallProgressDlg", [&](QDialog* d) { FinishProgress(d, &step, &button); });

  setup::CInstallApp app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(shown_folder.toStdString(), dir);
  for (size_t i = 0; i < rules.size(); ++i) EXPECT_EQ(got[i], rules[i].second) << rules[i].first;
  EXPECT_EQ(step, "Installed. Click Finish to exit.");
  EXPECT_EQ(button, "Finish");

  // The laid-out program folder, registration, scheme, shortcuts, fonts, the language file.
  for (const char* f : {"/wardline", "/Uninst", "/H5/cefclientbasic", "/H5/cefclientbasic.bin", "/server/start.sh",
                        "/server/wardline-backend", "/deployment.ini"})
    EXPECT_TRUE(fs::is_regular_file(dir + f)) << f;
  EXPECT_EQ(testsupport::SetupSandbox::Read(dir + "/LanguageSetup.ini"), "1033");
  QString version, location;
  ASSERT_TRUE(SetupRegistry::GetString(Hive::LocalMachine, kKey, "DisplayVersion", &version));
  EXPECT_EQ(version, "1.1.4.0");
  ASSERT_TRUE(SetupRegistry::GetString(Hive::LocalMachine, kKey, "InstallLocation", &location));
  EXPECT_EQ(location.toStdString(), dir);
  EXPECT_TRUE(SetupRegistry::KeyExists(Hive::ClassesRoot, "OmnelConfig\\shell\\open\\command"));
  EXPECT_TRUE(fs::exists(box.At("/usr/share/applications/omnelconfig-url-handler.desktop")));
  EXPECT_TRUE(fs::exists(box.At("/usr/share/applications/Omnel Config Tool/Uninstall Omnel Config Tool.desktop")));
  EXPECT_TRUE(fs::exists(box.At("/home/tester/Desktop/Omnel Config Tool.desktop")));
  // The desktop entries show the program's picture; the licence texts Help opens are installed.
  EXPECT_TRUE(fs::is_regular_file(dir + "/wardline.png"));
  for (const char* entry : {"/home/tester/Desktop/Omnel Config Tool.desktop",
                            "/usr/share/applications/Omnel Config Tool/Uninstall Omnel Config Tool.desktop",
                            "/usr/share/applications/omnelconfig-url-handler.desktop"})
    EXPECT_NE(testsupport::SetupSandbox::Read(box.At(entry)).find("\nIcon=" + dir + "/wardline.png\n"),
              std::string::npos)
        << entry;
  for (const char* licence : {"Qt5-LGPL-3.0.txt", "OpenSSL-Apache-2.0.txt", "SQLite-public-domain.txt", "cJSON-MIT.txt",
                              "libarchive-BSD-2-Clause.txt", "DejaVu-fonts.txt"})
    EXPECT_TRUE(fs::is_regular_file(dir + "/licenses/" + licence)) << licence;
  EXPECT_TRUE(fs::exists(box.At("/system/drivers/npf.sys")));
  EXPECT_TRUE(fs::exists(box.At("/usr/local/share/fonts/HalvernAktiv_vms_Rg.ttf")));
  EXPECT_FALSE(fs::exists(setup::GetInstallContext().TempDir.toStdString()));

  // The installed program was started once, from the installed folder: it holds
  // its data folder with its log, shows its main window and starts its back end
  // from the installed server folder.
  const std::string log_dir = box.At("/home/tester/.local/share/Halvern/Omnel Config Tool/log");
  auto log_text = [&] {
    QDir logs(QString::fromStdString(log_dir));
    QString text;
    for (const QString& f : logs.entryList({"*.log"}, QDir::Files)) {
      QFile file(logs.filePath(f));
      if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
    }
    return text;
  };
  EXPECT_TRUE(WaitForProgram([&] { return log_text().contains("Wardline:: main window shown"); }))
      << log_text().toStdString();
  EXPECT_EQ(Running(dir, kPrograms[0]).size(), 1u);
  // Its first start reaches the page: the back end's CA was made before the program pinned it,
  // and so was the cloud stand-in's.
  EXPECT_TRUE(fs::is_regular_file(dir + "/server/ca.pem"));
  EXPECT_TRUE(fs::is_regular_file(dir + "/server/cloud-ca.pem"));
  const QString frames = QString::fromStdString(dir + "/H5/cefclientbasic.frames.log");
  EXPECT_TRUE(WaitForProgram([&] {
    QFile f(frames);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("loaded: https://127.0.0.1:8100/index.html");
  })) << log_text().toStdString();
  int32_t backend = 0;
  EXPECT_TRUE(WaitForProgram([&] {
    QFile pid_file(QString::fromStdString(dir + "/server/app.pid"));
    if (!pid_file.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = pid_file.readLine();
    return plat::pid_parse_strict(line.constData(), static_cast<size_t>(line.size()), &backend) == HV_PLAT_OK &&
           plat::process_runs_from(backend, (dir + "/server/").c_str()) == 1;
  })) << log_text().toStdString();

  // The installed program has device-password keys as the laid-out one has:
  // its installation's own pairs, made in its data folder at the first start
  // (owner-only), none shipped in the payload, none named by the installed
  // deployment.ini.
  const std::string keys = box.At("/home/tester/.local/share/Halvern/Omnel Config Tool/devices");
  for (const char* n : {"1", "2"}) {
    const std::string key = keys + "/password_key" + n + ".key";
    EXPECT_TRUE(WaitForProgram([&] {
      return fs::is_regular_file(key) && fs::is_regular_file(keys + "/password_key" + n + ".pem");
    })) << key
        << log_text().toStdString();
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << key;
  }
  EXPECT_FALSE(fs::exists(dir + "/devices"));
  EXPECT_EQ(testsupport::SetupSandbox::Read(dir + "/deployment.ini").find("device.password_key"), std::string::npos);
  EXPECT_FALSE(log_text().contains("password_key")) << log_text().toStdString();

  // The program's own exit path ends its back end and browser.
  for (int32_t pid : Running(dir, kPrograms[0]))
    EXPECT_EQ(plat::process_end_in_folder(pid, (dir + "/").c_str(), 30000), HV_PLAT_OK);
  for (const Installed& p : kPrograms) EXPECT_TRUE(WaitForProgram([&] { return Running(dir, p).empty(); })) << p.name;
  EXPECT_TRUE(log_text().contains("Wardline:: closed")) << log_text().toStdString();
}

}  // namespace


int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");  // real windows on the virtual display
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
