/*
 * Holds registry trees, files and folder contents in memory and writes them back on Restore. The
 * Save methods read the state at the moment of the call, so they have to run before the change
 * they guard. Restore replays registry trees, then files, then folders, each in the order saved,
 * and carries on after a failure.
 */
#include "SetupKit/SetupSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace setup {

SetupSnapshot::File SetupSnapshot::Read(const QString& path) {
  File f;
  f.path = path;
  QFile in(path);
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isFile() || !in.open(QIODevice::ReadOnly)) return f;
  f.existed = true;
  f.content = in.readAll();
  f.permissions = in.permissions();
  return f;
}

bool SetupSnapshot::Put(const File& f) {
  if (!f.existed) return !QFileInfo::exists(f.path) || QFile::remove(f.path);
  QDir().mkpath(QFileInfo(f.path).path());
  // A link planted in the file's place is replaced, never written through.
  if (QFileInfo(f.path).isSymLink()) QFile::remove(f.path);
  // QSaveFile writes to a temporary file and renames it on commit, so a failed write does not
  // leave a half-written file at the path.
  QSaveFile out(f.path);
  if (!out.open(QIODevice::WriteOnly) || out.write(f.content) != f.content.size() || !out.commit()) return false;
  // Permissions come last because the path names the new file only after the commit.
  return QFile::setPermissions(f.path, f.permissions);
}

void SetupSnapshot::SaveKeyTree(Hive hive, const QString& key) {
  keys_.append({hive, key, SetupRegistry::SaveKeyTree(hive, key)});
}

void SetupSnapshot::SaveFile(const QString& path) { files_.append(Read(path)); }

void SetupSnapshot::SaveFolder(const QString& path) {
  Folder folder;
  folder.path = path;
  const QFileInfo info(path);
  folder.existed = info.isDir() && !info.isSymLink();
  if (folder.existed) {
    for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
      folder.files.append(Read(QDir(path).filePath(name)));
    }
  }
  folders_.append(folder);
}

bool SetupSnapshot::Restore() const {
  bool ok = true;
  // The call stands to the left of &&, so it runs even when ok is already false; the other way
  // round, the first failure would skip the rest.
  for (const KeyTree& k : keys_) ok = SetupRegistry::RestoreKeyTree(k.hive, k.key, k.tree) && ok;
  for (const File& f : files_) ok = Put(f) && ok;
  for (const Folder& folder : folders_) {
    if (!folder.existed) continue;  // the undo has removed what the installation made
    ok = QDir().mkpath(folder.path) && ok;
    for (const File& f : folder.files) ok = Put(f) && ok;
  }
  return ok;
}

}  // namespace setup
