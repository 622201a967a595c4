// The front-end side of the main window: the bridge and the status client, the
// embedding of the browser window the session found, the loading page, the
// front end's address and day folder, and the browser restart.
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include "shell/bridge/IPCAppVMSPushClientManager.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "shell/bridge/WebSocketConnectWidget.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/mainwindow/WardlineRules.h"
#include "shell/process/BrowserProcess.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ShellSession.h"
#include "shell/system/NativeWindowFinder.h"
#include "ui_Wardline.h"
#include "util/hvwlog.h"

void Wardline::createFrontEndLinks() {
  IPCWebSocketClinet* client = AppGlobals::instance().pushClientManager()->client();
  QString token;
  QList<QSslCertificate> roots;
  if (session != nullptr) {
    roots = session->localBackendRoots();
    token = session->statusToken();
  }
  client->setTrustedRoots(roots);
  statusClient = new WebSocketConnectWidget(client, token, this);
  connect(statusClient, &WebSocketConnectWidget::signalShowCEF, this, &Wardline::slotShowCEF);
  bridge = new MyWebSocketServer(this, token);
  // The browser may be running already with the session's key.
  if (session != nullptr) bridge->setClientKey(session->bridgeKey());
  // Read at each health request: the back end makes its CA at its first start.
  bridge->setTrustedRootsSource(
      [this] { return session != nullptr ? session->localBackendRoots() : QList<QSslCertificate>(); });
  connect(bridge, &MyWebSocketServer::signalRestartCEF, this, &Wardline::slotRestartCEF);
  connect(bridge, &MyWebSocketServer::signalReLoadWeb, this, &Wardline::slotReLoadWeb);
  connect(bridge, &MyWebSocketServer::signalShowCEF, this, &Wardline::slotShowCEF);
  connect(bridge, &MyWebSocketServer::signalDownloadSuccess, this, &Wardline::slotWebDownloadSuccess);
  connect(bridge, &MyWebSocketServer::signalStartServerFailed, this, &Wardline::slotStartServerFailed);
  connect(bridge, &MyWebSocketServer::signalPortBusy, this, &Wardline::showPortBusyNotice);
}

void Wardline::sendToFrontEnd(const QString& message, const QString& data) {
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: to the front end: %s %s\n", message.toUtf8().constData(),
               data.toUtf8().constData());
  if (bridge != nullptr) bridge->sendMessage(message, data);
}

void Wardline::slotBrowserWindowFound(quintptr windowId, bool firstStart) { embedBrowserWindow(windowId, firstStart); }

void Wardline::slotBrowserWindowMissing() {
  showToast("Start failed, please close and restart again", 1500);
  showTitleButtons(true);
}

void Wardline::embedBrowserWindow(quintptr id, bool firstEmbed) {
  while (QLayoutItem* item = ui->localSettingLayout->takeAt(0)) {
    if (item->widget() != nullptr && item->widget() != browserContainer) item->widget()->deleteLater();
    delete item;
  }
  delete browserContainer;
  browserContainer = nullptr;
  browserWindow = QWindow::fromWinId(static_cast<WId>(id));
  browserContainer = QWidget::createWindowContainer(browserWindow, nullptr);
  browserContainer->installEventFilter(this);
  if (firstEmbed) browserContainer->resize(1264, 606);
  ui->localSettingLayout->addWidget(browserContainer);
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: browser window 0x%llx embedded, pid %lld\n",
               static_cast<unsigned long long>(id),
               static_cast<long long>(session != nullptr ? session->browser()->pid() : 0));
}

// The browser's window is handed back to the display's root before the
// browser is ended, as an embedder lets go of an embedded window: held in the
// container after its owner ended it, any later call naming it (the hide at
// exit, a frame lookup, the container's own end) fails with BadWindow, and a
// container going first would take the browser's window down with its own.
void Wardline::releaseBrowserWindow() {
  if (browserContainer == nullptr) return;
  releaseNativeWindow(browserWindow);
  delete browserContainer;  // with it the browser's QWindow, which leaves the X window itself alone
  browserContainer = nullptr;
  browserWindow = nullptr;
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: browser window released\n");
}

void Wardline::placeBrowserWindow() {
  if (browserContainer == nullptr || browserWindow == nullptr) return;
  // Sized before it knew it had a native window of its own (a container shown
  // into a window already up, after a browser restart), the container placed
  // the browser's window by its own offset in the main window (the border's
  // width right, the title bar's height down) inside itself: the page sits at
  // the container's corner, as after the first show.
  browserWindow->setGeometry(QRect(QPoint(0, 0), browserContainer->size()));
}

void Wardline::slotLoadingServerTimer() {
  ui->labelValue->setText(QString("%1%").arg(serverLoadingPercent));
  ui->progressBar->setValue(serverLoadingPercent);
  if (serverLoadingPercent >= 99) ui->btnClose->show();
  serverLoadingPercent = nextLoadingPercent(serverLoadingPercent);
}

QString Wardline::storageFolder() const {
  ShellContext* ctx = appContext();
  return ctx != nullptr ? QString::fromLocal8Bit(ctx->GetExternalDataPath()) : QString();
}

void Wardline::normalizeStorage() {
  ShellContext* ctx = appContext();
  if (ctx == nullptr) return;
  QByteArray folder = normalizeStorageFolder(storageFolder()).toLocal8Bit();
  if (ctx->SaveExternalDataPath(folder.constData()) == 0) ctx->SetExternalDataPath(folder.constData());
}

void Wardline::slotReLoadWeb() {
  // The override file sits beside the program folder, never in the working folder.
  QString overrideLine = readFrontEndOverride(QDir(appDir).absoluteFilePath("../url.txt"));
  sendToFrontEnd("loadUrl", jsonObjectText("url", frontEndAddress(overrideLine)));
  sendToFrontEnd("updateFilePath", jsonObjectText("filePath", dayFolder(storageFolder(), QDate::currentDate())));
  serverLoadingTimer.stop();
  ui->progressBar->setValue(99);
  ui->labelValue->setText("99%");
  ui->btnSet->setEnabled(true);
  ui->btnClose->show();
  statusClient->setVmsId(kHvVmsId);
}

void Wardline::slotShowCEF(int page) {
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: page %d shown\n", page);
  ui->stackedWidget->setCurrentIndex(page);
  if (page == 1) {
    serverLoadingPercent = 0;
    serverLoadingTimer.start(kLoadingTickMs);
    return;
  }
  if (page == 0) showTitleButtons(true);
}

void Wardline::slotRestartCEF() {
  sendToFrontEnd("close", QString());
  if (session != nullptr) session->browser()->restart();
}

void Wardline::slotStartServerFailed() { showToast("Start Failed! Please close and restart later.", 10000); }
