// The stand-in's log for tests: one line per event, "<kind>: <text>", flushed at
// once ("frame: " + every frame received, "loaded: " + url, "load-failed: " + url,
// "connected", "disconnected"). GUI-thread only.
#pragma once
#include <QFile>
#include <QString>

class BrowserLog {
 public:
  explicit BrowserLog(const QString& path);
  void Write(const QString& kind, const QString& text = QString());

 private:
  QFile file_;
};
