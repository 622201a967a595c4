// The delivered program's main road, as a user walks it: the program folder
// that scripts/layout-program lays out (its own deployment.ini, nothing added
// by the test), the real back-end and browser stand-ins, and clicks on the
// real windows. The network-search dialog reads the back end's range, a
// changed range is saved into the back end's discover.json, and the
// window-mode notices reach the back end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <climits>
#include <memory>

#include "support/wardline_process.h"

namespace {

using testsupport::WaitForProgram;
using testsupport::WardlineHome;
using testsupport::WardlineRun;

QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString Xdo(const QStringList& args) { return RunTool(XDOTOOL, args); }

QRect Geometry(qulonglong window);

// A visible window of the process with exactly this title (and this width,
// when given: every widget of the program is a native window, and several
// carry the same title) whose geometry min_height and max_height (when given)
// allow; 0 when none.
qulonglong FindWindow(qint64 pid, const QString& title, int width = 0, int min_height = 0,
                      int max_height = INT_MAX) {
  const QString ids = Xdo({"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                           "^" + QRegularExpression::escape(title) + "$"});
  for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
    const QRect r = Geometry(id.toULongLong());
    if ((width == 0 || r.width() == width) && r.height() >= min_height && r.height() <= max_height)
      return id.toULongLong();
  }
  return 0;
}

QRect Geometry(qulonglong window) {
  QRect r;
  for (const QString& line : Xdo({"getwindowgeometry", "--shell", QString::number(window)}).split('\n')) {
    const QStringList kv = line.split('=');
    if (kv.size() != 2) continue;
    const int v = kv[1].toInt();
    if (kv[0] == "X") r.moveLeft(v);
    if (kv[0] == "Y") r.moveTop(v);
    if (kv[0] == "WIDTH") r.setWidth(v);
    if (kv[0] == "HEIGHT") r.setHeight(v);
  }
  return r;
}

// A left click at a point of a window (window coordinates).
void Click(qulonglong window, int x, int y) {
  Xdo({"mousemove", "--window", QString::number(window), QString::number(x), QString::number(y)});
  Xdo({"click", "1"});
}

// The back end's own account of what it keeps (plain HTTP on its port).
QJsonObject BackendState() {
  QNetworkAccessManager nam;
  std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl("http://127.0.0.1:8100/api/app/state"))));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  return QJsonDocument::fromJson(reply->readAll()).object();
}

QJsonObject ReadJson(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

class ProgramRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = home_.Path("Omnel Config Tool");
    ASSERT_EQ(QProcess::execute(LAYOUT_PROGRAM, {BUILD_DIR, program_}), 0);
    ASSERT_EQ(QProcess::execute(program_ + "/server/wardline-backend", {"--dir", program_ + "/server", "--init"}), 0);
    ASSERT_TRUE(QFile::exists(program_ + "/wardline"));
    home_.Env().insert("QT_QPA_PLATFORM", "xcb");
    QDir().mkpath(SCREENSHOT_DIR);
  }
  void TearDown() override {
    // A failed case may leave the back end: end it by its pid file as the program would.
    QFile pid(program_ + "/server/app.pid");
    if (pid.open(QIODevice::ReadOnly)) {
      const qint64 p = pid.readLine().trimmed().toLongLong();
      if (p > 1 && QFileInfo("/proc/" + QString::number(p) + "/exe").symLinkTarget().startsWith(program_)) {
        RunTool("/bin/kill", {QString::number(p)});
      }
    }
  }
  // A custom range the back end already keeps, as if saved in an earlier run.
  void KeepRange(bool isDefault, quint32 start, quint32 end) {
    QFile f(program_ + "/server/discover.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QString(R"({"isDefault":%1,"segmentList":[{"start":%2,"end":%3}]})")
                .arg(isDefault ? "true" : "false")
                .arg(start)
                .arg(end)
                .toUtf8());
  }
  void Shot(const QString& name) {
    QApplication::primaryScreen()->grabWindow(0).save(QString(SCREENSHOT_DIR) + "/" + name);
  }

  WardlineHome home_;
  QString program_;
};

// Where the form puts the controls the road clicks (window coordinates of the
// top-left corner's distance; they follow forms/Wardline.ui and
// forms/NetworkSettingDialog.ui at 100 % scale).
constexpr int kSettingsButtonFromRight = 155;           // centre of btnSet from the window's right edge
constexpr int kTitleButtonY = 20;                       // centre of the title-bar buttons
constexpr int kMenuEntryX = 90, kMenuFirstEntryY = 25;  // the settings menu's first entry
constexpr int kDefaultRadioX = 230, kModeRowY = 72;     // "Current IP Segment" (its text)
constexpr int kSaveX = 259, kSaveFromBottom = 30;       // "Save"
constexpr int kDialogWidth = 620;                       // the network-search dialog

TEST_F(ProgramRoad, NetworkSearchRangeIsReadChangedAndSavedAtTheBackEnd) {
  KeepRange(false, 0xC0A80101u, 0xC0A801FEu);  // 192.168.1.1 - 192.168.1.254, custom
  WardlineRun run(home_, {}, program_ + "/wardline");
  ASSERT_TRUE(WaitForProgram([&] { return home_.LogText().contains("Wardline:: page 0 shown"); }))
      << home_.LogText().toStdString() << run.Output().toStdString();
  qulonglong main = 0;
  ASSERT_TRUE(WaitForProgram([&] { return (main = FindWindow(run.Pid(), "Omnel Config Tool")) != 0; }));
  // The read-back below must prove the window-mode notice of this run.
  ASSERT_FALSE(BackendState().value("lastForward").toString().contains("openModal"));

  // The settings button opens its menu; the menu's first entry the dialog.
  const QRect frame = Geometry(main);
  Click(main, frame.width() - kSettingsButtonFromRight, kTitleButtonY);
  ASSERT_TRUE(WaitForProgram([&] { return home_.LogText().contains("Wardline:: settings menu shown"); }))
      << home_.LogText().toStdString();
  const QPoint menu(frame.right() - kSettingsButtonFromRight - 12 - 80, frame.top() + kTitleButtonY - 12 + 24 + 10);
  Xdo({"mousemove", QString::number(menu.x() + kMenuEntryX), QString::number(menu.y() + kMenuFirstEntryY)});
  Xdo({"click", "1"});
  qulonglong dialog = 0;
  ASSERT_TRUE(WaitForProgram([&] { return (dialog = FindWindow(run.Pid(), "Dialog", kDialogWidth)) != 0; }))
      << home_.LogText().toStdString();

  // Opening it told the front end through the back end; it read the kept range
  // (only then is Save enabled).
  ASSERT_TRUE(WaitForProgram([&] {
    return BackendState().value("lastForward").toString().contains("\"openModal\":true");
  })) << QJsonDocument(BackendState()).toJson().toStdString();
  // The read came back with the kept custom range: the dialog shows its rows.
  // Looked up again on every try: the X window that stands for the dialog may
  // be another one by then (a second match of the search, a window the
  // toolkit made again).
  auto dialogTaller = [&](bool taller) {
    return WaitForProgram([&] {
      const qulonglong found = taller ? FindWindow(run.Pid(), "Dialog", kDialogWidth, 301)
                                      : FindWindow(run.Pid(), "Dialog", kDialogWidth, 0, 300);
      if (found != 0) dialog = found;
      return found != 0;
    });
  };
  const bool grown = dialogTaller(true);
  Shot("road-network-dialog.png");
  ASSERT_TRUE(grown) << home_.LogText().toStdString();

  // The user changes the range to the current segment and saves it.
  Click(dialog, kDefaultRadioX, kModeRowY);
  const bool folded = dialogTaller(false);
  Shot("road-network-default.png");
  ASSERT_TRUE(folded)  // the rows fold away
      << home_.LogText().toStdString();
  const QRect box = Geometry(dialog);
  Click(dialog, kSaveX, box.height() - kSaveFromBottom);
  ASSERT_TRUE(WaitForProgram([&] { return ReadJson(program_ + "/server/discover.json").value("isDefault").toBool(); }))
      << QString::fromUtf8(QJsonDocument(ReadJson(program_ + "/server/discover.json")).toJson()).toStdString()
      << home_.LogText().toStdString();
  EXPECT_TRUE(BackendState().value("isDefault").toBool());

  // The dialog closed and the front end was told so.
  ASSERT_TRUE(WaitForProgram([&] {
    return BackendState().value("lastForward").toString().contains("\"openModal\":false");
  })) << QJsonDocument(BackendState()).toJson().toStdString();
  EXPECT_EQ(FindWindow(run.Pid(), "Dialog", kDialogWidth), 0u);
  EXPECT_FALSE(home_.LogText().contains("Failed to connect to the internet"));
  Shot("road-main.png");  // the page as the user now sees it
  ASSERT_TRUE(run.Terminate());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);  // the screenshots are taken on the same display
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
