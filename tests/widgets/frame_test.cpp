// Frameless windows on displays with and without a compositor, and moving and
// resizing them by the mouse's travel.
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include "widget_test_helpers.h"
#include "widgets/HvComposition.h"
#include "widgets/HvMessageDialog.h"
#include "widgets/HvWindowDragger.h"
#include "widgets/LoginServiceChangeWidget.h"

namespace {

using widgettest::EnglishTexts;
using widgettest::sendMouse;

class widgets_frame_Composition : public ::testing::Test {
 protected:
  void TearDown() override { hvSetCompositedForTests(-1); }
  EnglishTexts english;
};

// Without a compositor a translucent window's clear pixels come out black: every
// frameless window paints its own opaque background instead.
TEST_F(widgets_frame_Composition, OpaqueWithoutCompositorTranslucentWithOne) {
  for (int composited : {0, 1}) {
    hvSetCompositedForTests(composited);
    HvMessageDialog message(nullptr);
    LoginServiceChangeWidget popup(nullptr);
    for (QWidget* w : {static_cast<QWidget*>(&message), static_cast<QWidget*>(&popup)}) {
      SCOPED_TRACE(testing::Message() << w->metaObject()->className() << " composited " << composited);
      EXPECT_EQ(w->testAttribute(Qt::WA_TranslucentBackground), composited == 1);
      if (composited == 0) {
        EXPECT_TRUE(w->autoFillBackground());
        EXPECT_EQ(w->palette().color(QPalette::Window).alpha(), 255);
        EXPECT_NE(w->palette().color(QPalette::Window), QColor(Qt::black));
      }
    }
  }
}

TEST_F(widgets_frame_Composition, PinnedAnswerAndTheDisplaysOwn) {
  hvSetCompositedForTests(0);
  EXPECT_FALSE(hvWindowsComposited());
  hvSetCompositedForTests(1);
  EXPECT_TRUE(hvWindowsComposited());
  hvSetCompositedForTests(-1);
  EXPECT_TRUE(hvWindowsComposited());  // offscreen composes
}

TEST(widgets_frame_Dragger, GeometryAfterTravel) {
  const QRect start(100, 100, 400, 300);
  const QSize min(200, 150), max(600, 500);
  const struct {
    Qt::Edges edges;
    QPoint travel;
    QRect expected;
  } cases[] = {
      {Qt::Edges(), {100, 100}, QRect(200, 200, 400, 300)},                    // a move keeps the size
      {Qt::BottomEdge | Qt::RightEdge, {100, 50}, QRect(100, 100, 500, 350)},  // grows by the travel
      {Qt::TopEdge | Qt::LeftEdge, {-50, -20}, QRect(50, 80, 450, 320)},       // opposite edges stay
      {Qt::RightEdge, {-300, 0}, QRect(100, 100, 200, 300)},                   // not below the minimum
      {Qt::LeftEdge, {-500, 0}, QRect(-100, 100, 600, 300)},                   // not above the maximum
      {Qt::BottomEdge, {0, 1000}, QRect(100, 100, 400, 500)},
      {Qt::TopEdge, {0, 250}, QRect(100, 250, 400, 150)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HvWindowDragger::dragged(start, c.travel, c.edges, min, max), c.expected)
        << int(c.edges) << " " << c.travel.x() << "," << c.travel.y();
  }
}

// The window follows the pointer by its travel, wherever in the band the press was.
TEST(widgets_frame_Dragger, WindowFollowsTheTravelAndStopsWithoutTheButton) {
  QWidget w;
  w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  w.setGeometry(300, 200, 400, 300);
  w.show();
  HvWindowDragger dragger(&w);
  dragger.setArea(QRect(0, 0, 400, 30));
  const QPoint start = w.pos();
  QMouseEvent press(QEvent::MouseButtonPress, QPoint(350, 10), w.mapToGlobal(QPoint(350, 10)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  dragger.press(&press);
  ASSERT_TRUE(dragger.isDragging());
  QMouseEvent move(QEvent::MouseMove, QPoint(450, 110), w.mapToGlobal(QPoint(450, 110)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  dragger.move(&move);
  EXPECT_EQ(w.pos(), start + QPoint(100, 100));
  // A move without the button (its release went to another window) ends the drag.
  QMouseEvent loose(QEvent::MouseMove, QPoint(500, 200), w.mapToGlobal(QPoint(500, 200)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  dragger.move(&loose);
  EXPECT_FALSE(dragger.isDragging());
  EXPECT_EQ(w.pos(), start + QPoint(100, 100));
}

}  // namespace
