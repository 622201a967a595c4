// ProcessManager: starts named child programs with QProcess (program plus an
// argument list), keeps them by name and restarts one when it exits, after a
// back-off doubling from 1 s up to a cap. Owns its QProcess objects. Start,
// remove and destruction run in the manager's thread (restarts need its event
// loop); StopProcess and FindProcess may be called from any thread.
#pragma once
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "util/sem.h"

class ProcessManager : public QObject {
  Q_OBJECT

 public:
  // Runs fire after delay_ms in the manager's thread. The default uses a
  // single-shot timer; tests install their own.
  using RestartScheduler = std::function<void(int32_t delay_ms, std::function<void()> fire)>;

  enum {
    kRestartFirstDelayMs = 1000,
    kRestartMaxDelayMs = 60000,
  };

  ProcessManager();
  ~ProcessManager() override;

  // The process kept under name, unchanged when there is one; else a new one
  // started with program and args[0..count). Null for missing arguments.
  QProcess* StartProcess(const char* name, const char* program, const char* const* args, int count);
  // The same, and every exit of the new process starts it again after the
  // back-off (reset once a run lasted the cap or longer).
  QProcess* StartProcessWithRestart(const char* name, const char* program, const char* const* args, int count);
  // Asks the process to terminate; it is not restarted and stays kept under its
  // name. 0, or -1 when no process of that name is kept.
  int StopProcess(const char* name);
  QProcess* FindProcess(const char* name);
  // Stops the process, waits for it (at most wait_ms, then kills it) and
  // forgets it, so the name can be started again. 0, or -1 for an unknown name.
  int RemoveProcess(const char* name, int32_t wait_ms);

  // Back-off: the first delay and the cap (first_ms >= 0, max_ms >= first_ms).
  void SetRestartBackoff(int32_t first_ms, int32_t max_ms);
  // Null restores the timer.
  void SetRestartScheduler(RestartScheduler scheduler);

 private:
  struct Entry {
    QProcess* process = nullptr;
    bool restart = false;
    bool stopped = false;
    QString program;
    QStringList arguments;
    int32_t next_delay_ms = 0;
    int64_t started_ms = 0;
    uint64_t generation = 0;  // bumped by a stop: a pending restart sees the change
  };

  QProcess* Start(const char* name, const char* program, const char* const* args, int count, bool restart);
  void OnFinished(const std::string& name, QProcess* process, int exit_code, QProcess::ExitStatus status);
  // A program that could not be started: logged, and restarted like an exit.
  void OnFailedToStart(const std::string& name, QProcess* process);
  // The back-off step shared by both: the next delay, then the restart.
  void ScheduleRestart(const std::string& name, QProcess* process);
  void FireRestart(const std::string& name, uint64_t generation);
  // Caller holds the lock.
  void StopLocked(Entry* entry, const std::string& name);
  void Terminate(QProcess* process);
  void Reap(QProcess* process, int32_t wait_ms);

  std::map<std::string, Entry> processes_;
  RestartScheduler scheduler_;
  int32_t first_delay_ms_ = kRestartFirstDelayMs;
  int32_t max_delay_ms_ = kRestartMaxDelayMs;
  HVSEM lock_ = nullptr;
};
