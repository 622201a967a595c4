// Names every role folder of the shell may use: the back end's id and the log
// module of the shell's own lines. Includes nothing of the shell, so a lower
// folder (settings/, bridge/) reaches them without including the window or the
// start-up.
#pragma once
#include "util/hvwlog.h"

// The id under which the program addresses its back end.
constexpr char kHvVmsId[] = "5c8f1a7e39b64d02a1e6c7f83b9d0e4a";

// The shell logs its web-socket and browser-process lines under the engine's module.
constexpr int kHvShellLogModule = HVLOG_MODULE_ENGINE;
