// The process side of the main window: the back end left from an earlier run,
// the port probes, the back end's and the browser's start, the embedding of the
// browser window, the loading page and the browser restart.
#include "shell/mainwindow/Wardline.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSslCertificate>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextStream>
#include <QWebSocketServer>
#include <QWindow>

#include "context/deployment_settings.h"
#include "platform/fs.h"
#include "platform/process_end.h"
#include "platform/process_spawn.h"
#include "shell/bridge/IPCAppVMSPushClientManager.h"
#include "shell/bridge/LocalStatusToken.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "shell/bridge/WebSocketConnectWidget.h"
#include "shell/mainwindow/WardlineRules.h"
#include "shell/startup/AppGlobals.h"
#include "shell/system/NativeWindowFinder.h"
#include "shell/system/SystemHelpers.h"
#include "util/hvwlog.h"


// Ends a back end left by an earlier run, going by the id in server/app.pid. No file means nothing
// to do. Every failure is only logged, so the caller is not told whether a back end is still
// running.
void Wardline::killStaleBackend() {
  QByteArray pidFile = (appDir_ + "/server/app.pid").toLocal8Bit();
  if (!plat::fs_exists(pidFile.constData())) return;
  int32_t pid = 0;
  if (plat::pid_file_read(pidFile.constData(), &pid) != 0) {
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: app.pid holds no process id, nothing ended\n");
    return;
  }
  QByteArray folder = (appDir_ + "/server").toLocal8Bit();
  // The system can give an old process id to another program once the back end is gone, so the id
  // alone proves nothing. Only a process running from our server folder is ended.
  if (!plat::process_runs_from(pid, folder.constData())) {
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: pid %d is not our back end, left alone\n",
                 static_cast<int>(pid));
    return;
  }
  int rc = plat::process_end_in_folder(pid, folder.constData(), kProcessEndWaitMs);
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: back end %d %s\n", static_cast<int>(pid),
               rc == 0 ? "ended" : "did not end");
}

// Tests the ports by listening on them. portCheckResult_ stays 0 when all three can be taken,
// otherwise it holds the code of the first busy one: with 8100 free and 8101 in use it becomes 3,
// and 7568 is not tried.
void Wardline::probePorts() {
  portCheckResult_ = 0;
  struct Probe { const char* name; quint16 port; int result; };
  const Probe probes[] = {{"Check8100 Server", 8100, 2},
                          {"Check8101 Server", 8101, 3},
                          {"Check7568 Server", 7568, 1}};
  QList<QWebSocketServer*> servers;
  for (const Probe& p : probes) {
    auto* server = new QWebSocketServer(p.name, QWebSocketServer::NonSecureMode, this);
    // Appended before listen() is tried, so the probe that fails is also deleted below.
    servers.append(server);
    if (!server->listen(QHostAddress::Any, p.port)) {
      portCheckResult_ = p.result;
      hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: port %u is in use\n", p.port);
      break;
    }
  }
  // The probes must let go of their ports here: one still listening would keep the back end from
  // taking its port.
  for (QWebSocketServer* server : servers) {
    server->close();
    delete server;
  }
}

// Makes a new token at each call. createFrontEndLinks passes statusToken_ to the status client and
// the bridge, so it needs the token made here first.
void Wardline::startBackend() {
  // The back end learns this start's status token privately, before it starts.
  statusToken_ = makeLocalStatusToken();
  if (!writeLocalStatusToken(appDir_ + "/server", statusToken_)) {
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: status token not written\n");
  }
  QString script = appDir_ + "/server/start.sh";
  // Program and folder as separate arguments: no shell ever sees the path.
  int32_t pid = 0;
  // Success means only that start.sh was launched, not that the back end is ready. The script's
  // pid is dropped; killStaleBackend works from app.pid instead.
  bool ok = plat::process_spawn(script.toLocal8Bit().constData(), nullptr,
                                (appDir_ + "/server").toLocal8Bit().constData(), &pid) == 0;
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: back end start %s\n", ok ? "requested" : "failed");
}

// Writes the bridge key, starts the browser and records its pid, by which the window polls and
// endBrowser find it. The key comes from bridge_, so createFrontEndLinks has to run first.
void Wardline::startBrowser() {
  hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "strat CEF \n");
  plat::process_reap(0);  // children that ended (an earlier browser, start.sh)
  // The bridge admits only the client that presents this start's key; the
  // browser reads it from an owner-only file in the private runtime folder.
  char folder[512] = {};
  QByteArray keyPath;
  if (getPrivateRuntimeFolder(folder, sizeof(folder)) == 0 && bridge_ != nullptr) {
    const QString path = QString::fromLocal8Bit(folder) + "/bridge.key";
    if (writeSecretFile(path, bridge_->clientKey())) keyPath = path.toLocal8Bit();
  }
  // A missing key does not stop the start: the browser is then launched with an empty path
  // argument.
  if (keyPath.isEmpty()) {
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: bridge key not written, the browser cannot connect\n");
  }
  // The array points into keyPath's buffer, so keyPath must stay unchanged until the spawn call
  // returns. The null pointer ends the list.
  const char* args[] = {"--bridge-key-file", keyPath.constData(), nullptr};
  int32_t pid = 0;
  if (plat::process_spawn((appDir_ + "/H5/cefclientbasic").toLocal8Bit().constData(), args,
                          (appDir_ + "/H5").toLocal8Bit().constData(), &pid) == 0) {
    browserPid_ = pid;
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: browser started, pid %lld\n",
                 static_cast<long long>(pid));
  } else {
    browserPid_ = 0;
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: browser did not start\n");
  }
}

// Does nothing for 0, which stands for no browser, nor for 1, the system's init process.
void Wardline::endBrowser() {
  if (browserPid_ <= 1) return;
  QByteArray folder = (appDir_ + "/H5").toLocal8Bit();
  plat::process_end_in_folder(static_cast<int32_t>(browserPid_), folder.constData(),
                              kProcessEndWaitMs);
  // An ended child stays in the process table until its parent collects it. The pid is cleared
  // after that, so a later call cannot hit a process that was given the same number.
  plat::process_reap(static_cast<int32_t>(browserPid_));
  browserPid_ = 0;
}

namespace {

// The roots the deployment pins for the local back end (its own CA): the
// status client trusts them besides the system's.
QList<QSslCertificate> localBackendRoots() {
  DeploymentSettings settings;
  settings.LoadFolders(DeploymentSettings::ProgramDir(), AppGlobals::instance().dataFolder());
  QList<QSslCertificate> roots;
  for (int n = 1; n <= deployment_keys::kMaxPins; ++n) {
    const std::string& pattern = settings.Get(deployment_keys::PinPattern(n));
    // Only pins for exactly these two host names count; pins for other hosts add no roots here.
    if (pattern != "localhost" && pattern != "127.0.0.1") continue;
    const std::string key = deployment_keys::PinRoots(n);
    // The value is a comma-separated list. Blanks around a path are trimmed and empty entries
    // skipped, so "a.pem, ,b.pem" names two files.
    for (const QString& path : QString::fromStdString(settings.Get(key)).split(',')) {
      if (path.trimmed().isEmpty()) continue;
      std::string file = settings.ResolveAgainst(key, path.trimmed().toStdString());
      // A file that cannot be read yields an empty list, so it adds nothing and raises no error.
      roots += QSslCertificate::fromPath(QString::fromStdString(file), QSsl::Pem);
    }
  }
  return roots;
}

}  // namespace

// Gives the same roots and token to the status client and the bridge, then ties their signals to
// the window's slots. Both can ask for a page change, and both requests end in slotShowCEF.
void Wardline::createFrontEndLinks() {
  const QList<QSslCertificate> roots = localBackendRoots();
  AppGlobals::instance().pushClientManager()->client()->setTrustedRoots(roots);
  statusClient_ = new WebSocketConnectWidget(
      AppGlobals::instance().pushClientManager()->client(), statusToken_, this);
  connect(statusClient_, &WebSocketConnectWidget::signalShowCEF, this, &Wardline::slotShowCEF);
  bridge_ = new MyWebSocketServer(this, statusToken_);
  bridge_->setTrustedRoots(roots);
  connect(bridge_, &MyWebSocketServer::signalRestartCEF, this, &Wardline::slotRestartCEF);
  connect(bridge_, &MyWebSocketServer::signalReLoadWeb, this, &Wardline::slotReLoadWeb);
  connect(bridge_, &MyWebSocketServer::signalShowCEF, this, &Wardline::slotShowCEF);
  connect(bridge_, &MyWebSocketServer::signalDownloadSuccess, this,
          &Wardline::slotWebDownloadSuccess);
  connect(bridge_, &MyWebSocketServer::signalStartServerFailed, this,
          &Wardline::slotStartServerFailed);
  connect(bridge_, &MyWebSocketServer::signalShowToast, this,
          [this](const QString& text, int durationMs) { showToast(text, durationMs); });
}

void Wardline::sendToFrontEnd(const QString& message, const QString& data) {
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: to the front end: %s %s\n",
               message.toUtf8().constData(), data.toUtf8().constData());
  // Nothing is queued: a message sent before the bridge exists is logged and dropped.
  if (bridge_ != nullptr) bridge_->sendMessage(message, data);
}

// Each tick looks for the browser's window until it is found or the polls run out. The first tick
// that finds the main window visible and not maximized also sizes it, once only.
void Wardline::slotLoadingWebTimer() {
  if (isVisible() && !isMaximized() && !firstSizingDone_) {
    firstSizingDone_ = true;
    if (QScreen* s = screen()) {
      // 96 dpi is scale 1. A logical 96 dpi with a pixel ratio of 1.5 gives 1.5, and so a window
      // of 1920 x 981.
      dpiScale_ = static_cast<float>(s->logicalDotsPerInch() * s->devicePixelRatio() / 96.0);
      resize(static_cast<int>(dpiScale_ * 1280), static_cast<int>(dpiScale_ * 654));
    }
  }
  quintptr id = finder_->find(kBrowserClass, kBrowserTitle, browserPid_);
  if (id == 0) id = finder_->find(kBrowserClass, kBrowserTitle, browserPid_);
  if (id == 0) {
    // Counted before the comparison, so kWebPollLimit misses pass silently and the next one gives
    // up.
    if (++webLoadingPolls_ <= kWebPollLimit) return;
    showToast("Start failed, please close and restart again", 1500);
    webLoadingTimer_.stop();
    showTitleButtons(true);
    return;
  }
  webLoadingTimer_.stop();
  webLoadingPolls_ = 0;
  hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "strat CEF Web successfull\n");
  embedBrowserWindow(id, true);
}

// Replaces whatever the layout holds with a container around the browser's window. Both the first
// start and a restart come through here.
void Wardline::embedBrowserWindow(quintptr id, bool firstEmbed) {
  while (QLayoutItem* item = localSettingLayout_->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so the widget is handled separately. The
    // old container is left out because it is deleted directly after the loop.
    if (item->widget() != nullptr && item->widget() != browserContainer_) {
      item->widget()->deleteLater();
    }
    delete item;
  }
  delete browserContainer_;
  browserContainer_ = nullptr;
  QWindow* foreign = QWindow::fromWinId(static_cast<WId>(id));
  // The container takes ownership of the foreign QWindow, so deleting the container is enough to
  // free both.
  browserContainer_ = QWidget::createWindowContainer(foreign, nullptr);
  if (firstEmbed) browserContainer_->resize(1264, 606);
  localSettingLayout_->addWidget(browserContainer_);
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: browser window 0x%llx embedded, pid %lld\n",
               static_cast<unsigned long long>(id), browserPid_);
}

// Shows the current value, then advances it: the first tick shows 0%, the hundredth 99%. From
// there the value stands still and the close button is visible.
void Wardline::slotLoadingServerTimer() {
  labelValue_->setText(QString("%1%").arg(serverLoadingPercent_));
  progressBar_->setValue(serverLoadingPercent_);
  if (serverLoadingPercent_ >= 99) btnClose_->show();
  serverLoadingPercent_ = nextLoadingPercent(serverLoadingPercent_);
}

QString Wardline::storageFolder() const {
  ShellContext* ctx = appContext();
  return ctx != nullptr ? QString::fromLocal8Bit(ctx->GetExternalDataPath()) : QString();
}

void Wardline::normalizeStorage() {
  ShellContext* ctx = appContext();
  if (ctx == nullptr) return;
  QByteArray folder = normalizeStorageFolder(storageFolder()).toLocal8Bit();
  // The running setting changes only once the folder has been saved, so a failed save leaves the
  // old one in use.
  if (ctx->SaveExternalDataPath(folder.constData()) == 0) {
    ctx->SetExternalDataPath(folder.constData());
  }
}

// Sends the front end its address and today's folder, both worked out anew at each call, and ends
// the loading display. createFrontEndLinks must have run, as statusClient_ is used at the end.
void Wardline::slotReLoadWeb() {
  // The override file sits beside the program folder, never in the working folder.
  QString overrideLine = readFrontEndOverride(QDir(appDir_).absoluteFilePath("../url.txt"));
  sendToFrontEnd("loadUrl", jsonObjectText("url", frontEndAddress(overrideLine)));
  sendToFrontEnd("updateFilePath",
                 jsonObjectText("filePath", dayFolder(storageFolder(), QDate::currentDate())));
  // Left running, the timer would overwrite the 99% with its own lower count at the next tick.
  serverLoadingTimer_.stop();
  progressBar_->setValue(99);
  labelValue_->setText("99%");
  btnSet_->setEnabled(true);
  btnClose_->show();
  statusClient_->setVmsId(kHvVmsId);
}

void Wardline::slotShowCEF(int page) {
  stackedWidget_->setCurrentIndex(page);
  if (page == 1) {
    serverLoadingPercent_ = 0;
    serverLoadingTimer_.start(kLoadingTickMs);
    return;
  }
  if (page == 0) {
    showTitleButtons(true);
    // The maximize button shows only while the restore button is hidden, so the two never appear
    // together.
    btnMax_->setVisible(btnRestore_->isHidden());
  }
}

// The close message goes out while the old browser still runs; only then is it ended.
void Wardline::slotRestartCEF() {
  sendToFrontEnd("close", QString());
  endBrowser();
  // The new browser starts a second later, without blocking the window meanwhile.
  QTimer::singleShot(1000, this, [this] {
    // Must come before the polling, which searches by the browserPid_ set here.
    startBrowser();
    reembedPolls_ = 0;
    reembedTimer_.start(kWebPollMs);
  });
}

// The restart's counterpart of slotLoadingWebTimer, with its own counter and timer. It leaves the
// main window's size alone and embeds without the fixed first size.
void Wardline::slotReembedPoll() {
  quintptr id = finder_->find(kBrowserClass, kBrowserTitle, browserPid_);
  if (id == 0) {
    if (++reembedPolls_ <= kWebPollLimit) return;
    reembedTimer_.stop();
    showToast("Start failed, please close and restart again", 1500);
    showTitleButtons(true);
    return;
  }
  reembedTimer_.stop();
  embedBrowserWindow(id, false);
}

void Wardline::slotStartServerFailed() {
  // Only informs the user: no timer is stopped and no process ended here.
  showToast("Start Failed! Please close and restart later.", 10000);
}
