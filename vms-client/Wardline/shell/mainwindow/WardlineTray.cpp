// The tray side of the main window: the icon and its menu, and the exit. They
// keep working while a dialog of the program is open (every dialog is modal to
// its own window only, WindowModalDialogs), and then:
// - a click on the icon (a double click begins with one) brings the window back
//   as always (from the tray, minimised, from behind other windows), and over
//   it the dialog that waits for an answer, with the focus;
// - Network Settings opens the network-search dialog over what is open; one
//   already open is brought forward instead of a second one (the two would hold
//   the same range, and the older one, saved later, would undo the newer save);
// - System Settings closes an open System Settings dialog (with what it opened)
//   without applying it and opens a fresh one, as at every opening;
// - Exit ends every open dialog as if cancelled (nothing it holds is applied,
//   saved or sent), a dialog before the one it was opened from, then ends the
//   program as Exit always does. Each dialog's modal run returns before the
//   window goes.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "resources/IPCStringConstant.h"
#include "shell/common/ShellCommon.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/mainwindow/WindowModalDialogs.h"
#include "util/hvwlog.h"

namespace {

// How many parents a window lies under (a dialog opened from another is deeper).
int depthOf(const QWidget* w) {
  int depth = 0;
  for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) ++depth;
  return depth;
}

bool liesUnder(const QWidget* w, const QWidget* root) {
  for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
    if (p == root) return true;
  }
  return false;
}

}  // namespace

void Wardline::setupTrayIcon() {
  qApp->installEventFilter(new WindowModalDialogs(this));
  networkSettingsAction->setObjectName("networkSettingsAction");
  systemSettingsAction->setObjectName("systemSettingsAction");
  exitAction->setObjectName("exitAction");
  trayIcon->setIcon(QIcon(":/Wardline/Resources/IPCApp.ico"));
  trayIcon->setToolTip(IPCStringConstant::tr("IPCAPP_NAME_CN"));
  trayMenu->setToolTipsVisible(true);
  networkSettingsAction->setText(IPCStringConstant::tr("IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING"));
  systemSettingsAction->setText(IPCStringConstant::tr("TRAYICON_SHOW_SET"));
  exitAction->setText(IPCStringConstant::tr("TRAYICON_QUIT"));
  trayMenu->addAction(networkSettingsAction);
  trayMenu->addSeparator();
  trayMenu->addAction(systemSettingsAction);
  trayMenu->addSeparator();
  trayMenu->addAction(exitAction);
  trayMenu->setStyleSheet(
      "QMenu{ background: #24262A; border: 0px; min-width: 160px;}QMenu:pressed{ background: #1C1E21;}"
      "QMenu::item{ font-size: 14px; color: #FFFFFF; padding: 12px 20px 10px 17px;}"
      "QMenu::item:selected{ background: #34373D;}QMenu::item:pressed{ color: #898989;}"
      "QMenu::separator{ height: 1px; background: #606060;}");
  connect(exitAction, SIGNAL(triggered()), this, SLOT(close()));
  connect(networkSettingsAction, SIGNAL(triggered()), this, SLOT(slotShowNetrorkSettings()));
  connect(systemSettingsAction, SIGNAL(triggered()), this, SLOT(slotShowSystemSettings()));
  connect(trayMenu, &QMenu::aboutToShow, this,
          [] { hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: tray menu shown\n"); });
  trayIcon->setContextMenu(trayMenu);
  connect(trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
          SLOT(slotActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason)));
}

void Wardline::slotActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason) {
  if (reason != QSystemTrayIcon::Trigger) return;
  bringWindowForward();
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  if (QWidget* waiting = QApplication::activeModalWidget()) bringForward(waiting);
}

void Wardline::bringForward(QWidget* dialog) {
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: open dialog %s brought forward\n",
               dialog->metaObject()->className());
  dialog->raise();
  dialog->activateWindow();
}

void Wardline::endModalDialogs(QWidget* root) {
  QList<QPointer<QWidget>> open;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->isModal() && (root == nullptr || liesUnder(w, root))) open << w;
  }
  std::stable_sort(open.begin(), open.end(),
                   [](const QPointer<QWidget>& a, const QPointer<QWidget>& b) { return depthOf(a) > depthOf(b); });
  for (const QPointer<QWidget>& w : open) {
    if (w == nullptr) continue;  // went with one ended before it
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: open dialog %s ended\n", w->metaObject()->className());
    // Rejected: its modal run returns 0, its caller's cancel path.
    if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
      dialog->reject();
    } else {
      w->close();
    }
    if (w != nullptr && w->isVisible()) w->hide();
  }
}

void Wardline::close() {
  // The tray's Exit and a confirmed exit: the exit sequence runs whatever the
  // close choice (to the tray only hides on the close button).
  exitRequested = true;
  endModalDialogs(nullptr);
  QMainWindow::close();
  QCoreApplication::quit();
}
