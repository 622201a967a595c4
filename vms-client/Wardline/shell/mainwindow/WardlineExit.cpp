// The exit side of the main window: the window-mode notices to the front end
// (through the back end) and the close sequence that ends the back end only
// after the last notice it was sent has been answered.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "shell/mainwindow/Wardline.h"
#include "shell/mainwindow/WardlineRules.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ShellSession.h"
#include "util/hvwlog.h"

void Wardline::setWebWindowMode(bool open) {
  // Once the back end is ended nobody can pass a notice on.
  if (processesEnded) return;
  ShellContext* ctx = appContext();
  if (ctx == nullptr) return;
  if (!windowNoticeAnswersLinked) {
    windowNoticeAnswersLinked =
        connectMessageResponse(0, this, SLOT(slotWindowNoticeAnswered(int, int, int, long long)));
  }
  int32_t id = 0;
  if (ctx->MessageForward(&id, kHvVmsId, open, "web", "windowMode") != 0) {
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: window-mode notice (%s) not sent\n",
                 open ? "open" : "closed");
    return;
  }
  windowModeRequestId = id;
  windowNoticeInFlight = id;
  webWindowOpen = open;
}

void Wardline::slotWindowNoticeAnswered(int id, int, int, long long) {
  if (id == 0 || id != windowNoticeInFlight) return;
  windowNoticeInFlight = 0;
  emit signalWindowNoticeAnswered();
}

// The front end learns that no window of ours covers it any more, and that
// notice (or one still on its way) is answered before the back end that passes
// it on is ended: ended first, the request would fail half-read at exit.
void Wardline::settleWindowNotices() {
  if (webWindowOpen) setWebWindowMode(false);
  if (windowNoticeInFlight == 0) return;
  QEventLoop wait;
  QTimer bound;
  bound.setSingleShot(true);
  connect(&bound, &QTimer::timeout, &wait, &QEventLoop::quit);
  connect(this, &Wardline::signalWindowNoticeAnswered, &wait, &QEventLoop::quit);
  bound.start(kExitNoticeWaitMs);
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  if (windowNoticeInFlight != 0) {
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: window-mode notice %d unanswered at exit\n",
                 static_cast<int>(windowNoticeInFlight));
    windowNoticeInFlight = 0;
  }
}

void Wardline::closeEvent(QCloseEvent* event) {
  if (closeMode == 1 && !exitRequested) {
    hideToTray();
    event->ignore();
    return;
  }
  // A second request while the notices settle (a signal, the tray) joins this one.
  if (closing) {
    event->accept();
    return;
  }
  closing = true;
  sendToFrontEnd("close", QString());
  settleWindowNotices();
  processesEnded = true;
  if (session != nullptr) session->endProcesses();
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: closed\n");
  event->accept();
  QCoreApplication::quit();
}
