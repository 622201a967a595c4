// BackendProcess: the local back end below the program folder (server/start.sh).
// Ends a back end left from an earlier run by the pid in server/app.pid (only
// when that process runs from our server folder), starts a new one with this
// start's status token, and ends it at exit. The back end is started once per
// program start and never restarted. GUI thread only; owned by the session.
#pragma once
#include <QString>

class BackendProcess {
 public:
  enum { kEndWaitMs = 5000 };

  // serverDir: <program folder>/server.
  explicit BackendProcess(const QString& serverDir);

  // Ends the back end app.pid names when it is ours; logs what it did.
  void endByPidFile();
  // Hands the back end the status token (server/status.token), then runs
  // start.sh in the server folder without waiting. false when it did not start.
  bool start(const QString& statusToken);
  const QString& serverDir() const { return serverDir_; }

 private:
  QString serverDir_;
};
