#include "shell/update/UpdatePageText.h"

#include "shell/system/SystemHelpers.h"
#include "shell/update/InstallerLocator.h"
#include "shell/update/UpdateContext.h"

QString updateAppVersionText() {
  char text[64] = {};
  getAppVersionText(text);
  return QString::fromUtf8(text);
}

bool updateInstallerPresent(UpdateContext* context) {
  if (context == nullptr) return false;
  return !findDownloadedInstaller(context->GetDataFolder(), context->GetAppVersionDownloadInfo(),
                                  context->GetNewestAppVersionInfo().versionCode)
              .isEmpty();
}
