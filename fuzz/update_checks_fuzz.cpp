// The self-update's checks of what the cloud says: a version or firmware-list
// reply read into its record, then the installer address it names through the
// shell's check (isInstallerUrl) and the download's (the https prefix and the
// file name NameFromUrl takes from it). The input's first byte picks the reader
// (or none: the rest is then the address itself), the rest is the reply.
//
// Besides the sanitizers' faults it traps on a broken promise: a record text
// left unterminated, an MD5 field that is not the whole digest, an update level
// outside the two levels, a file name NameFromUrl gives that holds a separator
// or control character, and an address the shell accepts that the download
// refuses or whose file name the shell would then refuse to record.
#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "cloud_reply.h"
#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlvms.h"
#include "context/internal/newest_version_download.h"
#include "shell/update/InstallerLocator.h"

namespace {

template <size_t N>
void CheckTerminated(const char (&text)[N]) {
  if (std::memchr(text, '\0', N) == nullptr) __builtin_trap();
}

void CheckVersion(const AppVersionInfo_s& info) {
  CheckTerminated(info.versionName);
  CheckTerminated(info.versionLog);
  CheckTerminated(info.appUrl);
  CheckTerminated(info.md5);
  CheckTerminated(info.digest);
  // md5 holds the digest whole or nothing.
  if (info.md5[0] != '\0' && std::strcmp(info.md5, info.digest) != 0) __builtin_trap();
}

void CheckInstallerUrl(const char* url) {
  char name[256];
  std::memset(name, 'z', sizeof name);
  const int named = APPNEWESTVERSIONDOWNLOADTASK::NameFromUrl(url, name, sizeof name);
  if (named == 0) {
    CheckTerminated(name);
    const size_t n = std::strlen(name);
    if (n == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) __builtin_trap();
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') __builtin_trap();
    }
  }
  if (!isInstallerUrl(QString::fromUtf8(url))) return;
  // What the shell posts, the download takes (it wants "https://" as written),
  // and the name it stores is one the shell records.
  if (std::strncmp(url, "https://", 8) != 0 || named != 0) __builtin_trap();
  if (!isSafeInstallerName(QString::fromUtf8(name))) __builtin_trap();
}

const CommConfig& Schema() { return fuzz::LoadedSchema<cloudapi::LoadCloudAccountSchema>(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t pick = in.Byte() % 6;
  const uint8_t level = in.Byte();
  const std::string rest = in.Rest();
  if (pick == 5) {
    CheckInstallerUrl(rest.c_str());
    return 0;
  }
  AppVersionInfo_s info;
  info.updateLevel = level;
  HVWCOMMHLCLOUD cloud(&Schema(), "", "127.0.0.1", 443);
  switch (pick) {
    case 0:
      fuzz::WithReply(&cloud, "getAppVersions", rest,
                      [&](HVWCOMMHLCLOUD* c, int32_t id) { c->OnGetAppVersions(id, &info); });
      break;
    case 1:
      fuzz::WithReply(&cloud, "getNewestAppVersion", rest, [&](HVWCOMMHLCLOUD* c, int32_t id) {
        c->OnGetNewestAppVersion(id, &info);
        if (info.updateLevel != APP_UPGRADE_LEVEL_OPTIONAL && info.updateLevel != APP_UPGRADE_LEVEL_FORCED) {
          __builtin_trap();
        }
      });
      break;
    case 2:
      fuzz::WithReply(&cloud, "getNewestAppVersionWithPlatform", rest,
                      [&](HVWCOMMHLCLOUD* c, int32_t id) { c->OnGetNewestAppVersionWithPlatform(id, &info); });
      break;
    case 3: {
      HVWCOMMHLVMS vms(&Schema(), "127.0.0.1", "127.0.0.1", 443);
      fuzz::WithReply(&vms, "getAppVersions", rest,
                      [&](HVWCOMMHLVMS* v, int32_t id) { v->OnGetAppVersionsLast(id, &info); });
      break;
    }
    default: {
      auto firmware = std::make_unique<CloudFirmwareInfo_s>();
      fuzz::WithReply(&cloud, "getFwList", rest,
                      [&](HVWCOMMHLCLOUD* c, int32_t id) { c->OnGetFwList(id, firmware.get()); });
      CheckTerminated(firmware->fwVer);
      CheckTerminated(firmware->fwReleaseDate);
      CheckTerminated(firmware->fwReleaseLog);
      CheckTerminated(firmware->fwReleaseLogUrl);
      CheckTerminated(firmware->fwId);
      return 0;
    }
  }
  CheckVersion(info);
  CheckInstallerUrl(info.appUrl);
  return 0;
}
