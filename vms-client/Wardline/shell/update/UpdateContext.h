// What the self-update asks of the application context: the version check and
// installer download requests, the newest-version record, stashed result texts,
// the cancel of a running task, and the reminder and downloaded-installer
// records of the program's settings store. Called on the GUI thread only; the
// answers of the two requests arrive as event-bus messages.
#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "cloudapi/cloudapi_records.h"
#include "context/update_download_codes.h"

enum {
  kUpgradeLevelOptional = APP_UPGRADE_LEVEL_OPTIONAL,
  kUpgradeLevelForced = APP_UPGRADE_LEVEL_FORCED,
  kUpToDateCloudCode = -23001,
  kCheckFailedCloudResult = -10,
};

// The newest version a check found (the shell's copy of the context's record).
struct UpdateVersionInfo {
  int32_t versionCode = 0;
  QString versionName;
  QString versionLog;
  QString appUrl;
  QString digest;  // MD5 or SHA-256 in hex, empty when the cloud gave none
  int32_t upgradeLevel = 0;
  bool forced() const { return upgradeLevel == kUpgradeLevelForced; }
};

// The installer a finished download left in the data folder.
struct DownloadedInstallerRecord {
  int32_t versionCode = 0;
  QString fileName;
  QString digest;
};

class UpdateContext {
 public:
  virtual ~UpdateContext() = default;
  // Both post a task and return 0 with the request id, or a negative result.
  virtual int CheckAppVersion(int32_t* request_id, int32_t own_version_code) = 0;
  virtual int DownloadNewestAppVersion(int32_t* request_id, const QString& url, const QString& final_folder,
                                       const QString& temp_folder, const QString& digest) = 0;
  virtual int CancelExecutorTask(int32_t request_id) = 0;
  virtual UpdateVersionInfo GetNewestAppVersionInfo() = 0;
  virtual int32_t GetOwnVersionCode() = 0;
  virtual QString GetStashedMessage(int64_t stash_id) = 0;
  virtual QString GetDownloadedAppFileName() = 0;
  // The data folder as the context's start took it (the installer folder
  // lies below it); empty before that, which finds and downloads nothing.
  virtual QString GetDataFolder() = 0;
  virtual DownloadedInstallerRecord GetAppVersionDownloadInfo() = 0;
  virtual void SetAppVersionDownloadInfo(const DownloadedInstallerRecord& record) = 0;
  // The last offer: version code (0 when none) and its local time (invalid when none).
  virtual void GetAppVersionRemind(int32_t* code, QDateTime* when) = 0;
  virtual void SetAppVersionRemind(int32_t code, const QDateTime& when) = 0;
  // Whether the deployment names the server the checks go to (without it every
  // check is refused before anything is sent).
  virtual bool HasUpdateServer() { return true; }
};
