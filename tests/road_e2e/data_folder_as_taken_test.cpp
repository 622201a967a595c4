// The delivered program keeps using the data folder it took at its start. Its
// data home's "Halvern" is a link of the user's own to the folder V. Once the
// page shows, the link is pointed at a decoy D that holds a data folder of its
// own (deployment.ini, stores, keys, log, cache, Language.ini). The user then
// saves the system settings (Language.ini, the close choice, the storage
// folder) and ends the program through the exit question: nothing below D is
// opened, read, written, made, removed, moved or changed, and V holds what
// the program keeps.
#include "road_e2e/road_support.h"
#include "support/repoint_link.h"
#include "support/tree_watch.h"

namespace {

using namespace road;

constexpr int kSystemSettingsEntry = 1;  // the settings menu's second entry
// "Confirm" of the system settings page (forms/SettingOptionWidget.ui in its
// dialog at 100 % scale): its centre's distance from the dialog's right and
// bottom edges. The dialog's own Return does nothing there: it shows no OK.
constexpr int kConfirmFromRight = 156, kConfirmFromBottom = 33;
constexpr int kDialogMinHeight = 200;  // taller than the settings menu

class DataFolderAsTakenRoad : public ProgramRoad {
 protected:
  static bool Private(const QString& folder) {
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The largest of the windows a kEither search finds, at least
  // kDialogMinHeight high, that are not among before (the main window and its
  // parts, and the settings menu, carry the dialogs' title too); 0 when none.
  static qulonglong NewTitled(qint64 pid, const QString& title, const QList<qulonglong>& before) {
    qulonglong found = 0;
    int area = 0;
    for (qulonglong id : TitledWindows(pid, title, Match::kEither)) {
      const QRect r = Geometry(id);
      if (before.contains(id) || r.height() < kDialogMinHeight || r.width() * r.height() <= area) continue;
      area = r.width() * r.height();
      found = id;
    }
    return found;
  }
  // The program's log in V, read by V's own path.
  QString UserLog() const { return testsupport::NewestLogText(user_ + "/Omnel Config Tool/"); }

  QString user_;
  QString decoy_;
};

// A file of every kind the program keeps in its data folder, each with a text of its own.
const char* const kDecoyFiles[] = {"deployment.ini",
                                   "dev.db",
                                   "appconfig.db",
                                   "config.db",
                                   "nvram_key.pem",
                                   "Language.ini",
                                   "log/earlier.log",
                                   "cache/address.json",
                                   "cover/7_0.jpg",
                                   "updates/setup",
                                   "devices/password_key1.key"};

TEST_F(DataFolderAsTakenRoad, ALinkPointedElsewhereWhileTheProgramRunsLeadsNothingThere) {
  user_ = home_.Path("V");
  decoy_ = home_.Path("D");
  const QString link = home_.Path("data/Halvern");
  for (const QString& folder : {user_, decoy_, home_.Path("data")}) ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(Private(user_));
  ASSERT_TRUE(Private(decoy_));
  for (const char* name : kDecoyFiles) {
    ASSERT_TRUE(WriteText(decoy_ + "/Omnel Config Tool/" + name, QByteArray("decoy ") + name));
  }
  ASSERT_TRUE(WriteText(decoy_ + "/Omnel Config Tool/deployment.ini", "server.vms.host = 192.0.2.66\n"));
  ASSERT_TRUE(Private(decoy_ + "/Omnel Config Tool"));
  ASSERT_TRUE(testsupport::RepointLink(link.toStdString(), user_.toStdString()));

  std::unique_ptr<DesktopHelper> manager;
  ASSERT_TRUE(StartWindowManager(&manager));
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;
  const QString kept = user_ + "/Omnel Config Tool/";
  ASSERT_TRUE(UserLog().contains("Wardline:: page 0 shown"));

  ASSERT_TRUE(testsupport::RepointLink(link.toStdString(), decoy_.toStdString()));
  testsupport::TreeWatch watch(decoy_.toStdString());
  ASSERT_TRUE(watch.ok());
  // The watch sees an access through the link.
  ASSERT_EQ(ReadText(link + "/Omnel Config Tool/dev.db"), "decoy dev.db");
  ASSERT_FALSE(watch.Events().empty());

  // The system settings, confirmed: Language.ini, the close choice and the
  // storage folder.
  const QList<qulonglong> before = TitledWindows(run.Pid(), "HvTitleDialog", Match::kEither);
  const QRect frame = Geometry(main);
  Click(main, frame.width() - kSettingsButtonFromRight, kTitleButtonY);
  ASSERT_TRUE(WaitForProgram([&] { return UserLog().contains("Wardline:: settings menu shown"); }))
      << UserLog().toStdString();
  ClickSettingsMenuEntry(frame, kSystemSettingsEntry);
  qulonglong settings = 0;
  ASSERT_TRUE(WaitForProgram([&] { return (settings = NewTitled(run.Pid(), "HvTitleDialog", before)) != 0; }))
      << UserLog().toStdString();
  const QRect dialog = StillGeometry(settings);
  Shot("road-settings-through-link.png");
  Click(settings, dialog.width() - kConfirmFromRight, dialog.height() - kConfirmFromBottom);
  // The dialog closes once the page has written Language.ini.
  ASSERT_TRUE(WaitForProgram([&] { return NewTitled(run.Pid(), "HvTitleDialog", before) == 0; }))
      << UserLog().toStdString();
  EXPECT_TRUE(QFile::exists(kept + "Language.ini"));

  // The program ended as a person ends it: the close button, then Return on the question.
  Click(main, frame.width() - kCloseFromRight, kTitleButtonY);
  ASSERT_TRUE(WaitForProgram([&] {
    return FindWindow(run.Pid(), "HvTitleDialog", kQuestionWidth, kQuestionMinHeight) != 0;
  })) << UserLog().toStdString();
  Xdo({"key", "Return"});
  int code = -1;
  ASSERT_TRUE(run.WaitForExit(&code)) << "the program runs on after Return";
  EXPECT_EQ(code, 0);

  const std::vector<std::string> events = watch.Events();
  EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
  for (const char* name : kDecoyFiles) {
    const QByteArray want =
        QString(name) == "deployment.ini" ? QByteArray("server.vms.host = 192.0.2.66\n") : QByteArray("decoy ") + name;
    EXPECT_EQ(ReadText(decoy_ + "/Omnel Config Tool/" + name).toUtf8(), want) << name;
  }
  // What the program keeps, in V.
  EXPECT_EQ(ReadText(kept + "Language.ini"), "0x409");
  for (const char* name : {"dev.db", "appconfig.db", "config.db", "nvram_key.pem"}) {
    EXPECT_GT(QFileInfo(kept + name).size(), 0) << name;
  }
  EXPECT_TRUE(UserLog().contains("Wardline:: settings menu shown"));
  EXPECT_TRUE(QDir(kept + "cache").exists());
  ExpectNoCloudRefusal(run);
}

}  // namespace
