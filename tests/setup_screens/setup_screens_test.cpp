// The setup programs' pages as a user meets them, in English and German: the
// installer's options page, its statement page over it, its progress page
// while preparing and when done, the message page in its three modes, and the
// uninstaller's question and progress pages. Each page shown on the display is
// shot from it under build/screens/ and must sit centred (on the screen, or on
// the page that opened it), keep its controls inside, show its pictures and
// caption glyphs and show every text whole. The progress pages start their
// worker when shown, so they are drawn off screen (QWidget::grab) in their
// states and checked the same way but for the placement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <ostream>

#include "Install/CInstallAgreementDlg.h"
#include "Install/CInstallDlg.h"
#include "Install/CInstallProgressDlg.h"
#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvHtmlView.h"
#include "SetupKit/CHvStatic.h"
#include "SetupKit/CMsgDlg.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/SetupPaths.h"
#include "Uninstall/CUninstallEnquireDlg.h"
#include "Uninstall/CUninstallProgressDlg.h"
#include "mainwindow_screens/display_support.h"
#include "shell/QtLeakSuppressions.h"

// Readable failure output for the fault lists.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

using setup::CHvButton;
using setup::CHvStatic;
using setup::GetInstallContext;

// What a person would see wrong in a page, whether shown or drawn.
QStringList PageFaults(QWidget* page, const QString& name) {
  QStringList faults;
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
  return faults;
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
  return faults + PageFaults(page, name);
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
      faults << QString("%1 text off centre by %2 px: %3").arg(name).arg(drawn.center().x() - middle).arg(text->m_strText);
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
  page->grab().save(QString("%1/%2-%3-drawn-%4.png").arg(SCREENSHOT_DIR, name, language, screens::ScaleTag()));
  return PageFaults(page, name);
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

}  // namespace


int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  screens::DesktopRun desktop;
  if (!desktop.start()) {
    fprintf(stderr, "the desktop %s did not start\n", qPrintable(screens::Desktop()));
    return 1;
  }
  return RUN_ALL_TESTS();
}
