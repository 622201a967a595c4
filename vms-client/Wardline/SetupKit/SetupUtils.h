// Small routines both setup programs share: release of embedded resources to
// files, folder copy/delete/create, file version text, the rights test, the
// process search, shortcuts (.desktop files), the registered install folder, the
// free-space test and PNG resources. Each reports failure only through its
// result; none shows a message. Thread-safe unless noted.
#pragma once
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace setup {

// Embedded resources are Qt resources at ":/setup/<type>/<id>" (types such as
// "SETUPFILES", "HTML", "PNG"); ":/setup/<type>/<id>.<langid>" is the variant
// of one language, which the release list prefers for the current language.
QString SetupResourcePath(int id, const QString& type);

// The list of resources to release into TempDir. Not thread-safe; one owner.
class UnPackFromRes {
 public:
  struct Entry {
    QString path;  // target file, at most 260 characters
    int id = 0;
    QString type;
  };
  bool enabled = false;  // set by the users before adding entries
  bool ready = false;    // set by PrepareTarget

  bool Clear();
  // True when TempDir exists or could be made with its parents.
  bool PrepareTarget();
  bool AddEntry(int id, const QString& type, const QString& path);
  bool Append(const Entry* entry);
  // True when every entry was written; false for an empty list. Files written
  // before a failure stay.
  bool UnPackFromList();
  int Count() const { return static_cast<int>(entries_.size()); }
  const QString& Target() const { return target_; }

 private:
  std::vector<Entry> entries_;
  QString target_;
};

// Removes a folder with its content, or a file; true when it existed and is gone.
bool DeleteFolder(const QString& path);
// Copies the folder `from` (recursively, replacing files) to `to`, making `to`
// when missing. Nothing is written through a link that stands in `to`: each
// entry there is removed and made anew (platform/fs_beneath.h); entries `from`
// does not hold stay.
bool CopyFolder(const QString& from, const QString& to);
// Creates the folder with its parents; an existing folder is a failure.
bool CreateFolderPath(const QString& path);
bool DeleteShortcutFile(const QString& path);
// The older product's desktop link and the network link of the current name.
bool DeleteOldDesktopShortcut();
bool DeleteNetworkShortcut();
QString OldDesktopShortcutPath();
QString NetworkShortcutPath();

// "a.b.c.d" of a stamped program, "0.0.0.0" when there is none.
QString GetFileVersionText(const QString& path);
QString GetOwnVersionText();
bool IsUserAdministrator();
// First process whose executable file name equals name without regard to case.
bool FindProcessByName(const QString& name, int32_t* pid);
// "InstallLocation" of the product's Uninstall key.
bool ReadInstallLocation(const QString& product, QString* out);
// At least 104,857,600 bytes available to the caller on folder's volume (the
// nearest existing folder above it counts); a failed query is "not enough".
bool HasEnoughSpace(const QString& folder);
// The program's picture in InstallDir, named by the desktop entries' Icon= line.
QString ProgramIconPath();

// Writes "<folder>/<name>.desktop" starting target (the running program when
// empty) in InstallDir. Without a name the target's file name, its extension
// replaced, is used. Its icon is the program folder's picture (ProgramIconPath).
// False when folder is empty or the file cannot be written.
bool CreateShortcut(const QString& target, const QString& folder, const QString& name, const QString& description);
// Taskbar pins have no counterpart here: pinning reports false, unpinning only
// removes a quick-launch link if one exists.
bool PinToTaskbar(const QString& program);
bool UnpinFromTaskbar(const QString& program);
// Removes one trailing "/".
void TrimTrailingBackslash(QString* text);

// 1 with the image when the PNG resource exists and is not empty, else 0.
int LoadPngResource(QImage* out, int id);

// The Exec= field of a desktop entry for program followed by args, each quoted
// and escaped as the desktop-entry format requires.
QString DesktopExecLine(const QString& program, const QStringList& args);

}  // namespace setup
