/*
 * Maps a language index to its table row, and from there to the translation shown and the id
 * written to Language.ini. Row 0 is English and serves as the fallback, so the order of the rows
 * matters: an index is a position in the table.
 */
#include "shell/settings/LanguageTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTranslator>

namespace {
// The ids are the ones the setup programs expect, including Deutsch 3079 and
// Latina 2058; they are not "corrected".
const HvLanguageRow kRows[kHvLanguageCount] = {
    {"English", "wardline_en.qm", 1033},    {"Português(BR)", "wardline_br.qm", 1046},
    {"Français", "wardline_fr.qm", 1036},   {"Deutsch", "wardline_ge.qm", 3079},
    {"Italiano", "wardline_it.qm", 1040},   {"日本語", "wardline_jp.qm", 1041},
    {"한국어", "wardline_ko.qm", 1042},     {"Latina", "wardline_la.qm", 2058},
    {"Português", "wardline_po.qm", 2070},  {"Русский язык", "wardline_ru.qm", 1049},
    {"Español", "wardline_sp.qm", 3082},    {"ภาษาไทย", "wardline_th.qm", 1054},
    {"繁體中文", "wardline_ch.qm", 3076},   {"Türkçe", "wardline_tk.qm", 1055},
    {"Tiếng Việt", "wardline_vn.qm", 1066}, {"Українська", "wardline_uk.qm", 1058},
    {"Magyar", "wardline_hu.qm", 1038},     {"Slovenský", "wardline_sk.qm", 1051},
    {"Български", "wardline_bg.qm", 1026},  {"Čeština", "wardline_cs.qm", 1029},
    {"Polski", "wardline_pl.qm", 1045},     {"Srpski", "wardline_sr.qm", 2074},
    {"Română", "wardline_ro.qm", 1048},
};
}  // namespace

const HvLanguageRow& languageRow(int index) { return kRows[index >= 0 && index < kHvLanguageCount ? index : 0]; }

int languageIdForIndex(int index) {
  return index >= 0 && index < kHvLanguageCount ? kRows[index].id : kHvEnglishLanguageId;
}

// Only the digits are put in upper case, the x of the prefix stays small: 1033 gives "0x409".
QString languageIniText(int id) { return QStringLiteral("0x") + QString::number(id, 16).toUpper(); }

bool writeLanguageIni(const QString& folder, int id) {
  QFile file(QDir(folder).filePath(QStringLiteral("Language.ini")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray bytes = languageIniText(id).toLatin1();
  bool ok = file.write(bytes) == bytes.size();
  // The write may only have reached the buffer; closing flushes it, so a full disk can show up
  // first in the error read after this.
  file.close();
  return ok && file.error() == QFileDevice::NoError;
}

void installLanguage(QTranslator* translator, int index) {
  if (index < 0 || index >= kHvLanguageCount) index = 0;
  // Taken out before loading, so the same translator is never listed twice when the language
  // changes again.
  QCoreApplication::removeTranslator(translator);
  (void)translator->load(QString::fromLatin1(languageRow(index).file), QStringLiteral(":/Wardline"));
  // Installing a loaded translation sends LanguageChange to the open widgets, which set their
  // texts anew on it.
  QCoreApplication::installTranslator(translator);
}
