// Where the setup programs read and write: every folder lies under one root
// (OMNEL_SETUP_ROOT, default "/"), so a test sandbox never reaches the real
// system. Plain functions over the environment; thread-safe.
#pragma once
#include <QString>

namespace setup {

// The root without a trailing "/" ("" for "/").
QString SetupRoot();
// root + an absolute path ("/opt" -> "<root>/opt").
QString UnderRoot(const QString& absolute);

// The shell folders the setup programs use, in their Linux places.
enum class Folder {
  AppData,          // per-user data home (XDG data home); the main program's data base
  ProgramFiles,     // <root>/opt
  Fonts,            // <root>/usr/local/share/fonts
  System,           // <root>/system (target of the driver copy)
  Windows,          // <root>/system
  CommonAppData,    // <root>/var/lib
  CommonPrograms,   // <root>/usr/share/applications
  CommonStartMenu,  // <root>/usr/share/applications
  CommonDesktop,    // the desktop folder (XDG desktop dir or ~/Desktop) under the root
  ConfigHome,       // the user's config home (XDG config home or ~/.config) under the root,
                    // where the main program keeps its start-at-log-in entry
};
QString FolderPath(Folder f);

// The user's temporary folder with one trailing "/" ($TMPDIR or /tmp); not under the root.
QString TempPath();
// Our own state: the registry store, service list and lock files.
QString SetupStateDir();

// Joins with exactly one "/" between the parts.
QString JoinPath(const QString& dir, const QString& name);
// Removes one trailing "/" (never from "/" itself).
QString TrimTrailingSeparator(const QString& path);

}  // namespace setup
