// The main window: a frameless frame around the embedded browser that shows the
// web front end. It presents only: the start-up session (shell/process/) runs
// the back end and the browser; the window embeds the browser's window when the
// session finds it, shows a loading page until the front end is ready, asks
// the session to restart the browser when the bridge reports it gone and to end
// both processes at exit. GUI thread only; owns its form, timers, tray icon,
// the browser's window container and the bridge (built without a parent, so
// deleted by the window: its listening port goes with the window).
#pragma once
#include <QDate>
#include <QSet>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

#include "widgets/HvAbstractBaseImpl.h"
#include "widgets/HvWindowDragger.h"

class AccountWelcomePageWidget;
class DrawPie;
class EvidenceDownloadSuccessDialog;
class HvSplashScreen;
class HvTitleStyleDialog;
class LoginServiceChangeWidget;
class MyWebSocketServer;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class QSocketNotifier;
class QWindow;
class SelfUpdateController;
class ShellSession;
class Ui_Wardline;
class UpdateContext;
class WebSocketConnectWidget;

class Wardline : public QMainWindow, public HvAbstractBaseImpl {
  Q_OBJECT

 public:
  enum {
    kLoadingTickMs = 35,
    kDateTimerMs = 60000,
    // How long the exit waits for the back end to answer the last window-mode notice.
    kExitNoticeWaitMs = 3000,
  };

  // session: the start-up session whose processes the window presents; null
  // for a window without back end and browser (tests).
  explicit Wardline(HvSplashScreen* splash, ShellSession* session = nullptr, QWidget* parent = nullptr);
  ~Wardline() override;

  // The first showing sizes and places the window before it is mapped.
  void setVisible(bool visible) override;
  // Another start of the program brings the window back to the front (normal
  // size when minimised).
  void raiseMainWindow();
  // The close choice "to the tray": hidden to the tray icon, or, on a desktop
  // without a tray, minimised to the task bar (a hidden window could not come back).
  void hideToTray();
  // Tells the front end that a native modal window opens (true) or closed.
  void setWebWindowMode(bool open);
  // Every toast of the window is also written to the log.
  void showToast(const QString& text, int durationMs) override;
  using HvAbstractBaseImpl::showToast;

  int loadingPercent() const { return serverLoadingPercent; }
  int currentPage() const;
  MyWebSocketServer* frontEndBridge() const { return bridge; }
  // The pop-ups under the settings and help buttons.
  LoginServiceChangeWidget* settingsPopup() const { return setMenu; }
  LoginServiceChangeWidget* helpPopup() const { return helpMenu; }
  float currentDpiScale() const { return dpiScale; }

  // Tray, menu and gauge texts after a language change (the form's own texts
  // come from Ui_Wardline::retranslateUi).
  void retranslateTexts();
  // The system settings page in a fresh title-bar dialog, run modally.
  void showSystemSettingsDialog();
  // Closes the window and quits when the newest version must be installed.
  void quitIfUpdateRequired();
  // A dimmed picture of the window laid over it (the self-update hides it again).
  void showWindowSnapshot();
  // The cursor for a global point on the frameless window's border.
  void updateResizeCursor(const QPoint& globalPos);
  // A new screen scale (the scale the window draws at there, its device pixel
  // ratio): the window is resized by new / old.
  void applyDpiScale(float scale);

 signals:
  void signalLoginAccepted();
  void LanguageChanged();

 public slots:
  void close();
  void slotShowShade();
  void slotHideShade();
  void slotShowWelcomePageTimer();
  void slotSetButtonClick();
  void slotCloseButtonClick();
  void slotMaxButtonClick();
  void slotRestoreButtonClick();
  void slotActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
  void slotOpenFileButtonClick();
  void slotUpdateCPUValue(int myValue);
  void slotUpdateMemoryValue(int myValue);
  void slotRestartCEF();
  void slotReLoadWeb();
  void slotShowCEF(int page);
  void slotLoadingServerTimer();
  // The settings menu's entries: 0 network search, 1 system settings.
  void slotServiceChangeChecked(int index);
  void slotWebDownloadSuccess();
  // The settings windows of the tray and settings menus, each run modally.
  void slotShowSystemSettings();
  void slotShowNetrorkSettings();
  void slotUpdateDateTimer();
  // The download notice hid: the front end's modal state ends.
  void slotDialogHide();
  void slotStartServerFailed();
  // The help menu: shown under the help button; its entries (0 software
  // version, 1 open source licenses).
  void slotHelpButtonClick();
  void slotHelpServiceChangeChecked(int index);
  // A local port another program holds: told once per port in the user's
  // language, whoever found it busy (nothing for 0), not again at every show.
  void showPortBusyNotice(int port);
  // A data folder that takes no files (read-only, missing, not a folder): the
  // stores and settings cannot be kept, told once on the first show with the
  // folder's path as configured (shown); the window goes on as far as it can
  // without them. The folder tried is the one the start took (taken).
  void showDataFolderNotice(const QString& taken, const QString& shown);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private slots:
  // The session found the browser's window (first start or after a restart).
  void slotBrowserWindowFound(quintptr windowId, bool firstStart);
  // The session gave up looking for it: the start failed.
  void slotBrowserWindowMissing();
  // The browser is about to be ended (exit, restart): its window leaves ours first.
  void releaseBrowserWindow();
  void slotTerminationRequested();
  // The back end answered a request; the window-mode notice in flight is done.
  void slotWindowNoticeAnswered(int id, int, int, long long);

 signals:
  void signalWindowNoticeAnswered();

 private:
  // At exit: the front end told that no window covers it, every notice answered.
  void settleWindowNotices();
  void setupTrayIcon();
  void createFrontEndLinks();
  void embedBrowserWindow(quintptr id, bool firstEmbed);
  // Puts the embedded browser window at its container's top-left corner, at the container's size.
  void placeBrowserWindow();
  void normalizeStorage();
  void sendToFrontEnd(const QString& message, const QString& data);
  void showTitleButtons(bool withClose);
  // The restore button for a maximised window, the maximise button otherwise.
  void showSizeButtonFor(bool maximized);
  // A size button that shows its hover though the pointer is no longer on it
  // (the window changed its size under a still pointer) loses the hover.
  void dropStaleSizeButtonHover();
  // The window back to the front (normal size when minimised), with the focus.
  void bringWindowForward();
  // The help menu asked for as a dialog closes (Retry in the self-update's
  // warning box): shown once this window has the activation back.
  void showHelpMenuOnceActive();
  // A dialog of the program raised over the others, with the focus.
  void bringForward(QWidget* dialog);
  // Ends every open modal dialog that lies under root (root included; every
  // one for null), each before the one it was opened from, as if cancelled.
  void endModalDialogs(QWidget* root);
  void applyFirstShowGeometry();
  // Lowers the loading page's logo row to what a window of that width leaves it.
  void fitLoadingRowInto(int windowWidth);
  QString storageFolder() const;
  void createSelfUpdate();
  void createHelpMenu();
  void createGauges();
  void createSettingsMenu();

  std::unique_ptr<Ui_Wardline> ui;
  HvSplashScreen* splash;
  ShellSession* session;
  QWidget* shade = nullptr;
  AccountWelcomePageWidget* welcomePage = nullptr;
  DrawPie* cpuPie = nullptr;
  DrawPie* memoryPie = nullptr;
  QLabel* cpuValueLabel = nullptr;
  QLabel* cpuNameLabel = nullptr;
  QLabel* memoryValueLabel = nullptr;
  QLabel* memoryNameLabel = nullptr;
  QSystemTrayIcon* trayIcon;
  QAction* systemSettingsAction;
  QAction* networkSettingsAction;
  QAction* exitAction;
  QMenu* trayMenu;
  QTimer welcomeTimer;
  QPointer<HvTitleStyleDialog> settingsDialog;  // the last system settings dialog while it lives
  QPointer<QDialog> networkDialog;              // the network-search dialog while it runs
  int32_t windowModeRequestId = 0;
  int32_t windowNoticeInFlight = 0;  // the last window-mode notice, until the back end answers it
  bool webWindowOpen = false;        // the last notice said a window of ours covers the page
  bool windowNoticeAnswersLinked = false;
  bool closing = false;                          // the close sequence runs
  bool processesEnded = false;                   // the back end and the browser were ended
  std::unique_ptr<UpdateContext> updateContext;  // used only by selfUpdate (a child)
  SelfUpdateController* selfUpdate = nullptr;
  WebSocketConnectWidget* statusClient = nullptr;
  MyWebSocketServer* bridge = nullptr;
  int closeMode = 0;
  bool exitRequested = false;  // the tray's Exit: the exit sequence whatever closeMode says
  LoginServiceChangeWidget* setMenu = nullptr;
  QTimer serverLoadingTimer;
  int serverLoadingPercent = 0;
  QDate dayFolderDate;
  QTimer dateTimer;
  QLabel* snapshotLabel = nullptr;
  EvidenceDownloadSuccessDialog* downloadDialog = nullptr;
  QString appDir;
  QWidget* browserContainer = nullptr;
  QWindow* browserWindow = nullptr;  // the browser's window, owned by browserContainer
  bool firstSizingDone = false;
  bool firstShowHandled = false;
  float dpiScale = 1.0f;  // the scale the window draws at on its screen
  QSet<int> notifiedBusyPorts;
  LoginServiceChangeWidget* helpMenu = nullptr;
  bool helpMenuOnActivation = false;  // the help menu shows at the window's next activation
  QSocketNotifier* termination = nullptr;
  HvWindowDragger frameDragger{this};  // drag by the title, resize by the border
};
