// The installer's font archive against the program's language list: every name
// the list shows is drawn by a face the installer brings, so a plain system
// shows no empty boxes in the list.
#include <gtest/gtest.h>

#include <QDir>
#include <QRawFont>
#include <QStringList>

#include "SetupKit/FontInstaller.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/PlainMessage.h"
#include "shell/settings/LanguageTable.h"
#include "support/setup_sandbox.h"

namespace {

TEST(InstallerFonts, EveryNameOfTheLanguageListIsDrawnByAnInstalledFace) {
  testsupport::SetupSandbox box;
  QStringList told;
  setup::SetPlainMessageSink([&told](const QString& text) { told << text; });
  setup::InitInstallContext();
  ASSERT_TRUE(setup::CreateTempFolder());
  ASSERT_TRUE(setup::ReleaseSetupResources()) << told.join('\n').toStdString();  // the extraction library
  setup::FontInstaller fonts;
  fonts.SetFontTable(setup::kFontList, setup::kFontCount);
  ASSERT_TRUE(fonts.ReleaseFontsArchive()) << told.join('\n').toStdString();
  ASSERT_TRUE(fonts.ExtractFonts());
  ASSERT_TRUE(fonts.InstallFonts());
  EXPECT_TRUE(fonts.AreFontsInstalled());

  std::vector<QRawFont> faces;
  for (const QString& file : QDir(fonts.FontsDir()).entryList({"*.ttf", "*.ttc"}, QDir::Files)) {
    QRawFont face(QDir(fonts.FontsDir()).filePath(file), 16);
    if (face.isValid()) faces.push_back(face);
  }
  ASSERT_FALSE(faces.empty()) << fonts.FontsDir().toStdString();
  QStringList missing;
  for (int i = 0; i < kHvLanguageCount; ++i) {
    const QString name = QString::fromUtf8(languageRow(i).name);
    for (const QChar c : name) {
      if (c.isSpace()) continue;
      bool drawn = false;
      for (const QRawFont& face : faces) drawn = drawn || face.supportsCharacter(c);
      if (!drawn) {
        missing << name;
        break;
      }
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
  setup::RemoveTempFolder();
  setup::SetPlainMessageSink(nullptr);
  EXPECT_EQ(told, QStringList());
}

}  // namespace
