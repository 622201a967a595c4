/*
 * Works out values for the main window from the arguments alone, apart from two functions that
 * touch the disk: one reads the override line, the other tries a folder by creating a file. The
 * override line read here is meant for frontEndAddress, which falls back to the default address
 * when the line is empty or does not match.
 */
#include "shell/mainwindow/WardlineRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {
const int kBorder = 8;
const int kDefaultWidth = 1280;
const int kDefaultHeight = 654;
}  // namespace

int hitTestBorder(const QRect& window, const QPoint& p) {
  // QRect's right() is left + width - 1. For a window 100 wide at 0, x2 is 99, so x from 1 to 7 is
  // the left band and 92 to 98 the right.
  const int x1 = window.left(), y1 = window.top(), x2 = window.right(), y2 = window.bottom();
  const bool left = x1 < p.x() && p.x() < x1 + kBorder;
  const bool right = x2 - kBorder < p.x() && p.x() < x2;
  const bool top = y1 < p.y() && p.y() < y1 + kBorder;
  const bool bottom = y2 - kBorder < p.y() && p.y() < y2;
  // Corners are tested before edges, since a corner point also satisfies both of its edge tests.
  if (right && bottom) return 8;
  if (left && top) return 5;
  if (left && bottom) return 7;
  if (right && top) return 6;
  if (right) return 4;
  if (bottom) return 2;
  if (top) return 1;
  if (left) return 3;
  return 0;
}

FirstShowGeometry firstShowGeometry(const QRect& available, double scale, bool firstScreen) {
  FirstShowGeometry g{};
  g.scale = static_cast<float>(scale);
  const int w = available.width();
  const int h = available.height();
  g.width = static_cast<int>(g.scale * kDefaultWidth);
  g.height = static_cast<int>(g.scale * kDefaultHeight);
  g.x = available.left() + (w - g.width) / 2;
  g.y = available.top() + (h - g.height) / 2;
  if (firstScreen) {
    // Negative means wider than the screen: 1366 available at scale 1.5 gives (1366 - 1920) / 2 =
    // -277, so the width and its minimum become 1366.
    if (g.x < 0) {
      g.width = w;
      g.min_width = w;
      g.x = 0;
    }
    if (g.y < 0) {
      g.height = h;
      g.min_height = h;
      g.y = 0;
    }
  }
  return g;
}

int nextLoadingPercent(int percent) { return percent >= 99 ? 99 : percent + 1; }

QString frontEndAddress(const QString& overrideLine) {
  QString base = QString::fromLatin1(kHvDefaultFrontEnd);
  const QString local = QStringLiteral("https://127.0.0.1:8100/");
  const QString named = QStringLiteral("https://localhost:8100/");
  // The prefixes include the slash after the port, so a longer port number cannot match.
  if (overrideLine.startsWith(local)) base = overrideLine;
  if (overrideLine.startsWith(named)) base = local + overrideLine.mid(named.size());
  return base + "?tempKey=1" + "&language=" + "en_US" + "&vmsId=" + QString::fromLatin1(kHvVmsId);
}

QString readFrontEndOverride(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  QTextStream in(&f);
  return in.readLine().trimmed();
}

QString normalizeStorageFolder(const QString& folder) {
  QString s = folder;
  // Backslashes go first, so a doubled backslash also ends up as one '/'. Three slashes in a row
  // become two.
  s.replace('\\', '/');
  s.replace("//", "/");
  return s;
}

QString dayFolder(const QString& storage, const QDate& date) {
  QString s = storage;
  if (!s.endsWith('/')) s += '/';
  return s + date.toString("yyyyMMdd") + "/";
}

QString jsonObjectText(const QString& key, const QString& value) {
  // The JSON classes escape quotes and backslashes in the value, which joining strings by hand
  // would not.
  QJsonObject o;
  o.insert(key, value);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool folderTakesFiles(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  // Creating a file tests real write access, read-only mounts included. The probe is removed when
  // the object goes out of scope.
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
  return probe.open();
}
