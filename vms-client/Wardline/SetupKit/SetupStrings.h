// The setup programs' string table: texts by id in the current language.
// English, German and Simplified Chinese are complete; any other language,
// and a language without the id, falls back to English. A language is
// matched exactly first, then by its primary language. Thread-safe (read-only).
#pragma once
#include <QString>

#include <cstdint>

namespace setup {

// Texts of the kit's own controls (the message page's buttons, the caption
// buttons' tips, the font-wait page); ids of ours, outside the installer's table.
enum SetupKitText {
  kSetupTextOk = 9001,
  kSetupTextCancel = 9002,
  kSetupTextClose = 9003,
  kSetupTextMinimize = 9004,
  kSetupTextPreparing = 9005,
};

QString LoadSetupString(int id, uint16_t langid);
// The same in the context's current language.
QString LoadSetupString(int id);

}  // namespace setup
