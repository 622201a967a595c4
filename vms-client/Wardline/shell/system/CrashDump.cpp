/*
 * Passes the dump path, tag and report destination to the platform layer; installCrashHandler sets
 * the platform name and report path before it installs the handler.
 */
#include "shell/system/CrashDump.h"

#include "platform/crash.h"
#include "platform/result.h"
#include "util/hvwlog.h"

void setCrashDumpPath(const char* path) {
  if (plat::crash_set_dump_path(path) != HV_PLAT_OK) {
    hvwlog_print(HVLOG_MODULE_CRASH, HVLOG_ERROR, "CrashDump:: dump path too long, keeping the default\n");
  }
}

void setCrashDumpTag(const char* tag) { plat::crash_set_tag(tag); }

int installCrashHandler(const char* log_file) {
  plat::crash_set_platform("x64");
  plat::crash_set_report_path(log_file);
  return plat::crash_install() == HV_PLAT_OK ? 0 : -1;
}
