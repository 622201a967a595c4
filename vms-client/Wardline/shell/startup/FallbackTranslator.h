// The program's translator: the chosen language's file, and under it the English
// file, so a text the chosen language has not translated shows in English, never
// as its raw key. GUI thread only; owns its English translator.
#pragma once
#include <QTranslator>

class FallbackTranslator : public QTranslator {
  Q_OBJECT

 public:
  explicit FallbackTranslator(QObject* parent = nullptr);

  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override;

 private:
  QTranslator english_;
};
