// The main window's settings windows: the device-search settings and the
// system settings page, each run modally with the front end told that a
// modal window is open.
#include "resources/IPCStringConstant.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/settings/NetworkSettingDialog.h"
#include "shell/settings/SettingOptionWidget.h"
#include "shell/startup/AppGlobals.h"
#include "widgets/HvTitleStyleDialog.h"

void Wardline::slotShowNetworkSettings() {
  NetworkSettingDialog dialog(this);
  connect(&dialog, SIGNAL(signalReloadWeb()), this, SLOT(slotReLoadWeb()));
  setWebWindowMode(true);
  dialog.exec();
  setWebWindowMode(false);
}

void Wardline::slotShowSystemSettings() {
  HvTitleStyleDialog dialog(this);
  dialog.setTitle(IPCStringConstant::tr("TRAYICON_SHOW_SET"));
  auto* page = new SettingOptionWidget(this);
  page->setCloseAction(closeMode);
  dialog.setContentWidget(page);
  dialog.setButtonsVisible(false, false);
  setWebWindowMode(true);
  int result = dialog.exec();
  setWebWindowMode(false);
  if (result != 1) return;
  bool toTray = page->isTrayOnClose();
  page->applyStoragePath();
  if (ShellContext* ctx = appContext()) ctx->SaveTrayOnClose(toTray ? 1 : 0);
  closeMode = toTray ? 1 : 0;
  slotReLoadWeb();
}
