// The frame side of the main window: form, title bar, tray, first-show
// geometry, drag and resize of the frameless window, and the close sequence.
#include "shell/mainwindow/Wardline.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QTranslator>
#include <QFont>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/signal_notify.h"
#include "resources/IPCStringConstant.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "shell/mainwindow/WardlineRules.h"
#include "shell/process/BrowserProcess.h"
#include "shell/process/PortProbe.h"
#include "shell/splash/HvSplashScreen.h"
#include "shell/settings/LanguageTable.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ShellSession.h"
#include "shell/update/SdkUpdateContext.h"
#include "shell/update/SelfUpdateController.h"
#include "ui_Wardline.h"
#include "util/hvwlog.h"
#include "widgets/AccountWelcomePageWidget.h"
#include "widgets/DrawPie.h"
#include "widgets/EvidenceDownloadSuccessDialog.h"
#include "widgets/HvBadgeButton.h"
#include "widgets/HvTitleAbstractWidget.h"
#include "widgets/HvTitleStyleDialog.h"
#include "widgets/HvToastDialog.h"
#include "widgets/HvWidgetHelpers.h"
#include "widgets/HvWindowPlacement.h"
#include "widgets/LoginServiceChangeWidget.h"

namespace {

// The dark frame around the front end; the title-bar buttons take their
// pictures by object name.
constexpr int kPortNoticeMs = 3000;
// Long enough to read a folder's path and what to do about it.
constexpr int kDataFolderNoticeMs = 15000;
constexpr int kTrayTextMaxPx = 320;
constexpr int kGaugeNameMaxPx = 120;

const char kFrameStyle[] =
    // Pages under the central widget only: the window's dialogs (its children)
    // have pages of the same names.
    "QMainWindow#Wardline, QWidget#centralWidget, QWidget#vertiWidget, QWidget#centralWidget QWidget#page,"
    " QWidget#centralWidget QWidget#page_2 { background-color: #1C1E21; }"
    "QWidget#topWidget { background-color: #24262A; }"
    "QLabel#stLogo { image: url(:/Wardline/Resources/OMNEL_VMS/OMNELVMSLog.svg); }"
    "QWidget#topWidget QPushButton { padding: 0px; border: none;"
    " background: transparent; }"
    // Each button's look in its three states, the pressed one last (a pressed
    // button is also under the pointer).
    "QPushButton#btnFileOpen { image: url(:/Wardline/Resources/OMNEL_VMS/fileNormal.svg); }"
    "QPushButton#btnFileOpen:hover { image: url(:/Wardline/Resources/OMNEL_VMS/fileHover.svg); }"
    "QPushButton#btnFileOpen:pressed { image: url(:/Wardline/Resources/OMNEL_VMS/filePress.svg); }"
    "QPushButton#btnHelp { image: url(:/Wardline/Resources/OMNEL_VMS/helpNormal.svg); }"
    "QPushButton#btnHelp:hover { image: url(:/Wardline/Resources/OMNEL_VMS/helpHover.svg); }"
    "QPushButton#btnHelp:pressed { image: url(:/Wardline/Resources/OMNEL_VMS/helpPress.svg); }"
    "QPushButton#btnSet { image: url(:/Wardline/Resources/OMNEL_VMS/settingNormal.svg); }"
    "QPushButton#btnSet:hover { image: url(:/Wardline/Resources/OMNEL_VMS/settingHover.svg); }"
    "QPushButton#btnSet:pressed { image: url(:/Wardline/Resources/OMNEL_VMS/settingPress.svg); }"
    "QPushButton#btnMin { image: url(:/Wardline/Resources/OMNEL_VMS/minNormal.svg); }"
    "QPushButton#btnMin:hover { image: url(:/Wardline/Resources/OMNEL_VMS/minHover.svg); }"
    "QPushButton#btnMin:pressed { image: url(:/Wardline/Resources/OMNEL_VMS/minPress.svg); }"
    "QPushButton#btnMax { image: url(:/Wardline/Resources/OMNEL_VMS/maxNormal.svg); }"
    "QPushButton#btnMax:hover { image: url(:/Wardline/Resources/OMNEL_VMS/maxHover.svg); }"
    "QPushButton#btnMax:pressed { image: url(:/Wardline/Resources/OMNEL_VMS/maxPress.svg); }"
    "QPushButton#btnRestore { image: url(:/Wardline/Resources/OMNEL_VMS/restoreNormal.svg); }"
    "QPushButton#btnRestore:hover { image: url(:/Wardline/Resources/OMNEL_VMS/restoreHover.svg); }"
    "QPushButton#btnRestore:pressed { image: url(:/Wardline/Resources/OMNEL_VMS/restorePress.svg); }"
    "QPushButton#btnClose { image: url(:/Wardline/Resources/OMNEL_VMS/closeNormal.svg); }"
    "QPushButton#btnClose:hover { image: url(:/Wardline/Resources/OMNEL_VMS/closeHover.svg); }"
    "QPushButton#btnClose:pressed { image: url(:/Wardline/Resources/OMNEL_VMS/closePress.svg); }";

// The scale the window draws at on a screen: its device pixel ratio.
double drawnScale(const QScreen* screen) { return screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0; }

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
  HvToastDialog::setDefaultParent(this);
  HvToastDialog::instance()->configure(
      ".QWidget{     border-radius:5px;     background-color: #333537;}",
      "QLabel{     padding-left: 16px;     padding-right: 16px;     color: rgba(255,255,255,0.80);"
      "     font: 11pt;}",
      ":/Wardline/Resources/Msg/Suc.png", ":/Wardline/Resources/Msg/Error.png", ":/Wardline/Resources/Msg/Warning.png");
  if (splash != nullptr) splash->setProgress(30);
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  ui->btnRestore->hide();
  if (splash != nullptr) splash->setProgress(50);
  ui->stackedWidget->setCurrentIndex(0);
  shade = new QWidget(this);
  shade->setStyleSheet("QWidget{background-color:rgba(33,33,33,0.40);}");
  shade->hide();

  connect(ui->btnSet, SIGNAL(clicked()), this, SLOT(slotSetButtonClick()));
  connect(ui->btnClose, SIGNAL(clicked()), this, SLOT(slotCloseButtonClick()));
  connect(ui->btnMax, SIGNAL(clicked()), this, SLOT(slotMaxButtonClick()));
  connect(ui->btnRestore, SIGNAL(clicked()), this, SLOT(slotRestoreButtonClick()));
  connect(ui->btnFileOpen, SIGNAL(clicked()), this, SLOT(slotOpenFileButtonClick()));
  connect(&welcomeTimer, SIGNAL(timeout()), this, SLOT(slotShowWelcomePageTimer()));
  // Keeps its form's name: the style sheet gives its look by that name.
  welcomePage = new AccountWelcomePageWidget(this);
  setupTrayIcon();
  createGauges();

  createFrontEndLinks();
  if (session != nullptr) {
    connect(session->browser(), &BrowserProcess::signalWindowFound, this, &Wardline::slotBrowserWindowFound);
    connect(session->browser(), &BrowserProcess::signalWindowMissing, this, &Wardline::slotBrowserWindowMissing);
    connect(session->browser(), &BrowserProcess::signalEnding, this, &Wardline::releaseBrowserWindow);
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
  createSettingsMenu();

  // The back end's utility requests go to the local back end from the first one
  // on, with this start's status token, which the back end asks of them.
  if (ShellContext* ctx = appContext()) {
    const QByteArray token = session != nullptr ? session->statusToken().toLatin1() : QByteArray();
    ctx->SetVmsAddress("127.0.0.1", 8100, token.constData());
  }
  normalizeStorage();

  connect(&dateTimer, SIGNAL(timeout()), this, SLOT(slotUpdateDateTimer()));
  dateTimer.start(kDateTimerMs);
  showTitleButtons(false);
  ui->btnClose->hide();
  snapshotLabel = new QLabel(this);
  snapshotLabel->setObjectName("snapshotLabel");
  snapshotLabel->hide();
  // Keeps its form's name: the style sheet gives its look by that name.
  downloadDialog = new EvidenceDownloadSuccessDialog(this);
  downloadDialog->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  // Its "Open" derives the day folder from the context's storage folder at the click.
  downloadDialog->setExternalDataPathSource([this] { return storageFolder(); });
  connect(downloadDialog, SIGNAL(signalHideWidget()), this, SLOT(slotDialogHide()));
  installEventFilter(this);
  // The border cursors: the frame's own areas report every move.
  for (QWidget* w : {ui->centralWidget, ui->topWidget, ui->vertiWidget}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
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
  host.showHelpMenu = [this] { showHelpMenuOnceActive(); };
  host.quitProgram = [this] { close(); };  // the whole exit sequence, also with close-to-tray
  selfUpdate = new SelfUpdateController(updateContext.get(), host, this);
  // The tray's progress entry shows the help menu, like the help button.
  connect(selfUpdate->downloadProgressAction(), SIGNAL(triggered()), this, SLOT(slotHelpButtonClick()));
  // Without an update server every check is refused before anything is sent:
  // the start asks nothing (the version page still says what to do).
  if (updateContext->HasUpdateServer()) {
    selfUpdate->slotCheckNewestAppVersion();
  } else {
    hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "Wardline:: no update server set, no update check at start\n");
  }
}

Wardline::~Wardline() {
  // First, while the window is whole: its signals reach the window's slots.
  delete bridge;
  bridge = nullptr;
  delete browserContainer;
}

int Wardline::currentPage() const { return ui->stackedWidget->currentIndex(); }

void Wardline::showToast(const QString& text, int durationMs) {
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: toast: %s\n", text.toUtf8().constData());
  HvAbstractBaseImpl::showToast(text, durationMs);
}

void Wardline::raiseMainWindow() {
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: raised by another start\n");
  bringWindowForward();
}

void Wardline::bringWindowForward() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void Wardline::hideToTray() {
  closeMode = 1;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // No tray to bring a hidden window back from: it goes to the task bar instead.
    showMinimized();
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: no tray, minimised instead of hidden\n");
    return;
  }
  // A tray that came up after the start gets the icon now, before the window goes.
  trayIcon->show();
  hide();
  AppGlobals::instance().setHiddenToTray(true);
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: hidden to the tray\n");
}

void Wardline::showTitleButtons(bool show) {
  // Every title-bar control is a window of its own (the program's native
  // windows): one moved within the bar leaves its old picture in the bar's
  // window until the bar is painted there again. Shown one by one, each button
  // pushed the ones already shown to the left, the separator last the folder,
  // help and gear buttons by its pixel and spacing (16). So the buttons the page
  // brings keep their places while hidden and appear there, moving nothing; the
  // maximise button gives its place up once shown (a maximised window shows
  // the restore button instead).
  QWidget* const buttons[] = {ui->btnFileOpen, ui->btnHelp, ui->btnSet, ui->verticalWidget11_3, ui->btnMin, ui->btnMax};
  for (QWidget* w : buttons) {
    const bool shown = show && (w != ui->btnMax || ui->btnRestore->isHidden());
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(!show || w != ui->btnMax);
    if (!shown) w->setSizePolicy(policy);
    w->setVisible(shown);
    if (shown) w->setSizePolicy(policy);
  }
}

void Wardline::slotMaxButtonClick() {
  showMaximized();
  showSizeButtonFor(true);
}

void Wardline::slotRestoreButtonClick() {
  showNormal();
  showSizeButtonFor(false);
}

void Wardline::showSizeButtonFor(bool maximized) {
  ui->btnRestore->setVisible(maximized);
  ui->btnMax->setVisible(!maximized);
}

void Wardline::dropStaleSizeButtonHover() {
  // The size button shown in the clicked one's place takes the hover from the
  // pointer still on that place. Once the window has its new size the button
  // lies elsewhere, and nothing tells it that the pointer left until the
  // pointer crosses it again: it kept its hover plate. It is told here.
  for (QPushButton* button : {ui->btnMax, ui->btnRestore}) {
    if (!button->underMouse() || button->rect().contains(button->mapFromGlobal(QCursor::pos()))) continue;
    button->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    button->update();
  }
}

void Wardline::slotOpenFileButtonClick() {
  // Opened by the desktop, never through a command line built from the folder name.
  ui->btnFileOpen->clearCount();
  QDesktopServices::openUrl(QUrl::fromLocalFile(storageFolder()));
}

void Wardline::slotWebDownloadSuccess() {
  setWebWindowMode(true);
  downloadDialog->setFilePath(dayFolder(storageFolder(), QDate::currentDate()));
  downloadDialog->show();
}

void Wardline::slotDialogHide() { setWebWindowMode(false); }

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
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: first show on no screen (%d)\n", number);
    return;
  }
  QScreen* screen = screens[number];
  // The rule works in device pixels; Qt places windows in its scaled pixels, which
  // the device pixel ratio already enlarges: in and out through the ratio. The
  // ratio is also the scale the window draws at (its texts sized at 96 DPI
  // within it), and so the scale of its first size: a logical DPI that is only
  // the display's density (100 where nothing set one) made a window larger
  // than what it draws.
  const double ratio = drawnScale(screen);
  const QRect logical = screen->availableGeometry();
  const QRect device(qRound(logical.x() * ratio), qRound(logical.y() * ratio), qRound(logical.width() * ratio),
                     qRound(logical.height() * ratio));
  FirstShowGeometry g = firstShowGeometry(device, ratio, number == 0);
  dpiScale = g.scale;
  // To the nearest logical pixel, as Qt converts the screen's own geometry: at
  // 125 % the 817 device pixels of the default height are 654 logical ones
  // (653 cut off short of what the window draws), and a size that takes the
  // screen's whole available width or height stays exactly that.
  const auto toLogical = [ratio](int v) { return qRound(v / ratio); };
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: first show on screen %d: %dx%d at (%d,%d) device pixels\n",
               number, g.width, g.height, g.x, g.y);
  if (g.min_width > 0) {
    setMinimumWidth(toLogical(g.min_width));
    fitLoadingRowInto(minimumWidth());
  }
  if (g.min_height > 0) setMinimumHeight(toLogical(g.min_height));
  resize(toLogical(g.width), toLogical(g.height));
  move(toLogical(g.x), toLogical(g.y));
}

void Wardline::fitLoadingRowInto(int windowWidth) {
  // The loading page's logo row asks the width of a window of the default
  // size. A window that takes a narrower screen's width gives the row that
  // width less the frame's and the page's margins: a row wider than that ran
  // past the window's right edge and took the centred logo with it.
  const QMargins frame = ui->verticalLayout_2->contentsMargins();
  const QMargins page = ui->verticalLayout_3->contentsMargins();
  const int room = windowWidth - frame.left() - frame.right() - page.left() - page.right();
  if (room < ui->horizontalWidget->minimumWidth()) ui->horizontalWidget->setMinimumWidth(qMax(0, room));
}

void Wardline::setVisible(bool visible) {
  // Sized and placed before the window is mapped: a window manager then maps it
  // where it belongs, and Qt's idea of its position (toasts, the embedded page)
  // is never the manager's first placement.
  if (visible && !firstSizingDone) {
    firstSizingDone = true;
    applyFirstShowGeometry();
  }
  QMainWindow::setVisible(visible);
}

void Wardline::showEvent(QShowEvent* event) {
  activateWindow();
  AppGlobals::instance().setHiddenToTray(false);
  QMainWindow::showEvent(event);
  // The language the user confirmed stays at every show (a restore from the
  // tray included); English until one was chosen.
  ShellContext* ctx = appContext();
  installLanguage(AppGlobals::instance().translator(), ctx != nullptr ? ctx->GetLanguage() : 0);
  emit LanguageChanged();
  ui->retranslateUi(this);
  if (!firstShowHandled) {
    firstShowHandled = true;
    // A move to a screen of another scale resizes the window by the ratio.
    if (QWindow* handle = windowHandle()) {
      connect(handle, &QWindow::screenChanged, this, [this](QScreen* screen) {
        if (screen != nullptr) applyDpiScale(static_cast<float>(drawnScale(screen)));
      });
    }
    // A busy port is told once, on the first show, not again at every show.
    if (session != nullptr) {
      const int ports = session->portCheckResult();
      showPortBusyNotice(busyPortNumber(ports));
      showDataFolderNotice(QString::fromLocal8Bit(session->folders().dataTaken),
                           QString::fromLocal8Bit(session->folders().dataShown));
    }
  }
}

void Wardline::showPortBusyNotice(int port) {
  if (port == 0 || notifiedBusyPorts.contains(port)) return;
  notifiedBusyPorts.insert(port);
  showToast(IPCStringConstant::tr(IPCStringConstant::IPCAPP_PORT_IN_USE_FMT).arg(port), kPortNoticeMs);
}

void Wardline::showDataFolderNotice(const QString& taken, const QString& shown) {
  if (folderTakesFiles(taken)) return;
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: data folder %s takes no files\n",
               shown.toLocal8Bit().constData());
  showToast(
      IPCStringConstant::tr(IPCStringConstant::IPCAPP_DATA_FOLDER_UNUSABLE_FMT).arg(QDir::toNativeSeparators(shown)),
      kDataFolderNoticeMs);
}

void Wardline::hideEvent(QHideEvent* event) { QMainWindow::hideEvent(event); }

void Wardline::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    retranslateTexts();
  }
  // Queued: the activation is handled whole before the menu takes it over.
  if (event->type() == QEvent::ActivationChange && helpMenuOnActivation && isActiveWindow()) {
    helpMenuOnActivation = false;
    QMetaObject::invokeMethod(this, &Wardline::slotHelpButtonClick, Qt::QueuedConnection);
  }
  // Any state that holds maximised (with WindowActive after a tray click, or
  // minimised on top of it) shows the restore button.
  if (event->type() == QEvent::WindowStateChange && !ui->btnMin->isHidden()) {
    showSizeButtonFor(windowState().testFlag(Qt::WindowMaximized));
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
  if (isMaximized()) {  // a maximised window keeps its place until restored
    event->ignore();
    return;
  }
  static const Qt::Edges kEdges[] = {Qt::Edges(),
                                     Qt::TopEdge,
                                     Qt::BottomEdge,
                                     Qt::LeftEdge,
                                     Qt::RightEdge,
                                     Qt::TopEdge | Qt::LeftEdge,
                                     Qt::TopEdge | Qt::RightEdge,
                                     Qt::BottomEdge | Qt::LeftEdge,
                                     Qt::BottomEdge | Qt::RightEdge};
  frameDragger.begin(event->globalPos(), kEdges[hitTestBorder(frameGeometry(), event->globalPos())]);
  event->ignore();
}

void Wardline::mouseMoveEvent(QMouseEvent* event) {
  frameDragger.move(event);
  QMainWindow::mouseMoveEvent(event);
}

void Wardline::mouseReleaseEvent(QMouseEvent* event) {
  frameDragger.release(event);
  QMainWindow::mouseReleaseEvent(event);
}

void Wardline::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!ui->btnMin->isHidden() && ui->topWidget->geometry().contains(event->pos())) {
    if (isMaximized())
      slotRestoreButtonClick();
    else
      slotMaxButtonClick();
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

void Wardline::slotTerminationRequested() {
  int sig = plat::signal_notify_take(static_cast<int>(termination->socket()));
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: termination requested (signal %d)\n", sig);
  closeMode = 0;  // a termination request always ends the program and its processes
  close();
}

void Wardline::slotShowShade() {
  shade->setGeometry(0, 0, width(), height());
  shade->show();
  shade->raise();
}

void Wardline::slotHideShade() { shade->hide(); }

void Wardline::slotShowWelcomePageTimer() {
  if (splash != nullptr) splash->close();
  welcomeTimer.stop();
  slotShowShade();
  trayIcon->setVisible(QSystemTrayIcon::isSystemTrayAvailable());
  welcomePage->exec();
  shade->hide();
}

void Wardline::slotUpdateCPUValue(int myValue) { cpuValueLabel->setText(QString::number(myValue) + "%"); }

void Wardline::slotUpdateMemoryValue(int myValue) { memoryValueLabel->setText(QString::number(myValue) + "%"); }

void Wardline::createGauges() {
  struct Gauge {
    DrawPie** pie;
    QLabel** value;
    QLabel** name;
    int kind;
    QHBoxLayout* circle;
    QVBoxLayout* names;
    const char* valueStyle;
    int valueWidth;
  };
  const Gauge gauges[] = {
      {&cpuPie, &cpuValueLabel, &cpuNameLabel, 0, ui->horizontalLayoutCPUCircle, ui->verticalLayoutCPUName,
       "QLabel{color:#4ACBD6; font-size:12px;}", 50},
      {&memoryPie, &memoryValueLabel, &memoryNameLabel, 1, ui->horizontalLayoutMemoryCircle,
       ui->verticalLayoutMemoryName, "QLabel{color:#4FDBE6; font-size:12px;}", 55},
  };
  // Two lines of 12-pixel text (their style sheets) fill the 32 pixels the
  // title bar gives them; a line of the window's larger font was cut at its
  // descenders ("Memory").
  QFont gaugeFont = font();
  gaugeFont.setPixelSize(12);
  const int lineHeight = qMax(15, QFontMetrics(gaugeFont).height());
  for (const Gauge& g : gauges) {
    *g.pie = new DrawPie(this, g.kind);
    (*g.pie)->setFixedSize(20, 20);
    g.circle->addWidget(*g.pie);
    *g.value = new QLabel("0%", this);
    (*g.value)->setFixedSize(g.valueWidth, lineHeight);
    (*g.value)->setStyleSheet(g.valueStyle);
    *g.name = new QLabel(this);
    // At least 55 pixels, wider for a longer translation (up to kGaugeNameMaxPx).
    (*g.name)->setMinimumWidth(55);
    (*g.name)->setMaximumWidth(kGaugeNameMaxPx);
    (*g.name)->setFixedHeight(lineHeight);
    (*g.name)->setStyleSheet("QLabel{color:#A3A4A7; font-size:12px;}");
    g.names->addWidget(*g.value);
    g.names->addWidget(*g.name);
    for (QWidget* w :
         {static_cast<QWidget*>(*g.pie), static_cast<QWidget*>(*g.value), static_cast<QWidget*>(*g.name)}) {
      w->hide();
    }
  }
  // Their holders take what the names need (a translation may be wider than the form's 76 and 84 px).
  ui->horizontalWidget_2->setMaximumWidth(QWIDGETSIZE_MAX);
  ui->horizontalWidget_3->setMaximumWidth(QWIDGETSIZE_MAX);
  cpuPie->setObjectName("cpuPie");
  memoryPie->setObjectName("memoryPie");
  cpuValueLabel->setObjectName("cpuValueLabel");
  cpuNameLabel->setObjectName("cpuNameLabel");
  memoryValueLabel->setObjectName("memoryValueLabel");
  memoryNameLabel->setObjectName("memoryNameLabel");
  cpuNameLabel->setText(IPCStringConstant::tr("CPU_LABEL_TEXT"));
  memoryNameLabel->setText(IPCStringConstant::tr("MEMORY_LABEL_TEXT"));
  connect(cpuPie, &DrawPie::updateCPUValue, this, &Wardline::slotUpdateCPUValue);
  connect(memoryPie, &DrawPie::updateMemoryValue, this, &Wardline::slotUpdateMemoryValue);
}

void Wardline::createSettingsMenu() {
  // Keeps its form's name: the style sheet gives its look by that name.
  setMenu = new LoginServiceChangeWidget(this);
  setMenu->setFirstButtonText(IPCStringConstant::tr("IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING"));
  setMenu->setSecondButtonText(IPCStringConstant::tr("TRAYICON_SHOW_SET"));
  connect(setMenu, SIGNAL(signalButtonClicked(int)), this, SLOT(slotServiceChangeChecked(int)));
  setMenu->hide();
}

void Wardline::slotSetButtonClick() {
  const QPoint corner = ui->btnSet->mapToGlobal(QPoint(0, 0));
  // A translation that widens the menu grows it to the left: its right edge
  // stays. Inside the screen: a window near the screen's right edge pushes it left.
  movePopupInsideScreen(setMenu, QPoint(corner.x() - 80 - setMenu->widening(), corner.y() + ui->btnSet->height() + 10),
                        ui->btnSet);
  setMenu->show();
  setMenu->raise();
  setMenu->activateWindow();
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: settings menu shown\n");
}

void Wardline::slotServiceChangeChecked(int index) {
  if (index == 0) slotShowNetrorkSettings();
  if (index == 1) slotShowSystemSettings();
}

void Wardline::retranslateTexts() {
  trayIcon->setToolTip(IPCStringConstant::tr("IPCAPP_NAME_CN"));
  struct Entry {
    QAction* action;
    const char* key;
  };
  const Entry entries[] = {{systemSettingsAction, "TRAYICON_SHOW_SET"},
                           {networkSettingsAction, "IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING"}};
  // The menu widens to its entries (a translation longer than English shows
  // whole); only a text past kTrayTextMaxPx is elided, with the whole text as
  // its tip. Measured in the entries' own 14-pixel font. A tip that repeats
  // the entry would only cover the entry under it.
  QFont itemFont = trayMenu->font();
  itemFont.setPixelSize(14);
  for (const Entry& e : entries) {
    const QString text = IPCStringConstant::tr(e.key);
    const QString shown = QFontMetrics(itemFont).elidedText(text, Qt::ElideRight, kTrayTextMaxPx);
    e.action->setText(shown);
    e.action->setToolTip(shown == text ? QString() : text);
  }
  exitAction->setText(IPCStringConstant::tr("TRAYICON_QUIT"));
  struct Name {
    QLabel* label;
    const char* key;
  };
  for (const Name& n : {Name{cpuNameLabel, "CPU_LABEL_TEXT"}, Name{memoryNameLabel, "MEMORY_LABEL_TEXT"}}) {
    const QString text = IPCStringConstant::tr(n.key);
    n.label->setText(n.label->fontMetrics().elidedText(text, Qt::ElideRight, n.label->maximumWidth()));
    fitWidthsToTexts({{n.label, 55}});
    n.label->setToolTip(text);
  }
  ui->labelWelcome->setText(IPCStringConstant::tr("INITIALIZING"));
  setMenu->setFirstButtonText(IPCStringConstant::tr("IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING"));
  setMenu->setSecondButtonText(IPCStringConstant::tr("TRAYICON_SHOW_SET"));
}

void Wardline::quitIfUpdateRequired() {
  if (updateContext == nullptr || updateContext->GetNewestAppVersionInfo().upgradeLevel != 2000) return;
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: the newest version is required, quitting\n");
  close();
  QCoreApplication::quit();
}

void Wardline::showWindowSnapshot() {
  QScreen* shown = screen();
  if (shown == nullptr) return;
  QPixmap picture = shown->grabWindow(winId());
  if (!snapshotLabel->isVisible()) {
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 127));
  }
  snapshotLabel->setPixmap(picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
  snapshotLabel->setGeometry(0, 0, width(), height());
  snapshotLabel->show();
  snapshotLabel->raise();
}

void Wardline::updateResizeCursor(const QPoint& globalPos) {
  static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor,     Qt::SizeVerCursor,   Qt::SizeVerCursor,
                                            Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeFDiagCursor,
                                            Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};
  setCursor(kShapes[hitTestBorder(frameGeometry(), globalPos)]);
}

void Wardline::applyDpiScale(float scale) {
  if (scale <= 0.0f || scale == dpiScale) return;
  const float ratio = scale / dpiScale;
  resize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
  dpiScale = scale;
}

bool Wardline::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    dropStaleSizeButtonHover();
    if (downloadDialog->isVisible()) {
      const QPoint corner = mapToGlobal(QPoint(0, 0));
      downloadDialog->move(corner.x() + (width() - downloadDialog->width()) / 2,
                           corner.y() + (height() - downloadDialog->height()) / 2);
    }
  }
  if (watched != this && event->type() == QEvent::MouseMove) {
    updateResizeCursor(static_cast<QMouseEvent*>(event)->globalPos());
  }
  // After the container has handled its own showing (it takes the browser's
  // window in then).
  if (watched == browserContainer && event->type() == QEvent::Show) {
    QTimer::singleShot(0, this, &Wardline::placeBrowserWindow);
  }
  return QMainWindow::eventFilter(watched, event);
}
