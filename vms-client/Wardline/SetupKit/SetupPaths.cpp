/*
 * Builds the absolute paths the setup code works with from environment variables and fixed places.
 * FolderPath picks a place for each Folder value and passes it through UnderRoot, which puts
 * SetupRoot in front; TempPath stays outside the root. Nothing is cached, so a changed variable
 * takes effect on the next call.
 */
#include "SetupKit/SetupPaths.h"

#include <QDir>

namespace setup {

namespace {

QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

QString HomeDir() {
  QString home = Env("HOME");
  return home.isEmpty() ? QStringLiteral("/root") : TrimTrailingSeparator(home);
}

}  // namespace

// An unset variable and one that cleans to "/" both give "", so UnderRoot can put the result
// straight in front of a path: "" + "/opt" stays "/opt".
QString SetupRoot() {
  QString root = Env("OMNEL_SETUP_ROOT");
  if (root.isEmpty()) return QString();
  root = QDir::cleanPath(root);
  return root == QLatin1String("/") ? QString() : root;
}

QString UnderRoot(const QString& absolute) {
  return SetupRoot() + (absolute.startsWith('/') ? absolute : QLatin1Char('/') + absolute);
}

QString FolderPath(Folder f) {
  switch (f) {
    case Folder::AppData: {
      QString data = Env("XDG_DATA_HOME");
      // A relative value counts as unset, since it would depend on the working directory.
      if (data.isEmpty() || !data.startsWith('/')) data = HomeDir() + QStringLiteral("/.local/share");
      return UnderRoot(TrimTrailingSeparator(data));
    }
    case Folder::ProgramFiles:
      return UnderRoot(QStringLiteral("/opt"));
    case Folder::Fonts:
      return UnderRoot(QStringLiteral("/usr/local/share/fonts"));
    case Folder::System:
    case Folder::Windows:
      return UnderRoot(QStringLiteral("/system"));
    case Folder::CommonAppData:
      return UnderRoot(QStringLiteral("/var/lib"));
    case Folder::CommonPrograms:
    case Folder::CommonStartMenu:
      return UnderRoot(QStringLiteral("/usr/share/applications"));
    case Folder::CommonDesktop: {
      QString desk = Env("XDG_DESKTOP_DIR");
      if (desk.isEmpty() || !desk.startsWith('/')) desk = HomeDir() + QStringLiteral("/Desktop");
      return UnderRoot(TrimTrailingSeparator(desk));
    }
    case Folder::ConfigHome: {
      // A config home already inside the root (a test sandbox points it there) is taken as it is.
      const QString root = SetupRoot();
      QString config = Env("XDG_CONFIG_HOME");
      if (config.isEmpty() || !config.startsWith('/')) config = HomeDir() + QStringLiteral("/.config");
      config = TrimTrailingSeparator(config);
      // With the root "/tmp/box", "/tmp/box/cfg" is returned unchanged instead of getting the root
      // twice. The added "/" keeps "/tmp/box2/cfg" from matching.
      if (!root.isEmpty() && config.startsWith(root + QLatin1Char('/'))) return config;
      return UnderRoot(config);
    }
  }
  return QString();
}

QString TempPath() {
  QString tmp = Env("TMPDIR");
  if (tmp.isEmpty() || !tmp.startsWith('/')) tmp = QStringLiteral("/tmp");
  return tmp.endsWith('/') ? tmp : tmp + QLatin1Char('/');
}

QString SetupStateDir() { return UnderRoot(QStringLiteral("/var/lib/omnel-setup")); }

QString JoinPath(const QString& dir, const QString& name) {
  QString d = dir;
  while (d.size() > 1 && d.endsWith('/')) d.chop(1);
  QString n = name;
  while (n.startsWith('/')) n.remove(0, 1);
  // An empty folder gives the bare name, a relative path. The folder "/" still ends in its slash
  // here, so no second one is added.
  if (d.isEmpty()) return n;
  return d.endsWith('/') ? d + n : d + QLatin1Char('/') + n;
}

QString TrimTrailingSeparator(const QString& path) {
  if (path.size() > 1 && path.endsWith('/')) return path.left(path.size() - 1);
  return path;
}

}  // namespace setup
