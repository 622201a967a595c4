// The uninstaller on an installed sandbox: both stages, what goes and what stays.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>

#include "support/setup_script.h"
#include "SetupKit/DriverService.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/PlainMessage.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupRegistry.h"
#include "SetupKit/SetupStrings.h"
#include "Uninstall/CUninstallApp.h"
#include "Uninstall/CUninstallEnquireDlg.h"
#include "Uninstall/CUninstallProgressDlg.h"
#include "Uninstall/RecordingIndex.h"
#include "Uninstall/UninstallSteps.h"
#include "Uninstall/UninstallTexts.h"
#include "platform/lock_file.h"
#include "platform/process_scan.h"
#include "platform/result.h"
#include "support/probe_process.h"
#include "support/setup_sandbox.h"
#include "support/setup_system.h"
#include "support/wait_for.h"

namespace fs = std::filesystem;
using installsupport::PageScript;
using installsupport::Shown;
using setup::Hive;
using setup::SetupRegistry;

namespace {

struct Record {
  int32_t used, total, chunk;
  std::string base;
};

std::string IndexBytes(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records) {
    std::string rec(328, '\0');
    auto put = [&rec](int at, int32_t v) {
      for (int i = 0; i < 4; ++i) rec[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    };
    put(0, r.used);
    put(16, r.total);
    put(20, r.chunk);
    memcpy(&rec[28], r.base.data(), std::min<size_t>(r.base.size(), 299));
    out += rec;
  }
  return out;
}

// The text of the last message page, besides what installsupport::Hook records.
QString& LastMessage() {
  static QString text;
  return text;
}
int HookWithText(int id, const QString& text, int mode) {
  LastMessage() = text;
  return installsupport::Hook(id, text, mode);
}

}  // namespace

class UninstallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    box.Set("LANG", "en_US.UTF-8");
    Shown().clear();
    installsupport::Answers().clear();
    setup::SetMessageHook(&installsupport::Hook);
    setup::SetPlainMessageSink([this](const QString& t) { plain << t; });
    // An installation as the installer leaves it.
    setup::InitInstallContext();
    setup::LoadProductNames();
    setup::InstallContext& c = setup::GetInstallContext();
    c.InstallDir = QString::fromStdString(dir);
    for (const char* f : {"/Uninst", "/H5/cefclientbasic", "/server/start.sh", "/.cache/x"}) box.Write(kDir + f, "x");
    fs::copy_file(PAYLOAD_STANDIN_PATH, dir + "/wardline");
    ASSERT_TRUE(setup::RegisterProduct());
    ASSERT_TRUE(setup::CreateShortcuts({0, 11, 0}));
    ASSERT_TRUE(setup::InstallNpfService());
    box.Write("/usr/local/share/fonts/HalvernAktiv_vms_Rg.ttf", "font");
    ASSERT_TRUE(SetupRegistry::SetString(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                                         "HalvernAktiv_vms_regular", "HalvernAktiv_vms_Rg.ttf"));
    box.Write(kData + "/log/today.log", "log");
    // The system's own programs, among them the taskkill the uninstaller runs.
    ASSERT_TRUE(testsupport::LayOutSystem(box));
  }
  void TearDown() override {
    setup::SetMessageHook(nullptr);
    setup::SetPlainMessageSink(nullptr);
    setup::ReleaseSingleInstance();
  }

  // A copy of the probe at path (in the sandbox), for a process of that name.
  static std::string Probe(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(TASKKILL_PROBE_PATH, path, fs::copy_options::overwrite_existing);
    return path;
  }
  // Stage two with Uninstall chosen and the progress page run to its end; the
  // page's last step text.
  QString RunStageTwo() {
    PageScript enquire("setup::CUninstallEnquireDlg",
                       [](QDialog* d) { static_cast<setup::CUninstallEnquireDlg*>(d)->UninstallButton()->click(); });
    QString done;
    PageScript progress("setup::CUninstallProgressDlg", [&](QDialog* d) {
      auto* page = static_cast<setup::CUninstallProgressDlg*>(d);
      EXPECT_TRUE(QTest::qWaitFor([&] { return page->Finished(); }, 60000));
      done = page->m_stepText->StaticText();
      page->m_btnFinish->click();
    });
    setup::CUninstallApp app;
    app.Run({"\"/somewhere\""});
    return done;
  }

  testsupport::SetupSandbox box;
  const std::string kDir = "/opt/Halvern/Omnel Config Tool";
  const std::string kData = "/home/tester/.local/share/Halvern/Omnel Config Tool";
  const std::string dir = box.At(kDir);
  QStringList plain;
};

TEST_F(UninstallRun, setup_uninstall_StageOneStartsAPrivateCopy) {
  QString program;
  QStringList args;
  setup::CUninstallApp app;
  app.Run({}, [&](const QString& p, const QStringList& a) {
    program = p;
    args = a;
    return true;
  });
  const fs::path copy = program.toStdString();
  ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
  EXPECT_EQ(copy.filename(), "Halvern_Omnel_KEEPWARD_Uninstall");
  EXPECT_EQ(copy.parent_path().parent_path(), fs::path(box.At("/tmp")));
  struct stat st;
  ASSERT_EQ(stat(copy.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  char self[4096];
  ASSERT_EQ(plat::process_self_exe(self, sizeof self), HV_PLAT_OK);
  EXPECT_EQ(args, QStringList{"\"" + QString::fromStdString(fs::path(self).parent_path().string()) + "\""});
  // The lock is given up for the copy.
  EXPECT_TRUE(setup::CheckSingleInstance(setup::kUninstallMutexName));

  // Once it has done its work the copy goes with its folder; the same name
  // anywhere else is left alone.
  const fs::path elsewhere = box.At("/opt/Halvern_Omnel_KEEPWARD_Uninstall.x/Halvern_Omnel_KEEPWARD_Uninstall");
  fs::create_directories(elsewhere.parent_path());
  std::ofstream(elsewhere) << "x";
  EXPECT_FALSE(setup::RemoveTempCopy(QString::fromStdString(elsewhere.string())));
  EXPECT_TRUE(fs::exists(elsewhere));
  EXPECT_FALSE(setup::RemoveTempCopy(QString::fromStdString((copy.parent_path() / "other").string())));
  EXPECT_TRUE(setup::RemoveTempCopy(program));
  EXPECT_FALSE(fs::exists(copy.parent_path()));
}

TEST_F(UninstallRun, setup_uninstall_StageTwoRemovesTheInstallationButNotDriverOrFonts) {
  PageScript enquire("setup::CUninstallEnquireDlg",
                     [](QDialog* d) { static_cast<setup::CUninstallEnquireDlg*>(d)->UninstallButton()->click(); });
  QString done;
  PageScript progress("setup::CUninstallProgressDlg", [&](QDialog* d) {
    auto* page = static_cast<setup::CUninstallProgressDlg*>(d);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->Finished(); }, 60000));
    done = page->m_stepText->StaticText();
    EXPECT_EQ(page->m_percent->StaticText(), "100%");
    page->m_btnFinish->click();
  });
  setup::CUninstallApp app;
  app.Run({"\"/somewhere\""});
  EXPECT_EQ(enquire.runs, 1);
  EXPECT_EQ(done, "Uninstallation complete. Click Close to exit.");
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_FALSE(fs::exists(box.At(kData)));
  EXPECT_FALSE(fs::exists(box.At("/usr/share/applications/Omnel Config Tool")));
  EXPECT_FALSE(fs::exists(box.At("/home/tester/Desktop/Omnel Config Tool.desktop")));
  EXPECT_FALSE(fs::exists(setup::SchemeHandlerEntryPath().toStdString()));
  EXPECT_FALSE(
      SetupRegistry::KeyExists(Hive::LocalMachine, QString::fromUtf8(setup::kUninstallRoot) + "\\Omnel Config Tool"));
  EXPECT_FALSE(SetupRegistry::KeyExists(Hive::ClassesRoot, "OmnelConfig"));
  // What stays: the capture driver's service and the fonts.
  EXPECT_TRUE(setup::ReadServiceRecord("NPF").value("running").toBool());
  EXPECT_TRUE(fs::exists(box.At("/usr/local/share/fonts/HalvernAktiv_vms_Rg.ttf")));
  EXPECT_EQ(SetupRegistry::ValueNames(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"),
            QStringList{"HalvernAktiv_vms_regular"});
  EXPECT_TRUE(Shown().empty());
}

TEST_F(UninstallRun, setup_uninstall_StageTwoEndsTheProgramTreeThroughTheSystemTaskkill) {
  // The program runs from outside the installation folder, so nothing but the
  // system's taskkill (by name, with its tree) reaches it or the helper it started.
  // It does not descend from the test, which runs the uninstaller and so starts
  // the taskkill: taskkill spares whatever its starter started.
  testsupport::ProbeProcess program({Probe(box.At("/elsewhere/starter")), "detach",
                                     Probe(box.At("/elsewhere/wardline")), "hold", Probe(box.At("/elsewhere/helper")),
                                     "hold"});
  const std::vector<int> pids = program.ReadyPids(2);
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_EQ(RunStageTwo(), "Uninstallation complete. Click Close to exit.");
  EXPECT_TRUE(testsupport::ProbeProcess::Ended(pids[0]));
  EXPECT_TRUE(testsupport::ProbeProcess::Ended(pids[1]));
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_TRUE(Shown().empty());
}

TEST_F(UninstallRun, setup_uninstall_WithoutTaskkillTheProgramInTheInstallationStillEnds) {
  fs::remove(testsupport::SystemTaskkill(box));
  testsupport::ProbeProcess inside({Probe(dir + "/wardline"), "hold"});
  testsupport::ProbeProcess outside({Probe(box.At("/elsewhere/wardline")), "hold"});
  const std::vector<int> in = inside.ReadyPids(1), out = outside.ReadyPids(1);
  ASSERT_EQ(in.size(), 1u);
  ASSERT_EQ(out.size(), 1u);
  // Asked whether to close the running program (to go on with the
  // uninstallation), the user answers neither yes nor no: it still runs when
  // the worker's steps begin.
  setup::SetMessageHook(&HookWithText);
  installsupport::Answers()[140] = 7;
  EXPECT_EQ(RunStageTwo(), "Uninstallation complete. Click Close to exit.");
  EXPECT_EQ(Shown(), std::vector<int>{140});
  EXPECT_EQ(LastMessage().toStdString(),
            "Omnel Config Tool is running. Are you sure you want to close the program and continue the "
            "uninstallation?");
  EXPECT_TRUE(testsupport::ProbeProcess::Ended(in[0]));
  EXPECT_FALSE(fs::exists(dir));
  // No taskkill ran: the same name outside the installation is left (the case
  // above shows taskkill would have ended it).
  EXPECT_TRUE(testsupport::ProbeProcess::Running(out[0]));
}

TEST_F(UninstallRun, setup_uninstall_RecordingsOnlyInsideTheDataFolder) {
  const std::string rec = box.At(kData + "/records/");
  for (const char* f : {"cam1.inf", "cam10.dat", "cam11.dat", "cam12.dat", "cam13.dat", "cam14.dat", "zero.inf",
                        "zero0.dat", "free.inf"})
    box.Write(kData + "/records/" + f, "x");
  box.Write("/outside/evil.inf", "keep");
  box.Write("/outside/evil0.dat", "keep");
  fs::create_directories(box.At(kData + "/records/link-parent"));
  fs::create_symlink(box.At("/outside"), box.At(kData + "/records/out"));
  box.Write(kData + "/nvr/hvwnvr.inf", IndexBytes({{1, 1000, 300, rec + "cam1"},
                                                   {1, 500, 0, rec + "zero"},
                                                   {0, 100, 10, rec + "free"},
                                                   {1, 10, 5, box.At("/outside/evil")},
                                                   {1, 10, 5, rec + "../../../../../../outside/evil"},
                                                   {1, 10, 5, rec + "out/evil"}}));
  setup::RemoveRecordings();
  const std::pair<const char*, bool> expect[] = {{"cam1.inf", false}, {"cam10.dat", false}, {"cam13.dat", false},
                                                 {"cam14.dat", true}, {"zero.inf", false},  {"zero0.dat", true},
                                                 {"free.inf", true}};
  for (const auto& e : expect) EXPECT_EQ(fs::exists(rec + e.first), e.second) << e.first;
  EXPECT_TRUE(fs::exists(box.At("/outside/evil.inf")));
  EXPECT_TRUE(fs::exists(box.At("/outside/evil0.dat")));
  EXPECT_FALSE(fs::exists(box.At(kData + "/nvr/hvwnvr.inf")));
}

TEST(setup_uninstall_RecordingIndex, UsableRecordsOnly) {
  const std::string too_long(256, 'a');
  const std::vector<Record> records = {{1, 1000, 300, "/r/cam1"},
                                       {0, 10, 1, "/r/free"},
                                       {1, 10, 0, "/r/nochunk"},
                                       {1, -5, 1, "/r/negative"},
                                       {1, 10, 5, "/r/../escape"},
                                       {1, 10, 5,
                                        "/r/\xc8\xc8"
                                        "bad"},
                                       {1, 10, 5, "/" + too_long},
                                       {1, 10, 5, ""},
                                       {1, 2147483647, 1, "/r/big"}};
  const QVector<setup::RecordingIndexRecord> got =
      setup::ParseRecordingIndex(QByteArray::fromStdString(IndexBytes(records)));
  ASSERT_EQ(got.size(), 4);
  const std::pair<const char*, int64_t> expect[] = {
      {"/r/cam1", 4}, {"/r/nochunk", 0}, {"/r/negative", 0}, {"/r/big", 2147483647}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].base.toStdString(), expect[i].first);
    EXPECT_EQ(got[i].data_files, expect[i].second) << expect[i].first;
  }
  // Data files by name: as the index writes the number, below the count.
  struct Case {
    const char* name;
    int64_t n;
  } cases[] = {{"cam0.dat", 0}, {"cam3.dat", 3},    {"cam4.dat", -1},  {"cam03.dat", -1}, {"cam-1.dat", -1},
               {"cam.dat", -1}, {"cam1.dat.x", -1}, {"camx1.dat", -1}, {"other1.dat", -1}};
  for (const Case& c : cases) EXPECT_EQ(setup::RecordingDataNumber(c.name, "cam", 4, 2), c.n) << c.name;
}

TEST_F(UninstallRun, setup_uninstall_RunHiddenAndWaitReturnsOnceTheProgramHasEnded) {
  // The program's last act is visible when the call returns: it waited.
  const std::string done = box.At("/ran.txt");
  EXPECT_TRUE(
      setup::RunHiddenAndWait("/bin/sh", {"-c", "sleep 0.2; echo ended > \"$0\"", QString::fromStdString(done)}));
  std::ifstream in(done);
  std::string word;
  in >> word;
  EXPECT_EQ(word, "ended");
  // Arguments stay whole (no command text is split), and a program that cannot start is false.
  EXPECT_TRUE(setup::RunHiddenAndWait("/bin/sh", {"-c", "test \"$0\" = 'a b;c'", "a b;c"}));
  EXPECT_FALSE(setup::RunHiddenAndWait(QString::fromStdString(box.At("/no such program")), {}));
}

TEST_F(UninstallRun, setup_uninstall_RecordingCountIsBoundByTheFolderNotTheIndex) {
  // An index may claim any count: the work follows what the folder holds, and
  // every data file of the recording goes, however high its number.
  const std::string rec = box.At(kData + "/records/");
  for (const char* f : {"big.inf", "big0.dat", "big1.dat", "big99999.dat", "big150000.dat", "big2147483646.dat",
                        "big01.dat", "big-1.dat", "big1.dat.bak", "bigger0.dat", "other5.dat"})
    box.Write(kData + "/records/" + f, "x");
  box.Write(kData + "/nvr/hvwnvr.inf", IndexBytes({{1, 2147483647, 1, rec + "big"}}));
  setup::RemoveRecordings();
  const std::pair<const char*, bool> expect[] = {
      {"big.inf", false},       {"big0.dat", false},          {"big1.dat", false}, {"big99999.dat", false},
      {"big150000.dat", false}, {"big2147483646.dat", false}, {"big01.dat", true}, {"big-1.dat", true},
      {"big1.dat.bak", true},   {"bigger0.dat", true},        {"other5.dat", true}};
  for (const auto& e : expect) EXPECT_EQ(fs::exists(rec + e.first), e.second) << e.first;
}

TEST_F(UninstallRun, setup_uninstall_FolderSwappedForALinkNeverRedirectsTheDelete) {
  // Another process keeps swapping the recordings folder for a link to a folder
  // outside while the uninstaller deletes: nothing outside may ever go.
  const std::string rec = box.At(kData + "/records");
  const std::string aside = box.At(kData + "/records-aside");
  const std::string outside = box.At("/outside");
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  int lost = 0;
  for (int round = 0; round < 300 && lost == 0; ++round) {
    fs::remove_all(rec);
    fs::remove_all(aside);
    for (const char* f : {"cam.inf", "cam0.dat", "cam1.dat"}) {
      box.Write(kData + "/records/" + std::string(f), "x");
      box.Write("/outside/" + std::string(f), "keep");
    }
    box.Write(kData + "/nvr/hvwnvr.inf", IndexBytes({{1, 2, 1, rec + "/cam"}}));
    stop = false;
    const int before = swaps.load();
    std::thread swapper([&] {
      std::error_code ec;
      while (!stop) {
        fs::rename(rec, aside, ec);
        fs::create_directory_symlink(outside, rec, ec);
        fs::remove(rec, ec);
        fs::rename(aside, rec, ec);
        ++swaps;
      }
    });
    // The swapper is under way before the delete starts: on one core it would
    // otherwise not run until the delete has ended.
    const bool swapping = testsupport::WaitFor([&] { return swaps.load() != before; });
    if (swapping) setup::RemoveRecordings();
    stop = true;
    swapper.join();
    ASSERT_TRUE(swapping);
    for (const char* f : {"cam.inf", "cam0.dat", "cam1.dat"}) {
      if (!fs::exists(outside + "/" + f)) ++lost;
    }
  }
  EXPECT_EQ(lost, 0);
  EXPECT_GT(swaps.load(), 0);
}

TEST_F(UninstallRun, setup_uninstall_SecondInstanceAndLanguageRows) {
  int fd = -1;
  fs::create_directories(fs::path(setup::InstanceLockPath(setup::kUninstallMutexName).toStdString()).parent_path());
  const QByteArray lock = QFile::encodeName(setup::InstanceLockPath(setup::kUninstallMutexName));
  ASSERT_EQ(plat::lock_file_acquire(lock.constData(), 0, &fd), HV_PLAT_OK);
  setup::CUninstallApp().Run({"x"});
  EXPECT_EQ(plain, QStringList{"Uninstallation is running."});
  plat::lock_file_release(fd);

  struct Case {
    const char* ini;
    const char* button;
  };
  for (const Case& c : {Case{"0x407", "Uninstall"}, Case{"0xc07", "Deinstallieren"}, Case{"", "Uninstall"}}) {
    if (*c.ini)
      box.Write(kData + "/Language.ini", c.ini);
    else
      fs::remove(box.At(kData + "/Language.ini"));  // the user's locale decides
    QString caption;
    PageScript enquire("setup::CUninstallEnquireDlg", [&](QDialog* d) {
      auto* page = static_cast<setup::CUninstallEnquireDlg*>(d);
      caption = page->UninstallButton()->text();
      page->CancelButton()->click();
    });
    setup::CUninstallApp().Run({"x"});
    setup::ReleaseSingleInstance();
    EXPECT_EQ(caption, c.button) << c.ini;
  }
  EXPECT_TRUE(fs::exists(dir));  // Cancel changes nothing
}

// Each language row of the uninstaller's own texts in its own words (none
// left in English), keeping what the English says: the warning's line break
// before its question and the product's name, the done text naming its own
// Close button. Languages without a row, 1031 and 1025 among them, get English.
TEST(setup_uninstall_Texts, EveryLanguageRowInItsOwnWords) {
  const uint16_t kConfirmRows[] = {1026, 1029, 1036, 1038, 1040, 1041, 1042, 1045, 1046, 1048, 1049, 1051,
                                   1054, 1055, 1058, 1066, 2058, 2070, 2074, 3076, 3079, 3082, 5121};
  const uint16_t kDoneRows[] = {1036, 1040, 1041, 1042, 1046, 1049, 1054, 1055,
                                1066, 2058, 2070, 3076, 3079, 3082, 5121};
  const setup::UninstallConfirmText& en = setup::ConfirmTextFor(1033);
  for (uint16_t id : kConfirmRows) {
    const setup::UninstallConfirmText& t = setup::ConfirmTextFor(id);
    EXPECT_STRNE(t.warning, en.warning) << id;
    EXPECT_STRNE(t.uninstall, en.uninstall) << id;
    EXPECT_STRNE(t.cancel, en.cancel) << id;
    EXPECT_STRNE(t.uninstall, t.cancel) << id;
    const std::string warning = t.warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << id;
    EXPECT_NE(warning.find("Omnel Config Tool"), std::string::npos) << id;
  }
  const setup::UninstallDoneText& done_en = setup::DoneTextFor(1033);
  for (uint16_t id : kDoneRows) {
    const setup::UninstallDoneText& t = setup::DoneTextFor(id);
    EXPECT_STRNE(t.done, done_en.done) << id;
    EXPECT_STRNE(t.close, done_en.close) << id;
    EXPECT_NE(std::string(t.done).find(t.close), std::string::npos) << id;
  }
  for (uint16_t id : {0, 1025, 1031, 1033, 2052}) {
    EXPECT_EQ(&setup::ConfirmTextFor(id), &en) << id;
    EXPECT_EQ(&setup::DoneTextFor(id), &done_en) << id;
  }
  // The question about a running program speaks of the uninstallation, in
  // every language the string table has.
  for (uint16_t id : {1033, 3079, 3076}) {
    const QString question = QString::fromUtf8(setup::RunningProgramQuestionFor(id));
    EXPECT_NE(question, setup::LoadSetupString(140, id)) << id;
  }
  EXPECT_NE(QString::fromUtf8(setup::RunningProgramQuestionFor(1033)).indexOf("continue the uninstallation"), -1);
}
