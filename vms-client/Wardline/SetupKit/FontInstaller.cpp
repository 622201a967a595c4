/*
 * Brings the fonts of a caller's table onto the system in three steps that must run in order:
 * ReleaseFontsArchive writes the archive to TempDir, ExtractFonts unpacks it, and InstallFonts
 * copies from the Fonts folder there and registers each face. CWaitDlg runs them on a copy of this
 * object.
 */
#include "SetupKit/FontInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SetupKit/InstallSteps.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupRegistry.h"

namespace setup {

namespace {
const char kFontsKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
}

FontInstaller::FontInstaller() : fonts_dir_(FolderPath(Folder::Fonts)) {}

void FontInstaller::SetFontTable(const FontRecord* table, int count) {
  // Only the pointer is kept, so the table must outlive this object and its copies. A null table
  // counts as empty, and AreFontsInstalled then returns true.
  table_ = table;
  count_ = table != nullptr ? count : 0;
}

bool FontInstaller::AreFontsInstalled() const {
  for (int i = 0; i < count_; ++i)
    if (!QFileInfo(JoinPath(fonts_dir_, QString::fromUtf8(table_[i].file_name))).isFile()) return false;
  return true;
}

bool FontInstaller::ReleaseFontsArchive() {
  Clear();
  enabled = true;
  if (!PrepareTarget()) return false;
  if (!AddEntry(kResFonts, QStringLiteral("SETUPFILES"),
                JoinPath(GetInstallContext().TempDir, QString::fromUtf8(kFontsArchive))))
    return false;
  return UnPackFromList();
}

bool FontInstaller::ExtractFonts() { return ExtractArchive(QString::fromUtf8(kFontsArchive), nullptr); }

bool FontInstaller::InstallFonts() {
  const QString temp = GetInstallContext().TempDir;
  for (int i = 0; i < count_; ++i) {
    const QString file = QString::fromUtf8(table_[i].file_name);
    const QString source = JoinPath(temp, QStringLiteral("Fonts/") + file);
    const QString target = JoinPath(fonts_dir_, file);
    // A font already present is neither overwritten nor registered again, and one missing from the
    // payload is passed over without failing the step.
    if (!QFileInfo(source).isFile() || QFileInfo::exists(target)) continue;
    QDir().mkpath(fonts_dir_);
    QFile::copy(source, target);
    SetupRegistry::SetString(Hive::LocalMachine, QString::fromUtf8(kFontsKey), QString::fromUtf8(table_[i].face_name),
                             file);
  }
  return true;
}

}  // namespace setup
