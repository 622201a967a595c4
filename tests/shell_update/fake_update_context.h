// Test double of the self-update's context: answers every request with what
// the test put in its fields and counts the requests. GUI thread only.
#pragma once
#include <QDateTime>
#include <QMap>
#include <QString>

#include "shell/update/UpdateContext.h"

namespace update_test {

// Answers the controller at once from public fields, which a test sets before it calls a slot and
// reads afterwards. Checks and downloads draw their request ids from one counter, and the test
// itself later sends the matching result message with that id. A negative return code stands for a
// refused post and leaves the id unwritten, though the attempt is still counted.
class FakeUpdateContext : public UpdateContext {
 public:
  bool updateServer = true;
  bool HasUpdateServer() override { return updateServer; }
  int checkRc = 0;
  int downloadRc = 0;
  int32_t nextId = 100;
  int checks = 0;
  int downloads = 0;
  // Ids start at 100, so 0 here means that no cancel was asked for.
  int32_t cancelled = 0;
  QString downloadUrl;
  QString downloadFolder;
  QString downloadDigest;
  UpdateVersionInfo info;
  int32_t own = 10;
  QMap<int64_t, QString> stash;
  QString downloadedName;
  QString dataFolder;
  DownloadedInstallerRecord record;
  // Counts calls of the setter only. A test that assigns the record directly leaves it at 0, so 0
  // shows that the controller stored nothing.
  int recordWrites = 0;
  int32_t remindCode = 0;
  QDateTime remindWhen;

  int CheckAppVersion(int32_t* id, int32_t) override {
    ++checks;
    if (checkRc < 0) return checkRc;
    *id = nextId++;
    return 0;
  }
  int DownloadNewestAppVersion(int32_t* id, const QString& url, const QString& folder, const QString&,
                               const QString& digest) override {
    ++downloads;
    downloadUrl = url;
    downloadFolder = folder;
    downloadDigest = digest;
    if (downloadRc < 0) return downloadRc;
    *id = nextId++;
    return 0;
  }
  int CancelExecutorTask(int32_t id) override {
    cancelled = id;
    return 0;
  }
  UpdateVersionInfo GetNewestAppVersionInfo() override { return info; }
  int32_t GetOwnVersionCode() override { return own; }
  // An id without a stashed text gives "Failed", so a test expecting a specific reason must stash
  // it under the id it sends.
  QString GetStashedMessage(int64_t id) override { return stash.value(id, QStringLiteral("Failed")); }
  QString GetDownloadedAppFileName() override { return downloadedName; }
  QString GetDataFolder() override { return dataFolder; }
  DownloadedInstallerRecord GetAppVersionDownloadInfo() override { return record; }
  void SetAppVersionDownloadInfo(const DownloadedInstallerRecord& r) override {
    record = r;
    ++recordWrites;
  }
  void GetAppVersionRemind(int32_t* code, QDateTime* when) override {
    *code = remindCode;
    *when = remindWhen;
  }
  void SetAppVersionRemind(int32_t code, const QDateTime& when) override {
    remindCode = code;
    remindWhen = when;
  }
};

}  // namespace update_test
