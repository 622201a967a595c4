// The frame side of the main window: form, title bar, tray, first-show
// geometry, drag and resize of the frameless window, and the close sequence.
#include "shell/mainwindow/Wardline.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/signal_notify.h"
#include "resources/IPCStringConstant.h"
#include "shell/mainwindow/WardlineRules.h"
#include "shell/process/BrowserProcess.h"
#include "shell/process/PortProbe.h"
#include "shell/splash/HvSplashScreen.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ShellSession.h"
#include "shell/update/SdkUpdateContext.h"
#include "shell/update/SelfUpdateController.h"
#include "ui_Wardline.h"
#include "util/hvwlog.h"
#include "widgets/HvBadgeButton.h"
#include "widgets/HvTitleAbstractWidget.h"
#include "widgets/HvTitleStyleDialog.h"
#include "widgets/HvToastDialog.h"

namespace {

// The dark frame around the front end; the title-bar buttons take their
// pictures by object name.
const char kFrameStyle[] =
    "QMainWindow#Wardline, QWidget#centralWidget, QWidget#vertiWidget, QWidget#page,"
    " QWidget#page_2 { background-color: #1C1E21; }"
    "QWidget#topWidget { background-color: #24262A; }"
    "QLabel#stLogo { image: url(:/Wardline/Resources/OMNEL_VMS/OMNELVMSLog.svg); }"
    "QWidget#topWidget QPushButton { min-height: 0px; padding: 0px; border: none;"
    " background: transparent; }"
    "QPushButton#btnFileOpen { image: url(:/Wardline/Resources/OMNEL_VMS/fileNormal.svg); }"
    "QPushButton#btnFileOpen:hover { image: url(:/Wardline/Resources/OMNEL_VMS/fileHover.svg); }"
    "QPushButton#btnHelp { image: url(:/Wardline/Resources/OMNEL_VMS/humanHovering.svg); }"
    "QPushButton#btnSet { image: url(:/Wardline/Resources/OMNEL_VMS/settingNormal.svg); }"
    "QPushButton#btnSet:hover { image: url(:/Wardline/Resources/OMNEL_VMS/settingHover.svg); }"
    "QPushButton#btnMin { image: url(:/Wardline/Resources/OMNEL_VMS/minNormal.svg); }"
    "QPushButton#btnMin:hover { image: url(:/Wardline/Resources/OMNEL_VMS/minHover.svg); }"
    "QPushButton#btnMax { image: url(:/Wardline/Resources/OMNEL_VMS/maxNormal.svg); }"
    "QPushButton#btnMax:hover { image: url(:/Wardline/Resources/OMNEL_VMS/maxHover.svg); }"
    "QPushButton#btnClose { image: url(:/Wardline/Resources/OMNEL_VMS/closeNormal.svg); }"
    "QPushButton#btnClose:hover { image: url(:/Wardline/Resources/OMNEL_VMS/closeHover.svg); }";

}  // namespace

Wardline::Wardline(HvSplashScreen* splashScreen, ShellSession* shellSession, QWidget* parent)
    : QMainWindow(parent),
      HvAbstractBaseImpl(this),
      ui(new Ui_Wardline()),
      splash(splashScreen),
      session(shellSession),
      trayIcon(new QSystemTrayIcon(this)),
      systemSettingsAction(new QAction(this)),
      networkSettingsAction(new QAction(this)),
      exitAction(new QAction(this)),
      trayMenu(new QMenu(this)) {
  dayFolderDate = QDate::currentDate();
  ui->setupUi(this);
  setStyleSheet(styleSheet() + kFrameStyle);
  appDir = session != nullptr ? session->programDir() : QCoreApplication::applicationDirPath();

  setWindowTitle(IPCStringConstant::tr("IPCAPP_NAME_CN"));
  HvToastDialog::setDefaultAnchor(this);
  HvToastDialog::instance()->setTheme(
      ".QWidget{     border-radius:5px;     background-color: #333537;}",
      "QLabel{     padding-left: 16px;     padding-right: 16px;     color: rgba(255,255,255,0.80);"
      "     font: 11pt;}",
      ":/Wardline/Resources/Msg/Suc.png", ":/Wardline/Resources/Msg/Error.png",
      ":/Wardline/Resources/Msg/Warning.png");
  if (splash != nullptr) splash->setProgress(30);
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  ui->btnRestore->hide();
  if (splash != nullptr) splash->setProgress(50);
  ui->stackedWidget->setCurrentIndex(0);
  shade = new QWidget(this);
  shade->setStyleSheet("QWidget{background-color:rgba(33,33,33,0.40);}");
  shade->hide();

  connect(ui->btnClose, SIGNAL(clicked()), this, SLOT(slotCloseButtonClick()));
  connect(ui->btnMax, SIGNAL(clicked()), this, SLOT(slotMaxButtonClick()));
  connect(ui->btnRestore, SIGNAL(clicked()), this, SLOT(slotRestoreButtonClick()));
  connect(ui->btnFileOpen, SIGNAL(clicked()), this, SLOT(slotOpenFileButtonClick()));
  setupTrayIcon();

  createFrontEndLinks();
  if (session != nullptr) {
    connect(session->browser(), &BrowserProcess::signalWindowFound, this, &Wardline::slotBrowserWindowFound);
    connect(session->browser(), &BrowserProcess::signalWindowMissing, this, &Wardline::slotBrowserWindowMissing);
  }

  ui->stackedWidget->setCurrentIndex(1);
  if (splash != nullptr) splash->setProgress(80);
  trayIcon->setVisible(QSystemTrayIcon::isSystemTrayAvailable());
  ui->labelWelcome->setText(IPCStringConstant::tr("INITIALIZING"));
  ui->labelValue->setText("0%");
  connect(&serverLoadingTimer, SIGNAL(timeout()), this, SLOT(slotLoadingServerTimer()));
  serverLoadingPercent = 0;
  serverLoadingTimer.start(kLoadingTickMs);
  ui->btnSet->setEnabled(false);

  normalizeStorage();

  connect(&dateTimer, SIGNAL(timeout()), this, SLOT(slotUpdateDateTimer()));
  dateTimer.start(kDateTimerMs);
  showTitleButtons(false);
  ui->btnClose->hide();
  createHelpMenu();
  createSelfUpdate();

  // A termination request (session end, kill) leaves like the tray's Exit.
  int fd = plat::signal_notify_install();
  if (fd >= 0) {
    termination = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(termination, SIGNAL(activated(int)), this, SLOT(slotTerminationRequested()));
  }
}

void Wardline::createSelfUpdate() {
  updateContext = createSdkUpdateContext(appContext());
  if (updateContext == nullptr) return;  // no SDK context: no self-update
  SelfUpdateController::Host host;
  host.window = this;
  host.helpButton = ui->btnHelp;
  host.trayMenu = trayMenu;
  host.trayAnchor = networkSettingsAction;
  host.updatePageAllowed = [this] { return ui->btnMin->isVisible(); };
  host.setWebWindowMode = [this](bool open) { setWebWindowMode(open); };
  host.connectBus = [](QObject* receiver, const char* slot) { connectMessageResponse(0, receiver, slot); };
  host.showHelpMenu = [this] { slotHelpButtonClick(); };
  selfUpdate = new SelfUpdateController(updateContext.get(), host, this);
  // The tray's progress entry shows the help menu, like the help button.
  connect(selfUpdate->downloadProgressAction(), SIGNAL(triggered()), this, SLOT(slotHelpButtonClick()));
  selfUpdate->slotCheckNewestAppVersion();
}

Wardline::~Wardline() { delete browserContainer; }

void Wardline::setupTrayIcon() {
  trayIcon->setIcon(QIcon(":/Wardline/Resources/IPCApp.ico"));
  trayIcon->setToolTip(IPCStringConstant::tr("IPCAPP_NAME_CN"));
  trayMenu->setToolTipsVisible(true);
  networkSettingsAction->setText(IPCStringConstant::tr("IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING"));
  systemSettingsAction->setText(IPCStringConstant::tr("TRAYICON_SHOW_SET"));
  exitAction->setText(IPCStringConstant::tr("TRAYICON_QUIT"));
  trayMenu->addAction(networkSettingsAction);
  trayMenu->addSeparator();
  trayMenu->addAction(systemSettingsAction);
  trayMenu->addSeparator();
  trayMenu->addAction(exitAction);
  trayMenu->setStyleSheet(
      "QMenu{ background: #24262A; border: 0px; width: 160px;}QMenu:pressed{ background: #1C1E21;}"
      "QMenu::item{ font-size: 14px; color: #FFFFFF; padding: 12px 20px 10px 17px;}"
      "QMenu::item:selected{ background: #34373D;}QMenu::item:pressed{ color: #898989;}"
      "QMenu::separator{ height: 1px; background: #606060;}");
  connect(exitAction, SIGNAL(triggered()), this, SLOT(close()));
  connect(networkSettingsAction, SIGNAL(triggered()), this, SLOT(slotShowNetworkSettings()));
  connect(systemSettingsAction, SIGNAL(triggered()), this, SLOT(slotShowSystemSettings()));
  trayIcon->setContextMenu(trayMenu);
  connect(trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
          SLOT(slotActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason)));
}

int Wardline::currentPage() const { return ui->stackedWidget->currentIndex(); }

void Wardline::showToast(const QString& text, int durationMs) {
  hvwlog_print(kHvShellLogModule, 2, "Wardline:: toast: %s\n", text.toUtf8().constData());
  HvAbstractBaseImpl::showToast(text, durationMs);
}

void Wardline::raiseMainWindow() {
  hvwlog_print(kHvShellLogModule, 2, "Wardline:: raised by another start\n");
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void Wardline::hideToTray() {
  hide();
  closeMode = 1;
  AppGlobals::instance().setHiddenToTray(true);
  hvwlog_print(kHvShellLogModule, 2, "Wardline:: hidden to the tray\n");
}

void Wardline::setWebWindowMode(bool open) {
  ShellContext* ctx = appContext();
  if (ctx != nullptr) ctx->MessageForward(&windowModeRequestId, kHvVmsId, open, "web", "windowMode");
}

void Wardline::showTitleButtons(bool show) {
  for (QWidget* w : {static_cast<QWidget*>(ui->btnHelp), static_cast<QWidget*>(ui->btnFileOpen),
                     static_cast<QWidget*>(ui->btnSet), static_cast<QWidget*>(ui->btnMin),
                     static_cast<QWidget*>(ui->btnMax), ui->verticalWidget11_3}) {
    w->setVisible(show);
  }
  if (show && !ui->btnRestore->isHidden()) ui->btnMax->hide();
}

void Wardline::slotActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason) {
  if (reason != QSystemTrayIcon::Trigger) return;
  raiseMainWindow();
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
}

void Wardline::slotMaxButtonClick() { showMaximized(); }

void Wardline::slotRestoreButtonClick() { showNormal(); }

void Wardline::slotOpenFileButtonClick() {
  // Opened by the desktop, never through a command line built from the folder name.
  ui->btnFileOpen->clearCount();
  QDesktopServices::openUrl(QUrl::fromLocalFile(storageFolder()));
}

void Wardline::slotWebDownloadSuccess() {
  setWebWindowMode(true);
  showToast(dayFolder(storageFolder(), QDate::currentDate()), 3000);
  setWebWindowMode(false);
}

void Wardline::slotUpdateDateTimer() {
  QDate today = QDate::currentDate();
  if (today == dayFolderDate) return;
  sendToFrontEnd("updateFilePath", jsonObjectText("filePath", dayFolder(storageFolder(), today)));
  dayFolderDate = today;  // once per new day, not at every tick after it
}

void Wardline::applyFirstShowGeometry() {
  QDesktopWidget* desktop = QApplication::desktop();
  int number = desktop->screenNumber(this);
  QList<QScreen*> screens = QGuiApplication::screens();
  if (number < 0 || number >= screens.size()) {
    hvwlog_print(kHvShellLogModule, 2, "Wardline:: first show on no screen (%d)\n", number);
    return;
  }
  QScreen* screen = screens[number];
  FirstShowGeometry g = firstShowGeometry(screen->availableGeometry(), screen->logicalDotsPerInch(),
                                          screen->devicePixelRatio(), number == 0);
  dpiScale = g.scale;
  hvwlog_print(kHvShellLogModule, 2, "Wardline:: first show on screen %d: %dx%d at (%d,%d)\n", number, g.width,
               g.height, g.x, g.y);
  if (g.min_width > 0) setMinimumWidth(g.min_width);
  if (g.min_height > 0) setMinimumHeight(g.min_height);
  resize(g.width, g.height);
  move(g.x, g.y);
}

void Wardline::showEvent(QShowEvent* event) {
  activateWindow();
  AppGlobals::instance().setHiddenToTray(false);
  QMainWindow::showEvent(event);
  if (ShellContext* ctx = appContext()) ctx->SetLanguage(0);
  QTranslator* translator = AppGlobals::instance().translator();
  if (translator->load("wardline_en.qm", ":/Wardline", "", "")) {
    QCoreApplication::installTranslator(translator);
  }
  emit LanguageChanged();
  ui->retranslateUi(this);
  if (!firstSizingDone) {
    firstSizingDone = true;
    applyFirstShowGeometry();
  }
  int ports = session != nullptr ? session->portCheckResult() : kPortsFree;
  if (ports != kPortsFree) showToast(QString::fromLatin1(portBusyText(ports)), 3000);
}

void Wardline::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
  if (event->type() == QEvent::WindowStateChange && !ui->btnMin->isHidden()) {
    bool maximized = windowState() == Qt::WindowMaximized;
    ui->btnRestore->setVisible(maximized);
    ui->btnMax->setVisible(!maximized);
  }
  QMainWindow::changeEvent(event);
}

void Wardline::mousePressEvent(QMouseEvent* event) {
  if (ui->btnMin->isHidden()) return;  // no drag or resize before the front end is shown
  if (event->button() == Qt::RightButton) return;
  if (event->button() != Qt::LeftButton) {
    QMainWindow::mousePressEvent(event);
    return;
  }
  QWindow* handle = windowHandle();
  if (handle == nullptr) return;
  static const Qt::Edges kEdges[] = {
      Qt::Edges(),  Qt::TopEdge,  Qt::BottomEdge,  Qt::LeftEdge,  Qt::RightEdge,
      Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge, Qt::BottomEdge | Qt::LeftEdge,
      Qt::BottomEdge | Qt::RightEdge};
  int region = hitTestBorder(frameGeometry(), event->globalPos());
  if (region == 0) {
    handle->startSystemMove();
  } else {
    handle->startSystemResize(kEdges[region]);
  }
  event->ignore();
}

void Wardline::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!ui->btnMin->isHidden() && ui->topWidget->geometry().contains(event->pos())) {
    if (isMaximized()) slotRestoreButtonClick(); else slotMaxButtonClick();
  }
  event->ignore();
}

void Wardline::slotCloseButtonClick() {
  if (closeMode == 1) {
    hideToTray();
    return;
  }
  HvTitleStyleDialog dialog(this);
  auto* page = new HvTitleAbstractWidget(&dialog);
  page->setFixedSize(430, 120);
  page->setStyleSheet("QWidget{ background: #3d454e;}");
  auto* layout = new QVBoxLayout(page);
  auto* label = new QLabel(IPCStringConstant::tr("CLOSE_WIDGET_LABEL"), page);
  label->setStyleSheet("QLabel{ font: 14px; padding-left: 23px; color:rgba(255, 255, 255, 0.8);}");
  auto* toTray = new QCheckBox(IPCStringConstant::tr("CLOSE_WIDGET_CHECKBOX_NAME"), page);
  toTray->setStyleSheet(
      "QCheckBox{ font: 14px; padding-left: 23px; color:rgba(255, 255, 255, 0.8);}"
      "QCheckBox::indicator{ width: 16px; height: 16px; image: "
      "url(:/Wardline/Resources/OMNEL_VMS/checkBoxNormal.svg);}"
      "QCheckBox::indicator:unchecked{image: "
      "url(:/Wardline/Resources/OMNEL_VMS/checkBoxUncheckNormal.svg);}");
  layout->addWidget(label);
  layout->addWidget(toTray);
  dialog.setContentWidget(page);
  dialog.setTitle(IPCStringConstant::tr("TRAYICON_QUIT"));
  dialog.setOKButtonText(IPCStringConstant::tr("TRAYICON_QUIT"));
  setWebWindowMode(true);
  int result = dialog.exec();
  setWebWindowMode(false);
  if (result != 1) return;
  if (ShellContext* ctx = appContext()) ctx->SaveTrayOnClose(toTray->isChecked() ? 1 : 0);
  if (toTray->isChecked()) {
    hideToTray();
  } else {
    close();
  }
}

void Wardline::close() {
  QMainWindow::close();
  if (closeMode != 1) QCoreApplication::quit();
}

void Wardline::slotTerminationRequested() {
  int sig = plat::signal_notify_take(static_cast<int>(termination->socket()));
  hvwlog_print(kHvShellLogModule, 2, "Wardline:: termination requested (signal %d)\n", sig);
  closeMode = 0;  // a termination request always ends the program and its processes
  close();
}

void Wardline::closeEvent(QCloseEvent* event) {
  if (closeMode == 1) {
    hideToTray();
    event->ignore();
    return;
  }
  sendToFrontEnd("close", QString());
  if (session != nullptr) session->endProcesses();
  hvwlog_print(kHvShellLogModule, 2, "Wardline:: closed\n");
  event->accept();
  QCoreApplication::quit();
}
