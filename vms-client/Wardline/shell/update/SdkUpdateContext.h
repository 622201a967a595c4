// The self-update's context on the running SDK context: the check and download
// requests, the newest-version record, stashed texts and the downloaded
// installer's name. The reminder and downloaded-installer records live in the
// context's appconfig.db, so they outlast the program's run. GUI thread only;
// borrows the context.
#pragma once
#include <memory>

#include "shell/update/UpdateContext.h"

class ShellContext;

// Null when the shell runs without the SDK context (tests with a fake).
std::unique_ptr<UpdateContext> createSdkUpdateContext(ShellContext* shell);
