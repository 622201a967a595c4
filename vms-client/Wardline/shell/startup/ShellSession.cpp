#include "shell/startup/ShellSession.h"

#include <QCoreApplication>

#include <string>

#include "platform/app_paths.h"
#include "platform/result.h"
#include "shell/bridge/LocalStatusToken.h"
#include "shell/process/BackendProcess.h"
#include "shell/process/BrowserProcess.h"
#include "shell/process/PortProbe.h"
#include "shell/process/ProcessLog.h"
#include "shell/system/SystemHelpers.h"
#include "util/bounded_copy.h"
#include "util/file_util.h"
#include "util/hvwlog.h"

ShellSession::ShellSession(const QString& programDir, QObject* parent) : QObject(parent) {
  QString program = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
  str_copy_field(folders_.program, program.toLocal8Bit().constData());
  layOutFolders();
  settings_.LoadFolders(folders_.program, dataFolderRefused_ ? "" : folders_.data);
  statusToken_ = makeLocalStatusToken();
  bridgeKey_ = makeLocalStatusToken();
  backend_.reset(new BackendProcess(program + "/server"));
  browserProcess = new BrowserProcess(program + "/H5", this);
}

ShellSession::~ShellSession() = default;

void ShellSession::layOutFolders() {
  // The data folder's path only: it is made once the folders above it are
  // judged (below), never first in a folder another user may rename.
  char dataHome[sizeof(folders_.data)] = {};
  if (plat::app_data_home(dataHome, sizeof(dataHome)) == HV_PLAT_OK) {
    str_format_bounded(folders_.data, sizeof(folders_.data), "%s%s", dataHome, kHvDataFolderSuffix);
  }
  if (getSpecialFolderPath(folders_.storage, sizeof(folders_.storage), kHvDataFolderSuffix, kHvFolderDocuments) < 0) {
    str_copy_field(folders_.storage, folders_.data);
  }
  str_format_bounded(folders_.log, sizeof(folders_.log), "%slog/", folders_.data);
  str_format_bounded(folders_.cache, sizeof(folders_.cache), "%scache/", folders_.data);
  // The data folder holds the stores and the installation's keys: taken only
  // when it is the user's alone, below folders no other user may rename. One
  // that cannot be had is left as it stands, nothing made in it. Links on the
  // way to it are followed once: the stores open under the folder they lead to.
  dataFolderRefused_ = plat::dir_take_private_resolved(folders_.data, folders_.store, sizeof(folders_.store),
                                                       &dataFolderSafety_) != HV_PLAT_OK;
  if (dataFolderRefused_) return;
  str_format_bounded(folders_.store, sizeof(folders_.store), "%s/", std::string(folders_.store).c_str());
  mkdir_p(folders_.log);
  mkdir_p(folders_.cache);
}

QList<QSslCertificate> ShellSession::localBackendRoots() const {
  QList<QSslCertificate> roots;
  for (int n = 1; n <= deployment_keys::kMaxPins; ++n) {
    const std::string& pattern = settings_.Get(deployment_keys::PinPattern(n));
    if (pattern != "localhost" && pattern != "127.0.0.1") continue;
    const std::string key = deployment_keys::PinRoots(n);
    for (const QString& path : QString::fromStdString(settings_.Get(key)).split(',')) {
      if (path.trimmed().isEmpty()) continue;
      // The same bounded read the SDK uses: a folder, a device or an over-sized file
      // counts as an unreadable root and adds nothing.
      std::string text;
      if (DeploymentSettings::ReadWholeFile(settings_.ResolveAgainst(key, path.trimmed().toStdString()), &text) != 0) {
        hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "ShellSession:: back-end root unreadable: %s\n",
                     path.trimmed().toLocal8Bit().constData());
        continue;
      }
      roots += QSslCertificate::fromData(QByteArray(text.data(), static_cast<int>(text.size())), QSsl::Pem);
    }
  }
  return roots;
}

void ShellSession::startBackEnd() {
  backend_->endByPidFile();
  portCheckResult_ = probeLocalPorts();
  backend_->start(statusToken_);
}

void ShellSession::startBrowser(const QString& bridgeKey, bool searchNow) {
  char folder[512] = {};
  QString keyPath;
  QString tokenPath;
  if (getPrivateRuntimeFolder(folder, sizeof(folder)) == 0) {
    const QString dir = QString::fromLocal8Bit(folder);
    if (!bridgeKey.isEmpty() && writeSecretFile(dir + "/bridge.key", bridgeKey)) keyPath = dir + "/bridge.key";
    // The page's requests to the back end carry the status token: the browser
    // adds it to them, read from a file as private as the bridge key's.
    if (!statusToken_.isEmpty() && writeSecretFile(dir + "/backend.token", statusToken_)) {
      tokenPath = dir + "/backend.token";
    }
  }
  if (keyPath.isEmpty()) {
    hvwlog_print(kHvProcessLogModule, HVLOG_ERROR,
                 "ShellSession:: bridge key not written, the browser cannot connect\n");
  }
  if (tokenPath.isEmpty()) {
    hvwlog_print(kHvProcessLogModule, HVLOG_ERROR,
                 "ShellSession:: back-end token not written, the page cannot reach the back end\n");
  }
  browserProcess->setArguments({"--bridge-key-file", keyPath, "--backend-token-file", tokenPath});
  browserProcess->start(searchNow);
}

void ShellSession::startBrowserWindowSearch() { browserProcess->startWindowSearch(); }

void ShellSession::endProcesses() {
  if (ended_) return;
  ended_ = true;
  browserProcess->end();
  backend_->endByPidFile();
}
