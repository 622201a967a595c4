// The setup programs' pages as a user meets them, in English, German and
// Chinese: the installer's options page, its statement page over it, its
// progress page while preparing and when done, the message page in its three
// modes and with every message it shows, and the uninstaller's question and progress pages (also in every
// language of its own texts). Each page shown on the display is shot from it
// under build/screens/ and must sit centred (on the screen, or on the page that
// opened it), keep its controls inside, show its pictures and caption glyphs,
// show every text whole and at least 4.5:1 against its ground and every frame
// it draws on all four sides, one line wide. The progress
// pages start their worker when shown, so they are drawn off screen
// (QWidget::grab) in their states and checked the same way but for the
// placement. The programs themselves open at the scale of the display, as
// far as their window still lies whole inside the screen.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QScrollBar>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "Install/CInstallAgreementDlg.h"
#include "Install/CInstallDlg.h"
#include "Install/CInstallProgressDlg.h"
#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvComboBox.h"
#include "SetupKit/CHvEdit.h"
#include "SetupKit/CHvHtmlView.h"
#include "SetupKit/CHvIconButton.h"
#include "SetupKit/CHvStatic.h"
#include "SetupKit/CMsgDlg.h"
#include "SetupKit/HvDraw.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/SetupDisplay.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupRegistry.h"
#include "SetupKit/SetupStrings.h"
#include "SetupKit/SetupUtils.h"
#include "Uninstall/CUninstallEnquireDlg.h"
#include "Uninstall/CUninstallProgressDlg.h"
#include "Uninstall/UninstallTexts.h"
#include "display/DesktopScale.h"
#include "mainwindow_screens/display_support.h"
#include "shell/QtLeakSuppressions.h"
#include "support/setup_sandbox.h"

// Readable failure output for the fault lists and sizes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
inline void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << "x" << size.height(); }

namespace {

using screens::TextContrast;
using setup::CHvButton;
using setup::CHvStatic;
using setup::GetInstallContext;

// Whether a region of a scaled picture was drawn at 100 % and stretched: then
// every aligned block of scale x scale device pixels is of one colour.
bool Stretched(const QImage& region, int scale) {
  if (scale < 2) return false;
  for (int y = 0; y + scale <= region.height(); y += scale) {
    for (int x = 0; x + scale <= region.width(); x += scale) {
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          if (region.pixel(x + dx, y + dy) != region.pixel(x, y)) return false;
    }
  }
  return true;
}

// Every text of the page, as drawn, at least 4.5:1 against its ground (a
// disabled control is greyed on purpose) and, on a scaled display, drawn at
// its scale rather than stretched (blurred). A text's region is where its
// words lie inside its control, so a button's border or the page around a
// short text is not taken for its ground.
QStringList TextFaults(QWidget* page, const QString& name) {
  const double kMinContrast = 4.5;
  QStringList faults;
  const QImage drawn = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal scale = drawn.width() / static_cast<qreal>(page->width());
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page) || !w->isEnabled() || w->window() != page) continue;
    QRect area;
    QString text;
    if (auto* label = qobject_cast<CHvStatic*>(w)) {
      if (label->m_bImage || label->m_strText.trimmed().isEmpty()) continue;
      text = label->m_strText;
      area = QFontMetrics(label->font()).boundingRect(label->rect(), label->TextFlags(), text) & label->rect();
    } else if (auto* button = qobject_cast<CHvButton*>(w)) {
      if (button->m_bImageMode || button->text().trimmed().isEmpty()) continue;
      text = button->text();
      area = button->fontMetrics().boundingRect(button->rect(), Qt::AlignCenter | Qt::TextSingleLine, text) &
             button->rect().adjusted(1, 1, -1, -1);
    } else {
      continue;
    }
    area.translate(w->mapTo(page, QPoint(0, 0)));
    const QRect px(qRound(area.x() * scale), qRound(area.y() * scale), qRound(area.width() * scale),
                   qRound(area.height() * scale));
    const QImage region = drawn.copy(px);
    const double ratio = TextContrast(region);
    if (ratio < kMinContrast)
      faults << QString("%1 text too faint (contrast %2): %3").arg(name).arg(ratio, 0, 'f', 2).arg(text.left(40));
    if (Stretched(region, qRound(scale)))
      faults << QString("%1 text stretched, not drawn at scale: %2").arg(name, text.left(40));
  }
  return faults;
}

// A message page: its whole text laid out inside its box in the style's
// font (no line cut off below, nothing set smaller), the buttons under it,
// each label in the style's font with room on either side, and the page no
// taller than the screen's available area.
QStringList MessageFaults(const setup::CMsgDlg* page, const QString& name) {
  const int kTextPx = 20;
  const int kLabelPx = 18;
  const int kLabelRoom = 8;  // at least, left and right of a label
  QStringList faults;
  const CHvStatic* text = page->m_text;
  const QRect laid = QFontMetrics(text->font()).boundingRect(text->rect(), text->TextFlags(), text->m_strText);
  if (!text->rect().contains(laid))
    faults << QString("%1 text cut: %2x%3 of %4x%5 shown: %6")
                  .arg(name)
                  .arg(text->width())
                  .arg(text->height())
                  .arg(laid.width())
                  .arg(laid.height())
                  .arg(text->m_strText);
  if (text->font().pixelSize() != kTextPx)
    faults << QString("%1 text set at %2 px: %3").arg(name).arg(text->font().pixelSize()).arg(text->m_strText);
  for (const CHvButton* button : {page->m_btnOK, page->m_btnCancel}) {
    if (!button->isVisibleTo(page)) continue;
    const int label = QFontMetrics(button->font()).horizontalAdvance(button->text());
    if (button->font().pixelSize() != kLabelPx)
      faults << QString("%1 label set at %2 px: %3").arg(name).arg(button->font().pixelSize()).arg(button->text());
    if (label + 2 * kLabelRoom > button->width())
      faults << QString("%1 label %2 px wide in a button of %3 px: %4")
                    .arg(name)
                    .arg(label)
                    .arg(button->width())
                    .arg(button->text());
    if (button->geometry().top() <= text->geometry().bottom())
      faults << QString("%1 button over the text: %2").arg(name, button->text());
  }
  const QScreen* screen = page->screen() != nullptr ? page->screen() : QGuiApplication::primaryScreen();
  if (page->height() > screen->availableGeometry().height())
    faults << QString("%1 taller than the screen's available area: %2 px").arg(name).arg(page->height());
  return faults;
}

// Every frame the page draws (a field's frame, a button's outline in the state
// it shows) shows its four sides in its colour, one line of device pixels wide
// (two at 200 %) on the outermost device pixels of its control: read along
// each side between its corners' arcs, in the picture of the page as drawn.
QStringList FrameFaults(QWidget* page, const QImage& drawn, const QString& name) {
  struct Frame {
    QWidget* control;
    uint32_t colour;
    int radius;
  };
  QList<Frame> frames;
  for (auto* frame : page->findChildren<setup::CRoundRectStatic*>()) {
    if (frame->isVisibleTo(page)) frames.append({frame, frame->m_crBorder, frame->m_nRadius});
  }
  for (CHvButton* button : page->findChildren<CHvButton*>()) {
    if (!button->isVisibleTo(page)) continue;
    const auto* icon = qobject_cast<setup::CHvIconButton*>(button);
    const bool outlined = icon != nullptr
                              ? icon->m_bOutline
                              : (button->m_nBorderStates & CHvButton::BorderBitOf(button->CurrentState())) != 0;
    if (outlined) frames.append({button, button->m_crBorder, button->m_nRadius});
  }
  const qreal scale = page->devicePixelRatioF();
  const int line = screens::FrameLine(scale);
  QStringList faults;
  for (const Frame& f : frames) {
    const int corner = screens::FrameCorner(qMin(f.radius, f.control->height() / 2), scale);
    const QColor colour = setup::ColorFromRef(f.colour);
    const QStringList missing =
        screens::MissingFrameSides(drawn, screens::DevicePlace(f.control, scale), corner, colour, line);
    if (!missing.isEmpty())
      faults << QString("%1 %2@%3,%4 frame not %5 px of %6 on its sides: %7")
                    .arg(name, f.control->metaObject()->className())
                    .arg(f.control->x())
                    .arg(f.control->y())
                    .arg(line)
                    .arg(colour.name(), missing.join(", "));
  }
  return faults;
}

// What a person would see wrong in a page, whether shown or drawn.
QStringList PageFaults(QWidget* page, const QString& name) {
  QStringList faults;
  if (const auto* message = qobject_cast<const setup::CMsgDlg*>(page)) faults << MessageFaults(message, name);
  const QRect inside = page->rect();
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (w->isHidden() || w->window() != page) continue;
    const QString id = name + "/" + w->metaObject()->className() + "@" +
                       QString("%1,%2").arg(w->geometry().x()).arg(w->geometry().y());
    if (!inside.contains(QRect(w->mapTo(page, QPoint(0, 0)), w->size()))) faults << id + " outside its page";
    if (auto* text = qobject_cast<CHvStatic*>(w)) {
      if (text->m_strText.isEmpty() && !text->m_bImage) faults << id + " shows neither text nor picture";
      if (text->m_bImage && text->m_pImage.isNull()) faults << id + " has no picture";
      if (!text->TextFits()) faults << id + " cut: " + text->m_strText;
    } else if (auto* button = qobject_cast<CHvButton*>(w)) {
      if (button->m_bImageMode && button->m_pImages[1].isNull()) faults << id + " shows no glyph";
      if (!button->m_bImageMode && button->fontMetrics().horizontalAdvance(button->text()) > button->width())
        faults << id + " cut: " + button->text();
    }
  }
  // A text keeps a clear gap to every picture of the page.
  const int kGapPx = 8;
  const QList<CHvStatic*> statics = page->findChildren<CHvStatic*>();
  for (CHvStatic* text : statics) {
    if (text->isHidden() || text->m_bImage || text->m_strText.isEmpty() || text->window() != page) continue;
    const QRect drawn = QFontMetrics(text->font())
                            .boundingRect(text->rect(), text->TextFlags(), text->m_strText)
                            .translated(text->mapTo(page, QPoint(0, 0)));
    for (CHvStatic* picture : statics) {
      if (picture->isHidden() || !picture->m_bImage || picture->window() != page) continue;
      const QRect shown(picture->mapTo(page, QPoint(0, 0)), picture->size());
      if (drawn.intersects(shown.adjusted(-kGapPx, -kGapPx, kGapPx, kGapPx)))
        faults << name + " text touches a picture: " + text->m_strText.left(30);
    }
  }
  return faults + TextFaults(page, name);
}

// A shown page: shot from the display once the window manager has mapped it
// where it stays (it paints no black), centred over over (a screen's work
// area or the page that opened it). The display is asked again as its events
// arrive, until the page is there (at most a few seconds).
QStringList ShownFaults(QWidget* page, const QString& name, const QString& language, const QRect& over) {
  QStringList faults;
  const auto offset = [&] { return screens::PlaceOnDisplay(page).frame.center() - over.center(); };
  QImage shot;
  const auto placed = [&] {
    shot = screens::GrabFromDisplay(page);
    return offset().manhattanLength() <= 2 && screens::BlackShare(shot) <= 0.1;
  };
  if (!placed()) static_cast<void>(QTest::qWaitFor(placed, 5000));
  QDir().mkpath(SCREENSHOT_DIR);
  shot.save(QString("%1/%2-%3-%4-%5.png").arg(SCREENSHOT_DIR, name, language, screens::Desktop(), screens::ScaleTag()));
  if (screens::BlackShare(shot) > 0.1) faults << name + " paints black";
  const QPoint off = offset();
  if (qAbs(off.x()) > 2 || qAbs(off.y()) > 2)
    faults << QString("%1 not centred: off by (%2,%3)").arg(name).arg(off.x()).arg(off.y());
  // The page's own window as the display shows it, pixel for pixel.
  const QImage window = screens::GrabOwnWindow(page);
  return faults + PageFaults(page, name) + FrameFaults(page, window, name);
}

// The progress page's centred texts and button (the percentage, the step
// text, the closing button) sit on the page's centre line, as drawn.
QStringList CentreFaults(QWidget* page, const QString& name) {
  QStringList faults;
  const int middle = page->width() / 2;
  for (CHvStatic* text : page->findChildren<CHvStatic*>()) {
    if (text->isHidden() || text->m_bImage || text->m_strText.isEmpty() || !(text->TextFlags() & Qt::AlignHCenter))
      continue;
    const QRect drawn = QFontMetrics(text->font())
                            .boundingRect(text->rect(), text->TextFlags(), text->m_strText)
                            .translated(text->mapTo(page, QPoint(0, 0)));
    if (qAbs(drawn.center().x() - middle) > 2)
      faults
          << QString("%1 text off centre by %2 px: %3").arg(name).arg(drawn.center().x() - middle).arg(text->m_strText);
  }
  for (CHvButton* button : page->findChildren<CHvButton*>()) {
    if (button->isHidden() || button->m_bImageMode || button->text().isEmpty()) continue;
    const int centre = button->mapTo(page, QPoint(button->width() / 2, 0)).x();
    if (qAbs(centre - middle) > 2)
      faults << QString("%1 button off centre by %2 px: %3").arg(name).arg(centre - middle).arg(button->text());
  }
  return faults;
}

QStringList DrawnFaults(QWidget* page, const QString& name, const QString& language) {
  QDir().mkpath(SCREENSHOT_DIR);
  const QImage drawn = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
  drawn.save(QString("%1/%2-%3-drawn-%4.png").arg(SCREENSHOT_DIR, name, language, screens::ScaleTag()));
  return PageFaults(page, name) + FrameFaults(page, drawn, name);
}

QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Runs open() (a modal run) and looks at the first visible page of that class
// while it runs, then closes it.
QStringList WhileModal(const std::function<void()>& open, const char* className, const QString& name,
                       const QString& language) {
  QStringList faults;
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (seen || !w->isVisible() || !w->inherits(className)) continue;
      seen = true;
      poll.stop();
      if (!QTest::qWaitForWindowExposed(w)) faults << name + " was not exposed";
      faults << ShownFaults(w, name, language, WorkArea());
      static_cast<QDialog*>(w)->done(setup::kIdCancel);
    }
  });
  poll.start(20);
  open();
  if (!seen) faults << name + " did not show";
  return faults;
}

class SetupPages : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    language = GetParam();
    setup::InstallContext& c = GetInstallContext();
    c.CurrentLanguage = language == "de" ? 3079 : language == "ch" ? 3076 : 1033;
    c.ProgramFilesDir = QStringLiteral("/opt");
    c.InstallDir.clear();
    c.TempDir = temp.path();
    // The statements as the start-up releases them (one file per language).
    ASSERT_TRUE(QFile::copy(STATEMENT_DIR "/statement_en.html", temp.filePath("EnglishPrivacy.html")));
    ASSERT_TRUE(QFile::copy(STATEMENT_DIR "/statement_de.html", temp.filePath(setup::PrivacyFileName(3079))));
    ASSERT_TRUE(QFile::copy(STATEMENT_DIR "/statement_zh.html", temp.filePath(setup::PrivacyFileName(3076))));
  }
  void TearDown() override { GetInstallContext().TempDir.clear(); }
  QString language;
  QTemporaryDir temp;
};

TEST_P(SetupPages, InstallerOptionsAndStatement) {
  setup::CInstallDlg options;
  options.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
  EXPECT_EQ(ShownFaults(&options, "setup-options", language, WorkArea()), QStringList());

  // Every framed text button of the page in the labels' colour, no larger than they are.
  QList<uint32_t> labelColours;
  int labelPx = 0;
  for (CHvStatic* text : options.findChildren<CHvStatic*>()) {
    if (text->isHidden() || text->m_bImage || text->m_strText.isEmpty()) continue;
    labelColours << text->m_crText;
    labelPx = qMax(labelPx, text->font().pixelSize());
  }
  for (CHvButton* button : options.findChildren<CHvButton*>()) {
    if (button->isHidden() || button->m_bImageMode || button->m_crBack[setup::kStateNormal] != 0xFFFFFF ||
        button->m_nBorderStates == 0)
      continue;
    EXPECT_TRUE(labelColours.contains(button->m_crText[setup::kStateNormal])) << button->text().toStdString();
    EXPECT_LE(button->font().pixelSize(), labelPx) << button->text().toStdString();
  }

  // The language list opened, the pointer over a row: that row as readable
  // as every other text.
  setup::CHvComboBox* list = options.LanguageList();
  list->showPopup();
  QAbstractItemView* rows = list->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rows->window()));
  // A row in the middle of what the list shows (on a short screen it opens
  // scrolled to the chosen row), reached from the top row shown: a pointer
  // left on it by the case before would not move, and the row would not
  // follow it.
  const QModelIndex pointed = rows->indexAt(QPoint(rows->viewport()->width() / 2, rows->viewport()->height() / 2));
  const QModelIndex first = rows->indexAt(QPoint(rows->viewport()->width() / 2, 1));
  ASSERT_TRUE(pointed.isValid() && first.isValid() && pointed != first);
  QRect row = rows->visualRect(pointed);
  QTest::mouseMove(rows->viewport(), rows->visualRect(first).center());
  QTest::mouseMove(rows->viewport(), row.center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return rows->selectionModel()->isSelected(pointed); }, 5000));
  const QImage listShot = rows->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal listScale = listShot.width() / static_cast<qreal>(rows->viewport()->width());
  row = QRect(qRound(row.x() * listScale), qRound(row.y() * listScale), qRound(row.width() * listScale),
              qRound(row.height() * listScale));
  listShot.save(QString("%1/setup-options-list-%2-%3.png").arg(SCREENSHOT_DIR, language, screens::ScaleTag()));
  // The rows fill the open list from its frame at the top to its frame at the
  // foot: no band of the list's ground above the first row or below the last
  // (where the list scrolls, its arrows take those places).
  if (rows->verticalScrollBar()->maximum() == 0) {
    QWidget* popup = rows->window();
    const QRect shown(rows->viewport()->mapTo(popup, QPoint(0, 0)), rows->viewport()->size());
    const int last = rows->model()->rowCount() - 1;
    EXPECT_EQ(rows->visualRect(rows->model()->index(0, 0)).top(), 0);
    EXPECT_EQ(rows->visualRect(rows->model()->index(last, 0)).bottom(), shown.height() - 1);
    EXPECT_LE(shown.top(), 1) << "a band of " << shown.top() << " px above the first row";
    EXPECT_GE(shown.bottom(), popup->height() - 2)
        << "a band of " << popup->height() - 1 - shown.bottom() << " px below the last row";
  }
  EXPECT_GE(TextContrast(listShot.copy(row)), 4.5) << pointed.data().toString().toStdString();
  list->hidePopup();

  setup::CInstallAgreementDlg statement(&options);
  statement.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&statement));
  const QRect optionsShown = screens::PlaceOnDisplay(&options).frame;
  EXPECT_EQ(ShownFaults(&statement, "setup-statement", language, optionsShown), QStringList());
  // It lies over the installer's page without anything of the page peeking out
  // beside it, and a frame sets it off from the white page under it.
  const QRect statementShown = screens::PlaceOnDisplay(&statement).frame;
  EXPECT_TRUE(optionsShown.contains(statementShown)) << statementShown.height() << " over " << optionsShown.height();
  const QImage drawn = statement.grab().toImage();
  EXPECT_NE(drawn.pixel(0, drawn.height() / 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_NE(drawn.pixel(drawn.width() / 2, drawn.height() - 1) & 0xFFFFFF, 0xFFFFFFu);
  auto* view = statement.findChild<setup::CHvHtmlView*>();
  ASSERT_NE(view, nullptr);
  const QString title = language == "de"   ? QStringLiteral("Open-Source")
                        : language == "ch" ? QString::fromUtf8("開放原始碼")
                                           : QStringLiteral("Open Source");
  EXPECT_TRUE(view->toPlainText().contains(title)) << view->toPlainText().toStdString();
}

TEST_P(SetupPages, InstallerProgressPreparingAndDone) {
  setup::OsVersionInfo os{};
  setup::CInstallProgressDlg progress(os);
  // As the refresh shows it, many times over while the worker prepares.
  for (int refresh = 0; refresh < 50; ++refresh) progress.SetProgress(0, progress.m_stepText->StaticText());
  EXPECT_EQ(DrawnFaults(&progress, "setup-progress-preparing", language), QStringList());
  EXPECT_EQ(CentreFaults(&progress, "setup-progress-preparing"), QStringList());
  progress.slotInstallFinished(true);
  EXPECT_EQ(DrawnFaults(&progress, "setup-progress-done", language), QStringList());
  EXPECT_EQ(CentreFaults(&progress, "setup-progress-done"), QStringList());
  progress.slotInstallFinished(false);
  EXPECT_EQ(DrawnFaults(&progress, "setup-progress-failed", language), QStringList());
}

TEST_P(SetupPages, MessagePagesInTheirThreeModes) {
  EXPECT_EQ(WhileModal([] { setup::RunMessage(140, 0); }, "setup::CMsgDlg", "setup-message-okcancel", language),
            QStringList());
  EXPECT_EQ(WhileModal([] { setup::RunMessage(155, 1); }, "setup::CMsgDlg", "setup-message-ok", language),
            QStringList());
  EXPECT_EQ(WhileModal([] { setup::RunMessage(142, 2); }, "setup::CMsgDlg", "setup-message-upgrade", language),
            QStringList());
}

// Every text the setup programs may show on the message page (the whole
// string table, its messages among them, and the uninstaller's own question
// while the program runs), in the page's language: each laid out whole on a
// page not shown, and the one of most lines and the uninstaller's question
// shown on the display.
TEST_P(SetupPages, MessagePageShowsEveryMessageWhole) {
  const uint16_t lang = GetInstallContext().CurrentLanguage;
  const QString running = QString::fromUtf8(setup::RunningProgramQuestionFor(lang));
  QStringList messages{running};
  for (int id = 1; id < 10000; ++id) {
    const QString text = setup::LoadSetupString(id, lang);
    if (!text.isEmpty()) messages << text;
  }
  QString longest;
  int longestHeight = 0;
  for (const QString& message : messages) {
    setup::CMsgDlg page;
    page.m_strMessage = message;
    page.SetupUi();
    EXPECT_EQ(MessageFaults(&page, "setup-message"), QStringList());
    // Measured in the box's font at its width: the same whether or not the box grew.
    const int height = QFontMetrics(page.m_text->font())
                           .boundingRect(QRect(0, 0, page.m_text->width(), 100000), Qt::TextWordWrap, message)
                           .height();
    if (height > longestHeight || (height == longestHeight && message.size() > longest.size())) {
      longest = message;
      longestHeight = height;
    }
  }
  EXPECT_EQ(
      WhileModal([&] { setup::RunMessageText(0, longest, 0); }, "setup::CMsgDlg", "setup-message-longest", language),
      QStringList());
  EXPECT_EQ(
      WhileModal([&] { setup::RunMessageText(140, running, 0); }, "setup::CMsgDlg", "setup-message-running", language),
      QStringList());
}

TEST_P(SetupPages, UninstallerQuestionAndProgress) {
  setup::CUninstallEnquireDlg question;
  question.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
  EXPECT_EQ(ShownFaults(&question, "uninstall-question", language, WorkArea()), QStringList());

  setup::CUninstallProgressDlg progress;
  // As the refreshes while files go show it.
  for (int refresh = 0; refresh < 50; ++refresh) progress.SetProgress(60, QStringLiteral("Uninstallng"));
  EXPECT_EQ(DrawnFaults(&progress, "uninstall-progress", language), QStringList());
  EXPECT_EQ(CentreFaults(&progress, "uninstall-progress"), QStringList());
  progress.slotUninstallDone();
  EXPECT_EQ(DrawnFaults(&progress, "uninstall-done", language), QStringList());
  EXPECT_EQ(CentreFaults(&progress, "uninstall-done"), QStringList());
}

// Traditional Chinese ("ch") as the installer's list offers it.
INSTANTIATE_TEST_SUITE_P(Languages, SetupPages, ::testing::Values("en", "de", "ch"));

// The uninstaller's question and its end in every language it has texts of
// its own for: each whole, off the picture, readable.
class SetupPageLanguages : public ::testing::TestWithParam<uint16_t> {
 protected:
  void TearDown() override { GetInstallContext().CurrentLanguage = 1033; }
};

TEST_P(SetupPageLanguages, UninstallerInEveryLanguageOfItsTexts) {
  const uint16_t id = GetParam();
  GetInstallContext().CurrentLanguage = id;
  const QString language = QString::number(id);
  setup::CUninstallEnquireDlg question;
  EXPECT_EQ(DrawnFaults(&question, "uninstall-question", language), QStringList());
  setup::CUninstallProgressDlg progress;
  progress.slotUninstallDone();
  EXPECT_EQ(DrawnFaults(&progress, "uninstall-done", language), QStringList());
  EXPECT_EQ(CentreFaults(&progress, "uninstall-done"), QStringList());
}

INSTANTIATE_TEST_SUITE_P(UninstallerLanguages, SetupPageLanguages,
                         ::testing::Values(1026, 1029, 1036, 1038, 1040, 1041, 1042, 1045, 1046, 1048, 1049, 1051, 1054,
                                           1055, 1058, 1066, 2058, 2070, 2074, 3076, 3079, 3082, 5121));

// The logo of every full-size page, the installer's and the uninstaller's,
// sits at one place: a page that opens after another keeps it still.
TEST(SetupPageLayout, LogoSitsAtOnePlaceOnEveryPage) {
  QImage logo;
  ASSERT_EQ(setup::LoadPngResource(&logo, 103), 1);
  setup::CInstallDlg options;
  setup::OsVersionInfo os{};
  setup::CInstallProgressDlg install(os);
  setup::CUninstallEnquireDlg question;
  setup::CUninstallProgressDlg uninstall;
  const std::pair<QWidget*, const char*> pages[] = {{&options, "options"},
                                                    {&install, "install progress"},
                                                    {&question, "uninstall question"},
                                                    {&uninstall, "uninstall progress"}};
  for (const auto& [page, name] : pages) {
    QList<QRect> places;
    for (CHvStatic* picture : page->findChildren<CHvStatic*>()) {
      if (picture->isVisibleTo(page) && picture->m_bImage && picture->m_pImage == logo)
        places << QRect(picture->mapTo(page, QPoint(0, 0)), picture->size());
    }
    EXPECT_EQ(places, QList<QRect>{QRect(34, 40, 120, 16)}) << name;
  }
}

// The windows of the programs themselves, started as a user starts them: on
// a display of 200 % (192 DPI) they cover twice their size in device pixels,
// as the main program's windows do, and not the size of a 100 % display;
// where that is more than the screen's available area (1640 x 1140 on a
// 1920 x 1080 screen) they are scaled down as far as needed to lie whole
// inside it. On a desktop that sets its scale (125 %: Xft.dpi 120) they take
// that scale whole. Each program's window and the whole screen are shot.
class SetupPrograms : public ::testing::Test {
 protected:
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(10000);
    }
  }
  // Starts the program and waits for its first page on the display (a window
  // titled "Omnel Config Tool"); where it lies in device pixels, empty when
  // none shows.
  QRect FirstPage(const QString& exe, const QStringList& args, const char* shot) {
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(exe, args);
    if (!program_.waitForStarted()) return QRect();
    xcb_window_t found = 0;
    QRect place;
    const auto shown = [&] {
      found = FindShownWindow(QX11Info::appRootWindow(), "Omnel Config Tool", &place);
      return found != 0;
    };
    if (!QTest::qWaitFor(shown, 60000)) return QRect();
    // Shot once the page has painted (a window just mapped shows black).
    QImage picture;
    const auto painted = [&] {
      picture = QGuiApplication::primaryScreen()->grabWindow(found).toImage().convertToFormat(QImage::Format_RGB32);
      return screens::BlackShare(picture) <= 0.1;
    };
    painted_ = QTest::qWaitFor(painted, 10000);
    QDir().mkpath(SCREENSHOT_DIR);
    const QString tag =
        QString("%1-%2x%3").arg(screens::ScaleTag()).arg(ScreenArea().width()).arg(ScreenArea().height());
    picture.save(QString("%1/%2-%3.png").arg(SCREENSHOT_DIR, shot, tag));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString("%1/%2-screen-%3.png").arg(SCREENSHOT_DIR, shot, tag));
    return place;
  }
  static qreal Scale() {
    bool ok = false;
    const qreal scale = qEnvironmentVariable("HV_SCALE").toDouble(&ok);
    return ok && scale > 0 ? scale : 1;
  }
  // The screen's available area in device pixels.
  static QRect ScreenArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const qreal dpr = screen->devicePixelRatio();
    return QRect(qRound(area.x() * dpr), qRound(area.y() * dpr), qRound(area.width() * dpr),
                 qRound(area.height() * dpr));
  }
  // The page at the display's scale where it fits the area, else at the
  // largest scale that does.
  static QSize ExpectedSize() {
    const QSize page(820, 570);
    const QRect area = ScreenArea();
    const qreal fits =
        qMin(static_cast<qreal>(area.width()) / page.width(), static_cast<qreal>(area.height()) / page.height());
    return page * qMin<qreal>(Scale(), fits);
  }
  static void ExpectWholeAtItsScale(const QRect& place) {
    EXPECT_EQ(place.size(), ExpectedSize()) << "on " << ScreenArea().width() << "x" << ScreenArea().height();
    EXPECT_TRUE(ScreenArea().contains(place))
        << place.x() << "," << place.y() << " " << place.width() << "x" << place.height() << " outside "
        << ScreenArea().width() << "x" << ScreenArea().height();
  }

  testsupport::SetupSandbox box;
  bool painted_ = false;

 private:
  // A shown window below parent with that title, and where it lies on the root.
  static xcb_window_t FindShownWindow(unsigned long parent, const char* title, QRect* place) {
    xcb_connection_t* c = QX11Info::connection();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (tree == nullptr) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    xcb_window_t found = 0;
    for (int i = 0; i < count && found == 0; ++i) {
      const xcb_window_t w = children[i];
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
      const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(a);
      if (!viewable) continue;
      xcb_get_property_reply_t* name = xcb_get_property_reply(
          c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
      const QByteArray text = name != nullptr ? QByteArray(static_cast<const char*>(xcb_get_property_value(name)),
                                                           xcb_get_property_value_length(name))
                                              : QByteArray();
      std::free(name);
      if (text == title) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, w, static_cast<xcb_window_t>(QX11Info::appRootWindow()), 0, 0), nullptr);
        if (g != nullptr && t != nullptr) {
          *place = QRect(t->dst_x, t->dst_y, g->width, g->height);
          found = w;
        }
        std::free(g);
        std::free(t);
      } else {
        found = FindShownWindow(w, title, place);  // a window manager's frame holds the program's window
      }
    }
    std::free(tree);
    return found;
  }

  QProcess program_;
};

TEST_F(SetupPrograms, InstallerOpensAtTheScaleOfTheDisplay) {
  ExpectWholeAtItsScale(FirstPage(QStringLiteral(INSTALLER_EXE), {}, "setup-program-install"));
  EXPECT_TRUE(painted_);
}

TEST_F(SetupPrograms, UninstallerOpensAtTheScaleOfTheDisplay) {
  // An installation to remove: the second stage asks its question first.
  const QString key = QString::fromUtf8(setup::kUninstallRoot) + "\\Omnel Config Tool";
  ASSERT_TRUE(setup::SetupRegistry::SetString(setup::Hive::LocalMachine, key, "InstallLocation",
                                              QString::fromStdString(box.At("/opt/Halvern/Omnel Config Tool"))));
  ExpectWholeAtItsScale(FirstPage(QStringLiteral(UNINSTALLER_EXE), {"x"}, "setup-program-uninstall"));
  EXPECT_TRUE(painted_);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  display::prepareDesktopScale();  // the pages as the programs show them
  QApplication app(argc, argv);
  screens::DesktopRun desktop;
  if (!desktop.start()) {
    fprintf(stderr, "the desktop %s did not start\n", qPrintable(screens::Desktop()));
    return 1;
  }
  return RUN_ALL_TESTS();
}
