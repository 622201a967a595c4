// The main window's settings windows: the device-search settings and the
// system settings page, each run modally with the front end told that a
// modal window is open.
#include "resources/IPCStringConstant.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/settings/NetworkSettingDialog.h"
#include "shell/settings/SettingOptionWidget.h"
#include "shell/startup/AppGlobals.h"
#include "widgets/HvTitleStyleDialog.h"

void Wardline::slotShowNetrorkSettings() {
  NetworkSettingDialog dialog(this);
  connect(&dialog, SIGNAL(signalReloadWeb()), this, SLOT(slotReLoadWeb()));
  setWebWindowMode(true);
  dialog.exec();
  setWebWindowMode(false);
}

void Wardline::slotShowSystemSettings() { showSystemSettingsDialog(); }

void Wardline::showSystemSettingsDialog() {
  // A fresh dialog each time; the previous one stays a hidden child.
  if (settingsDialog != nullptr) settingsDialog->close();
  settingsDialog = new HvTitleStyleDialog(this);
  settingsDialog->setObjectName("settingsDialog");
  auto* page = new SettingOptionWidget(this);
  page->setCloseAction(closeMode);
  settingsDialog->setTitleBarVisible(false);
  settingsDialog->setTitle(IPCStringConstant::tr("TRAYICON_SHOW_SET"));
  settingsDialog->setContentWidget(page);
  settingsDialog->setButtonsVisible(false, false);
  setWebWindowMode(true);
  int result = settingsDialog->exec();
  setWebWindowMode(false);
  if (result != 1) return;
  bool toTray = page->isTrayOnClose();
  page->applyStoragePath();
  if (ShellContext* ctx = appContext()) ctx->SaveTrayOnClose(toTray ? 1 : 0);
  closeMode = toTray ? 1 : 0;
  slotReLoadWeb();
}
