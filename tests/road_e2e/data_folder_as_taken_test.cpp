// The delivered program keeps using the data folder it took at its start. Its
// data home's "Halvern" is a link of the user's own to the folder V. Once the
// page shows, the link is pointed at a decoy D that holds a data folder of its
// own (deployment.ini, stores, keys, log, cache, Language.ini). The user then
// saves the system settings (Language.ini, the close choice, the storage
// folder) and ends the program through the exit question: nothing below D is
// opened, read, written, made, removed, moved or changed, and V holds what
// the program keeps.
#include <cstdio>

#include "road_e2e/road_support.h"
#include "support/tree_watch.h"

namespace {

using namespace road;

constexpr int kMenuSecondEntryY = 59;  // the settings menu's second entry, "System settings"
// "Confirm" of the system settings page (forms/SettingOptionWidget.ui in its
// dialog at 100 % scale): its centre's distance from the dialog's right and
// bottom edges. The dialog's own Return does nothing there: it shows no OK.
constexpr int kConfirmFromRight = 156, kConfirmFromBottom = 33;
constexpr int kDialogMinHeight = 200;  // taller than the settings menu

class DataFolderAsTakenRoad : public ProgramRoad {
 protected:
  // The link at path now leads to target, in one step.
  static bool Repoint(const QString& path, const QString& target) {
    const QString fresh = path + ".new";
    QFile::remove(fresh);
    return QFile::link(target, fresh) &&
           std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
  }
  static bool Write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
  }
  static bool Private(const QString& folder) {
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The visible windows of the process with this title, by id.
  static QStringList Titled(qint64 pid, const QString& title) {
    return Xdo({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "^" + title + "$"})
        .split('\n', Qt::SkipEmptyParts);
  }
  // The largest of the windows so titled, at least kDialogMinHeight high, that
  // are not among before (the main window and its parts, and the settings
  // menu, carry the dialogs' title too); 0 when none.
  static qulonglong NewTitled(qint64 pid, const QString& title, const QStringList& before) {
    qulonglong found = 0;
    int area = 0;
    for (const QString& id : Titled(pid, title)) {
      const QRect r = Geometry(id.toULongLong());
      if (before.contains(id) || r.height() < kDialogMinHeight || r.width() * r.height() <= area) continue;
      area = r.width() * r.height();
      found = id.toULongLong();
    }
    return found;
  }
  // The program's log in V, read by V's own path.
  QString UserLog() const {
    QDir log(user_ + "/Omnel Config Tool/log");
    const QStringList files = log.entryList({"*.log"}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : ReadText(log.filePath(files.first()));
  }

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
    ASSERT_TRUE(Write(decoy_ + "/Omnel Config Tool/" + name, QByteArray("decoy ") + name));
  }
  ASSERT_TRUE(Write(decoy_ + "/Omnel Config Tool/deployment.ini", "server.vms.host = 192.0.2.66\n"));
  ASSERT_TRUE(Private(decoy_ + "/Omnel Config Tool"));
  ASSERT_TRUE(Repoint(link, user_));

  std::unique_ptr<DesktopHelper> manager;
  ASSERT_TRUE(StartWindowManager(&manager));
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;
  const QString kept = user_ + "/Omnel Config Tool/";
  ASSERT_TRUE(UserLog().contains("Wardline:: page 0 shown"));

  ASSERT_TRUE(Repoint(link, decoy_));
  testsupport::TreeWatch watch(decoy_.toStdString());
  ASSERT_TRUE(watch.ok());
  // The watch sees an access through the link.
  ASSERT_EQ(ReadText(link + "/Omnel Config Tool/dev.db"), "decoy dev.db");
  ASSERT_FALSE(watch.Events().empty());

  // The system settings, confirmed: Language.ini, the close choice and the
  // storage folder.
  const QStringList before = Titled(run.Pid(), "HvTitleDialog");
  const QRect frame = Geometry(main);
  Click(main, frame.width() - kSettingsButtonFromRight, kTitleButtonY);
  ASSERT_TRUE(WaitForProgram([&] { return UserLog().contains("Wardline:: settings menu shown"); }))
      << UserLog().toStdString();
  const QPoint menu(frame.right() - kSettingsButtonFromRight - 12 - 80, frame.top() + kTitleButtonY - 12 + 24 + 10);
  Xdo({"mousemove", QString::number(menu.x() + kMenuEntryX), QString::number(menu.y() + kMenuSecondEntryY)});
  Xdo({"click", "1"});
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
