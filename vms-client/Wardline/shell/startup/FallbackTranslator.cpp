/*
 * Looks each text up in the loaded language first and in the built-in English file second.
 */
#include "shell/startup/FallbackTranslator.h"

FallbackTranslator::FallbackTranslator(QObject* parent) : QTranslator(parent) {
  // Built into the program: a failed load leaves the source texts, as before.
  (void)english_.load(QStringLiteral("wardline_en.qm"), QStringLiteral(":/Wardline"));
}

QString FallbackTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                      int n) const {
  const QString own = QTranslator::translate(context, sourceText, disambiguation, n);
  if (!own.isEmpty()) return own;
  return english_.translate(context, sourceText, disambiguation, n);
}

// Empty only when both files are, so English alone still makes this a translator with content.
bool FallbackTranslator::isEmpty() const { return QTranslator::isEmpty() && english_.isEmpty(); }
