// The main window's self-update: asks the context for the newest version, badges
// the help button and offers the update, downloads the installer into the data
// folder and starts it as a process of its own (after the download's checks
// passed, and checked again) before the program quits.
// One page at a time in a title-style dialog. GUI thread only; the context's
// answers come as event-bus messages matched by request id. Owns its dialogs
// (children of the host window) and the tray menu's progress entry.
#pragma once
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "shell/update/UpdateContext.h"

#include "widgets/HvTitleStyleDialog.h"
class QAction;
class QMenu;
class QPushButton;
class QWidget;

class SelfUpdateController : public QObject {
  Q_OBJECT

 public:
  enum State : int32_t { kIdle = 0, kChecking = 1, kChecked = 2, kDownloading = 4, kDownloadEnded = 6 };
  friend const char* StateName(State state);

  // What the controller uses of the main window.
  struct Host {
    QWidget* window = nullptr;                   // parent of the update dialogs
    QPushButton* helpButton = nullptr;           // badged when a newer version exists
    QMenu* trayMenu = nullptr;                   // takes the progress entry ...
    QAction* trayAnchor = nullptr;               // ... before this entry
    std::function<bool()> updatePageAllowed;     // false while the front end is not shown
    std::function<void(bool)> setWebWindowMode;  // around every modal run
    std::function<void()> quitProgram;           // close the main window and quit
    std::function<void()> showHelpMenu;
    std::function<void()> afterUpdatePage;
    std::function<void(QObject*, const char*)> connectBus;  // unique bus connection to a slot
  };
  // Runs one page's dialog modally and gives its closing code.
  using DialogRunner = std::function<int(HvTitleStyleDialog*)>;
  // Starts the checked installer as a process of its own; false when it did not start.
  using InstallerStarter = std::function<bool(const QString&)>;

  SelfUpdateController(UpdateContext* context, const Host& host, QObject* parent = nullptr);
  ~SelfUpdateController() override;

  void setDialogRunner(DialogRunner runner) { runner_ = std::move(runner); }
  void setInstallerStarter(InstallerStarter starter) { starter_ = std::move(starter); }
  int state() const { return state_; }
  int32_t checkRequestId() const { return checkRequestId_; }
  int32_t downloadRequestId() const { return downloadRequestId_; }
  HvTitleStyleDialog* updateDialog() const { return dialog_; }
  QAction* downloadProgressAction() const { return downloadProgressAction_; }
  bool newerVersionExists() const;

  // The help menu's "Software version" entry.
  void openFromHelpMenu();

 signals:
  void signalCheckNewestVersionFinished(int iErrorCode, QString pErrorString);
  void signalNewestVersionDownload(int iProgress);

 public slots:
  void slotCheckNewestAppVersion();
  void slotCheckNewestVersion(int iID, int iParam0, int iParam1, long long llParam);
  void slotStartNewestAppVersionDownload();
  void slotNewestVersionDownload(int iID, int iParam0, int iParam1, long long llParam);
  void slotExcuteNewestAppVersionInstall();
  void slotCancelNewestAppVersionDownload();
  void slotVersionDownloadMinimunClicked();

 private:
  enum PageKind { kCheckPage, kUpdatePage, kProgressPage, kResultPage };

  bool beginPage(PageKind kind);
  void createUpdateDialog();
  int runModal();
  void storeReminder();
  void setTrayMenuWidth(int px);
  void quitProgram();
  void showVersionCheckPage();
  void showVersionUpdatePage();
  void showDownloadProgressPage(int progress);
  void showDownloadResultPage(int code, const QString& text);
  bool offeredToday(int32_t code) const;
  // Every change of state_ (logged by name, with the request that moves it).
  void setState(State next, int32_t requestId);

  UpdateContext* context_;
  Host host_;
  DialogRunner runner_;
  InstallerStarter starter_;
  int32_t state_ = kIdle;
  int32_t checkRequestId_ = 0;
  int32_t downloadRequestId_ = 0;
  QPointer<HvTitleStyleDialog> dialog_;
  bool automaticCheck_ = true;
  bool checkConnected_ = false;
  bool downloadConnected_ = false;
  QAction* downloadProgressAction_;
};
