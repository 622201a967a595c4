// How a window meets the display's scale, whatever sets it (QT_SCALE_FACTOR,
// or the desktop's own DPI, the X resource Xft.dpi): the scale it draws at,
// the size of its texts against that scale, and the main window's first size
// against what it draws. GUI thread only.
#pragma once
#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSize>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <cmath>

#include "mainwindow_screens/screens_support.h"

namespace screens {

// The scale the run's windows must draw at (HV_SCALE): QT_SCALE_FACTOR's, or
// the desktop's DPI / 96 where the desktop sets its scale.
inline qreal DrawnScale() {
  bool ok = false;
  const qreal scale = qEnvironmentVariable("HV_SCALE", "1").toDouble(&ok);
  return ok && scale > 0 ? scale : 1.0;
}

// A window drawn at another scale than the run's.
inline QStringList ScaleFaults(QWidget* window) {
  const qreal drawn = window->devicePixelRatioF();
  if (std::abs(drawn - DrawnScale()) < 0.01) return QStringList();
  return {QString("%1 drawn at %2, the display's scale is %3").arg(window->objectName()).arg(drawn).arg(DrawnScale())};
}

// The fonts a control draws its texts in: its own, and where it shows rich
// text the fonts of that text's pieces (a size given in the text itself).
inline QList<QFont> TextFonts(QWidget* w) {
  QList<QFont> fonts{w->font()};
  auto* label = qobject_cast<QLabel*>(w);
  if (label == nullptr || !(label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))) return fonts;
  QTextDocument document;
  document.setDefaultFont(w->font());
  document.setHtml(label->text());
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
      if (!piece.fragment().text().trimmed().isEmpty()) fonts << piece.fragment().charFormat().font();
    }
  }
  return fonts;
}

// Whether a control shows text: a label's or button's, or a field's.
inline bool ShowsText(QWidget* w) {
  return !TextOf(w).trimmed().isEmpty() || qobject_cast<QLineEdit*>(w) != nullptr ||
         qobject_cast<QComboBox*>(w) != nullptr;
}

// Texts drawn at another size than the same text gets at 96 DPI, in the
// window's own (scaled) pixels: one size per role, whether the style or the
// text itself gives it in points or in pixels. A text given in points sized by
// the desktop's DPI beside texts given in pixels sized by a rounded scale is
// two sizes of text where the design has one.
inline QStringList TextSizeFaults(QWidget* window) {
  QImage at96(1, 1, QImage::Format_RGB32);
  at96.setDotsPerMeterX(qRound(96 / 0.0254));
  at96.setDotsPerMeterY(qRound(96 / 0.0254));
  QStringList faults;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window || !ShowsText(w)) continue;
    for (const QFont& font : TextFonts(w)) {
      const int drawn = QFontInfo(QFont(font, w)).pixelSize();
      const int designed = QFontInfo(QFont(font, &at96)).pixelSize();
      if (drawn == designed) continue;
      faults << QString("%1: text %2 px high, %3 px as at 96 DPI (%4 DPI here): %5")
                    .arg(w->objectName())
                    .arg(drawn)
                    .arg(designed)
                    .arg(w->logicalDpiY())
                    .arg(TextOf(w));
      break;
    }
  }
  return faults;
}

// The main window's first show against what it draws: the form's 1280 x 654 at
// the run's scale, no more than the screen's available area, in device pixels
// (one pixel either way for a scale that makes halves of them); and the window
// whole inside that area.
inline QStringList FirstShowFaults(QWidget* window) {
  QStringList faults;
  const QRect area = window->screen()->availableGeometry();
  const qreal ratio = window->devicePixelRatioF();
  const QSize areaPixels(qRound(area.width() * ratio), qRound(area.height() * ratio));
  const QSize drawn = (QSize(1280, 654) * DrawnScale()).boundedTo(areaPixels);
  const QSize shown(qRound(window->width() * ratio), qRound(window->height() * ratio));
  if (std::abs(shown.width() - drawn.width()) > 1 || std::abs(shown.height() - drawn.height()) > 1)
    faults << QString("first shown %1 x %2 device pixels, what it draws takes %3 x %4")
                  .arg(shown.width())
                  .arg(shown.height())
                  .arg(drawn.width())
                  .arg(drawn.height());
  const QRect place = PlaceOnDisplay(window).frame;
  if (!area.contains(place))
    faults << QString("first shown at %1,%2 %3 x %4, outside the screen's %5 x %6")
                  .arg(place.x())
                  .arg(place.y())
                  .arg(place.width())
                  .arg(place.height())
                  .arg(area.width())
                  .arg(area.height());
  return faults;
}

}  // namespace screens
