/*
 * Ends a back end left running and starts a new one, both tied to the one server folder. Ending
 * goes from app.pid to a folder check to the ending itself, and gives up at the first step that
 * does not hold. Starting writes the token file first and then launches start.sh; only the launch
 * decides the result, a failed token write is just logged.
 */
#include "shell/process/BackendProcess.h"

#include "platform/fs.h"
#include "platform/process_end.h"
#include "platform/process_spawn.h"
#include "shell/bridge/LocalStatusToken.h"
#include "shell/process/ProcessLog.h"
#include "util/hvwlog.h"

BackendProcess::BackendProcess(const QString& serverDir) : serverDir_(serverDir) {}

void BackendProcess::endByPidFile() {
  QByteArray pidFile = (serverDir_ + "/app.pid").toLocal8Bit();
  if (!plat::fs_exists(pidFile.constData())) return;
  int32_t pid = 0;
  if (plat::pid_file_read(pidFile.constData(), &pid) != 0) {
    hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "BackendProcess:: app.pid holds no process id, nothing ended\n");
    return;
  }
  QByteArray folder = serverDir_.toLocal8Bit();
  // The pid file can outlive its process and the system can give the number to another program, so
  // a pid counts as ours only when it runs from the server folder.
  if (!plat::process_runs_from(pid, folder.constData())) {
    hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "BackendProcess:: pid %d is not our back end, left alone\n",
                 static_cast<int>(pid));
    return;
  }
  int rc = plat::process_end_in_folder(pid, folder.constData(), kEndWaitMs);
  hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "BackendProcess:: back end %d %s\n", static_cast<int>(pid),
               rc == 0 ? "ended" : "did not end");
}

bool BackendProcess::start(const QString& statusToken) {
  // The back end learns this start's status token privately, before it starts.
  if (!writeLocalStatusToken(serverDir_, statusToken)) {
    hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "BackendProcess:: status token not written\n");
  }
  // Program and folder as separate arguments: no shell ever sees the path.
  int32_t pid = 0;
  bool ok = plat::process_spawn((serverDir_ + "/start.sh").toLocal8Bit().constData(), nullptr,
                                serverDir_.toLocal8Bit().constData(), &pid) == 0;
  hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "BackendProcess:: back end start %s\n", ok ? "requested" : "failed");
  return ok;
}
