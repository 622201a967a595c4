// Drawing helpers, buttons, scroll bar, animated picture and the document view.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvHtmlView.h"
#include "SetupKit/CHvScrollBar.h"
#include "SetupKit/CPictureEx.h"
#include "SetupKit/GifWalker.h"
#include "SetupKit/HvDraw.h"
#include "gif_support.h"
#include "support/temp_dir.h"

using setup::CHvButton;

namespace {

// RGB32 keeps no alpha, so a pixel read back compares equal to a plain opaque QColor. The fill is
// needed because a new QImage holds undefined pixels.
QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

// Exact match with no tolerance, so the points tested must lie clear of smoothed edges.
bool IsColour(const QImage& img, int x, int y, QColor c) { return img.pixelColor(x, y) == c; }

// Sends the event straight to the widget, so its handler has run by the time this returns. On a
// release the set of held buttons is already empty, while a press or move reports the left one as
// held.
void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
  QMouseEvent e(type, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace

// The kit's colour numbers carry red in the low byte: 0xD6CB4A is red 4A, green CB, blue D6. Hex
// turns the usual RRGGBB order into that one, and Rgb(90, 126, 230), or 5A 7E E6, becomes
// 0xE67E5A.
TEST(setup_kit_Draw, ColourRefAndHexAgree) {
  EXPECT_EQ(setup::ColorFromRef(0xD6CB4A), QColor("#4ACBD6"));
  EXPECT_EQ(setup::Hex(0x4ACBD6), 0xD6CB4Au);
  EXPECT_EQ(setup::Rgb(90, 126, 230), 0xE67E5Au);
}

TEST(setup_kit_Draw, RoundRectFillOutlineAndRadiusClamp) {
  const QColor red(255, 0, 0);
  struct Case {
    int radius;
  };
  // A radius of 50 on a height of 20 draws as 10: the shape stays whole.
  for (int radius : {10, 50}) {
    QImage img = Blank(60, 20);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter p(&img);
      setup::FillRoundRect(p, 0, 0, 60, 20, radius, setup::Rgb(255, 0, 0));
    }
    EXPECT_TRUE(IsColour(img, 30, 10, red)) << radius;      // middle
    EXPECT_TRUE(IsColour(img, 30, 0, red)) << radius;       // top edge between the corners
    EXPECT_TRUE(IsColour(img, 1, 10, red)) << radius;       // left edge at mid height
    EXPECT_TRUE(IsColour(img, 0, 0, Qt::white)) << radius;  // outside the corner arc
    // Width and height are counts, so (59, 19) is the last pixel of a 60 x 20 shape and belongs to
    // its far corner.
    EXPECT_TRUE(IsColour(img, 59, 19, Qt::white)) << radius;
  }
  QImage img = Blank(60, 20);
  {
    QPainter p(&img);
    setup::DrawRoundRectOutline(p, 0, 0, 60, 20, 4, setup::Rgb(0, 0, 255));
  }
  // The line lies within the rectangle on all four sides, up to row 19 and column 59, and leaves
  // the middle unfilled.
  EXPECT_TRUE(IsColour(img, 30, 0, Qt::blue));
  EXPECT_TRUE(IsColour(img, 30, 19, Qt::blue));
  EXPECT_TRUE(IsColour(img, 0, 10, Qt::blue));
  EXPECT_TRUE(IsColour(img, 59, 10, Qt::blue));
  EXPECT_TRUE(IsColour(img, 30, 10, Qt::white));
  EXPECT_TRUE(IsColour(img, 0, 0, Qt::white));
}

// Pins the order in which the flags decide: disabled first, then checked, then down together with
// hover, then hover alone. The flags are set by hand, so no real pointer is needed.
TEST(setup_kit_Button, StateTable) {
  struct Case {
    bool enabled, checked, hover, down;
    int state;
  };
  const Case cases[] = {
      {false, true, true, true, setup::kStateDisabled},  // disabled wins
      {true, true, false, false, setup::kStatePressed},  // checked looks pressed
      {true, false, true, true, setup::kStatePressed},
      {true, false, false, true, setup::kStateNormal},  // held down after leaving
      {true, false, true, false, setup::kStateHover},
      {true, false, false, false, setup::kStateNormal},
  };
  for (const Case& c : cases) {
    CHvButton b;
    b.setEnabled(c.enabled);
    b.m_bChecked = c.checked;
    b.m_bHover = c.hover;
    b.setDown(c.down);
    EXPECT_EQ(b.CurrentState(), c.state) << c.enabled << c.checked << c.hover << c.down;
  }
  // One separate bit per state, so that a style can name several states in a single border mask.
  EXPECT_EQ(CHvButton::BorderBitOf(setup::kStateNormal), 1);
  EXPECT_EQ(CHvButton::BorderBitOf(setup::kStateHover), 2);
  EXPECT_EQ(CHvButton::BorderBitOf(setup::kStatePressed), 4);
  EXPECT_EQ(CHvButton::BorderBitOf(setup::kStateDisabled), 8);
}

TEST(setup_kit_Button, BorderOnlyInTheStatesAskedFor) {
  setup::ButtonStyle style{
      {0, 0, 0, 0},
      {setup::Rgb(200, 200, 200), setup::Rgb(255, 255, 255), setup::Rgb(255, 255, 255), setup::Rgb(255, 255, 255)},
      {0, 0, 0, 0},
      setup::Rgb(0, 0, 255),
      setup::Rgb(255, 255, 255),
      12,
      "Sans",
      0,
      setup::kBorderHover};
  // The mask asks for the hover border alone, so the top middle pixel is white at rest and turns
  // to the blue border colour under the pointer. The button is grabbed without being shown, and
  // its id is kept although no page is given.
  CHvButton b;
  b.SubclassDlgItemWithStyle(1011, nullptr, style);
  b.MoveButton(0, 0, 80, 30);
  QImage normal = b.grab().toImage();
  b.m_bHover = true;
  QImage hover = b.grab().toImage();
  EXPECT_TRUE(IsColour(normal, 40, 0, Qt::white));
  EXPECT_TRUE(IsColour(hover, 40, 0, Qt::blue));
  EXPECT_EQ(setup::ControlId(&b), 1011);
}

TEST(setup_kit_Button, KeyboardNeverClicks) {
  CHvButton b;
  b.MoveButton(0, 0, 80, 30);
  QSignalSpy clicked(&b, &QAbstractButton::clicked);
  // Proves first that the button and the spy work; otherwise a count that stays put below would
  // prove nothing.
  b.click();
  ASSERT_EQ(clicked.count(), 1);  // it can be clicked
  for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // The release is sent as well, because a plain QAbstractButton clicks when Space is let go.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &press);
    QCoreApplication::sendEvent(&b, &release);
  }
  EXPECT_EQ(clicked.count(), 1);
}

TEST(setup_kit_Button, SelectionBarGeometry) {
  CHvButton b;
  b.MoveButton(0, 0, 100, 40);
  const QColor bar(90, 126, 230);
  b.m_bSelectionBar = true;
  QImage off = b.grab().toImage();
  EXPECT_FALSE(IsColour(off, 50, 33, bar));  // not while unchecked
  b.m_bChecked = true;
  QImage img = b.grab().toImage();
  struct Case {
    int x, y;
    bool on;
  };
  // Pairs of neighbouring pixels, one inside and one outside, fix each edge. On a 100 x 40 button
  // the bar covers x 10 to 89 and y 32 to 35: 10 pixels in from the sides and 4 above the bottom.
  const Case cases[] = {{10, 33, true}, {9, 33, false},  {89, 33, true}, {90, 33, false},
                        {50, 32, true}, {50, 31, false}, {50, 35, true}, {50, 36, false}};
  for (const Case& c : cases) EXPECT_EQ(IsColour(img, c.x, c.y, bar), c.on) << c.x << "," << c.y;
}

TEST(setup_kit_ScrollBar, PressOutsideTheThumbSendsNothingAndDragsClamp) {
  setup::CHvScrollBar bar;
  bar.m_nTotal = 400;
  bar.m_nPage = 100;
  bar.m_nMaxPos = 300;
  bar.m_bActive = true;
  bar.resize(10, 200);
  bar.show();
  // A page of 100 out of 400 on a track of 200 gives a thumb of 200 * 100 / 400 = 50 pixels.
  ASSERT_EQ(bar.m_nThumbLength, 50);
  QSignalSpy track(&bar, &setup::CHvScrollBar::signalThumbTrack);
  // With the position at 0 the thumb covers y 0 to 49, so a press at 120 misses it and starts no
  // drag.
  Mouse(&bar, QEvent::MouseButtonPress, {5, 120});
  Mouse(&bar, QEvent::MouseMove, {5, 150});
  Mouse(&bar, QEvent::MouseButtonRelease, {5, 150});
  EXPECT_EQ(track.count(), 0);
  EXPECT_FALSE(bar.m_bDragging);

  Mouse(&bar, QEvent::MouseButtonPress, {5, 10});
  ASSERT_TRUE(bar.m_bDragging);
  struct Step {
    int y;
    int pos;
  };
  // The thumb can travel 200 - 50 = 150 pixels for 300 positions, 2 per pixel. From the press at
  // 10 to 85 is 75 pixels, hence 150; moves far beyond either end stop at 300 and 0.
  for (const Step& s : {Step{85, 150}, Step{1000, 300}, Step{-500, 0}}) {
    Mouse(&bar, QEvent::MouseMove, {5, s.y});
    EXPECT_EQ(track.last().at(0).toInt(), s.pos) << s.y;
  }
  Mouse(&bar, QEvent::MouseButtonRelease, {5, 0});
  EXPECT_FALSE(bar.m_bDragging);
}

TEST(setup_kit_Picture, FramesDelaysAndThreads) {
  std::vector<gifsupport::Frame> spin;
  for (int i = 0; i < 14; ++i) spin.push_back({0, 0, 4, 4, 10, 1, static_cast<uint8_t>(i % 4)});
  setup::GifWalker walker;
  ASSERT_TRUE(walker.Load(gifsupport::Gif(4, 4, spin)));
  // The size is in bytes: 4 colours of 3 bytes.
  EXPECT_EQ(walker.GlobalColorTableSize(), 12);
  std::vector<setup::GifFrame> frames = walker.ExtractFrames();
  ASSERT_EQ(frames.size(), 14u);
  for (const setup::GifFrame& f : frames) {
    EXPECT_EQ(setup::CPictureEx::FrameDelayMs(f.delay), 100);
    EXPECT_EQ(f.disposal, 1u);
    // 0x3B is the GIF trailer: an extracted frame ends as a complete file does.
    EXPECT_EQ(f.block.right(1), QByteArray("\x3B", 1));
  }
  // GIF delays count hundredths of a second, so 25 gives 250 ms. The very short ones, zero
  // included, are played at 100 ms instead.
  for (int d : {0, 3, 4}) EXPECT_EQ(setup::CPictureEx::FrameDelayMs(d), 100) << d;
  EXPECT_EQ(setup::CPictureEx::FrameDelayMs(25), 250);

  setup::CPictureEx pic;
  ASSERT_TRUE(pic.LoadFromMemory(gifsupport::Gif(4, 4, spin)));
  EXPECT_EQ(pic.FrameCount(), 14);
  EXPECT_EQ(pic.size(), QSize(4, 4));
  // False here does not mean failure: a picture of several frames is handed to a thread, while the
  // single frame below returns true and needs none. StopAnimation must have ended the thread by
  // the time it returns.
  EXPECT_FALSE(pic.StartAnimation());
  EXPECT_TRUE(pic.IsThreadRunning());
  pic.StopAnimation();
  EXPECT_FALSE(pic.IsThreadRunning());

  setup::CPictureEx still;
  ASSERT_TRUE(still.LoadFromMemory(gifsupport::Gif(4, 4, {{0, 0, 4, 4, 10, 1, 1}})));
  EXPECT_TRUE(still.StartAnimation());
  EXPECT_FALSE(still.IsThreadRunning());
  EXPECT_EQ(still.Canvas().pixelColor(2, 2), QColor(255, 0, 0));
}

TEST(setup_kit_Picture, DisposalClearsOrRestores) {
  struct Case {
    int disposal;
    QColor under;
  };
  // What is left under the blue square after its disposal: 2 clears it to white, 3 brings back the
  // red from before, 1 leaves the blue. The pixel at (0, 0) lies outside the square and stays red
  // in all three cases.
  for (const Case& c : {Case{2, Qt::white}, Case{3, QColor(255, 0, 0)}, Case{1, QColor(0, 0, 255)}}) {
    setup::CPictureEx pic;
    ASSERT_TRUE(pic.LoadFromMemory(
        gifsupport::Gif(4, 4, {{0, 0, 4, 4, 10, 1, 1}, {1, 1, 2, 2, 10, c.disposal, 2}, {0, 0, 1, 1, 10, 1, 3}})));
    pic.StepFrame();  // red over the whole canvas
    pic.StepFrame();  // blue square, then its disposal
    QImage canvas = pic.Canvas();
    EXPECT_EQ(canvas.pixelColor(1, 1), c.under) << c.disposal;
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(255, 0, 0));
    pic.StepFrame();  // the last frame: the canvas is cleared for the next turn
    EXPECT_EQ(pic.CurrentFrame(), 0);
    EXPECT_EQ(pic.Canvas().pixelColor(0, 0), QColor(Qt::white));
  }
}

TEST(setup_kit_Picture, DamagedDataIsRefusedWithoutReadingPastTheEnd) {
  const QByteArray good = gifsupport::Gif(4, 4, {{0, 0, 4, 4, 10, 1, 1}, {0, 0, 4, 4, 10, 1, 2}});
  // Every cut before the second frame's last byte loses that frame.
  for (int cut = 0; cut < good.size() - 1; ++cut) {
    // The longest cut drops the trailer and the frame's closing zero byte. A file lacking just its
    // trailer is not among the cases.
    QByteArray part = good.left(cut);
    setup::GifWalker w;
    if (w.Load(part)) {
      EXPECT_LT(w.CountFrames(), 2) << cut;
    }
    setup::CPictureEx pic;
    // The result is ignored on purpose: some cuts still hold a whole first frame. What counts is
    // that loading gets through them.
    pic.LoadFromMemory(part);
  }
  // A sub-block that claims more bytes than there are, and a colour table past the end.
  QByteArray lying = good;
  // Eleven bytes after the first image separator (0x2C), past position, size, flags and code size,
  // stands the length of the first sub-block. It now claims 255 bytes where 43 remain, so not even
  // the first frame counts.
  lying[good.indexOf(char(0x2C)) + 11] = char(0xFF);
  setup::GifWalker w;
  ASSERT_TRUE(w.Load(lying));
  EXPECT_EQ(w.CountFrames(), 0);
  // The low three bits of 0x87 announce 256 colours, 768 bytes, but the data ends with the 13-byte
  // header.
  QByteArray huge_table = QByteArray("GIF89a\x04\x00\x04\x00\x87\x00\x00", 13);
  EXPECT_FALSE(setup::CPictureEx().LoadFromMemory(huge_table));
  EXPECT_FALSE(setup::CPictureEx().LoadFromMemory(QByteArray("GIF89a garbage")));
}

TEST(setup_kit_HtmlView, ReplacesThePlaceholderAndShowsAFile) {
  QWidget page;
  // Without a control of id -1 to replace, nothing is created.
  EXPECT_EQ(setup::CHvHtmlView::CreateInPlaceOfStatic(&page), nullptr);
  auto* placeholder = new QLabel(&page);
  setup::SetControlId(placeholder, -1);
  placeholder->setGeometry(10, 20, 300, 200);
  setup::CHvHtmlView* view = setup::CHvHtmlView::CreateInPlaceOfStatic(&page);
  ASSERT_NE(view, nullptr);
  // The label is gone from the page at once, and the view has taken over its id and rectangle; the
  // placeholder pointer must not be used from here on.
  EXPECT_EQ(page.findChildren<QLabel*>().size(), 0);
  EXPECT_EQ(setup::FindControl(&page, -1), view);
  EXPECT_EQ(view->geometry(), QRect(10, 20, 300, 200));
  testsupport::TempDir dir;
  QFile f(QString::fromStdString(dir.Sub("statement.html")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<html><body><p>Open-source statement</p><script>alert(1)</script></body></html>");
  // Closing flushes the text to disk before the view reads the file.
  f.close();
  view->ShowFile(f.fileName());
  EXPECT_TRUE(view->toPlainText().contains("Open-source statement"));
}
