// Page bases, message page, progress page, static text, progress bar and the
// framed edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <thread>

#include "SetupKit/CHvDialogBase.h"
#include "SetupKit/CHvEdit.h"
#include "SetupKit/CHvProgressCtrl.h"
#include "SetupKit/CHvStatic.h"
#include "SetupKit/CMainDlg.h"
#include "SetupKit/CMsgDlg.h"
#include "SetupKit/CProgressDlg.h"
#include "SetupKit/HvDraw.h"
#include "SetupKit/InstallContext.h"

// The main button before Cancel, as in the main program's dialogs; alone it
// keeps the right-hand place. Both are one width: 89 pixels, or where a label
// is longer, as wide as the longer label with 12 pixels beside it, in the
// style's font.
TEST(setup_kit_Pages, MessageModesPlaceButtonsAndACloseReturnsCancel) {
  struct Case {
    int mode;
    uint16_t lang;
    bool cancel_shown;
    const char* ok_text;
    const char* cancel_text;
    int ok_x;  // 0: as wide as the labels ask
  };
  const Case cases[] = {
      {0, 1033, true, "OK", "Cancel", 388},
      {1, 1033, false, "OK", "Cancel", 487},
      {2, 1033, true, "Upgrade", "Cancel", 0},
      {2, 3076, true, "\xe5\x8d\x87\xe7\xb4\x9a", "\xe5\x8f\x96\xe6\xb6\x88", 388},  // Traditional Chinese
      {2, 1031, true, "Aktualisieren", "Abbrechen", 0},
      {0, 3079, true, "OK", "Abbrechen", 0},
      {1, 3079, false, "OK", "Abbrechen", 487},
  };
  for (const Case& c : cases) {
    setup::GetInstallContext().CurrentLanguage = c.lang;
    setup::CMsgDlg page;
    page.m_strMessage = "text";
    page.m_nMode = c.mode;
    page.SetupUi();
    EXPECT_EQ(page.size(), QSize(600, 140));
    const QRect ok = page.m_btnOK->geometry();
    const QRect cancel = page.m_btnCancel->geometry();
    if (c.ok_x != 0) {
      EXPECT_EQ(ok, QRect(c.ok_x, 86, 89, 32)) << c.mode << " " << c.lang;
    }
    int label = page.m_btnOK->FullTextWidth();
    if (c.cancel_shown) {
      label = qMax(label, page.m_btnCancel->FullTextWidth());
      EXPECT_EQ(cancel.right(), 575) << c.mode << " " << c.lang;
      EXPECT_EQ(cancel.size(), ok.size()) << c.mode << " " << c.lang;
      EXPECT_EQ(ok.right() + 11, cancel.left()) << c.mode << " " << c.lang;
      EXPECT_EQ(page.m_btnCancel->font().pixelSize(), 18) << c.mode << " " << c.lang;
    } else {
      EXPECT_EQ(ok.right(), 575) << c.mode << " " << c.lang;
    }
    EXPECT_EQ(ok.top(), 86) << c.mode << " " << c.lang;
    EXPECT_EQ(ok.width(), qMax(89, label + 24)) << c.mode << " " << c.lang;
    EXPECT_EQ(page.m_btnOK->font().pixelSize(), 18) << c.mode << " " << c.lang;
    EXPECT_EQ(page.m_btnCancel->isVisibleTo(&page), c.cancel_shown) << c.mode;
    EXPECT_EQ(page.m_btnOK->text(), QString::fromUtf8(c.ok_text)) << c.mode << " " << c.lang;
    EXPECT_EQ(page.m_btnCancel->text(), QString::fromUtf8(c.cancel_text)) << c.mode << " " << c.lang;
  }
  setup::GetInstallContext().CurrentLanguage = 1033;
  setup::CMsgDlg page;
  page.m_nMode = 1;
  page.SetupUi();
  page.show();
  QTest::keyClick(&page, Qt::Key_Escape);
  QTest::keyClick(&page, Qt::Key_Return);
  EXPECT_TRUE(page.isVisible());  // keys never end a page
  page.close();
  EXPECT_FALSE(page.isVisible());
  EXPECT_EQ(page.result(), setup::kIdCancel);
  setup::CMsgDlg ok;
  ok.SetupUi();
  ok.show();
  ok.m_btnOK->click();
  EXPECT_EQ(ok.result(), setup::kIdOk);
}

// The message page grows to its text: a text of more lines than two makes
// the box as tall as its lines and the page as tall as the box and the
// buttons under it; a text taller than the screen's available area leaves
// room for is set smaller, and the page stays inside that area.
TEST(setup_kit_Pages, MessagePageGrowsToItsText) {
  const QString sentence = QString::fromUtf8("Omnel Config Tool wird ausgef\xc3\xbchrt. ");
  const int area = QGuiApplication::primaryScreen()->availableGeometry().height();
  struct Case {
    int sentences;
    bool smaller;  // set in a smaller font than the style's
  } cases[] = {{1, false}, {5, false}, {60, true}};
  for (const Case& c : cases) {
    setup::CMsgDlg page;
    page.m_strMessage = sentence.repeated(c.sentences).trimmed();
    page.SetupUi();
    const QRect box = page.m_text->geometry();
    const int lines = QFontMetrics(page.m_text->font())
                          .boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap, page.m_strMessage)
                          .height();
    EXPECT_TRUE(page.m_text->TextFits()) << c.sentences;
    EXPECT_EQ(box.topLeft(), QPoint(24, 20)) << c.sentences;
    EXPECT_EQ(box.width(), 552) << c.sentences;
    EXPECT_EQ(box.height(), qMax(54, lines)) << c.sentences;
    EXPECT_EQ(page.m_text->font().pixelSize() < 20, c.smaller) << c.sentences;
    EXPECT_EQ(page.m_btnOK->y(), box.bottom() + 13) << c.sentences;
    EXPECT_EQ(page.height(), page.m_btnOK->geometry().bottom() + 23) << c.sentences;
    EXPECT_EQ(page.width(), 600) << c.sentences;
    EXPECT_LE(page.height(), area) << c.sentences;
  }
}

// The caption buttons' tips are in the page's language, as every other text.
TEST(setup_kit_Pages, CaptionTipsFollowTheLanguage) {
  struct Case {
    uint16_t lang;
    const char* close;
    const char* minimize;
  } cases[] = {
      {1033, "Close", "Minimize"},
      {3079, "Schlie\xc3\x9f" "en", "Minimieren"},
      {1036, "Close", "Minimize"},  // no texts of its own: English
  };
  for (const Case& c : cases) {
    setup::GetInstallContext().CurrentLanguage = c.lang;
    setup::CMainDlg page;
    EXPECT_EQ(page.m_btnClose->toolTip(), QString::fromUtf8(c.close)) << c.lang;
    EXPECT_EQ(page.m_btnMinimize->toolTip(), QString::fromUtf8(c.minimize)) << c.lang;
  }
  setup::GetInstallContext().CurrentLanguage = 1033;
}

TEST(setup_kit_Pages, ProgressPageFollowsAWorker) {
  setup::CProgressDlg page;
  page.m_progress->setGeometry(82, 332, 656, 6);
  page.StartRefresh();
  page.show();
  std::thread worker([] {
    for (int v = 0; v <= 100; v += 5) setup::SetInstallProgress(v, QStringLiteral("step %1").arg(v));
  });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.m_percent->StaticText() == "100%"; }, 10000));
  EXPECT_EQ(page.m_stepText->StaticText(), "step 100");
  EXPECT_EQ(page.m_progress->Pos(), 100);
  EXPECT_EQ(page.m_progress->BarWidth(), page.m_progress->width());
  EXPECT_EQ(page.m_progress->height(), 8);
  page.StopRefresh();
}

TEST(setup_kit_Pages, RegionEnterEscapeAndWheel) {
  setup::CHvDialogBase page;
  page.ResizeDialog(300, 200);
  page.SetCornerRadius(0);
  EXPECT_TRUE(page.mask().isEmpty());  // no clipping: the whole window
  page.SetCornerRadius(16);
  EXPECT_FALSE(page.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(page.mask().contains(QPoint(150, 100)));

  auto* field = new QLineEdit(&page);
  field->setGeometry(10, 100, 100, 20);
  page.show();
  field->setFocus();
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(field, Qt::Key(key));
  EXPECT_TRUE(page.isVisible());

  // Hidden bar: the wheel is not the page's.
  EXPECT_FALSE(page.ScrollByWheel(-120));
  page.m_scrollBar->m_nTotal = 400;
  page.m_scrollBar->m_nPage = 200;
  page.m_scrollBar->m_nMaxPos = 100;
  page.m_scrollBar->m_bActive = true;
  page.m_scrollBar->show();
  struct Step {
    int delta;
    int pos;
  };
  for (const Step& s : {Step{-120, 40}, Step{-120, 80}, Step{-120, 100}, Step{-120, 100}, Step{120, 60}, Step{0, 60},
                        Step{120, 20}, Step{120, 0}}) {
    EXPECT_TRUE(page.ScrollByWheel(s.delta));
    EXPECT_EQ(page.m_scrollBar->m_nPos, s.pos) << s.delta;
    EXPECT_EQ(field->y(), 100 - s.pos);
  }
}

TEST(setup_kit_Pages, APageStaysCentredWhenItIsResized) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  setup::CHvDialogBase page;
  page.ResizeDialog(300, 200);  // before it appears: centred when shown
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // Centres agree up to QRect's rounding of odd sizes.
  EXPECT_LE((page.frameGeometry().center() - area.center()).manhattanLength(), 2);
  page.ResizeDialog(600, 140);  // while shown, as the message page does
  EXPECT_EQ(page.size(), QSize(600, 140));
  EXPECT_LE((page.frameGeometry().center() - area.center()).manhattanLength(), 2);
  // Once the user has placed it, a resize keeps its corner.
  QTest::mousePress(&page, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  page.move(area.topLeft() + QPoint(10, 20));
  page.ResizeDialog(300, 200);
  EXPECT_EQ(page.pos(), area.topLeft() + QPoint(10, 20));
}

TEST(setup_kit_Pages, OctetFilterAndDigits) {
  struct Case {
    int mode;
    const char* keys;
    const char* text;
  };
  const Case cases[] = {
      {setup::kInputOctet, "256", "25"},  {setup::kInputOctet, "007.", "7"}, {setup::kInputOctet, ".", ""},
      {setup::kInputOctet, "a1b2", "12"}, {setup::kInputOctet, "19.", "19"}, {setup::kInputDigits, "a1-2b", "12"},
      {setup::kInputAny, "a1-", "a1-"},
  };
  for (const Case& c : cases) {
    QWidget page;
    setup::CHvEdit edit(&page);
    edit.setGeometry(0, 0, 200, 30);
    edit.SubclassDlgItemWithStyle(1001, &page, 14, "Sans", true, false, c.mode);
    QTest::keyClicks(&edit, c.keys);
    EXPECT_EQ(edit.text(), c.text) << c.keys;
  }
}

TEST(setup_kit_Pages, PasteRefusedInPasswordFields) {
  QApplication::clipboard()->setText("pasted");
  for (bool password : {false, true}) {
    QWidget page;
    setup::CHvEdit edit(&page);
    edit.setGeometry(0, 0, 200, 30);
    edit.SubclassDlgItemWithStyle(1001, &page, 14, "Sans", true, password, setup::kInputAny);
    QTest::keySequence(&edit, QKeySequence::Paste);
    EXPECT_EQ(edit.text(), password ? "" : "pasted") << password;
  }
}

TEST(setup_kit_Pages, CueOnlyWhenEmptyAndUnfocused) {
  QWidget page;
  page.resize(300, 100);
  QLineEdit other(&page);
  other.setGeometry(10, 60, 100, 30);
  setup::CHvEdit edit(&page);
  edit.setGeometry(10, 10, 200, 30);
  edit.SubclassDlgItemWithStyle(1001, &page, 14, "Sans", true, false, setup::kInputAny);
  edit.m_strCue = "Install folder";
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  page.activateWindow();
  other.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasFocus(); }, 5000));
  EXPECT_TRUE(edit.CueShown());
  edit.setText("x");
  EXPECT_FALSE(edit.CueShown());
  edit.clear();
  page.activateWindow();
  edit.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit.hasFocus(); }, 5000));
  EXPECT_FALSE(edit.CueShown());
  // The frame took the template rectangle; the field sits in it, 10 pixels in
  // from each side, centred, as high as the font's line needs (a field only as
  // high as the font would cut the descenders).
  EXPECT_EQ(edit.m_frame->geometry(), QRect(10, 10, 200, 30));
  EXPECT_EQ(edit.x(), 20);
  EXPECT_EQ(edit.width(), 180);
  EXPECT_GE(edit.height(), edit.fontMetrics().height());
  EXPECT_LE(edit.height(), 30);
  EXPECT_LE(qAbs(edit.geometry().center().y() - edit.m_frame->geometry().center().y()), 1);
  edit.setEnabled(false);
  EXPECT_EQ(edit.m_frame->m_crFill, 0xFAFAF7u);
}

TEST(setup_kit_Pages, StaticWrapsWithFlags0x240AndBarReachesTheEnd) {
  setup::CHvStatic text;
  text.SubclassDlgItemWithStyle(1112, nullptr, {0x000000, 0xFFFFFF, 16, "Sans", 0x240});
  EXPECT_TRUE(text.TextFlags() & Qt::TextWordWrap);
  EXPECT_FALSE(text.TextFlags() & Qt::AlignHCenter);  // 0x40 is not the centring bit
  text.resize(120, 100);
  text.SetStaticText("many words that cannot fit on one short line at all");
  QImage img = text.grab().toImage();
  int inked_rows = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixelColor(x, y) != Qt::white) {
        ++inked_rows;
        break;
      }
    }
  }
  EXPECT_GT(inked_rows, 2 * 16);  // more than one line of text

  setup::CHvProgressCtrl bar;
  bar.SubclassDlgItemWithStyle(1008, nullptr, setup::Hex(0x4ACBD6), setup::Hex(0x3E4250), 0xFFFFFF, 0xFFFFFF, false);
  bar.resize(200, 30);
  EXPECT_EQ(bar.height(), 8);
  bar.SetPos(100);
  EXPECT_EQ(bar.BarWidth(), 200);
  QImage full = bar.grab().toImage();
  EXPECT_EQ(full.pixelColor(190, 3), QColor("#4ACBD6"));
  bar.SetPos(50);
  QImage half = bar.grab().toImage();
  EXPECT_EQ(half.pixelColor(150, 3), QColor("#3E4250"));
  EXPECT_EQ(half.pixelColor(50, 3), QColor("#4ACBD6"));
}

// A label given a room takes its text's width (keeping its anchor) and, where the room
// is too small, a smaller font: the whole text shows, never cut, always inside the room.
TEST(setup_kit_Pages, StaticWithARoomShowsItsWholeTextInsideIt) {
  QWidget page;
  page.resize(820, 570);
  const struct {
    int flags;  // 0 left, 0x20 centred
    int pixels;
    QRect start;
    QRect room;
    const char* text;
    bool fontShrinks;
  } cases[] = {
      {0, 20, QRect(70, 384, 200, 18), QRect(70, 372, 580, 40), "Installationsverzeichnis auswählen", false},
      {0x20, 49, QRect(355, 192, 110, 80), QRect(210, 172, 400, 100), "100%", false},
      {0x20, 20, QRect(160, 272, 500, 20), QRect(40, 264, 740, 60),
       "Ein langer Schritttext, der in voller Größe nicht über die ganze Seite passt, kleiner schon", true},
  };
  for (const auto& c : cases) {
    setup::CHvStatic label(&page);
    label.SubclassDlgItemWithStyle(1005, &page, {0x666666, 0xFFFFFF, c.pixels, "Sans", c.flags});
    label.setGeometry(c.start);
    label.SetFitRoom(c.room);
    label.SetStaticText(QString::fromUtf8(c.text));
    EXPECT_TRUE(label.TextFits()) << c.text;
    EXPECT_TRUE(c.room.contains(label.geometry())) << c.text;
    EXPECT_EQ(label.font().pixelSize() < c.pixels, c.fontShrinks) << c.text;
    if (c.flags == 0x20 && !c.fontShrinks) {
      EXPECT_LE(std::abs(label.geometry().center().x() - c.start.center().x()), 1);
    }
    if (c.flags == 0) {
      EXPECT_EQ(label.x(), c.start.x()) << c.text;
    }
  }
}
