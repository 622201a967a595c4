#pragma once
// Free helpers of the kit: column widths of a tree view, copying a text file through
// a named text codec, controls that widen for a longer translation, the width a
// line edit shows text in, and the first stop of the Tab key. GUI thread only.
#include <QMap>
#include <QString>
#include <initializer_list>
#include <utility>

class QLineEdit;
class QTreeView;
class QWidget;

// Gives the columns named in fixedWidths their widths and shares the rest of totalWidth
// evenly among the other columns. Always 0.
int fitColumnWidths(QTreeView* view, int columnCount, int totalWidth, const QMap<int, int>& fixedWidths);
// Copies a text file through the named codec; 0, or -1 when either file cannot be opened.
int copyTextFile(const QString& sourcePath, const QString& targetPath, const QString& codecName);
// Each control is at least its own designed width and at least as wide as its current
// text needs (a translation longer than English is shown whole, never cut).
void fitWidthsToTexts(std::initializer_list<std::pair<QWidget*, int>> controls);
// The width a line edit draws its text in: its contents rect as its style
// (and style sheet: border, padding) gives it, less its text margins and the
// two-pixel inner margin on each side that QLineEdit keeps.
int hvLineEditTextWidth(const QLineEdit* field);
// The first control below root that the Tab key stops at (in the window's Tab
// order) and that is shown and enabled; null when there is none.
QWidget* firstTabStop(const QWidget* root);
