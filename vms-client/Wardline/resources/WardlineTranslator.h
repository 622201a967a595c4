#pragma once
// The program's translators: the English file is always installed first and the chosen
// language over it, so a key the chosen file lacks shows its English text, never the raw
// key (a key no file holds still shows itself). GUI thread only; owns its two translators.
#include <QString>
#include <QStringList>
#include <QTranslator>

class WardlineTranslator {
 public:
  WardlineTranslator() = default;
  ~WardlineTranslator();
  WardlineTranslator(const WardlineTranslator&) = delete;
  WardlineTranslator& operator=(const WardlineTranslator&) = delete;

  // The 24 language codes: the 23 of the settings page (index 0 to 22), then "ar".
  static const QStringList& languageCodes();
  // Code of a settings-page index; "en" for an index outside 0 to 22.
  static QString codeForIndex(int index);
  // Resource path of a code's translation file (":/Wardline/wardline_<code>.qm").
  static QString translationPath(const QString& code);

  // Installs English, then the language of the code over it. An unknown code or a file that
  // does not load leaves English alone in force and returns false.
  bool install(const QString& code);
  // Removes both translators from the application.
  void remove();
  // Code in force ("en" after a failed install, empty before the first).
  QString language() const { return language_; }

 private:
  QTranslator english_;
  QTranslator chosen_;
  QString language_;
};
