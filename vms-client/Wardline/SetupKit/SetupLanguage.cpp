/*
 * Chooses the language id a setup program starts with. A Language.ini left in the user's
 * application data decides when it exists, and the locale variables are asked only when it does
 * not. The file's text is read as a hexadecimal number, while the tables here hold decimal ids.
 */
#include "SetupKit/SetupLanguage.h"

#include <QFile>

#include "SetupKit/SetupPaths.h"

namespace setup {

// Reads leading hex digits and stops at the first other character: "0409" and "0x409" both give
// 1033. Text with no digits, a negative number or a value above 0xFFFF gives 0.
uint16_t LangIdFromIniText(const QByteArray& text) {
  int i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  uint32_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) break;
    v = v * 16 + static_cast<uint32_t>(d);
    // Tested after each digit, so v stays far below 32 bits and a long run of digits cannot wrap
    // round to a valid id.
    if (v > 0xFFFF) return 0;
  }
  return negative ? 0 : static_cast<uint16_t>(v);
}

QString LanguageIniPath(bool old_product) {
  return JoinPath(FolderPath(Folder::AppData), old_product
                                                   ? QStringLiteral("Halvern/Omnel Configuration Tools/Language.ini")
                                                   : QStringLiteral("Halvern/Omnel Config Tool/Language.ini"));
}

uint16_t UserDefaultUiLanguage() {
  QByteArray locale;
  // The usual POSIX precedence; a variable set to nothing counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = qgetenv(name);
    if (!locale.isEmpty()) break;
  }
  // Drops encoding and modifier: "pt_BR.UTF-8" becomes "pt_BR".
  const QByteArray tag = locale.split('.').first().split('@').first();
  struct Row {
    const char* tag;
    uint16_t id;
  };
  static const Row kExact[] = {
      {"pt_BR", 1046}, {"pt_PT", 2070}, {"de_AT", 3079}, {"es_MX", 2058}, {"es_ES", 3082},
      {"zh_CN", 2052}, {"zh_SG", 4100}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"sr_RS", 2074},
  };
  // Full tags go first because the region can change the id: "zh_TW" is 1028, but by language
  // alone it would be 2052.
  for (const Row& r : kExact)
    if (tag == r.tag) return r.id;
  static const Row kLanguage[] = {
      {"en", 1033}, {"ar", 5121}, {"bg", 1026}, {"cs", 1029}, {"de", 1031}, {"es", 3082}, {"fr", 1036}, {"hu", 1038},
      {"it", 1040}, {"ja", 1041}, {"ko", 1042}, {"pl", 1045}, {"pt", 2070}, {"ro", 1048}, {"ru", 1049}, {"sk", 1051},
      {"th", 1054}, {"tr", 1055}, {"uk", 1058}, {"vi", 1066}, {"zh", 2052}, {"sr", 2074},
  };
  const QByteArray lang = tag.split('_').first();
  for (const Row& r : kLanguage)
    if (lang == r.tag) return r.id;
  // Reached by "C", "POSIX", an unset locale and languages not in the table.
  return 1033;
}

uint16_t ChooseStartLanguage(bool old_product) {
  QFile ini(LanguageIniPath(old_product));
  if (ini.exists()) {
    // A file that exists but cannot be opened gives 0, not the locale's language.
    if (!ini.open(QIODevice::ReadOnly)) return 0;
    return LangIdFromIniText(ini.read(64));
  }
  return UserDefaultUiLanguage();
}

}  // namespace setup
