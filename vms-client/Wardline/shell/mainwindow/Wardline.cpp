// The frame side of the main window: form, title bar, tray, first-show
// geometry, drag and resize of the frameless window, and the close sequence.
#include "shell/mainwindow/Wardline.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/signal_notify.h"
#include "resources/IPCStringConstant.h"
#include "shell/mainwindow/WardlineRules.h"
#include "shell/splash/HvSplashScreen.h"
#include "shell/startup/AppGlobals.h"
#include "shell/system/NativeWindowFinder.h"
#include "shell/update/SdkUpdateContext.h"
#include "shell/update/SelfUpdateController.h"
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

QPushButton* titleButton(QWidget* parent, const char* name, int w, int h) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFixedSize(w, h);
  b->setCursor(Qt::PointingHandCursor);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

Wardline::Wardline(HvSplashScreen* splash, QWidget* parent)
    : QMainWindow(parent),
      HvAbstractBaseImpl(this),
      splash_(splash),
      appDir_(QCoreApplication::applicationDirPath()),
      finder_(new NativeWindowFinder()),
      trayIcon_(new QSystemTrayIcon(this)),
      trayMenu_(new QMenu(this)),
      systemSettingsAction_(new QAction(this)),
      networkSettingsAction_(new QAction(this)),
      exitAction_(new QAction(this)) {
  dayFolderDate_ = QDate::currentDate();
  setupUi();

  killStaleBackend();
  probePorts();
  startBackend();

  setWindowTitle(IPCStringConstant::tr("IPCAPP_NAME_CN"));
  HvToastDialog::setDefaultAnchor(this);
  HvToastDialog::instance()->setTheme(
      ".QWidget{     border-radius:5px;     background-color: #333537;}",
      "QLabel{     padding-left: 16px;     padding-right: 16px;     color: rgba(255,255,255,0.80);"
      "     font: 11pt;}",
      ":/Wardline/Resources/Msg/Suc.png", ":/Wardline/Resources/Msg/Error.png",
      ":/Wardline/Resources/Msg/Warning.png");
  if (splash_ != nullptr) splash_->setProgress(30);
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint);
  btnRestore_->hide();
  if (splash_ != nullptr) splash_->setProgress(50);
  stackedWidget_->setCurrentIndex(0);

  connect(btnClose_, SIGNAL(clicked()), this, SLOT(slotCloseButtonClick()));
  connect(btnMax_, SIGNAL(clicked()), this, SLOT(slotMaxButtonClick()));
  connect(btnRestore_, SIGNAL(clicked()), this, SLOT(slotRestoreButtonClick()));
  connect(btnFileOpen_, SIGNAL(clicked()), this, SLOT(slotOpenFileButtonClick()));
  connect(btnMin_, SIGNAL(clicked()), this, SLOT(showMinimized()));
  setupTrayIcon();

  createFrontEndLinks();

  startBrowser();
  connect(&webLoadingTimer_, SIGNAL(timeout()), this, SLOT(slotLoadingWebTimer()));
  webLoadingPolls_ = 0;
  webLoadingTimer_.start(kWebPollMs);
  connect(&reembedTimer_, SIGNAL(timeout()), this, SLOT(slotReembedPoll()));

  stackedWidget_->setCurrentIndex(1);
  if (splash_ != nullptr) splash_->setProgress(80);
  trayIcon_->setVisible(QSystemTrayIcon::isSystemTrayAvailable());
  labelWelcome_->setText(IPCStringConstant::tr("INITIALIZING"));
  labelValue_->setText("0%");
  connect(&serverLoadingTimer_, SIGNAL(timeout()), this, SLOT(slotLoadingServerTimer()));
  serverLoadingPercent_ = 0;
  serverLoadingTimer_.start(kLoadingTickMs);
  btnSet_->setEnabled(false);

  normalizeStorage();

  connect(&dateTimer_, SIGNAL(timeout()), this, SLOT(slotUpdateDateTimer()));
  dateTimer_.start(kDateTimerMs);
  showTitleButtons(false);
  btnClose_->hide();
  createHelpMenu();
  createSelfUpdate();

  // A termination request (session end, kill) leaves like the tray's Exit.
  int fd = plat::signal_notify_install();
  if (fd >= 0) {
    termination_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(termination_, SIGNAL(activated(int)), this, SLOT(slotTerminationRequested()));
  }
}

void Wardline::createSelfUpdate() {
  updateContext_ = createSdkUpdateContext(appContext());
  if (updateContext_ == nullptr) return;  // no SDK context: no self-update
  SelfUpdateController::Host host;
  host.window = this;
  host.helpButton = btnHelp_;
  host.trayMenu = trayMenu_;
  host.trayAnchor = networkSettingsAction_;
  host.updatePageAllowed = [this] { return btnMin_->isVisible(); };
  host.setWebWindowMode = [this](bool open) { setWebWindowMode(open); };
  host.connectBus = [](QObject* receiver, const char* slot) { connectMessageResponse(0, receiver, slot); };
  host.showHelpMenu = [this] { slotHelpButtonClick(); };
  selfUpdate_ = new SelfUpdateController(updateContext_.get(), host, this);
  // The tray's progress entry shows the help menu, like the help button.
  connect(selfUpdate_->downloadProgressAction(), SIGNAL(triggered()), this, SLOT(slotHelpButtonClick()));
  selfUpdate_->slotCheckNewestAppVersion();
}

Wardline::~Wardline() {
  delete browserContainer_;
  delete finder_;
}

void Wardline::setupUi() {
  setObjectName("Wardline");
  resize(1264, 654);
  setMinimumSize(1264, 615);
  setStyleSheet(QString("\nQWidget\n{\n\tfont-family: MicroSoft YaHei;\n}\n") + kFrameStyle);
  auto* central = new QWidget(this);
  central->setObjectName("centralWidget");
  auto* vertical = new QVBoxLayout(central);
  vertical->setSpacing(0);
  vertical->setContentsMargins(0, 0, 0, 0);

  topWidget_ = new QWidget(central);
  topWidget_->setObjectName("topWidget");
  topWidget_->setFixedHeight(40);
  auto* title = new QHBoxLayout(topWidget_);
  title->setSpacing(15);
  title->setContentsMargins(16, 8, 10, 3);
  stLogo_ = new QLabel(topWidget_);
  stLogo_->setObjectName("stLogo");
  stLogo_->setFixedSize(104, 24);
  title->addWidget(stLogo_);
  title->addSpacerItem(new QSpacerItem(3000, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  btnFileOpen_ = new HvBadgeButton(topWidget_);
  btnFileOpen_->setObjectName("btnFileOpen");
  btnFileOpen_->setFixedSize(24, 24);
  btnFileOpen_->setCursor(Qt::PointingHandCursor);
  btnFileOpen_->setFocusPolicy(Qt::NoFocus);
  btnHelp_ = titleButton(topWidget_, "btnHelp", 24, 24);
  btnSet_ = titleButton(topWidget_, "btnSet", 24, 24);
  separator_ = new QWidget(topWidget_);
  separator_->setObjectName("verticalWidget11_3");
  separator_->setFixedSize(1, 26);
  separator_->setStyleSheet(
      "QWidget\n{\n\tborder-style:solid;\n\tborder-width:1px;\n\tborder-color:rgb(97,97,97);\n}");
  btnMin_ = titleButton(topWidget_, "btnMin", 24, 24);
  btnMax_ = titleButton(topWidget_, "btnMax", 24, 24);
  btnRestore_ = titleButton(topWidget_, "btnRestore", 28, 20);
  btnRestore_->setStyleSheet(
      "QPushButton{\n\tborder-image: url(:/Wardline/Resources/statusbar_restore_normal.png);}\n"
      "QPushButton:hover{\n\tborder-image: url(:/Wardline/Resources/statusbar_restore_hover.png);}\n"
      "QPushButton:pressed{\n\tborder-image: url(:/Wardline/Resources/statusbar_restore_press.png);}");
  btnClose_ = titleButton(topWidget_, "btnClose", 24, 24);
  for (QWidget* w : {static_cast<QWidget*>(btnFileOpen_), static_cast<QWidget*>(btnHelp_),
                     static_cast<QWidget*>(btnSet_), separator_, static_cast<QWidget*>(btnMin_),
                     static_cast<QWidget*>(btnMax_), static_cast<QWidget*>(btnRestore_),
                     static_cast<QWidget*>(btnClose_)}) {
    title->addWidget(w);
  }
  vertical->addWidget(topWidget_);

  auto* body = new QWidget(central);
  body->setObjectName("vertiWidget");
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setSpacing(0);
  bodyLayout->setContentsMargins(8, 0, 8, 8);
  stackedWidget_ = new QStackedWidget(body);
  stackedWidget_->setObjectName("stackedWidget");
  auto* page = new QWidget();
  page->setObjectName("page");
  localSettingLayout_ = new QHBoxLayout(page);
  localSettingLayout_->setSpacing(0);
  localSettingLayout_->setContentsMargins(0, 0, 0, 0);
  stackedWidget_->addWidget(page);

  auto* loading = new QWidget();
  loading->setObjectName("page_2");
  auto* lv = new QVBoxLayout(loading);
  lv->setSpacing(6);
  lv->setContentsMargins(11, 11, 11, 11);
  lv->addSpacerItem(new QSpacerItem(20, 80, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* logo = new QLabel(loading);
  logo->setObjectName("label");
  logo->setFixedSize(120, 120);
  logo->setStyleSheet("border-image: url(:/Wardline/Resources/OMNEL_VMS/icon5x.png);");
  lv->addWidget(logo, 0, Qt::AlignHCenter);
  lv->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
  auto* product = new QLabel(loading);
  product->setObjectName("label_2");
  product->setStyleSheet(
      "QLabel\n{\n     font-family: Microsoft YaHei;color: #FFFFFF; font:30px;font-weight: bold;\n}");
  product->setText("Omnel Config Tool");
  product->setAlignment(Qt::AlignCenter);
  lv->addWidget(product);
  lv->addSpacerItem(new QSpacerItem(20, 80, QSizePolicy::Minimum, QSizePolicy::Fixed));
  labelValue_ = new QLabel(loading);
  labelValue_->setObjectName("labelValue");
  labelValue_->setFixedSize(78, 40);
  labelValue_->setStyleSheet("font-family: Microsoft YaHei;color: #FFFFFF;font:24px;");
  labelValue_->setAlignment(Qt::AlignCenter);
  lv->addWidget(labelValue_, 0, Qt::AlignHCenter);
  lv->addSpacerItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
  progressBar_ = new QProgressBar(loading);
  progressBar_->setObjectName("progressBar");
  progressBar_->setFixedSize(690, 8);
  progressBar_->setStyleSheet(
      "QProgressBar{ background-color: rgba(255,255,255,0.40);border-radius:4px;} \n"
      "        QProgressBar::chunk {background-color: #4ACBD6;border-radius:4px;}");
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  lv->addWidget(progressBar_, 0, Qt::AlignHCenter);
  lv->addSpacerItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
  labelWelcome_ = new QLabel(loading);
  labelWelcome_->setObjectName("labelWelcome");
  labelWelcome_->setFixedSize(340, 22);
  labelWelcome_->setStyleSheet(
      "QLabel\n{\n     font-family: Microsoft YaHei;color: #FFFFFF; font:16px;\n}");
  labelWelcome_->setAlignment(Qt::AlignCenter);
  lv->addWidget(labelWelcome_, 0, Qt::AlignHCenter);
  lv->addSpacerItem(new QSpacerItem(20, 80, QSizePolicy::Minimum, QSizePolicy::Expanding));
  stackedWidget_->addWidget(loading);
  bodyLayout->addWidget(stackedWidget_);
  vertical->addWidget(body);
  setCentralWidget(central);

  shade_ = new QWidget(this);
  shade_->setStyleSheet("QWidget{background-color:rgba(33,33,33,0.40);}");
  shade_->hide();
  retranslateUi();
}

void Wardline::retranslateUi() {
  btnFileOpen_->setToolTip(QCoreApplication::translate("Wardline", "File"));
  btnHelp_->setToolTip(QCoreApplication::translate("Wardline", "About"));
  btnSet_->setToolTip(QCoreApplication::translate("Wardline", "System Settings"));
  btnMin_->setToolTip(QCoreApplication::translate("Wardline", "Minimize"));
  btnMax_->setToolTip(QCoreApplication::translate("Wardline", "Maximize"));
  btnRestore_->setToolTip(QCoreApplication::translate("Wardline", "Restore"));
  btnClose_->setToolTip(QCoreApplication::translate("Wardline", "Close"));
}

void Wardline::setupTrayIcon() {
  trayIcon_->setIcon(QIcon(":/Wardline/Resources/IPCApp.ico"));
  trayIcon_->setToolTip(IPCStringConstant::tr("IPCAPP_NAME_CN"));
  trayMenu_->setToolTipsVisible(true);
  networkSettingsAction_->setText(
      IPCStringConstant::tr("IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING"));
  systemSettingsAction_->setText(IPCStringConstant::tr("TRAYICON_SHOW_SET"));
  exitAction_->setText(IPCStringConstant::tr("TRAYICON_QUIT"));
  trayMenu_->addAction(networkSettingsAction_);
  trayMenu_->addSeparator();
  trayMenu_->addAction(systemSettingsAction_);
  trayMenu_->addSeparator();
  trayMenu_->addAction(exitAction_);
  trayMenu_->setStyleSheet(
      "QMenu{ background: #24262A; border: 0px; width: 160px;}QMenu:pressed{ background: #1C1E21;}"
      "QMenu::item{ font-size: 14px; color: #FFFFFF; padding: 12px 20px 10px 17px;}"
      "QMenu::item:selected{ background: #34373D;}QMenu::item:pressed{ color: #898989;}"
      "QMenu::separator{ height: 1px; background: #606060;}");
  connect(exitAction_, SIGNAL(triggered()), this, SLOT(close()));
  connect(networkSettingsAction_, SIGNAL(triggered()), this, SLOT(slotShowNetworkSettings()));
  connect(systemSettingsAction_, SIGNAL(triggered()), this, SLOT(slotShowSystemSettings()));
  trayIcon_->setContextMenu(trayMenu_);
  connect(trayIcon_, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
          SLOT(slotActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason)));
}

int Wardline::currentPage() const { return stackedWidget_->currentIndex(); }

void Wardline::showToast(const QString& text, int durationMs) {
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: toast: %s\n", text.toUtf8().constData());
  HvAbstractBaseImpl::showToast(text, durationMs);
}

void Wardline::raiseMainWindow() {
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: raised by another start\n");
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void Wardline::hideToTray() {
  hide();
  closeMode_ = 1;
  AppGlobals::instance().setHiddenToTray(true);
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: hidden to the tray\n");
}

void Wardline::setWebWindowMode(bool open) {
  ShellContext* ctx = appContext();
  if (ctx != nullptr) ctx->MessageForward(&windowModeRequestId_, kHvVmsId, open, "web", "windowMode");
}

void Wardline::showTitleButtons(bool show) {
  for (QWidget* w : {static_cast<QWidget*>(btnHelp_), static_cast<QWidget*>(btnFileOpen_),
                     static_cast<QWidget*>(btnSet_), static_cast<QWidget*>(btnMin_),
                     static_cast<QWidget*>(btnMax_), separator_}) {
    w->setVisible(show);
  }
  if (show && !btnRestore_->isHidden()) btnMax_->hide();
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
  btnFileOpen_->clearCount();
  QDesktopServices::openUrl(QUrl::fromLocalFile(storageFolder()));
}

void Wardline::slotWebDownloadSuccess() {
  setWebWindowMode(true);
  showToast(dayFolder(storageFolder(), QDate::currentDate()), 3000);
  setWebWindowMode(false);
}

void Wardline::slotUpdateDateTimer() {
  QDate today = QDate::currentDate();
  if (today == dayFolderDate_) return;
  sendToFrontEnd("updateFilePath", jsonObjectText("filePath", dayFolder(storageFolder(), today)));
  dayFolderDate_ = today;  // once per new day, not at every tick after it
}

void Wardline::applyFirstShowGeometry() {
  QDesktopWidget* desktop = QApplication::desktop();
  int number = desktop->screenNumber(this);
  QList<QScreen*> screens = QGuiApplication::screens();
  if (number < 0 || number >= screens.size()) {
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: first show on no screen (%d)\n", number);
  }
  if (number < 0 || number >= screens.size()) return;
  QScreen* screen = screens[number];
  FirstShowGeometry g = firstShowGeometry(screen->availableGeometry(), screen->logicalDotsPerInch(),
                                          screen->devicePixelRatio(), number == 0);
  dpiScale_ = g.scale;
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: first show on screen %d: %dx%d at (%d,%d)\n", number,
               g.width, g.height, g.x, g.y);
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
  retranslateUi();
  if (!firstSizingDone_) {
    firstSizingDone_ = true;
    applyFirstShowGeometry();
  }
  static const char* const kPortTexts[] = {
      nullptr, "Port 7568 has been used! Please close the port and restart later.",
      "Port 8100 has been used! Please close the port and restart later.",
      "Port 8101 has been used! Please close the port and restart later."};
  if (portCheckResult_ > 0 && portCheckResult_ <= 3) {
    showToast(QString::fromLatin1(kPortTexts[portCheckResult_]), 3000);
  }
}

void Wardline::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  if (event->type() == QEvent::WindowStateChange && !btnMin_->isHidden()) {
    bool maximized = windowState() == Qt::WindowMaximized;
    btnRestore_->setVisible(maximized);
    btnMax_->setVisible(!maximized);
  }
  QMainWindow::changeEvent(event);
}

void Wardline::mousePressEvent(QMouseEvent* event) {
  if (btnMin_->isHidden()) return;  // no drag or resize before the front end is shown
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
  if (!btnMin_->isHidden() && topWidget_->geometry().contains(event->pos())) {
    if (isMaximized()) slotRestoreButtonClick(); else slotMaxButtonClick();
  }
  event->ignore();
}

void Wardline::slotCloseButtonClick() {
  if (closeMode_ == 1) {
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
  if (closeMode_ != 1) QCoreApplication::quit();
}

void Wardline::slotTerminationRequested() {
  int sig = plat::signal_notify_take(static_cast<int>(termination_->socket()));
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: termination requested (signal %d)\n", sig);
  closeMode_ = 0;  // a termination request always ends the program and its processes
  close();
}

void Wardline::closeEvent(QCloseEvent* event) {
  if (closeMode_ == 1) {
    hideToTray();
    event->ignore();
    return;
  }
  sendToFrontEnd("close", QString());
  endBrowser();
  killStaleBackend();
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: closed\n");
  event->accept();
  QCoreApplication::quit();
}
