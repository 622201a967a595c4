/*
 * Keeps English installed beneath the chosen language, so lookups fall through to it. The English
 * file is loaded once and reused; the chosen one is loaded anew at each install of another
 * language.
 */
#include "resources/WardlineTranslator.h"

#include <QCoreApplication>

WardlineTranslator::~WardlineTranslator() { remove(); }

const QStringList& WardlineTranslator::languageCodes() {
  static const QStringList codes = {"en", "br", "fr", "ge", "it", "jp", "ko", "la", "po", "ru", "sp", "th",
                                    "ch", "tk", "vn", "uk", "hu", "sk", "bg", "cs", "pl", "sr", "ro", "ar"};
  return codes;
}

QString WardlineTranslator::codeForIndex(int index) {
  constexpr int kOffered = 23;  // "ar" is carried but not offered
  if (index < 0 || index >= kOffered) return QStringLiteral("en");
  return languageCodes().at(index);
}

QString WardlineTranslator::translationPath(const QString& code) {
  return QStringLiteral(":/Wardline/wardline_") + code + QStringLiteral(".qm");
}

bool WardlineTranslator::install(const QString& code) {
  // Takes both translators out first, so repeated installs do not stack them and English goes in
  // before the chosen language again.
  remove();
  if (english_.isEmpty() && !english_.load(translationPath(QStringLiteral("en")))) return false;
  QCoreApplication::installTranslator(&english_);
  language_ = QStringLiteral("en");
  if (code == language_) return true;
  // On failure English is already installed and language_ already says "en".
  if (!languageCodes().contains(code) || !chosen_.load(translationPath(code))) return false;
  // Installed last, so it is asked first.
  QCoreApplication::installTranslator(&chosen_);
  language_ = code;
  return true;
}

void WardlineTranslator::remove() {
  QCoreApplication::removeTranslator(&chosen_);
  QCoreApplication::removeTranslator(&english_);
}
