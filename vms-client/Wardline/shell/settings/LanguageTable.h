// The interface languages: combo index, name shown, translation file and the
// Windows language id that Language.ini records for the setup programs.
// Constant data; any thread.
#pragma once
#include <QString>

class QTranslator;

struct HvLanguageRow {
  const char* name;  // UTF-8
  const char* file;  // in the ":/Wardline" resource folder
  int id;
};

constexpr int kHvLanguageCount = 23;
constexpr int kHvEnglishLanguageId = 1033;

const HvLanguageRow& languageRow(int index);  // index 0..22
// The id for an index; indexes outside the table give English.
int languageIdForIndex(int index);
// "0x" and the id in upper-case hex without leading zeros: 3079 -> "0xC07".
QString languageIniText(int id);
// Rewrites folder/Language.ini with exactly languageIniText(id) (no line end,
// no byte-order mark); false when it cannot be written.
bool writeLanguageIni(const QString& folder, int id);
// Loads the translation of the index into the program's translator and
// installs it (indexes outside the table give English); a file that does not
// load leaves the translator empty, so the source texts show. GUI thread.
void installLanguage(QTranslator* translator, int index);
