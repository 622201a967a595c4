#include "browser/browser_log.h"

BrowserLog::BrowserLog(const QString& path) : file_(path) { file_.open(QIODevice::WriteOnly | QIODevice::Append); }

void BrowserLog::Write(const QString& kind, const QString& text) {
  if (!file_.isOpen()) return;
  QString line = text.isEmpty() ? kind : kind + ": " + text;
  // One event per line even when a frame carries a line break.
  line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  file_.write(line.toUtf8() + '\n');
  file_.flush();
}
