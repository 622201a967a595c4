#pragma once
// Free helpers of the kit: column widths of a tree view and copying a text file through
// a named text codec. GUI thread only.
#include <QMap>
#include <QString>

class QTreeView;

// Gives the columns named in fixedWidths their widths and shares the rest of totalWidth
// evenly among the other columns. Always 0.
int fitColumnWidths(QTreeView* view, int columnCount, int totalWidth, const QMap<int, int>& fixedWidths);
// Copies a text file through the named codec; 0, or -1 when either file cannot be opened.
int copyTextFile(const QString& sourcePath, const QString& targetPath, const QString& codecName);
