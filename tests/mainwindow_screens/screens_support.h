// What the screens tests look for in a window as a person meets it, and where
// the pictures go: a screenshot of the display (what the X server really shows,
// black where a translucent window is not composed) under build/screens/,
// named after the window, the language, the desktop and the scale. What the
// display shows of a window must be what the window paints: nothing else over
// it, no stale picture of an earlier size.
#pragma once
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTest>
#include <QtMath>

#include "mainwindow_screens/display_support.h"
#include "mainwindow_screens/form_sizes.h"
#include "mainwindow_screens/text_place.h"
#include "shell_settings/fake_settings_context.h"
#include "widgets/HvComposition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

// Readable failure output for the fault lists.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace screens {

inline QString TextOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  return QString();
}

// How much of a control's width its containers leave shown (a fixed-width
// holder clips a child its layout made wider); whole inside a scroll area,
// whose rows may rightly lie outside the view.
inline int ShownWidth(QWidget* w) {
  QRect shown(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  for (QWidget* p = w->parentWidget(); p != nullptr && p != w->window(); p = p->parentWidget()) {
    if (qobject_cast<QAbstractScrollArea*>(p) != nullptr) return w->width();
    shown &= QRect(p->mapTo(w->window(), QPoint(0, 0)), p->size());
  }
  return shown.width();
}

// Where a text is drawn inside its control: a label's contents, a button's
// face less its frame, so a border of another colour is not taken for text.
inline QRect TextArea(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->contentsRect();
  return w->rect().adjusted(3, 3, -3, -3);
}

// A text drawn too faint to read on its ground, or an empty string.
// `picture` (RGB32) shows `bounds` (in widget coordinates) with w at `at`.
inline QString FaintTextFault(QWidget* w, const QImage& picture, const QRect& bounds, const QPoint& at) {
  // A disabled control is greyed on purpose.
  if (!w->isEnabled() || TextOf(w).trimmed().isEmpty()) return QString();
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (!label->pixmap(Qt::ReturnByValue).isNull() || label->movie() != nullptr) return QString();
  }
  const QRect area = TextArea(w).translated(at) & bounds;
  if (area.isEmpty()) return QString();
  const qreal scale = picture.width() / static_cast<qreal>(qMax(1, bounds.width()));
  const QRect px(qRound((area.x() - bounds.x()) * scale), qRound((area.y() - bounds.y()) * scale),
                 qRound(area.width() * scale), qRound(area.height() * scale));
  const double ratio = TextContrast(picture.copy(px));
  if (ratio >= kMinTextContrast) return QString();
  return QString("%1 unreadable (contrast %2): %3").arg(w->objectName()).arg(ratio, 0, 'f', 2).arg(TextOf(w));
}

// Texts of the window drawn too faint to read on their ground.
// `own` is the window's own picture (OwnPicture).
inline QStringList ContrastFaults(QWidget* window, const QImage& own) {
  QStringList faults;
  const QImage whole = own.convertToFormat(QImage::Format_RGB32);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window) continue;
    const QString fault = FaintTextFault(w, whole, window->rect(), w->mapTo(window, QPoint(0, 0)));
    if (!fault.isEmpty()) faults << fault;
  }
  return faults;
}

// What the display shows of a control (or of `area` of it, in its own
// coordinates): its part of `shot` (what the display shows of its window's
// frame, as GrabFromDisplay gives it).
inline QImage ShownPart(QWidget* control, const QImage& shot, QRect area = QRect()) {
  if (area.isNull()) area = control->rect();
  QWidget* window = control->window();
  const DisplayPlace place = PlaceOnDisplay(window);
  const qreal scale = shot.width() / static_cast<qreal>(qMax(1, place.frame.width()));
  const QPoint at = control->mapTo(window, area.topLeft()) + (place.window.topLeft() - place.frame.topLeft());
  return shot.copy(qRound(at.x() * scale), qRound(at.y() * scale), qRound(area.width() * scale),
                   qRound(area.height() * scale));
}

// Where a control draws the picture that tells what it is: a text-less
// button's icon square (a frame the style draws around it is the button's, not
// the picture's) or its whole place (a picture the style sheet gives fills it),
// a check box's or radio button's box, a list's drop-down arrow. Empty for a
// control its text tells, and for a disabled one (greyed on purpose).
inline QRect MarkArea(QWidget* w) {
  if (!w->isEnabled()) return QRect();
  QStyleOptionButton option;
  option.initFrom(w);
  if (qobject_cast<QCheckBox*>(w) != nullptr)
    return w->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, w);
  if (qobject_cast<QRadioButton*>(w) != nullptr)
    return w->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, w);
  if (auto* list = qobject_cast<QComboBox*>(w)) {
    QStyleOptionComboBox combo;
    combo.initFrom(list);
    combo.editable = list->isEditable();
    // Inside the list's own frame, which its style may draw across the arrow's
    // place: at 150 % a thin frame's blended line is no part of the arrow.
    return w->style()->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow, w) &
           w->rect().adjusted(2, 2, -2, -2);
  }
  auto* button = qobject_cast<QAbstractButton*>(w);
  if (button == nullptr || !button->text().trimmed().isEmpty()) return QRect();
  if (button->icon().isNull()) return button->rect();
  QRect square(QPoint(0, 0), button->iconSize());
  square.moveCenter(button->rect().center());
  return square & button->rect();
}

// Controls whose picture (MarkArea) is too faint to be seen on what it is drawn
// on: the most common colour of the control's place (the bar or band under a
// button that paints no face of its own, else its face), as the display shows
// the window (`shot`).
inline QStringList IconFaults(QWidget* window, const QImage& shot) {
  QStringList faults;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window) continue;
    const QRect area = MarkArea(w);
    if (area.isEmpty()) continue;
    const double ratio = IconContrast(ShownPart(w, shot, area), MostCommonColour(ShownPart(w, shot)));
    if (ratio < kMinIconContrast)
      faults << QString("%1 hard to see (contrast %2 on its ground)").arg(w->objectName()).arg(ratio, 0, 'f', 2);
  }
  return faults;
}

// Whether a widget is a field a person types in or picks from (a text field, a
// list), not a part of one (an address field's octets).
inline bool IsField(QWidget* w) {
  if (w->isWindow() || (qobject_cast<QLineEdit*>(w) == nullptr && qobject_cast<QComboBox*>(w) == nullptr)) return false;
  for (QWidget* p = w->parentWidget(); p != nullptr && p != w->window(); p = p->parentWidget()) {
    if (qobject_cast<QLineEdit*>(p) != nullptr || qobject_cast<QComboBox*>(p) != nullptr) return false;
  }
  return true;
}

// The colour a field's frame is drawn in, read across one of its edges from
// the device pixels its outermost logical pixel touches. At a fractional scale
// that logical pixel (`scale` device pixels wide) starts `phase` (0 to 1) into
// a device pixel and touches up to ceil(scale)+1 of them, drawn blended: a
// 1-pixel frame may show its colour whole in none of them. Each is read by the
// share of it past the edge (the first one's 1 - phase, the others' whole) and
// the strongest against the `ground` is the frame's colour: a line split over
// two pixels reads in its own colour wherever it lies, a wider frame no
// stronger than its colour, and a line the field leaves part-drawn (it paints
// its share of a device pixel it has with the ground outside only when that
// pixel rounds into its place) as faint as the rest of it shows.
// `across(k)` is the k-th device pixel inward from the one the edge starts in.
template <typename Across>
inline QRgb FrameColour(Across across, qreal phase, qreal scale, QRgb ground) {
  const int touched = static_cast<int>(std::ceil(phase + scale - 1e-6));
  QRgb strongest = ground;
  for (int k = 0; k < touched; ++k) {
    const QRgb p = across(k);
    const qreal share = k == 0 ? 1 - phase : 1;
    const auto channel = [&](int (*of)(QRgb)) {
      return qBound(0, qRound(of(ground) + (of(p) - of(ground)) / share), 255);
    };
    const QRgb colour = qRgb(channel(qRed), channel(qGreen), channel(qBlue));
    if (ContrastRatio(colour, ground) > ContrastRatio(strongest, ground)) strongest = colour;
  }
  return strongest;
}

// How far a field stands out, as the display shows it (`shot`), from the
// ground around it (the most common colour of its parent): by its face, or
// else by its frame (its outermost logical pixel all round, read at every
// device row and column along its edges, FrameColour).
inline double FieldContrast(QWidget* field, const QImage& shot) {
  const QRgb ground = MostCommonColour(ShownPart(field->parentWidget(), shot));
  const double byFace = ContrastRatio(MostCommonColour(ShownPart(field, shot)), ground);
  // Where the field lies in the shot's device pixels, to the fraction.
  QWidget* window = field->window();
  const DisplayPlace place = PlaceOnDisplay(window);
  const qreal scale = window->devicePixelRatioF();
  const QRectF edges(
      QPointF(field->mapTo(window, QPoint(0, 0)) + place.window.topLeft() - place.frame.topLeft()) * scale,
      QSizeF(field->size()) * scale);
  const auto pixel = [&shot, ground](int x, int y) {
    return shot.valid(x, y) ? shot.pixel(x, y) | 0xff000000u : ground;
  };
  const int left = qFloor(edges.left());
  const int right = qCeil(edges.right()) - 1;
  const int top = qFloor(edges.top());
  const int bottom = qCeil(edges.bottom()) - 1;
  QVector<QRgb> frame;
  for (int y = qCeil(edges.top()); y < qFloor(edges.bottom()); ++y) {
    frame << FrameColour([&](int k) { return pixel(left + k, y); }, edges.left() - left, scale, ground)
          << FrameColour([&](int k) { return pixel(right - k, y); }, right + 1 - edges.right(), scale, ground);
  }
  for (int x = qCeil(edges.left()); x < qFloor(edges.right()); ++x) {
    frame << FrameColour([&](int k) { return pixel(x, top + k); }, edges.top() - top, scale, ground)
          << FrameColour([&](int k) { return pixel(x, bottom - k); }, bottom + 1 - edges.bottom(), scale, ground);
  }
  if (frame.isEmpty()) return byFace;
  QImage line(frame.size(), 1, QImage::Format_RGB32);
  std::copy(frame.cbegin(), frame.cend(), reinterpret_cast<QRgb*>(line.scanLine(0)));
  return qMax(byFace, IconContrast(line, ground));
}

// Enabled fields that cannot be told from the ground around them, as the
// display shows the window (`shot`).
inline QStringList FieldFaults(QWidget* window, const QImage& shot) {
  QStringList faults;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window || !w->isEnabled() || !IsField(w)) continue;
    const double ratio = FieldContrast(w, shot);
    if (ratio < kMinIconContrast)
      faults << QString("%1 hard to tell from its ground (contrast %2)").arg(w->objectName()).arg(ratio, 0, 'f', 2);
  }
  return faults;
}

// Texts cut at the top or bottom: a label taller than its height needs (a
// wrapped text's every line, one line otherwise), a control its container shows
// only in part.
inline QStringList HeightFaults(QWidget* window) {
  QStringList faults;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window || TextOf(w).trimmed().isEmpty()) continue;
    int needed = 0;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (!label->pixmap(Qt::ReturnByValue).isNull()) continue;
      const int frame = label->height() - label->contentsRect().height();
      needed = label->wordWrap() ? label->heightForWidth(label->width()) - frame
                                 : label->fontMetrics().height() + label->margin() * 2;
      needed += frame;
    } else if (qobject_cast<QAbstractButton*>(w) != nullptr) {
      needed = w->fontMetrics().height();
    }
    if (needed > w->height())
      faults << QString("%1 cut in height (%2 of %3 px): %4")
                    .arg(w->objectName())
                    .arg(w->height())
                    .arg(needed)
                    .arg(TextOf(w));
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
      if (qobject_cast<QAbstractScrollArea*>(p) != nullptr) break;
      shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    if (shown.height() < w->height())
      faults << QString("%1 cut in height by its container (%2 of %3 px): %4")
                    .arg(w->objectName())
                    .arg(shown.height())
                    .arg(w->height())
                    .arg(TextOf(w));
  }
  return faults;
}

// A text shortened at its right end whose whole text its tool tip tells (a
// folder too long for its line): a person still reads all of it.
inline bool ElidedWithWholeTip(QWidget* w, const QString& text) {
  const QString shown = text.endsWith(QChar(0x2026)) ? text.chopped(1) : QString();
  return !shown.isEmpty() && !shown.contains(QChar(0x2026)) && w->toolTip().startsWith(shown) &&
         w->toolTip().size() > shown.size();
}

// Windows of a class the program's style sheet selects by the class's own
// name ("QDialog#EvidenceDownloadSuccessDialog", the name its form gives it)
// that carry another name: renamed, they silently lose every rule of that
// name. (A widget inside a form may rightly carry the name that form gives it.)
inline QStringList StyleNameFaults(QWidget* window) {
  const QString sheet = qApp->styleSheet();
  QStringList faults;
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    if (!w->isWindow() || w->objectName() == cls || !sheet.contains(QRegularExpression("#" + cls + "\\b"))) continue;
    faults << QString("%1 is named %2, so the style sheet's #%1 rules miss it").arg(cls, w->objectName());
  }
  return faults;
}

// Faults a person would see: a control outside its window, a raw translation
// key, a text cut by its control (wider than the place its style draws it in)
// or elided (but for a line the tool tip tells whole).
inline QStringList LookFaults(QWidget* window) {
  QStringList faults;
  const QRect inside = window->rect();
  const QRegularExpression rawKey("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$");
  const QString name = window->objectName().isEmpty() ? window->metaObject()->className() : window->objectName();
  if (QScreen* screen = window->screen()) {
    if (!screen->availableGeometry().contains(PlaceOnDisplay(window).frame))
      faults << QString("%1 leaves the screen").arg(name);
  }
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window) continue;
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!inside.contains(r)) faults << QString("%1 outside its window").arg(w->objectName());
    const QString text = TextOf(w);
    if (rawKey.match(text).hasMatch()) faults << QString("%1 shows the key %2").arg(w->objectName(), text);
    if (text.contains(QChar(0x2026)) && !ElidedWithWholeTip(w, text))
      faults << QString("%1 elided: %2").arg(w->objectName(), text);
    // Judged from where the text is drawn, not from the size hint its layout used.
    const TextPlace place = DrawnTextPlace(w);
    const QString shown = qobject_cast<QComboBox*>(w) != nullptr ? static_cast<QComboBox*>(w)->currentText() : text;
    if (place.width > place.room)
      faults << QString("%1 cut (%2 px of text drawn in %3 px): %4")
                    .arg(w->objectName())
                    .arg(place.width)
                    .arg(place.room)
                    .arg(shown);
    else if (place.width > 0 && ShownWidth(w) < w->width())
      faults << QString("%1 cut by its container (%2 of %3 px): %4")
                    .arg(w->objectName())
                    .arg(ShownWidth(w))
                    .arg(w->width())
                    .arg(shown);
  }
  // Fields and buttons side by side keep apart (a button widened for its
  // translation must not cover the field next to it).
  QList<QWidget*> controls;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window) continue;
    if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QAbstractButton*>(w) != nullptr ||
        qobject_cast<QComboBox*>(w) != nullptr)
      controls << w;
  }
  for (int i = 0; i < controls.size(); ++i) {
    for (int j = i + 1; j < controls.size(); ++j) {
      QWidget* a = controls[i];
      QWidget* b = controls[j];
      if (a->parentWidget() != b->parentWidget() || !a->geometry().intersects(b->geometry())) continue;
      faults << QString("%1 and %2 overlap").arg(a->objectName(), b->objectName());
    }
  }
  return faults;
}

// What the window paints itself, at the scale of the display.
inline QImage OwnPicture(QWidget* window) { return window->grab().toImage(); }

// A control's part of its window's own picture (`own`, from OwnPicture).
inline QImage OwnPart(QWidget* control, const QImage& own) {
  QWidget* window = control->window();
  const QPoint at = control->mapTo(window, QPoint(0, 0));
  const qreal scale = own.width() / static_cast<qreal>(qMax(1, window->width()));
  return own.copy(qRound(at.x() * scale), qRound(at.y() * scale), qRound(control->width() * scale),
                  qRound(control->height() * scale));
}

// The share of the window's own opaque pixels (`own`, from OwnPicture) that
// the display shows otherwise in the window's place inside `shot` (what the
// display shows of the window's frame): another window over it (a toast, a
// menu left open) or a stale picture of an earlier size. A window manager's
// decoration around the window is not compared.
inline double ForeignShare(QWidget* window, const QImage& own, const QImage& shot) {
  const QImage mine = own.convertToFormat(QImage::Format_ARGB32);
  const DisplayPlace onDisplay = PlaceOnDisplay(window);
  const qreal scale = shot.width() / static_cast<qreal>(qMax(1, onDisplay.frame.width()));
  const QPoint inFrame = onDisplay.window.topLeft() - onDisplay.frame.topLeft();
  const QRect place(qRound(inFrame.x() * scale), qRound(inFrame.y() * scale), mine.width(), mine.height());
  if (mine.isNull() || !shot.rect().contains(place)) return 0.0;
  long opaque = 0;
  long foreign = 0;
  for (int y = 0; y < mine.height(); ++y) {
    const QRgb* painted = reinterpret_cast<const QRgb*>(mine.constScanLine(y));
    const QRgb* shown = reinterpret_cast<const QRgb*>(shot.constScanLine(place.y() + y)) + place.x();
    // The display's pixels are opaque: a row shown as painted is opaque throughout.
    if (std::memcmp(painted, shown, sizeof(QRgb) * static_cast<size_t>(mine.width())) == 0) {
      opaque += mine.width();
      continue;
    }
    for (int x = 0; x < mine.width(); ++x) {
      if (qAlpha(painted[x]) != 255) continue;
      ++opaque;
      const int d = qMax(qAbs(qRed(painted[x]) - qRed(shown[x])),
                         qMax(qAbs(qGreen(painted[x]) - qGreen(shown[x])), qAbs(qBlue(painted[x]) - qBlue(shown[x]))));
      if (d > 6) ++foreign;
    }
  }
  return opaque == 0 ? 0.0 : static_cast<double>(foreign) / static_cast<double>(opaque);
}

// The bridge's port is one for the machine: where another test program holds
// it, a new window rightly tells so in a toast over itself, which is not the
// picture wanted.
inline void DropStartNotices() {
  QCoreApplication::processEvents();
  settings_test::DrainToasts();
}

// Saves a picture under build/screens/, named after what it shows, the
// language, the desktop, the scale and a run's own screen (HV_SCREEN_TAG, for
// a run on a screen other than the usual one). A quick compression: the
// pictures are looked at, not kept.
inline void SavePicture(const QImage& picture, const QString& name, const QString& language) {
  QDir().mkpath(SCREENSHOT_DIR);
  const QString screen = qEnvironmentVariable("HV_SCREEN_TAG");
  picture.save(QString("%1/%2-%3-%4-%5%6.png")
                   .arg(SCREENSHOT_DIR, name, language, Desktop(), ScaleTag(), screen.isEmpty() ? "" : "-" + screen),
               "PNG", 80);
}

// A control in a state of its own (the window around it as Shoot saw it):
// its place in the window's own picture is saved under the name, and its text
// must read on its ground in that state.
inline QStringList ShootControl(QWidget* control, const QString& name, const QString& language) {
  QWidget* window = control->window();
  const QImage own = OwnPicture(window).convertToFormat(QImage::Format_RGB32);
  SavePicture(OwnPart(control, own), name, language);
  const QString fault = FaintTextFault(control, own, window->rect(), control->mapTo(window, QPoint(0, 0)));
  return fault.isEmpty() ? QStringList() : QStringList(name + ": " + fault);
}

// What of a window's picture the display may show otherwise (a blinking cursor,
// a moving gauge).
constexpr double kMaxForeignShare = 0.005;

// What the display shows of a window and what the window paints itself.
struct ShownWindow {
  QImage own;   // OwnPicture
  QImage shot;  // GrabFromDisplay
  double foreign = 1.0;
};

// The window as the display shows it once it shows the window's own picture: a
// window manager maps and places a window, and a compositing manager draws it,
// in their own time, so the display is read again as events arrive (at most a
// few seconds). Without a compositing manager a frameless window must be
// opaque: no black band where a shadow was meant.
inline ShownWindow ShowSettled(QWidget* window) {
  ShownWindow shown;
  const auto settled = [&] {
    shown.own = OwnPicture(window);
    shown.shot = GrabFromDisplay(window);
    shown.foreign = ForeignShare(window, shown.own, shown.shot);
    const bool opaque = hvWindowsComposited() || BlackShare(shown.shot) <= 0.1;
    return opaque && shown.foreign <= kMaxForeignShare;
  };
  QApplication::processEvents();
  if (!settled()) static_cast<void>(QTest::qWaitFor(settled, 5000));
  return shown;
}

// A text-less button's glyph under the pointer and pressed (under the pointer
// too, as a press is), as its window paints it: in each state it stands out
// from its face at kMinIconContrast or more. Both are read in the button's
// middle half, where its glyph lies: the face's rounded corners and soft edge
// over the ground around it are no part of the glyph. Each state's picture of
// the button is saved under the name.
inline QStringList ButtonStateFaults(QAbstractButton* button, const QString& name, const QString& language) {
  QWidget* window = button->window();
  QStringList faults;
  const auto look = [&](const char* state) {
    const QImage whole = OwnPart(button, OwnPicture(window).convertToFormat(QImage::Format_RGB32));
    SavePicture(whole, QString("%1-%2").arg(name, state), language);
    const QImage part = whole.copy(whole.width() / 4, whole.height() / 4, whole.width() / 2, whole.height() / 2);
    const double ratio = IconContrast(part, MostCommonColour(part));
    if (ratio < kMinIconContrast)
      faults << QString("%1 %2 hard to see (contrast %3 on its face)")
                    .arg(button->objectName(), state)
                    .arg(ratio, 0, 'f', 2);
  };
  QTest::mouseMove(window->windowHandle(), button->mapTo(window, button->rect().center()));
  QApplication::processEvents();
  if (!button->underMouse()) faults << button->objectName() + " not under the pointer";
  look("hover");
  button->setDown(true);
  look("pressed");
  button->setDown(false);
  QTest::mouseMove(window->windowHandle(), QPoint(1, window->height() - 2));
  QApplication::processEvents();
  return faults;
}

// Saves what the display shows of the window (ShowSettled; also handed back in
// `seen` where given). Black where a window without a compositing manager
// should be opaque, a toast or a stale picture that stays over it, a window
// renamed away from the name its style sheet rules give (StyleNameFaults) and
// a widget laid out smaller than its form gives it (FormSizeFaults) are faults.
inline QStringList Shoot(QWidget* window, const QString& name, const QString& language, ShownWindow* seen = nullptr) {
  QStringList faults;
  const ShownWindow shown = ShowSettled(window);
  if (seen != nullptr) *seen = shown;
  SavePicture(shown.shot, name, language);
  if (!hvWindowsComposited() && BlackShare(shown.shot) > 0.1)
    faults << QString("%1 paints black without a compositor").arg(name);
  if (shown.foreign > kMaxForeignShare)
    faults << QString("%1: %2 % of the window shows something else").arg(name).arg(shown.foreign * 100.0, 0, 'f', 1);
  return faults + LookFaults(window) + StyleNameFaults(window) + FormSizeFaults(window) +
         ContrastFaults(window, shown.own) + IconFaults(window, shown.shot) + FieldFaults(window, shown.shot) +
         HeightFaults(window);
}

}  // namespace screens
