#include "shell/startup/ProgramMain.h"

#include <QFile>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QTranslator>

#include <string>

#include "display/DesktopScale.h"
#include "platform/dir_safety.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/splash/HvSplashScreen.h"
#include "shell/startup/DataFolderNotice.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ShellContext.h"
#include "shell/startup/HvSingleApplication.h"
#include "shell/startup/ShellSession.h"
#include "shell/startup/WardlineProxyStyle.h"
#include "resources/IPCStringConstant.h"
#include "shell/system/SystemHelpers.h"
#include "util/hvwlog.h"
#include "widgets/HvWarningDialog.h"

void applyProgramLook(QApplication& app) {
  QTranslator* translator = AppGlobals::instance().translator();
  if (translator->load("wardline_en.qm", ":/Wardline", "", "")) app.installTranslator(translator);

  QFile qss(":/VMSStylesheet.qss");
  if (qss.open(QIODevice::ReadOnly)) {
    app.setStyleSheet(QString::fromUtf8(qss.readAll()));
    qss.close();
  }
  app.setFont(QFont(IPCStringConstant::tr("IPCAPP_FONT_NAME"), 10));
  app.setWindowIcon(QIcon(":/Wardline/Resources/IPCApp.ico"));
  app.setStyle(new WardlineProxyStyle());
}

namespace {

// Shows the program's notice (a translated text) and waits until the user closes it.
int showStartNotice(HvSingleApplication& app, const QString& text) {
  QString title = IPCStringConstant::tr("IPCAPP_NAME_CN");
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: %s\n", text.toUtf8().constData());
  HvWarningDialog box(nullptr, 1, false);
  box.setAttribute(Qt::WA_QuitOnClose, true);
  box.setTexts(title, text, "Copyright (c) Halvern. All rights reserved.");
  box.show();
  return app.exec();
}

int runSecondInstance(HvSingleApplication& app, int argc) {
  if (argc > 1) return 0;  // the argument went to the first instance already
  return showStartNotice(app, IPCStringConstant::tr(IPCStringConstant::IPCAPP_APP_RUNNING));
}

// The data folder refused: the log gets the reason, the user the notice, both
// naming the folder or the entry on its way at fault and what to change.
void showDataFolderRefusal(HvSingleApplication& app, const ShellSession& session) {
  const plat::DirSafety& found = session.dataFolderSafety();
  char why[1024];
  plat::dir_safety_explain(session.folders().dataShown, found, why, sizeof(why));
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: data folder refused, start ended: %s\n", why);
  applyProgramLook(app);
  showStartNotice(app, dataFolderRefusalText(session.folders().dataShown, found));
}

// The context's start refused (a store it could not open): the user is told
// which store and why, and the start ends.
void showStartRefusal(HvSingleApplication& app, ShellContext* context, const ShellSession& session) {
  const std::string why = context->GetStartRefusal();
  const std::string store = context->GetStartRefusedStore();
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: context start refused, start ended: %s\n", why.c_str());
  const QString where = nativePath(store.empty() ? session.folders().dataShown : store.c_str());
  showStartNotice(
      app, IPCStringConstant::tr(IPCStringConstant::IPCAPP_STORE_UNUSABLE_FMT).arg(where, QString::fromStdString(why)));
}

}  // namespace

int HvProgramMain(int argc, char* argv[]) {
  display::prepareDesktopScale();
  // Nothing of the program draws with OpenGL. Plain raster windows keep the
  // X platform from loading the GL driver (with the shader compiler it maps,
  // tens of milliseconds of relocations) at the first window, while the
  // browser starts beside it.
  QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
  attachStdoutToConsole();  // the console is the log of last resort
  HvSingleApplication app(argc, argv);
  AppGlobals& globals = AppGlobals::instance();
  globals.setApplication(&app);
  QCoreApplication::setAttribute(Qt::AA_NativeWindows, true);

  if (app.lockFailed()) {
    // Running on as "first" could put two main windows on one data folder. The
    // user is told why nothing opens; the start ends once the notice is closed.
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: single-instance lock unavailable, start ended\n");
    applyProgramLook(app);
    showStartNotice(app, IPCStringConstant::tr(IPCStringConstant::IPCAPP_RUNTIME_FOLDER_UNUSABLE));
    return 1;
  }
  if (app.isRunning()) {
    applyProgramLook(app);
    return runSecondInstance(app, argc);
  }

  // The one copy of the folders and the deployment settings; it runs the back
  // end and the browser for the windows.
  ShellSession session;
  if (session.dataFolderRefused()) {
    // Another user owns the data folder or may write it: not even the log is
    // made there. The user is told which folder and what to change.
    showDataFolderRefusal(app, session);
    return 1;
  }
  globals.openProgramLog(&session);
  // As early as the single-instance check allows, and before the window opens
  // its bridge on 7568: the ports are probed and the back end starts while
  // they are still ours to probe. The browser starts with them, holding the
  // session's bridge key: its engine's start (seconds) runs beside the look,
  // the context's start and the window's first show instead of after them, and
  // it connects once the window's bridge listens (it retries). Its window is
  // looked for once the main window is shown, as before.
  session.startBackEnd();
  session.startBrowser(session.bridgeKey(), false);
  // After the two starts: keeping the system awake asks the desktop's buses
  // and waits for their answers (up to a second each).
  beginTimerPeriod(1);
  keepSystemAwake();
  applyProgramLook(app);
  globals.initAppContext(&session);
  copyAddressJson();
  int32_t request_id = 0;
  // Start-up goes on whatever it returns (a start still running after the
  // wait included), unless the start was refused: without its stores the
  // program would keep nothing the user does.
  globals.context()->StartApp(&request_id, 1, 0);
  if (!globals.context()->GetStartRefusal().empty()) {
    showStartRefusal(app, globals.context(), session);
    session.endProcesses();
    globals.detachSession();
    return 1;
  }

  QPixmap splash_picture(":/Wardline/Resources/OMNEL_VMS/logovms.png");
  HvSplashScreen splash(splash_picture);
  app.setQuitOnLastWindowClosed(false);
  splash.setProgress(10);

  int exit_code = 0;
  {
    Wardline window(&splash, &session);
    app.mainWindow = &window;
    window.show();
    session.startBrowserWindowSearch();
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: main window shown\n");
    exit_code = app.exec();
    app.mainWindow = nullptr;
    session.endProcesses();  // also when the loop ended without the window's exit sequence

    restoreScreenSaver();
    request_id = 0;
    int stop = globals.context() != nullptr ? globals.context()->StopApp(&request_id, 1) : 0;
    if (stop == 0) endTimerPeriod(1);
  }
  globals.detachSession();
  return exit_code;
}
