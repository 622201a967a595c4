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
  // The data folder's settings only from the folder taken, after the take
  // (none when it was refused).
  settings_.LoadFolders(folders_.program, folders_.dataTaken);
  statusToken_ = makeLocalStatusToken();
  bridgeKey_ = makeLocalStatusToken();
  backend_.reset(new BackendProcess(program + "/server"));
  browserProcess = new BrowserProcess(program + "/H5", this);
}

ShellSession::~ShellSession() = default;

namespace {

// folder followed by name into out, or out empty when that does not fit whole:
// a path cut short would name another file.
template <size_t N>
void folderBelow(char (&out)[N], const char* folder, const char* name) {
  if (folder[0] == '\0' || str_format_bounded(out, N, "%s%s", folder, name) != 0) out[0] = '\0';
}

}  // namespace

void ShellSession::layOutFolders() {
  // The data folder's path only: it is made once the folders above it are
  // judged (below), never first in a folder another user may rename.
  char dataHome[sizeof(folders_.dataShown)] = {};
  if (plat::app_data_home(dataHome, sizeof(dataHome)) == HV_PLAT_OK) {
    folderBelow(folders_.dataShown, dataHome, kHvDataFolderSuffix);
  }
  const bool documents =
      getSpecialFolderPath(folders_.storage, sizeof(folders_.storage), kHvDataFolderSuffix, kHvFolderDocuments) >= 0;
  // The data folder holds the stores and the installation's keys: taken only
  // when it is the user's alone, below folders no other user may rename. One
  // that cannot be had is left as it stands, nothing made in it. Links on the
  // way to it are followed once, here: every path below it is built on the
  // folder they led to now, never on the configured path again.
  char taken[sizeof(folders_.dataTaken) - 1] = {};  // room for the '/'
  dataFolderRefused_ =
      plat::dir_take_private_resolved(folders_.dataShown, taken, sizeof(taken), &dataFolderSafety_) != HV_PLAT_OK;
  if (dataFolderRefused_) return;
  folderBelow(folders_.dataTaken, taken, "/");
  if (!documents) str_copy_field(folders_.storage, folders_.dataTaken);
  folderBelow(folders_.log, folders_.dataTaken, "log/");
  folderBelow(folders_.cache, folders_.dataTaken, "cache/");
  if (folders_.log[0] != '\0') mkdir_p(folders_.log);
  if (folders_.cache[0] != '\0') mkdir_p(folders_.cache);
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
