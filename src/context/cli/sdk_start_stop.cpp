// sdk_start_stop --data DIR: starts the SDK context on a data folder, checks
// its stores, key file and device-password keys are there and private,
// switches it to background mode, stops it twice and says how each step went
// (a failed step with its reason). Exit 0 only when every step answered as it
// should; a start that was refused (a data folder another user owns or may
// write) says why, and nothing is looked for in the folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "context/ipc_app_context.h"
#include "devicemodel/hv_kvstore.h"
#include "hvdownloader/download_files.h"
#include "platform/private_file.h"
#include "util/file_util.h"
#include "util/hvwlog.h"

namespace {

// One step's line; a failed step gives its reason when it has one.
int Check(bool ok, const char* what, const std::string& why = std::string()) {
  if (ok || why.empty()) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  } else {
    std::printf("FAILED: %s: %s\n", what, why.c_str());
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* data = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0) data = argv[i + 1];
  }
  if (data == nullptr) {
    std::fprintf(stderr, "usage: %s --data DIR\n", argv[0]);
    return 2;
  }
  if (mkdir_p(data) != 0) {
    std::fprintf(stderr, "cannot create %s\n", data);
    return 2;
  }
  hvwlog_set_module(1, HVLOG_MODULE_CONTEXT);
  hvwlog_set_level(HVLOG_INFO);
  int failures = 0;
  {
    IPCAppContext ctx;
    failures += Check(ctx.SetDataPath(data) == 0, "data path set");
    int32_t id = 0;
    const int started = ctx.StartApp(&id, 1, 0);
    const std::string refusal = ctx.GetStartRefusal();
    failures += Check(started == 0, "StartApp returned 0", refusal);
    if (!refusal.empty()) {
      std::printf("start and stop: failed\n");
      return 1;
    }
    // The folder the start took: the path given with every link on it followed.
    const std::string folder = ctx.GetDataPath();
    failures += Check(ctx.GetDeviceKeyFailure().empty(), "device-password keys made", ctx.GetDeviceKeyFailure());
    // The installation's own pairs, where the deployment names no key.
    const char* const deployed[2] = {deployment_keys::kDevicePasswordKey1, deployment_keys::kDevicePasswordKey2};
    for (int n = 1; n <= 2; ++n) {
      if (ctx.GetDeploymentSettings().Has(deployed[n - 1])) continue;
      const std::string name = "devices/password_key" + std::to_string(n) + ".key";
      failures += Check(plat::private_is_owner_only((folder + "/" + name).c_str()) == 1,
                        (name + " is the owner's alone").c_str());
    }
    failures += Check(FileExists((folder + "/dev.db").c_str()) == 1, "dev.db exists");
    failures += Check(FileExists((folder + "/appconfig.db").c_str()) == 1, "appconfig.db exists");
    const std::string key_file = folder + "/" + kNvramKeyFileName;
    failures += Check(FileExists(key_file.c_str()) == 1, "key file exists");
    for (const char* name : {"dev.db", "appconfig.db", kNvramKeyFileName}) {
      failures += Check(plat::private_is_owner_only((folder + "/" + name).c_str()) == 1,
                        (std::string(name) + " is the owner's alone").c_str());
    }
    failures += Check(plat::private_is_owner_only(folder.c_str()) == 1, "data folder is the owner's alone");
    failures += Check(ctx.StartApp(&id, 1, 1) == 0 && ctx.GetMode() == 1, "second StartApp switched to background");
    failures += Check(ctx.StopApp(&id, 1) == 0 && !ctx.IsStarted(), "StopApp returned 0");
    failures += Check(ctx.StopApp(&id, 1) == 0, "second StopApp returned 0");
  }
  std::printf("%s\n", failures == 0 ? "start and stop: all steps ok" : "start and stop: failed");
  return failures == 0 ? 0 : 1;
}
