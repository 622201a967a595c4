/*
 * Keeps child processes in a map by name and brings the restartable ones back after they exit or
 * fail to start. Both events end in ScheduleRestart, which picks the delay and hands FireRestart
 * to a timer or an installed scheduler. The lock covers the map and the back-off settings, but is
 * released before handlers call each other and before the long waits. Because things can change in
 * those gaps, each step looks the entry up again and checks that it is still the one meant.
 * Stopping marks the entry, which turns late events and pending restarts into no-ops.
 */
#include "watchdog/process_manager.h"

#include <QMetaObject>
#include <QMetaType>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "util/hvwlog.h"

namespace {

const int kWatchdogModule = HVLOG_MODULE_WATCHDOG;
const int32_t kReapWaitMs = 3000;

void watchdog_register_types() {
  static std::once_flag once;
  // A queued finished() signal can carry its ExitStatus argument only if the type is registered;
  // once per program run is enough.
  std::call_once(once, [] { qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus"); });
}

}  // namespace

ProcessManager::ProcessManager() : QObject(nullptr) {
  watchdog_register_types();
  sem_create_mutex(&lock_);
}

ProcessManager::~ProcessManager() {
  std::vector<QProcess*> doomed;
  {
    SemGuard guard(&lock_);
    for (auto& kv : processes_) {
      // All processes are asked to terminate before the first is waited for, so they shut down
      // side by side.
      StopLocked(&kv.second, kv.first);
      doomed.push_back(kv.second.process);
    }
    processes_.clear();
  }
  for (QProcess* p : doomed) {
    // Done without the lock, since one process can take up to two waits of 3000 ms.
    Reap(p, kReapWaitMs);
    delete p;
  }
  sem_close(&lock_);
}

QProcess* ProcessManager::StartProcess(const char* name, const char* program, const char* const* args, int count) {
  return Start(name, program, args, count, false);
}

QProcess* ProcessManager::StartProcessWithRestart(const char* name, const char* program, const char* const* args,
                                                  int count) {
  return Start(name, program, args, count, true);
}

QProcess* ProcessManager::Start(const char* name, const char* program, const char* const* args, int count,
                                bool restart) {
  if (name == nullptr || program == nullptr || count < 0 || (count > 0 && args == nullptr)) return nullptr;
  SemGuard guard(&lock_);
  auto found = processes_.find(name);
  // A stopped or exited process is returned as well and not started again; RemoveProcess has to
  // free the name first.
  if (found != processes_.end()) return found->second.process;

  std::string key(name);
  Entry entry;
  entry.process = new QProcess();
  entry.restart = restart;
  entry.program = QString::fromUtf8(program);
  for (int i = 0; i < count; ++i) entry.arguments << QString::fromUtf8(args[i] != nullptr ? args[i] : "");
  entry.next_delay_ms = first_delay_ms_;
  entry.started_ms = plat::monotonic_ms();
  QProcess* process = entry.process;

  connect(
      process, &QProcess::started, process,
      [key] { hvwlog_print(kWatchdogModule, HVLOG_ERROR, "ProcessManager: proccess %s started\n", key.c_str()); },
      Qt::DirectConnection);
  if (restart) {
    // Connected only for restartable processes, so OnFinished needs no test of the restart flag.
    // Any exit counts, code 0 included.
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, key, process](int exit_code, QProcess::ExitStatus status) {
              OnFinished(key, process, exit_code, status);
            });
  }
  // Qt sends no finished() for a program that never started: treat it as an
  // exit. The handler may run inside start(), under the lock, so the work is
  // queued to the manager's thread.
  connect(process, &QProcess::errorOccurred, this, [this, key, process](QProcess::ProcessError error) {
    // A crash also sends finished(), so handling it here too would schedule two restarts for one
    // exit.
    if (error != QProcess::FailedToStart) return;
    QMetaObject::invokeMethod(
        this, [this, key, process] { OnFailedToStart(key, process); }, Qt::QueuedConnection);
  });
  // Copied before the emplace, which moves the entry's contents away.
  QString program_text = entry.program;
  QStringList arguments = entry.arguments;
  processes_.emplace(key, std::move(entry));
  process->start(program_text, arguments, QIODevice::ReadWrite);
  return process;
}

void ProcessManager::OnFailedToStart(const std::string& name, QProcess* process) {
  bool restart = false;
  {
    SemGuard guard(&lock_);
    auto found = processes_.find(name);
    // This call was queued, so the process may have been stopped, removed or replaced since. The
    // pointer is compared before it is used, as a removed process is already deleted.
    if (found == processes_.end() || found->second.process != process || found->second.stopped) return;
    hvwlog_print(kWatchdogModule, HVLOG_ERROR, "ProcessManager: proccess %s failed to start (%s): %s\n", name.c_str(),
                 found->second.program.toUtf8().constData(), process->errorString().toUtf8().constData());
    restart = found->second.restart;
  }
  // Called after the lock is released, because ScheduleRestart takes it itself and repeats the
  // checks.
  if (restart) ScheduleRestart(name, process);
}

void ProcessManager::OnFinished(const std::string& name, QProcess* process, int exit_code,
                                QProcess::ExitStatus status) {
  {
    SemGuard guard(&lock_);
    auto found = processes_.find(name);
    if (found == processes_.end() || found->second.process != process || found->second.stopped) return;
    hvwlog_print(kWatchdogModule, HVLOG_ERROR,
                 "ProcessManager: proccess %s was terminated! Exit code : %d, status : %d\n", name.c_str(), exit_code,
                 static_cast<int>(status));
  }
  ScheduleRestart(name, process);
}

void ProcessManager::ScheduleRestart(const std::string& name, QProcess* process) {
  int32_t delay = 0;
  uint64_t generation = 0;
  RestartScheduler scheduler;
  {
    SemGuard guard(&lock_);
    auto found = processes_.find(name);
    if (found == processes_.end() || found->second.process != process || found->second.stopped) return;
    Entry& e = found->second;
    hvwlog_print(kWatchdogModule, HVLOG_ERROR, "ProcessManager: proccess %s will restart...\n", name.c_str());
    // A run that lasted the cap or longer starts the back-off afresh; quick
    // exits wait longer each time, so a program that dies at start-up cannot
    // spin in a tight restart loop.
    if (plat::monotonic_ms() - e.started_ms >= max_delay_ms_) e.next_delay_ms = first_delay_ms_;
    // This restart uses the current delay and the doubled one is stored for the next. With the
    // defaults the delays run 1000, 2000, 4000, 8000, 16000, 32000 and then 60000, where 64000
    // meets the cap. The doubling is done in 64 bits so that a large cap cannot overflow it.
    delay = e.next_delay_ms;
    int64_t next = static_cast<int64_t>(delay) * 2;
    if (next < first_delay_ms_) next = first_delay_ms_;
    e.next_delay_ms = static_cast<int32_t>(next > max_delay_ms_ ? max_delay_ms_ : next);
    generation = e.generation;
    // Copied so that it can be called without the lock: a scheduler may run fire at once, and
    // FireRestart takes the lock.
    scheduler = scheduler_;
  }
  hvwlog_print(kWatchdogModule, HVLOG_INFO, "ProcessManager(0x%p): restart %s in %d ms\n", static_cast<void*>(this),
               name.c_str(), static_cast<int>(delay));
  std::function<void()> fire = [this, name, generation] { FireRestart(name, generation); };
  if (scheduler) {
    scheduler(delay, std::move(fire));
  } else {
    // With this as context object, Qt drops the timer call when the manager is destroyed. An
    // installed scheduler has no such tie and must not run fire after that.
    QTimer::singleShot(delay, this, std::move(fire));
  }
}

void ProcessManager::FireRestart(const std::string& name, uint64_t generation) {
  SemGuard guard(&lock_);
  auto found = processes_.find(name);
  if (found == processes_.end()) return;
  Entry& e = found->second;
  // A stop during the delay shows in both the flag and the generation. The state test keeps
  // start() away from a process that is already running.
  if (e.stopped || e.generation != generation || e.process->state() != QProcess::NotRunning) return;
  // The next exit measures its run from here, which decides whether the back-off starts afresh.
  e.started_ms = plat::monotonic_ms();
  e.process->start(e.program, e.arguments, QIODevice::ReadWrite);
}

void ProcessManager::StopLocked(Entry* entry, const std::string& name) {
  hvwlog_print(kWatchdogModule, HVLOG_INFO, "ProcessManager(0x%p): stop proccess %s\n", static_cast<void*>(this),
               name.c_str());
  // Disconnected before terminating, so the exit caused here is not taken for one that needs a
  // restart. Calls already queued still arrive and are turned away by the stopped flag.
  disconnect(entry->process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, nullptr);
  disconnect(entry->process, &QProcess::errorOccurred, this, nullptr);
  entry->stopped = true;
  entry->generation += 1;
  Terminate(entry->process);
}

void ProcessManager::Terminate(QProcess* process) {
  if (process->thread() == QThread::currentThread()) {
    if (process->state() != QProcess::NotRunning) process->terminate();
  } else {
    // QProcess is not thread-safe: let its own thread do it.
    QMetaObject::invokeMethod(process, "terminate", Qt::QueuedConnection);
  }
}

void ProcessManager::Reap(QProcess* process, int32_t wait_ms) {
  if (process->state() == QProcess::NotRunning) return;
  // A program may ignore terminate(), so after wait_ms it is killed and given the same time again;
  // the total can reach twice wait_ms. In Qt, -1 waits without limit.
  if (!process->waitForFinished(wait_ms)) {
    process->kill();
    process->waitForFinished(wait_ms);
  }
}

int ProcessManager::StopProcess(const char* name) {
  if (name == nullptr) return -1;
  SemGuard guard(&lock_);
  auto found = processes_.find(name);
  if (found == processes_.end()) return -1;
  StopLocked(&found->second, found->first);
  return 0;
}

QProcess* ProcessManager::FindProcess(const char* name) {
  if (name == nullptr) return nullptr;
  SemGuard guard(&lock_);
  auto found = processes_.find(name);
  // The manager still owns the object; the pointer is good until RemoveProcess or the destructor
  // deletes it.
  return found == processes_.end() ? nullptr : found->second.process;
}

int ProcessManager::RemoveProcess(const char* name, int32_t wait_ms) {
  if (name == nullptr) return -1;
  QProcess* process = nullptr;
  {
    SemGuard guard(&lock_);
    auto found = processes_.find(name);
    if (found == processes_.end()) return -1;
    StopLocked(&found->second, found->first);
    process = found->second.process;
    // Erased under the lock, so no other thread can find the process while it is reaped and
    // deleted below.
    processes_.erase(found);
  }
  Reap(process, wait_ms);
  delete process;
  return 0;
}

void ProcessManager::SetRestartBackoff(int32_t first_ms, int32_t max_ms) {
  // Out-of-range values are ignored and the old ones stay. A first delay of 0 doubles to 0, so
  // restarts then come without a growing wait.
  if (first_ms < 0 || max_ms < first_ms) return;
  SemGuard guard(&lock_);
  first_delay_ms_ = first_ms;
  max_delay_ms_ = max_ms;
  // Kept processes start over from the new first delay; a restart already scheduled keeps its old
  // one.
  for (auto& kv : processes_) kv.second.next_delay_ms = first_ms;
}

void ProcessManager::SetRestartScheduler(RestartScheduler scheduler) {
  SemGuard guard(&lock_);
  scheduler_ = std::move(scheduler);
}
