// Test support for the delivered program's roads: the program folder as
// scripts/layout-program lays it out (with the back end's CA made as the run
// command makes it), xdotool over the real windows, and the back end's own
// account of what it keeps. GUI-thread only.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "support/wardline_process.h"

namespace road {

using testsupport::WaitForProgram;
using testsupport::WardlineHome;
using testsupport::WardlineRun;

inline QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QString Xdo(const QStringList& args) { return RunTool(XDOTOOL, args); }

inline QRect Geometry(qulonglong window) {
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

// How a search by process and title takes a window: kBoth, of the process and
// so titled; kEither, xdotool's own default (no --all), of the process or so
// titled, so any visible window of the process whatever its title.
enum class Match { kBoth, kEither };

// The visible windows one xdotool search finds by process and exact title, by id.
inline QList<qulonglong> TitledWindows(qint64 pid, const QString& title, Match match = Match::kBoth) {
  QStringList args = {"search"};
  if (match == Match::kBoth) args << "--all";
  args << "--onlyvisible"
       << "--pid" << QString::number(pid) << "--name"
       << "^" + QRegularExpression::escape(title) + "$";
  QList<qulonglong> ids;
  for (const QString& id : Xdo(args).split('\n', Qt::SkipEmptyParts)) ids << id.toULongLong();
  return ids;
}

// A visible window of the process by this title (and this width, when given:
// every widget of the program is a native window, and several carry the same
// title) whose geometry min_height and max_height (when given) allow; 0 when
// none. Its search is kEither: the width and heights are what pick the window.
inline qulonglong FindWindow(qint64 pid, const QString& title, int width = 0, int min_height = 0,
                             int max_height = INT_MAX) {
  for (qulonglong id : TitledWindows(pid, title, Match::kEither)) {
    const QRect r = Geometry(id);
    if ((width == 0 || r.width() == width) && r.height() >= min_height && r.height() <= max_height) return id;
  }
  return 0;
}

// The window's state as its window manager keeps it ("Normal", "Iconic",
// "Withdrawn"); empty when it keeps none (a window it does not manage, such as
// the native windows inside a window of the program).
inline QString WmState(qulonglong window) {
  const QString text = RunTool(XPROP, {"-id", QString::number(window), "WM_STATE"});
  return QRegularExpression("window state: (\\w+)").match(text).captured(1);
}

// The windows of the process with exactly this title that the window manager
// shows as windows of their own (a dialog, not the native windows inside it).
inline QList<qulonglong> ShownWindows(qint64 pid, const QString& title) {
  QList<qulonglong> shown;
  for (qulonglong id : TitledWindows(pid, title)) {
    if (WmState(id) == "Normal") shown << id;
  }
  return shown;
}

// Those of them whose height min_height and max_height allow.
inline QList<qulonglong> ShownWindowsOfHeight(qint64 pid, const QString& title, int min_height,
                                              int max_height = INT_MAX) {
  QList<qulonglong> fit;
  for (qulonglong id : ShownWindows(pid, title)) {
    const int height = Geometry(id).height();
    if (height >= min_height && height <= max_height) fit << id;
  }
  return fit;
}

// The first of them; 0 when none.
inline qulonglong FirstShownWindow(qint64 pid, const QString& title, int min_height = 0, int max_height = INT_MAX) {
  const QList<qulonglong> fit = ShownWindowsOfHeight(pid, title, min_height, max_height);
  return fit.isEmpty() ? 0 : fit.first();
}

// The window that has the desktop's focus, as the window manager names it.
inline qulonglong ActiveWindow() { return Xdo({"getactivewindow"}).toULongLong(); }

// What look() gives once two looks in a row agree. A window just shown may
// still be placed by the window manager, laid out again or drawn by the
// program; what is aimed at it or compared with it meanwhile misses.
template <typename F>
auto TwiceAlike(F look) -> decltype(look()) {
  decltype(look()) last{};
  decltype(look()) now{};
  bool looked = false;
  WaitForProgram([&] {
    now = look();
    const bool alike = looked && now == last;
    last = now;
    looked = true;
    return alike;
  });
  return now;
}

// Where the window stands once it stands still: a click aimed at it while it
// still moves lands elsewhere.
inline QRect StillGeometry(qulonglong window) {
  return TwiceAlike([&] { return Geometry(window); });
}

// A left click at a point of a window (window coordinates), once it stands still.
inline void Click(qulonglong window, int x, int y) {
  StillGeometry(window);
  Xdo({"mousemove", "--window", QString::number(window), QString::number(x), QString::number(y)});
  Xdo({"click", "1"});
}

// The window's pixels as the display shows them there (window coordinates).
inline QImage ShownPart(qulonglong window, const QRect& part) {
  const QRect frame = Geometry(window);
  return QApplication::primaryScreen()
      ->grabWindow(0, frame.x() + part.x(), frame.y() + part.y(), part.width(), part.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The window's pixels there once two looks in a row agree (not in the middle
// of being drawn).
inline QImage SteadyShown(qulonglong window, const QRect& part) {
  return TwiceAlike([&] { return ShownPart(window, part); });
}

// One request to the back end (plain HTTP on its port), with the X-Token
// header when token is not null; the status code, the body into *body.
inline int BackendCall(const QByteArray& method, const QString& path, const QByteArray& token, QByteArray* body,
                       const QByteArray& payload = QByteArray()) {
  QNetworkAccessManager nam;
  QNetworkRequest req(QUrl("http://127.0.0.1:8100" + path));
  req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=UTF-8");
  if (!token.isNull()) req.setRawHeader("X-Token", token);
  std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, method, payload));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  *body = reply->readAll();
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

inline QJsonObject ReadJson(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

inline QString ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The file holds text and nothing else, its folders made as needed.
inline bool WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// The browser stand-in's answer to one test command on its control channel
// (a local socket); empty when it gave none.
inline QByteArray AskBrowser(const QString& channel, const QByteArray& command) {
  QLocalSocket browser;
  browser.connectToServer(channel);
  if (!browser.waitForConnected(10000)) return QByteArray();
  browser.write(command + "\n");
  if (!WaitForProgram([&] { return browser.canReadLine() || browser.waitForReadyRead(100); })) return QByteArray();
  return browser.readLine().trimmed();
}

// The browser's window of the program's last embedding and the browser's pid, from its log.
struct Embedding {
  qulonglong window = 0;
  qint64 pid = 0;
};
inline Embedding LastEmbedding(const QString& log) {
  Embedding e;
  auto all = QRegularExpression("browser window 0x([0-9a-f]+) embedded, pid (\\d+)").globalMatch(log);
  while (all.hasNext()) {
    const auto m = all.next();
    e.window = m.captured(1).toULongLong(nullptr, 16);
    e.pid = m.captured(2).toLongLong();
  }
  return e;
}

// Whether the process runs a program of the folder (a zombie runs none).
inline bool RunsFrom(qint64 pid, const QString& folder) {
  return pid > 1 && QFileInfo("/proc/" + QString::number(pid) + "/exe").symLinkTarget().startsWith(folder);
}

// Every browser the program started, by pid, from its log.
inline QList<qint64> BrowserPids(const QString& log) {
  QList<qint64> pids;
  auto all = QRegularExpression("browser started, pid (\\d+)").globalMatch(log);
  while (all.hasNext()) pids << all.next().captured(1).toLongLong();
  return pids;
}

// Whether the display shows the loaded page filling its place: the page's own
// ground (light grey, not the white of a page still empty) at its far corner as
// at its near one (a page drawn smaller, or pushed down and right, leaves black
// there).
inline bool PageFills(const QRect& place) {
  auto groundAt = [](const QPoint& p) {
    return QApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixel(0, 0);
  };
  const QRgb near = groundAt(place.topLeft() + QPoint(4, 4));
  return qGray(near) > 200 && near != qRgb(255, 255, 255) && groundAt(place.bottomRight() - QPoint(4, 4)) == near;
}

// Where the browser's window lies on the display once the page fills it; *filled
// is false where it did not within the wait (the place as last seen).
inline QRect FilledPagePlace(qulonglong window, bool* filled) {
  QRect place;
  *filled = WaitForProgram([&] {
    place = Geometry(window);
    return place.isValid() && PageFills(place);
  });
  return place;
}

// A program of the desktop a road needs (the window manager, the tray host),
// ended with the case.
class DesktopHelper {
 public:
  DesktopHelper(const QString& program, const QStringList& args) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(program, args);
  }
  ~DesktopHelper() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  bool Runs() { return process_.waitForStarted(10000) && process_.state() == QProcess::Running; }

 private:
  QProcess process_;
};

// Whether a client of the display owns the selection (a window manager's or a
// tray host's), asked of the X server itself.
inline bool SelectionOwned(const QByteArray& name) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  bool owned = false;
  if (xcb_connection_has_error(c) == 0) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (atom != nullptr) {
      xcb_get_selection_owner_reply_t* owner =
          xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
      owned = owner != nullptr && owner->owner != XCB_NONE;
      std::free(owner);
    }
    std::free(atom);
  }
  xcb_disconnect(c);
  return owned;
}

// openbox on the case's display, running once it owns the window manager's
// selection: new windows get the keyboard focus, and windows are minimised,
// maximised and activated as on a person's desktop. Ended with *wm.
inline bool StartWindowManager(std::unique_ptr<DesktopHelper>* wm) {
  wm->reset(new DesktopHelper(OPENBOX, {}));
  return (*wm)->Runs() && WaitForProgram([] { return SelectionOwned("WM_S0"); });
}

// The tray host trayer on the case's display, a panel at the screen's bottom
// right, running once it owns the tray's selection. Ended with *tray.
constexpr int kTrayPanelHeight = 32;
inline bool StartTray(std::unique_ptr<DesktopHelper>* tray) {
  tray->reset(new DesktopHelper(
      TRAYER, {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
               QString::number(kTrayPanelHeight), "--SetDockType", "true", "--transparent", "false"}));
  return (*tray)->Runs() && WaitForProgram([] { return SelectionOwned("_NET_SYSTEM_TRAY_S0"); });
}

// The program's icon in the tray host: a small window of the program's inside
// the host's panel; 0 when none came.
inline qulonglong FindTrayIcon(qint64 pid) {
  qulonglong icon = 0;
  WaitForProgram([&] {
    const QString ids = Xdo({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", ""});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
      const QRect r = Geometry(id.toULongLong());
      if (r.width() <= 64 && r.height() <= 64 &&
          r.bottom() >= QApplication::primaryScreen()->size().height() - kTrayPanelHeight - 8)
        icon = id.toULongLong();
    }
    return icon != 0;
  });
  return icon;
}

// Where the form puts the controls the roads click (window coordinates of the
// top-left corner's distance; they follow forms/Wardline.ui and
// forms/NetworkSettingDialog.ui at 100 % scale).
constexpr int kSettingsButtonFromRight = 155;           // centre of btnSet from the window's right edge
constexpr int kTitleButtonY = 20;                       // centre of the title-bar buttons
constexpr int kMenuEntryX = 90, kMenuFirstEntryY = 25;  // the settings menu's first entry
constexpr int kMenuEntryStep = 34;                      // and each next one that far below
constexpr int kDefaultRadioX = 230, kModeRowY = 72;     // "Current IP Segment" (its text)
constexpr int kSaveX = 259, kSaveFromBottom = 30;       // "Save"
constexpr int kSaveAndRefreshX = 113;                   // "Save and Refresh", on Save's line
constexpr int kDialogWidth = 620;                       // the network-search dialog
constexpr int kCloseFromRight = 22;                     // centre of btnClose from the window's right edge
constexpr int kQuestionWidth = 430;                     // the exit question's page (and the running box's)
// The question's window itself: its title band and its page are native
// windows of that width too, each at another place, so a click aimed by them
// lands elsewhere (on "Exit", from the page).
constexpr int kQuestionMinHeight = 150;
constexpr int kNoticeWidth = 600;                 // the download notice
constexpr int kNoticeMinHeight = 200;             // its title band alone is another native window of that width
constexpr int kOpenX = 72, kOpenFromBottom = 40;  // "Open" on the notice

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
    // The browser stand-in, as strict as the front end, refused no frame the program sent.
    for (const QString& line : ReadText(program_ + "/H5/cefclientbasic.frames.log").split('\n', Qt::SkipEmptyParts)) {
      EXPECT_FALSE(line.startsWith("refused: ")) << line.toStdString();
    }
    // A failed case may leave the back end: end it by its pid file as the program would.
    QFile pid(program_ + "/server/app.pid");
    if (pid.open(QIODevice::ReadOnly)) {
      const qint64 p = pid.readLine().trimmed().toLongLong();
      if (RunsFrom(p, program_)) RunTool("/bin/kill", {QString::number(p)});
    }
  }
  void Shot(const QString& name) {
    QApplication::primaryScreen()->grabWindow(0).save(QString(SCREENSHOT_DIR) + "/" + name);
  }
  // Starts the program and waits for its page; main receives its main window.
  void StartUntilPage(std::unique_ptr<WardlineRun>* run, qulonglong* main) {
    run->reset(new WardlineRun(home_, {}, program_ + "/wardline"));
    ASSERT_TRUE(home_.WaitForLogText("Wardline:: page 0 shown"))
        << home_.LogText().toStdString() << (*run)->Output().toStdString();
    ASSERT_TRUE(WaitForProgram([&] { return (*main = FindWindow((*run)->Pid(), "Omnel Config Tool")) != 0; }));
  }
  // The desktop's opener is asked through xdg-open (Qt looks for it first,
  // whatever the desktop): this script as xdg-open, in OpenerFolder() put
  // first on the program's PATH (set before the start).
  void PutOpenerOnPath(const QString& script) {
    const QString opener = OpenerFolder() + "/xdg-open";
    ASSERT_TRUE(WriteText(opener, script.toUtf8()));
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    home_.Env().insert("PATH", OpenerFolder() + ":" + home_.Env().value("PATH"));
    home_.Env().remove("XDG_CURRENT_DESKTOP");
  }
  QString OpenerFolder() const { return home_.Path("bin"); }
  // The opener put there only writes down what it was given, into the file
  // *record.
  void UseStandInOpener(QString* record) {
    *record = home_.Path("opened");
    // As xdg-open does, it takes one argument and refuses a file URL naming
    // nothing (written down as "refused", with a failing exit).
    ASSERT_NO_FATAL_FAILURE(
        PutOpenerOnPath(QString("#!/bin/bash\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\n"
                                "path=$(printf '%b' \"$(printf '%s' \"${1#file://}\" | sed 's/%/\\\\x/g')\")\n"
                                "if [ $# -ne 1 ] || [ \"${1#file://}\" = \"$1\" ] || [ ! -e \"$path\" ]; then\n"
                                "  echo refused >> '%1.part'; mv '%1.part' '%1'; exit 2\nfi\n"
                                "mv '%1.part' '%1'\n")
                            .arg(*record)));
  }
  // HOME reaches the home through link, and the data folder is the default
  // one below HOME: as most users have it, no data, configuration or
  // documents folder named.
  void HomeThroughLink(const QString& link) {
    home_.Env().insert("HOME", link);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"}) home_.Env().remove(name);
  }
  // The program up to its page with the stand-in opener (its record into
  // *record) and the browser's test channel: the download notice's "Open" roads.
  void StartForOpen(QString* record, std::unique_ptr<WardlineRun>* run, qulonglong* main) {
    ASSERT_NO_FATAL_FAILURE(UseStandInOpener(record));
    OpenBrowserControl();
    ASSERT_NO_FATAL_FAILURE(StartUntilPage(run, main));
  }
  // The browser stand-in takes test commands on a local socket (set before the start).
  void OpenBrowserControl() { home_.Env().insert("HV_BROWSER_CONTROL", home_.Path("browser-control")); }
  // The front end (the browser stand-in, told through its test channel)
  // reports a finished download; notice receives the download notice the
  // program then shows.
  void ReportDownload(const WardlineRun& run, qulonglong* notice) {
    ASSERT_EQ(
        AskBrowser(home_.Path("browser-control"), R"(downloadFile {"speed":10,"progress":100,"isCompleted":true})"),
        "ok");
    ASSERT_TRUE(WaitForProgram([&] {
      return (*notice = FindWindow(run.Pid(), "Dialog", kNoticeWidth, kNoticeMinHeight)) != 0;
    })) << home_.LogText().toStdString();
  }
  // A device search range the back end already keeps, as if saved in an
  // earlier run; a custom one grows the network-search dialog once it is read.
  void KeepRange(bool isDefault, quint32 start, quint32 end) {
    ASSERT_TRUE(WriteText(program_ + "/server/discover.json",
                          QString(R"({"isDefault":%1,"segmentList":[{"start":%2,"end":%3}]})")
                              .arg(isDefault ? "true" : "false")
                              .arg(start)
                              .arg(end)
                              .toUtf8()));
  }
  // A click on an entry (0 the first) of the settings menu the settings
  // button has opened below itself, on the main window with this frame.
  static void ClickSettingsMenuEntry(const QRect& frame, int entry) {
    const QPoint menu(frame.right() - kSettingsButtonFromRight - 12 - 80, frame.top() + kTitleButtonY - 12 + 24 + 10);
    Xdo({"mousemove", QString::number(menu.x() + kMenuEntryX),
         QString::number(menu.y() + kMenuFirstEntryY + entry * kMenuEntryStep)});
    Xdo({"click", "1"});
  }
  // The settings button opens its menu; the menu's first entry the network-search
  // dialog, which dialog receives.
  void OpenNetworkSearch(const WardlineRun& run, qulonglong main, qulonglong* dialog) {
    const QRect frame = Geometry(main);
    Click(main, frame.width() - kSettingsButtonFromRight, kTitleButtonY);
    ASSERT_TRUE(home_.WaitForLogText("Wardline:: settings menu shown")) << home_.LogText().toStdString();
    ClickSettingsMenuEntry(frame, 0);
    ASSERT_TRUE(WaitForProgram([&] { return (*dialog = FindWindow(run.Pid(), "Dialog", kDialogWidth)) != 0; }))
        << home_.LogText().toStdString();
  }

  // Once the run has ended: the cloud stand-in (which the back end's start
  // script starts beside it, printing to the program's terminal) refused
  // nothing the program sent; it is as strict as the cloud.
  static void ExpectNoCloudRefusal(WardlineRun& run) {
    for (const QString& line : run.Output().split('\n', Qt::SkipEmptyParts)) {
      EXPECT_FALSE(line.startsWith("omnel-cloud-standin: refused") ||
                   line.startsWith("omnel-cloud-standin: cannot answer"))
          << line.toStdString();
    }
  }

  // The status token of the program's run, as the program left it for its back end.
  QByteArray StatusToken() const {
    QFile f(program_ + "/server/status.token");
    return f.open(QIODevice::ReadOnly) ? f.readLine(256).trimmed() : QByteArray();
  }
  // The back end's own account of what it keeps, asked with the run's token.
  QJsonObject BackendState() const {
    QByteArray body;
    BackendCall("GET", "/api/app/state", StatusToken(), &body);
    return QJsonDocument::fromJson(body).object();
  }

  WardlineHome home_;
  QString program_;
};

}  // namespace road
