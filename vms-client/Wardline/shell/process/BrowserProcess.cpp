#include "shell/process/BrowserProcess.h"

#include <vector>

#include "display/DesktopScale.h"
#include "platform/process_end.h"
#include "platform/process_spawn.h"
#include "shell/process/ProcessLog.h"
#include "shell/system/NativeWindowFinder.h"
#include "util/hvwlog.h"

namespace {

// The texts as the null-terminated list of C strings a program start takes
// (pointing into texts, which outlive it).
std::vector<const char*> nullTerminated(const QList<QByteArray>& texts) {
  std::vector<const char*> list;
  for (const QByteArray& t : texts) list.push_back(t.constData());
  list.push_back(nullptr);
  return list;
}

}  // namespace

BrowserProcess::BrowserProcess(const QString& h5Dir, QObject* parent) : QObject(parent), h5Dir_(h5Dir) {
  pollTimer_.setInterval(kPollMs);
  connect(&pollTimer_, &QTimer::timeout, this, &BrowserProcess::slotPoll);
}

BrowserProcess::~BrowserProcess() { delete finder_; }

bool BrowserProcess::spawn(bool searchNow) {
  plat::process_reap(0);  // children that ended (an earlier browser, start.sh)
  // An argument list, never one command string. Every start asks for the
  // window hidden: it shows only inside the main window that takes it in,
  // never as a window of its own before that.
  QList<QByteArray> bytes;
  for (const QString& a : args_) bytes.append(a.toLocal8Bit());
  bytes.append("--hidden");
  const std::vector<const char*> argv = nullTerminated(bytes);
  // It draws inside the main window, so at the scale the main window takes.
  QList<QByteArray> entries;
  for (const QString& e : display::scaledChildEnvironment().toStringList()) entries.append(e.toLocal8Bit());
  const std::vector<const char*> environment = nullTerminated(entries);
  int32_t pid = 0;
  if (plat::process_spawn_with_environment((h5Dir_ + "/cefclientbasic").toLocal8Bit().constData(), argv.data(),
                                           h5Dir_.toLocal8Bit().constData(), environment.data(), &pid) == 0) {
    pid_ = pid;
    hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "BrowserProcess:: browser started, pid %lld\n",
                 static_cast<long long>(pid));
  } else {
    pid_ = 0;
    hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "BrowserProcess:: browser did not start\n");
  }
  if (searchNow) startWindowSearch();
  return pid_ != 0;
}

void BrowserProcess::startWindowSearch() {
  // The finder's own display connection is made at the first search, not on
  // the way to the first start.
  if (finder_ == nullptr) finder_ = new NativeWindowFinder();
  polls_ = 0;
  pollTimer_.start();
}

bool BrowserProcess::start(bool searchNow) {
  hvwlog_print(kHvProcessLogModule, HVLOG_LIFECYCLE, "strat CEF \n");
  firstStart_ = true;
  return spawn(searchNow);
}

void BrowserProcess::end() {
  pollTimer_.stop();
  if (pid_ <= 1) return;
  emit signalEnding();
  QByteArray folder = h5Dir_.toLocal8Bit();
  plat::process_end_in_folder(static_cast<int32_t>(pid_), folder.constData(), kEndWaitMs);
  plat::process_reap(static_cast<int32_t>(pid_));
  pid_ = 0;
}

void BrowserProcess::restart() {
  end();
  QTimer::singleShot(kRestartDelayMs, this, [this] {
    firstStart_ = false;
    spawn(true);
  });
}

void BrowserProcess::slotPoll() {
  quintptr id = finder_->find(kWindowClass, kWindowTitle, pid_);
  if (id == 0) id = finder_->find(kWindowClass, kWindowTitle, pid_);  // a miss is looked up once more
  if (id == 0) {
    if (++polls_ <= pollLimit_) return;
    pollTimer_.stop();
    hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "BrowserProcess:: no browser window after %d polls\n", pollLimit_);
    emit signalWindowMissing();
    return;
  }
  pollTimer_.stop();
  polls_ = 0;
  if (firstStart_) hvwlog_print(kHvProcessLogModule, HVLOG_LIFECYCLE, "strat CEF Web successfull\n");
  emit signalWindowFound(id, firstStart_);
}
