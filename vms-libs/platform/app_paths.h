// Where the program keeps its files on this system: the XDG data, config and
// documents folders, the runtime folder for locks and sockets (private to this
// user), the temporary folder and the running executable. Thread-safe; reads the environment on
// every call, so tests may point HOME and XDG_* at a temporary folder.
#pragma once
#include <cstddef>

namespace plat {

// Each writes the folder without a trailing separator into out (cap bytes):
// HV_PLAT_OK, or HV_PLAT_FAILED when it cannot be determined or does not fit.
// XDG variables that hold a relative path are ignored, as the XDG rules say.
int app_data_home(char* out, size_t cap);      // $XDG_DATA_HOME, else $HOME/.local/share
int app_config_home(char* out, size_t cap);    // $XDG_CONFIG_HOME, else $HOME/.config
int app_documents_dir(char* out, size_t cap);  // $XDG_DOCUMENTS_DIR, else $HOME/Documents
// The runtime folder for locks, sockets and per-start secrets: $XDG_RUNTIME_DIR
// when it is a real folder of this user that no one else may enter, else
// "<temporary folder>/omnel-config-<uid>", created with mode 0700, else (that
// name taken by someone: a link, another user's folder, one open to others)
// "<$XDG_CACHE_HOME or ~/.cache>/omnel-config-<uid>" the same way. Nothing
// another user can reach is ever used; HV_PLAT_FAILED when no folder passes.
int app_runtime_dir(char* out, size_t cap);
int app_temp_dir(char* out, size_t cap);  // $TMPDIR, else /tmp
// Full path of the running program's executable.
int app_self_exe(char* out, size_t cap);

}  // namespace plat
