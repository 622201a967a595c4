// AppGlobals: the one application-wide object of the desktop side. It owns the
// SDK context from start-up to exit, knows the application object, the
// translator and the start-up session (which holds the folders and the
// deployment settings), embeds the event bus, and sets up the log and the
// installation GUID at start-up. Created before main (no GUI or network work
// in its constructor), deleted after main returns. GUI thread only, except the
// bus drain that the context's flinger thread runs.
#pragma once
#include <QString>

#include "shell/bus/IPCQtEventBus.h"
#include "shell/common/ShellCommon.h"
#include "shell/cloud/IPCCloudServiceManager.h"
#include "shell/startup/ShellContext.h"
#include "util/hvwlog.h"

class IPCAppVMSPushClientManager;
class QApplication;
class ShellSession;
class QObject;
class QTranslator;

class AppGlobals {
 public:
  typedef ShellContext* (*ContextFactory)();

  static AppGlobals& instance();

  ShellContext* context() const { return context_; }
  QApplication* application() const { return application_; }
  void setApplication(QApplication* app) { application_ = app; }
  QTranslator* translator();
  void setTranslator(QTranslator* t) { translator_ = t; }
  IPCQtEventBus* eventBus() { return &event_bus_; }
  // The one cloud service manager (no parent); it asks context() and eventBus().
  IPCCloudServiceManager* cloudServiceManager() { return &cloud_service_manager_; }
  // The owner of the secure client to the back end; made on first use, after
  // the application object exists, as its child.
  IPCAppVMSPushClientManager* pushClientManager();
  void setHiddenToTray(bool hidden) { hidden_to_tray_ = hidden; }
  bool isHiddenToTray() const { return hidden_to_tray_; }
  bool isCloudLoggedOut() const;
  QString resultText(int stash_id, int32_t* code = nullptr, int32_t* value = nullptr) const;

  // The program's log file and crash handler in the session's log folder; the
  // first call opens them, later calls do nothing.
  int openProgramLog(ShellSession* session);
  // Opens the log (openProgramLog), creates the context (through the factory;
  // the built-in one by default) and hands it the session's folders and
  // deployment settings, then the client information; the result of
  // setupClientInfo. The session outlives the context's use by the windows
  // (the program body owns both).
  int initAppContext(ShellSession* session);
  ShellSession* session() const { return session_; }
  // The program body ends the session before the context goes.
  void detachSession() { session_ = nullptr; }
  int setupClientInfo();
  // The GUID of this installation from config.db, created once. 0, or -1.
  int loadInstallationGuid(char* buf, size_t size);
  // Deletes the context (joins its threads) and closes the log.
  void shutdown();

  // The data folder as the session took it (every link on its way followed
  // once), ending in '/': the shell's one base of the paths below the data
  // folder. "" before openProgramLog or initAppContext, and when the take
  // refused it.
  const char* dataFolder() const;
  // The session's cache folder, below dataFolder(); "" likewise.
  const char* cacheFolder() const;
  const char* logFilePath() const { return log_file_; }

  static void setContextFactory(ContextFactory factory);

 private:
  AppGlobals();
  ~AppGlobals();
  static void destroyAtExit();

  ShellContext* context_ = nullptr;
  QApplication* application_ = nullptr;
  QTranslator* translator_ = nullptr;
  IPCQtEventBus event_bus_;
  IPCCloudServiceManager cloud_service_manager_;
  IPCAppVMSPushClientManager* push_client_manager_ = nullptr;
  bool hidden_to_tray_ = false;
  ShellSession* session_ = nullptr;
  bool log_opened_ = false;  // openProgramLog ran
  char log_file_[512] = {};
};

ShellContext* appContext();
bool connectMessageResponse(int request_id, const QObject* receiver, const char* slot);
bool connectFullMessageResponse(int request_id, const QObject* receiver, const char* slot);
// Copies the address table resource into the cache folder; 0 or -1.
int copyAddressJson();
