// Test support: lays out a sandbox root's system folder with scripts/layout-system
// (our taskkill.exe in <root>/system), as the programs there are on a real
// system. Users define HV_LAYOUT_SYSTEM (the script) and HV_BUILD_DIR (the build
// tree it copies from). Test thread only.
#pragma once
#include <string>

#include "support/probe_process.h"
#include "support/setup_sandbox.h"

namespace testsupport {

// The path the setup programs find the system's taskkill at.
inline std::string SystemTaskkill(const SetupSandbox& box) { return box.At("/system/taskkill.exe"); }

// True when the script laid the folder out.
inline bool LayOutSystem(const SetupSandbox& box) {
  ProbeProcess script({HV_LAYOUT_SYSTEM, HV_BUILD_DIR, box.root()});
  return script.ExitCode() == 0;
}

}  // namespace testsupport
