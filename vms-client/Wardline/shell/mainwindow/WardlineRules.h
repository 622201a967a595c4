// The main window's rules as plain functions: border hit test, first-show
// geometry, loading percentage, front-end address, day folder, message data.
// Pure and reentrant; the window applies their results.
#pragma once
#include <QDate>
#include <QPoint>
#include <QRect>
#include <QString>

#include "shell/common/ShellCommon.h"

// 127.0.0.1, never "localhost": the back end listens on IPv4 loopback only, and
// "localhost" may resolve to [::1] first, where anyone's listener could answer.
constexpr char kHvDefaultFrontEnd[] = "https://127.0.0.1:8100/index.html#/vms/device";

// Region of a global point against a window rectangle, border 8 px, strict:
// 8 bottom-right, 5 top-left, 7 bottom-left, 6 top-right, 4 right, 2 bottom,
// 1 top, 3 left, 0 inside or outside.
int hitTestBorder(const QRect& window, const QPoint& p);

struct FirstShowGeometry {
  float scale;
  int x, y, width, height;
  int min_width, min_height;  // 0: unchanged
};
// The first show's size and place on a screen, in device pixels: the default
// 1280 x 654 at the scale the window draws at (150 %: 1920 x 981) and centred;
// on screen 0 a size that does not fit takes the available size.
FirstShowGeometry firstShowGeometry(const QRect& available, double scale, bool firstScreen);

// The next shown loading percentage: up by one, stopping at 99.
int nextLoadingPercent(int percent);

// The front-end address with its query ("?tempKey=1&language=en_US&vmsId=...")
// appended as text (inside the fragment). An override line is used only when it
// points at the local back end (https://127.0.0.1:8100/, or https://localhost:8100/,
// which is given the address 127.0.0.1).
QString frontEndAddress(const QString& overrideLine);
// The first line of the override file, empty when it is missing.
QString readFrontEndOverride(const QString& path);

// Storage folder with every backslash turned into '/' and doubled separators
// made single (one pass of each).
QString normalizeStorageFolder(const QString& folder);
// "<storage>/<yyyyMMdd>/": a separator is added after the storage folder when it has none.
QString dayFolder(const QString& storage, const QDate& date);

// Whether a file can be made in the folder (an existing folder the program may
// write): a read-only or missing data folder leaves the stores unopened.
bool folderTakesFiles(const QString& folder);

// Compact JSON text of an object with one string member.
QString jsonObjectText(const QString& key, const QString& value);
