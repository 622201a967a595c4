// Installs the fonts of the font table: writes the font archive from the
// program's resources into TempDir, extracts it with our extraction library,
// copies the missing font files into the fonts folder and records each in the
// fonts registry key. A value type: the wait page's worker works on a copy;
// the font table itself is shared read-only.
#pragma once
#include <QString>

#include "SetupKit/InstallContext.h"
#include "SetupKit/SetupUtils.h"

namespace setup {

class FontInstaller : public UnPackFromRes {
 public:
  FontInstaller();
  void SetFontTable(const FontRecord* table, int count);

  bool AreFontsInstalled() const;
  // False when the archive cannot be written (the installer then ends).
  bool ReleaseFontsArchive();
  bool ExtractFonts();
  bool InstallFonts();

  const QString& FontsDir() const { return fonts_dir_; }

 private:
  const FontRecord* table_ = nullptr;
  int count_ = 0;
  QString fonts_dir_;
};

}  // namespace setup
