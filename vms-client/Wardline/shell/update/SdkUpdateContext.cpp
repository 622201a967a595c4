/*
 * Adapts the SDK's C-style calls to the Qt types of UpdateContext, so the update code never
 * handles character buffers. Requests pass straight through and return the SDK's result code with
 * an id for matching the later answer. Records and texts are converted between UTF-8 and QString
 * on the way. The adapter keeps no data besides a borrowed context pointer, so that context has to
 * outlive it.
 */
#include "shell/update/SdkUpdateContext.h"

#include "context/ipc_app_context.h"
#include "shell/startup/SdkShellContext.h"
#include "stores/app_config.h"

namespace {
// Names this application in each version check.
constexpr char kApplicationId[] = "com.halvern.omnel_configuration_tools";

class SdkUpdateContext : public UpdateContext {
 public:
  explicit SdkUpdateContext(IPCAppContext* context) : context_(context) {}

  int CheckAppVersion(int32_t* request_id, int32_t own_version_code) override {
    return context_->CheckAppVersion(request_id, kApplicationId, own_version_code);
  }
  int DownloadNewestAppVersion(int32_t* request_id, const QString& url, const QString& final_folder,
                               const QString& temp_folder, const QString& digest) override {
    // The UTF-8 arrays are temporaries that live until the end of this statement, so their
    // pointers are valid during the call and no longer.
    return context_->AppNewestVersionDownload(request_id, url.toUtf8().constData(), final_folder.toUtf8().constData(),
                                              temp_folder.toUtf8().constData(), digest.toUtf8().constData());
  }
  int CancelExecutorTask(int32_t request_id) override { return context_->CancelExecutorTask(request_id); }
  // Builds a fresh copy on each call. The QStrings own their text, so the result stays usable
  // after the SDK's record is gone. The level is called updateLevel there and upgradeLevel here.
  UpdateVersionInfo GetNewestAppVersionInfo() override {
    const AppVersionInfo_s record = context_->GetNewestAppVersionInfo();
    UpdateVersionInfo info;
    info.versionCode = record.versionCode;
    info.versionName = QString::fromUtf8(record.versionName);
    info.versionLog = QString::fromUtf8(record.versionLog);
    info.appUrl = QString::fromUtf8(record.appUrl);
    info.digest = QString::fromUtf8(record.digest);
    info.upgradeLevel = record.updateLevel;
    return info;
  }
  int32_t GetOwnVersionCode() override { return context_->GetGlobalConfigValue(); }
  // A null and an empty host both mean that there is no server to ask.
  bool HasUpdateServer() override {
    const char* host = context_->GetDefaultCloudUrl();
    return host != nullptr && host[0] != '\0';
  }
  QString GetStashedMessage(int64_t stash_id) override {
    char text[512] = {};
    int32_t code = 0;
    uint32_t value = 0;
    // Bus messages carry 64-bit values but stash ids have 32 bits. The range is checked before
    // narrowing, since 4294967297 would otherwise become 1 and could fetch another message's text.
    if (stash_id < INT32_MIN || stash_id > INT32_MAX ||
        context_->GetStashedMessage(text, sizeof text, &code, &value, static_cast<int32_t>(stash_id)) != 0) {
      return QStringLiteral("Failed");
    }
    return QString::fromUtf8(text);
  }
  QString GetDownloadedAppFileName() override {
    // Zeroed first, so a call that writes nothing yields an empty name, which isSafeInstallerName
    // refuses.
    char name[256] = {};
    context_->GetNewestVersionFileName(name, sizeof name);
    return QString::fromUtf8(name);
  }
  QString GetDataFolder() override { return QString::fromUtf8(context_->GetDataPath()); }
  DownloadedInstallerRecord GetAppVersionDownloadInfo() override {
    // Absent keys leave their defaults: code 0 and an empty name find nothing.
    int32_t code = 0;
    // The call receives no sizes for these arrays, so they must keep the lengths defined with the
    // configuration store.
    char file_name[kAppConfigTextLen] = {};
    char digest[kAppConfigDigestLen] = {};
    context_->GetAppVersionDownloadInfo(&code, nullptr, file_name, digest);
    DownloadedInstallerRecord record;
    record.versionCode = code;
    record.fileName = QString::fromUtf8(file_name);
    record.digest = QString::fromUtf8(digest);
    return record;
  }
  void SetAppVersionDownloadInfo(const DownloadedInstallerRecord& record) override {
    // The null argument is the field this update code does not use; the read above passes null in
    // the same place.
    context_->SetAppVersionDownloadInfo(record.versionCode, nullptr, record.fileName.toUtf8().constData(),
                                        record.digest.toUtf8().constData());
  }
  // Both outputs are always set. A stored time of 0 becomes an invalid QDateTime, which the caller
  // can tell apart with isValid.
  void GetAppVersionRemind(int32_t* code, QDateTime* when) override {
    int32_t stored_code = 0;
    int32_t stored_date = 0;  // stays 0 when absent: no time
    context_->GetAppVersionRemind(&stored_code, nullptr, &stored_date);
    *code = stored_code;
    // The date is kept cut to 32 bits; read unsigned it holds until 2106.
    *when = stored_date != 0 ? QDateTime::fromSecsSinceEpoch(static_cast<uint32_t>(stored_date)) : QDateTime();
  }
  void SetAppVersionRemind(int32_t code, const QDateTime& when) override {
    // The matching half of the unsigned read above: second 2147483648 is stored as -2147483648 and
    // comes back as 2147483648. Casting through unsigned keeps the low 32 bits.
    context_->SetAppVersionRemind(code, nullptr, static_cast<int32_t>(static_cast<uint32_t>(when.toSecsSinceEpoch())));
  }

 private:
  IPCAppContext* context_;
};
}  // namespace

// The cast gives null for a null shell as well as for another kind of shell, so callers must check
// the result. The returned object owns nothing of the shell and must not be used after it.
std::unique_ptr<UpdateContext> createSdkUpdateContext(ShellContext* shell) {
  auto* sdk = dynamic_cast<SdkShellContext*>(shell);
  if (sdk == nullptr) return nullptr;
  return std::unique_ptr<UpdateContext>(new SdkUpdateContext(&sdk->context()));
}
