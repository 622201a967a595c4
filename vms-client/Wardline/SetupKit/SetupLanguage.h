// Choosing the setup programs' language: the main program's Language.ini
// ("0x" and the hexadecimal language id), or else the user's own language from
// the locale settings (LC_ALL, LC_MESSAGES, LANG) mapped to a language id.
// Thread-safe.
#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace setup {

// Base-16 reading of the file's text: leading blanks, an optional sign and an
// optional 0x are accepted, reading stops at the first other character, no
// digits gives 0; a value that does not fit 16 bits gives 0.
uint16_t LangIdFromIniText(const QByteArray& text);
// "<data folder>/Halvern/<product folder>/Language.ini" for the current or the old product.
QString LanguageIniPath(bool old_product);
// The language id of the user's locale ("de_AT.UTF-8" -> 3079); 1033 when unknown.
uint16_t UserDefaultUiLanguage();
// Language.ini when it exists, else the user's locale.
uint16_t ChooseStartLanguage(bool old_product);

}  // namespace setup
