// ShellSession: the program's start-up session. It takes the data folder and
// lays out the folders once (data, log, cache, the default storage folder, the
// program folder), reads deployment.ini once (program folder, then the data
// folder as taken) and hands both to
// whoever needs them (the SDK context, the status client); it owns the
// supervisors of the local back end and the browser (shell/process/) and runs
// their start in the order the program needs: the left-over back end ended, the
// ports probed and the back end started before the main window opens the
// bridge on 7568, the browser once the window exists. Windows only present: no
// widget starts a process. Made by the program body on its stack; GUI thread.
#pragma once
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <memory>

#include "context/deployment_settings.h"
#include "platform/dir_safety.h"

class BackendProcess;
class BrowserProcess;

// Every folder ends in '/'; empty when it could not be laid out (or did not
// fit whole).
struct ShellFolders {
  char program[260] = {};  // the running program's folder (no trailing '/')
  // The data folder as configured, <data home>/Halvern/Omnel Config Tool/: what
  // the user is shown, never the base of a path (a link on its way may lead
  // elsewhere since the take).
  char dataShown[260] = {};
  // The data folder as the take found it, every link on the way followed
  // once: the one base of every path below the data folder. Empty when the
  // take refused it.
  char dataTaken[260] = {};
  char storage[260] = {};  // <documents>/Halvern/Omnel Config Tool/, else the data folder as taken
  char log[260] = {};      // <data as taken>log/
  char cache[260] = {};    // <data as taken>cache/
};

constexpr char kHvDataFolderSuffix[] = "/Halvern/Omnel Config Tool/";

class ShellSession : public QObject {
  Q_OBJECT

 public:
  // Lays out the folders and reads the deployment settings; starts nothing.
  // programDir: the folder of wardline, server/ and H5/ (the running program's
  // folder when empty).
  explicit ShellSession(const QString& programDir = QString(), QObject* parent = nullptr);
  ~ShellSession() override;

  const ShellFolders& folders() const { return folders_; }
  // True when the data folder cannot be had, another user owns it or may
  // write it, or may rename a folder above it: nothing was made or read in it
  // (no log, no settings), folders().dataTaken is empty and the program must
  // not start.
  bool dataFolderRefused() const { return dataFolderRefused_; }
  // What the data folder was found to be (why it was refused).
  const plat::DirSafety& dataFolderSafety() const { return dataFolderSafety_; }
  const DeploymentSettings& settings() const { return settings_; }
  QString programDir() const { return QString::fromLocal8Bit(folders_.program); }
  // This start's token shared with the back end (status socket, health request).
  const QString& statusToken() const { return statusToken_; }
  // This start's bridge key (32 hexadecimal digits): the browser is handed it
  // privately and the main window's bridge admits only its holder. Made with
  // the session, so the browser can start before the window exists.
  const QString& bridgeKey() const { return bridgeKey_; }
  // The roots the deployment pins for the local back end (its own CA).
  QList<QSslCertificate> localBackendRoots() const;

  // Ends a back end left from an earlier run, probes the ports and starts the
  // back end. Runs before the main window opens the bridge.
  void startBackEnd();
  int portCheckResult() const { return portCheckResult_; }
  // Starts the browser and, unless searchNow is false, its window search
  // (BrowserProcess's signals; else startBrowserWindowSearch once the
  // main window is shown). The bridge admits only the client holding
  // bridgeKey: the browser reads it from an owner-only file in the private
  // runtime folder; the status token, which the page's requests to the back
  // end carry, reaches it the same way.
  void startBrowser(const QString& bridgeKey, bool searchNow = true);
  void startBrowserWindowSearch();
  // Ends the browser, then the back end (by its pid file). Safe to repeat.
  void endProcesses();

  BrowserProcess* browser() const { return browserProcess; }
  BackendProcess* backend() const { return backend_.get(); }

 private:
  void layOutFolders();

  ShellFolders folders_;
  plat::DirSafety dataFolderSafety_;
  bool dataFolderRefused_ = false;
  DeploymentSettings settings_;
  QString statusToken_;
  QString bridgeKey_;
  int portCheckResult_ = 0;
  bool ended_ = false;
  std::unique_ptr<BackendProcess> backend_;
  BrowserProcess* browserProcess;  // child: the running browser
};
