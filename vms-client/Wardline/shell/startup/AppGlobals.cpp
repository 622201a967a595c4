#include "shell/startup/AppGlobals.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QTranslator>
#include <QUuid>

#include <cstdlib>

#include "devicemodel/hv_kvstore.h"
#include "shell/bridge/IPCAppVMSPushClientManager.h"
#include "platform/sys_info.h"
#include "shell/system/CrashDump.h"
#include "shell/system/SystemHelpers.h"
#include "resources/IPCStringConstant.h"
#include "shell/startup/FallbackTranslator.h"
#include "shell/startup/ShellSession.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {
AppGlobals* g_instance = nullptr;
AppGlobals::ContextFactory g_factory = &CreateShellContext;

// Created before main, as the event bus and its meta type must exist before any
// window connects; deleted after main through the exit list.
struct AppGlobalsInit {
  AppGlobalsInit() { AppGlobals::instance(); }
} g_init;
}  // namespace

AppGlobals& AppGlobals::instance() {
  if (g_instance == nullptr) {
    g_instance = new AppGlobals();
    std::atexit(&AppGlobals::destroyAtExit);
  }
  return *g_instance;
}

void AppGlobals::destroyAtExit() {
  delete g_instance;
  g_instance = nullptr;
}

AppGlobals::AppGlobals() { hvwlog_reset(); }

AppGlobals::~AppGlobals() { shutdown(); }

void AppGlobals::shutdown() {
  if (context_ != nullptr) {
    delete context_;
    context_ = nullptr;
  }
  hvwlog_close();
}

void AppGlobals::setContextFactory(ContextFactory factory) {
  g_factory = factory != nullptr ? factory : &CreateShellContext;
}

QTranslator* AppGlobals::translator() {
  if (translator_ == nullptr) translator_ = new FallbackTranslator(application_);
  return translator_;
}

IPCAppVMSPushClientManager* AppGlobals::pushClientManager() {
  if (push_client_manager_ == nullptr) {
    push_client_manager_ = new IPCAppVMSPushClientManager(application_);
  }
  return push_client_manager_;
}

bool AppGlobals::isCloudLoggedOut() const { return context_ == nullptr || context_->GetCloudLoginState() == 0; }

QString AppGlobals::resultText(int stash_id, int32_t* code, int32_t* value) const {
  char text[512] = {};
  if (context_ != nullptr) context_->GetStashedMessage(text, code, value, stash_id);
  return QString::fromUtf8(text);
}

const char* AppGlobals::dataFolder() const { return session_ != nullptr ? session_->folders().dataTaken : ""; }

const char* AppGlobals::cacheFolder() const { return session_ != nullptr ? session_->folders().cache : ""; }

namespace {

QtMessageHandler g_previousQtHandler = nullptr;

void routeQtMessage(QtMsgType type, const QMessageLogContext& where, const QString& text) {
  hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Qt: %s\n", text.toUtf8().constData());
  const bool onConsole = (hvwlog_sinks() & HVWLOG_SINK_CONSOLE) != 0;
  if (type != QtDebugMsg && type != QtInfoMsg && !onConsole && g_previousQtHandler != nullptr) {
    g_previousQtHandler(type, where, text);
  }
}

}  // namespace

int AppGlobals::openProgramLog(ShellSession* session) {
  if (log_opened_) return 0;  // opened once per run
  log_opened_ = true;
  session_ = session;
  const ShellFolders& folders = session->folders();
  char platform[kHvTextSize];
  char version[kHvTextSize];
  getPlatformText(platform);
  getAppVersionText(version);
  QDateTime now = QDateTime::currentDateTime();
  QByteArray stamp = now.toString("yyyyMMdd_HHmmss").toLatin1();
  // The log folder lies below the data folder as taken; without one (its path
  // would not fit) there is no file and the lines go to the console.
  if (folders.log[0] != '\0') {
    str_format_bounded(log_file_, sizeof(log_file_), "%sHvSurveillanceUtility_%s_%s_%s.log", folders.log, platform,
                       version, stamp.constData());
  }

  hvwlog_set_time_prefix(1);
  hvwlog_set_time_mode(HVWLOG_TIME_LOCAL);
  hvwlog_set_level(HVLOG_ERROR);
  for (int module : {HVLOG_MODULE_ENGINE, HVLOG_MODULE_CRASH, HVLOG_MODULE_5, HVLOG_MODULE_CONTEXT}) {
    hvwlog_set_module(1, module);
  }
  bool debugger = plat::sys_debugger_attached() == 1;
  // Appending keeps the log of another start within the same second.
  const bool file_open = log_file_[0] != '\0' && hvwlog_append_file(log_file_) == 0;
  // The file holds every line. The console of a desktop program is the
  // terminal it was started from: it gets the lines only while a debugger
  // watches, as the debugger output does, or when there is no file to hold
  // them (a data folder that takes no files), so a user's terminal stays quiet
  // unless something is wrong; what the user must know is told in the window.
  const uint32_t watched = debugger ? static_cast<uint32_t>(HVWLOG_SINK_CONSOLE | HVWLOG_SINK_DEBUGGER) : 0u;
  hvwlog_set_sinks(HVWLOG_SINK_FILE | watched | (file_open ? 0u : static_cast<uint32_t>(HVWLOG_SINK_CONSOLE)));
  // Qt's own messages (the toolkit's and the bridge's trace lines) join the
  // log the same way; only a warning or worse still reaches the terminal.
  g_previousQtHandler = qInstallMessageHandler(&routeQtMessage);

  char dump_path[600];
  if (folders.log[0] != '\0' && str_format_bounded(dump_path, sizeof(dump_path), "%scrash.dmp", folders.log) == 0) {
    setCrashDumpPath(dump_path);
  }
  installCrashHandler(log_file_);
  return 0;
}

int AppGlobals::initAppContext(ShellSession* session) {
  openProgramLog(session);
  session_ = session;
  const ShellFolders& folders = session->folders();
  context_ = g_factory();
  context_->SetDeploymentSettings(session->settings());
  // The folder the session took: the context's own take finds it as it is.
  context_->SetDataPath(folders.dataTaken);
  context_->SetExternalDataPath(folders.storage);
  context_->SetCachePath(folders.cache);
  context_->SetEventCallback(&IPCQtEventBus::onAppEvent, &event_bus_);
  return setupClientInfo();
}

int AppGlobals::setupClientInfo() {
  char guid[64] = {};
  int rc = loadInstallationGuid(guid, sizeof(guid));
  char os_name[kHvTextSize] = "Linux";
  char os_version[kHvTextSize] = {};
  char os_build[kHvTextSize] = {};
  char app_version[kHvTextSize] = {};
  rc |= getOsName(os_name);
  rc |= getOsVersionText(os_version);
  rc |= getOsBuildText(os_build);
  rc |= getAppVersionText(app_version);
  setCrashDumpTag(app_version);
  char global_config[16];
  str_format_bounded(global_config, sizeof(global_config), "%d", context_->GetGlobalConfigValue());
  QByteArray app_name = IPCStringConstant::tr("IPCAPP_NAME_CN").toUtf8();
  context_->SetAppInfo(os_name, os_version, os_build, app_name.constData(), app_version, global_config, guid);
  context_->SetNetworkType(1, nullptr);
  return rc;
}

int AppGlobals::loadInstallationGuid(char* buf, size_t size) {
  if (buf == nullptr || size == 0) return -1;
  char path[600];
  // Under the data folder as taken, as every store; never a file of that
  // name wherever the program was started.
  const char* folder = dataFolder();
  if (folder[0] == '\0') return -1;
  str_format_bounded(path, sizeof(path), "%sconfig.db", folder);
  IPCNVRAM store;
  store.Open(path);
  int rc = 0;
  if (store.GetString(buf, size, "GUID") < 0) {
    QUuid uuid = QUuid::createUuid();
    if (uuid.isNull()) {
      rc = -1;
    } else {
      str_format_bounded(buf, size, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", uuid.data1, uuid.data2,
                         uuid.data3, uuid.data4[0], uuid.data4[1], uuid.data4[2], uuid.data4[3], uuid.data4[4],
                         uuid.data4[5], uuid.data4[6], uuid.data4[7]);
      store.SetString(buf, "GUID");
    }
  }
  store.Close();
  return rc;
}

ShellContext* appContext() { return AppGlobals::instance().context(); }

bool connectMessageResponse(int, const QObject* receiver, const char* slot) {
  return AppGlobals::instance().eventBus()->connectMessageResponse(receiver, slot);
}

bool connectFullMessageResponse(int, const QObject* receiver, const char* slot) {
  return AppGlobals::instance().eventBus()->connectFullMessageResponse(receiver, slot);
}

int copyAddressJson() {
  QFile source(":/Resources/Address/address.json");
  if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
  // Only into the cache folder below the data folder as taken, never the working folder.
  const char* cache = AppGlobals::instance().cacheFolder();
  if (cache[0] == '\0') return -1;
  QString target = QString::fromUtf8(cache) + "address.json";
  QFile dest(target);
  if (!dest.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return -1;
  QTextStream in(&source);
  in.setCodec("UTF-8");
  QTextStream out(&dest);
  out.setCodec("UTF-8");
  out << in.readAll();
  return 0;
}
