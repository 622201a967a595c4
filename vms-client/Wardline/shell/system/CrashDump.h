// The program's crash dump: where the dump goes, its version tag, and the
// handler's installation. Called on the GUI thread at start-up, before any
// fault can be handled; the handler itself lives in the platform layer.
#pragma once

// "<data folder>log/crash.dmp" at start-up; the dump name gets platform, tag and time.
void setCrashDumpPath(const char* path);
void setCrashDumpTag(const char* tag);
// Installs the handler with the log file as the report's destination. 0 or -1.
int installCrashHandler(const char* log_file);
