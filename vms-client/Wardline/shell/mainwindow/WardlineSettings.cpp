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
  // One at a time (the tray opens it also while it is open): the one open
  // comes forward.
  if (networkDialog != nullptr && networkDialog->isVisible()) {
    bringForward(networkDialog);
    return;
  }
  NetworkSettingDialog dialog(this);
  networkDialog = &dialog;
  // The front end reloads its page (and with it the device search) itself.
  connect(&dialog, &NetworkSettingDialog::signalReloadWeb, this, [this] { sendToFrontEnd("reload", QString()); });
  setWebWindowMode(true);
  dialog.exec();
  setWebWindowMode(false);
}

void Wardline::slotShowSystemSettings() { showSystemSettingsDialog(); }

void Wardline::showSystemSettingsDialog() {
  // A fresh dialog each time; a previous one still open (a second call from the
  // tray while the first runs) is closed, with the folder chooser it may have
  // open over it, and applies nothing. Each dialog is deleted by the call that
  // ran it, once its answer is read, so closed ones do not pile up.
  if (settingsDialog != nullptr) endModalDialogs(settingsDialog);
  // Keeps its form's name: the style sheet gives its look by that name.
  QPointer<HvTitleStyleDialog> dialog = new HvTitleStyleDialog(this);
  settingsDialog = dialog;
  auto* page = new SettingOptionWidget(this);
  page->setCloseAction(closeMode);
  dialog->setTitleBarVisible(false);
  dialog->setTitle(IPCStringConstant::tr("TRAYICON_SHOW_SET"));
  dialog->setContentWidget(page);
  dialog->setButtonsVisible(false, false);
  setWebWindowMode(true);
  const int result = dialog->exec();
  setWebWindowMode(false);
  if (dialog == nullptr) return;  // gone with the window while it ran
  if (result == 1) {
    const bool toTray = page->isTrayOnClose();
    page->applyStoragePath();
    if (ShellContext* ctx = appContext()) ctx->SaveTrayOnClose(toTray ? 1 : 0);
    closeMode = toTray ? 1 : 0;
  }
  delete dialog.data();
  if (result == 1) slotReLoadWeb();
}
