/*
 * Independent helpers without shared state; the widget ones read or set sizes and focus order on
 * controls the caller keeps owning, and one copies a file through a text codec.
 */
#include "widgets/HvWidgetHelpers.h"

#include <QWidget>

#include <QFile>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCodec>
#include <QTextStream>
#include <QTreeView>

// Fixed columns are set first and what is left is divided by the number of the others. With 500
// pixels, 4 columns and fixed widths {0: 100, 9: 50}, key 9 is out of range and skipped, 400
// remain, and columns 1 to 3 get 133 each; the odd pixel stays unused.
int fitColumnWidths(QTreeView* view, int columnCount, int totalWidth, const QMap<int, int>& fixedWidths) {
  int fixed = 0;
  int rest = totalWidth;
  for (auto it = fixedWidths.cbegin(); it != fixedWidths.cend(); ++it) {
    if (it.key() < 0 || it.key() >= columnCount) continue;
    ++fixed;
    rest -= it.value();
    view->setColumnWidth(it.key(), it.value());
  }
  if (fixed < columnCount) {
    const int share = rest / (columnCount - fixed);
    for (int column = 0; column < columnCount; ++column)
      if (!fixedWidths.contains(column)) view->setColumnWidth(column, share);
  }
  return 0;
}

int copyTextFile(const QString& sourcePath, const QString& targetPath, const QString& codecName) {
  QFile source(sourcePath);
  // The source is opened first, so a missing source returns before the target is truncated.
  if (!source.open(QIODevice::ReadOnly)) return -1;
  QFile target(targetPath);
  if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return -1;
  QTextCodec* codec = QTextCodec::codecForName(codecName.toLatin1());
  QTextStream in(&source);
  QTextStream out(&target);
  // For an unknown codec name both streams stay on Qt's default codec and the copy still goes
  // ahead.
  if (codec != nullptr) {
    in.setCodec(codec);
    out.setCodec(codec);
  }
  out << in.readAll();
  // The stream buffers its output, so it must be flushed before the file under it is closed.
  out.flush();
  source.close();
  target.close();
  return 0;
}

void fitWidthsToTexts(std::initializer_list<std::pair<QWidget*, int>> controls) {
  for (const auto& c : controls) {
    if (c.first == nullptr) continue;
    c.first->setMinimumWidth(0);  // the hint of the text alone
    c.first->setMinimumWidth(qMax(c.second, c.first->sizeHint().width()));
  }
}

int hvLineEditTextWidth(const QLineEdit* field) {
  QStyleOptionFrame option;
  option.initFrom(field);
  option.rect = field->rect();
  option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  // The option is filled by hand because QLineEdit's own initStyleOption() is protected. With a
  // contents rect of 100 pixels and text margins of 4 and 6, the result is 100 - 10 - 4 = 86.
  option.features = QStyleOptionFrame::None;
  const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
  const QMargins margins = field->textMargins();
  const int kInnerMarginPx = 2;
  return qMax(0, contents.width() - margins.left() - margins.right() - 2 * kInnerMarginPx);
}

QWidget* firstTabStop(const QWidget* root) {
  // The focus chain runs through the whole window in Tab order and comes back round.
  for (QWidget* w = root->nextInFocusChain(); w != nullptr && w != root; w = w->nextInFocusChain()) {
    if (!root->isAncestorOf(w) || w->focusProxy() != nullptr) continue;
    // isVisibleTo() asks whether the control would show once the window does, so this also works
    // before the window is shown.
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(root->window()) && w->isEnabled()) return w;
  }
  return nullptr;
}
