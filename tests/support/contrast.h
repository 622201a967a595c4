// How far colours stand apart as a person sees them: contrast ratios of
// colours, of a text on its ground and of a glyph on what it lies on, measured
// on pictures (RGB32) of what a display shows, and the least ratios a person
// needs. Pure functions.
#pragma once
#include <QHash>
#include <QImage>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace screens {

// The least contrast ratio a text needs on its ground to be read: white on the
// dark page has about 9.7, plain red on it 2.4, white on the bright accent blue
// 3.3, white on white or on light grey under 1.2.
constexpr double kMinTextContrast = 4.5;

// The least contrast the picture that tells a control (a text-less button's
// glyph, a check box's box, a field's frame) needs against what it is drawn on:
// the usual rule for controls (texts need kMinTextContrast).
constexpr double kMinIconContrast = 3.0;

// The relative luminance of a colour (sRGB), for contrast ratios.
inline double Luminance(QRgb c) {
  const auto channel = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast ratio of two colours: 1 for the same, 21 for black on white.
inline double ContrastRatio(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// How many pixels of each colour a region (RGB32) has.
inline QHash<QRgb, int> ColourCounts(const QImage& region) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < region.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(region.constScanLine(y));
    for (int x = 0; x < region.width(); ++x) ++counts[row[x] | 0xff000000u];
  }
  return counts;
}

inline QRgb MostCommonOf(const QHash<QRgb, int>& counts) {
  QRgb ground = 0;
  int most = -1;
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
    if (it.value() > most) {
      most = it.value();
      ground = it.key();
    }
  }
  return ground;
}

// The most common colour of a region (RGB32): the ground a text or a picture
// is drawn on.
inline QRgb MostCommonColour(const QImage& region) { return MostCommonOf(ColourCounts(region)); }

// The best contrast ratio between the most common colour of a region (its
// ground) and any other pixel in it: near 1 where a text is drawn in its
// ground's colour (white on white) or not at all.
inline double TextContrast(const QImage& region) {
  if (region.isNull() || region.width() == 0 || region.height() == 0) return 1.0;
  const QHash<QRgb, int> counts = ColourCounts(region);
  const QRgb ground = MostCommonOf(counts);
  double best = 1.0;
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) best = qMax(best, ContrastRatio(it.key(), ground));
  return best;
}

// How far a picture (a button's glyph) stands out from the ground it is drawn
// on: the contrast to `ground` that the strongest quarter of its pixels reach
// (its pixels: those at 1.1 or more from the ground). Measured so, a few strong
// pixels (an update badge's dot) do not stand in for a faint glyph, and a
// glyph's soft edges do not pull a clear one down; 1 where nothing is drawn.
inline double IconContrast(const QImage& region, QRgb ground) {
  QVector<double> ink;
  for (int y = 0; y < region.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(region.constScanLine(y));
    for (int x = 0; x < region.width(); ++x) {
      const double ratio = ContrastRatio(row[x], ground);
      if (ratio >= 1.1) ink << ratio;
    }
  }
  if (ink.isEmpty()) return 1.0;
  const int weakestOfTheQuarter = ink.size() - qMax(1, ink.size() / 4);
  std::nth_element(ink.begin(), ink.begin() + weakestOfTheQuarter, ink.end());
  return ink[weakestOfTheQuarter];
}

// The share of two pictures' pixels (32-bit, of one size) that differ clearly
// (by more than 60 over the three colour channels): how much a control's look
// changes from one state to another.
inline double ChangedShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0.0;
  long changed = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (qAbs(qRed(ra[x]) - qRed(rb[x])) + qAbs(qGreen(ra[x]) - qGreen(rb[x])) + qAbs(qBlue(ra[x]) - qBlue(rb[x])) >
          60)
        ++changed;
    }
  }
  return static_cast<double>(changed) / (static_cast<double>(a.width()) * a.height());
}

}  // namespace screens
