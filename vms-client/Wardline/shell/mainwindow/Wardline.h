// The main window: a frameless frame around the embedded browser that shows the
// web front end. It ends a back end left from an earlier run, probes the local
// ports, starts the back end and the browser, embeds the browser's window,
// shows a loading page until the front end is ready, restarts the browser when
// the bridge reports it gone, and at exit closes both. GUI thread only; owns
// its form, timers, tray icon and the browser's window container.
#pragma once
#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

#include "widgets/HvAbstractBaseImpl.h"

class HvBadgeButton;
class HvSplashScreen;
class LoginServiceChangeWidget;
class MyWebSocketServer;
class WebSocketConnectWidget;
class NativeWindowFinder;
class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QStackedWidget;
class QWindow;
class SelfUpdateController;
class UpdateContext;

class Wardline : public QMainWindow, public HvAbstractBaseImpl {
  Q_OBJECT

 public:
  enum {
    kWebPollMs = 50,
    kWebPollLimit = 300,    // polls without a window before the start counts as failed
    kLoadingTickMs = 35,
    kDateTimerMs = 60000,
    kProcessEndWaitMs = 5000,
  };
  static constexpr const char* kBrowserClass = "CEFCLIENT";
  static constexpr const char* kBrowserTitle = "cefclientbasic";

  explicit Wardline(HvSplashScreen* splash, QWidget* parent = nullptr);
  ~Wardline() override;

  // Brings the window back to the front (normal size when minimised).
  void raiseMainWindow();
  void hideToTray();
  // Tells the front end that a native modal window opens (true) or closed.
  void setWebWindowMode(bool open);
  // Every toast of the window is also written to the log.
  void showToast(const QString& text, int durationMs) override;
  using HvAbstractBaseImpl::showToast;

  int portCheckResult() const { return portCheckResult_; }
  int loadingPercent() const { return serverLoadingPercent_; }
  qint64 browserPid() const { return browserPid_; }
  int currentPage() const;

 signals:
  void signalLoginAccepted();
  void LanguageChanged();

 public slots:
  void close();
  void slotCloseButtonClick();
  void slotMaxButtonClick();
  void slotRestoreButtonClick();
  void slotActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
  void slotOpenFileButtonClick();
  void slotRestartCEF();
  void slotReLoadWeb();
  void slotShowCEF(int page);
  void slotLoadingServerTimer();
  void slotLoadingWebTimer();
  void slotWebDownloadSuccess();
  void slotUpdateDateTimer();
  void slotStartServerFailed();
  // The settings windows of the tray menu, each run modally.
  void slotShowNetworkSettings();
  void slotShowSystemSettings();
  // The help menu: shown under the help button; its entries (0 software
  // version, 1 open source licenses).
  void slotHelpButtonClick();
  void slotHelpServiceChangeChecked(int index);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private slots:
  void slotReembedPoll();
  void slotTerminationRequested();

 private:
  void setupUi();
  void retranslateUi();
  void setupTrayIcon();
  void createFrontEndLinks();
  void killStaleBackend();
  void probePorts();
  void startBackend();
  void startBrowser();
  void endBrowser();
  void embedBrowserWindow(quintptr id, bool firstEmbed);
  void normalizeStorage();
  void sendToFrontEnd(const QString& message, const QString& data);
  void showTitleButtons(bool withClose);
  void applyFirstShowGeometry();
  QString storageFolder() const;
  void createSelfUpdate();
  void createHelpMenu();

  HvSplashScreen* splash_;
  QString appDir_;
  NativeWindowFinder* finder_;
  QString statusToken_;  // this start's token, shared with the back end
  WebSocketConnectWidget* statusClient_ = nullptr;
  MyWebSocketServer* bridge_ = nullptr;
  qint64 browserPid_ = 0;
  int closeMode_ = 0;
  QTimer serverLoadingTimer_;
  int serverLoadingPercent_ = 0;
  QTimer webLoadingTimer_;
  int webLoadingPolls_ = 0;
  QTimer reembedTimer_;
  int reembedPolls_ = 0;
  int portCheckResult_ = 0;
  QWidget* browserContainer_ = nullptr;
  QDate dayFolderDate_;
  QTimer dateTimer_;
  bool firstSizingDone_ = false;
  float dpiScale_ = 1.0f;
  int32_t windowModeRequestId_ = 0;
  QSocketNotifier* termination_ = nullptr;
  std::unique_ptr<UpdateContext> updateContext_;  // used only by selfUpdate_ (a child)
  SelfUpdateController* selfUpdate_ = nullptr;
  LoginServiceChangeWidget* helpMenu_ = nullptr;

  QSystemTrayIcon* trayIcon_;
  QMenu* trayMenu_;
  QAction* systemSettingsAction_;
  QAction* networkSettingsAction_;
  QAction* exitAction_;

  // Form.
  QWidget* topWidget_ = nullptr;
  QLabel* stLogo_ = nullptr;
  HvBadgeButton* btnFileOpen_ = nullptr;
  QPushButton* btnHelp_ = nullptr;
  QPushButton* btnSet_ = nullptr;
  QWidget* separator_ = nullptr;
  QPushButton* btnMin_ = nullptr;
  QPushButton* btnMax_ = nullptr;
  QPushButton* btnRestore_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QStackedWidget* stackedWidget_ = nullptr;
  QHBoxLayout* localSettingLayout_ = nullptr;
  QLabel* labelValue_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* labelWelcome_ = nullptr;
  QWidget* shade_ = nullptr;
};
