// Small controls: badge button, switch, slider, radio, header view, flow layout, helpers,
// the four-field IP editor and the password/tip/sanity-check edits.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "widget_test_helpers.h"
#include "widgets/HvBadgeButton.h"
#include "widgets/HvFlowLayout.h"
#include "widgets/HvHeaderView.h"
#include "widgets/HvIPLineEdit.h"
#include "widgets/HvPasswordLineEdit.h"
#include "widgets/HvRadioButton.h"
#include "widgets/HvResetPwdEmailLineEdit.h"
#include "widgets/HvSanityCheckEdit.h"
#include "widgets/HvSlider.h"
#include "widgets/HvSwitchControl.h"
#include "widgets/HvWidgetHelpers.h"

namespace {

using widgettest::grabImage;
using widgettest::sendMouse;

TEST(widgets_periphery_Badge, EllipseAndTextRectanglesAndClamps) {
  QWidget host;
  // Declared after its parent, so it is destroyed first; the other way round the parent would
  // delete an object on the stack.
  HvBadgeButton button(&host);
  button.resize(40, 30);
  button.setCount(7);
  // QRect built from two points includes both corners: columns 28 to 39 make a badge 12 pixels
  // wide, ending at the button's last column.
  EXPECT_EQ(button.badgeRect(), QRect(QPoint(28, 2), QPoint(39, 13)));
  EXPECT_EQ(button.textRect(), QRect(QPoint(31, 1), QPoint(36, 12)));
  // Column 29 is inside the badge but left of the text, which starts at column 31, so the sample
  // meets the badge's fill and not a digit.
  const QColor atBadge = grabImage(&button).pixelColor(29, 7);
  EXPECT_GT(atBadge.red(), 200);
  EXPECT_LT(atBadge.green(), 120);
  button.setCount(12);
  // A second digit adds 6 pixels on the left (28 to 22) while the right edge stays at 39.
  EXPECT_EQ(button.badgeRect(), QRect(QPoint(22, 2), QPoint(39, 13)));

  // The count is kept within 0 to 50 by both calls: 20 + 100 gives 50 and 20 - 100 gives 0. The
  // last row adds the largest int to 49, a sum that does not fit in an int, and must still end at
  // 50.
  const struct {
    int start;
    bool add;
    int n;
    int count;
  } cases[] = {{0, false, 51, 50},  {5, false, -3, 0}, {20, true, -100, 0},
               {20, true, 100, 50}, {20, true, 5, 25}, {49, true, 2147483647, 50}};
  for (const auto& c : cases) {
    button.setCount(c.start);
    if (c.add)
      button.addCount(c.n);
    else
      button.setCount(c.n);
    EXPECT_EQ(button.count(), c.count) << c.start << " " << c.n;
  }
  // No badge at count 0: the corner stays the button's own colour.
  button.clearCount();
  // The same pixel as above, with the same limits for red and green, so the two samples differ
  // only by the count.
  const QColor plain = grabImage(&button).pixelColor(29, 7);
  EXPECT_FALSE(plain.red() > 200 && plain.green() < 120);
}

TEST(widgets_periphery_Switch, KnobPositionsDragClampAndToggles) {
  QWidget host;
  HvSwitchControl sw(&host);
  sw.resize(50, 24);
  // Switched off, the knob stands 3 pixels from the left; switched on, it stands 3 from the right:
  // 50 - 3 - 20 = 27. The 4 rows left over by its height are split 2 above and 2 below.
  EXPECT_EQ(sw.knobRect(), QRect(3, 2, 20, 20));
  sw.setChecked(true);
  EXPECT_EQ(sw.knobRect(), QRect(27, 2, 20, 20));
  sw.setChecked(false);

  // The spy starts after the setChecked() calls above, so the counts below come from the mouse
  // alone.
  QSignalSpy toggled(&sw, &HvSwitchControl::signalCheckedChanged);
  // A right click changes nothing.
  sendMouse(&sw, QEvent::MouseButtonPress, QPoint(5, 12), Qt::RightButton, Qt::RightButton);
  sendMouse(&sw, QEvent::MouseButtonRelease, QPoint(5, 12), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(toggled.count(), 0);
  EXPECT_FALSE(sw.isChecked());
  // Dragged 100 px right: the knob stops at 27 and the state waits for the release.
  sendMouse(&sw, QEvent::MouseButtonPress, QPoint(5, 12), Qt::LeftButton, Qt::LeftButton);
  // The travel is 105 - 5 = 100, which would put the knob at 103; it is held at 27.
  sendMouse(&sw, QEvent::MouseMove, QPoint(105, 12), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(sw.knobX(), 27);
  EXPECT_FALSE(sw.isChecked());
  // Travel counts from the press, not from the previous move: -60 - 5 = -65, held at the left end,
  // 3.
  sendMouse(&sw, QEvent::MouseMove, QPoint(-60, 12), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(sw.knobX(), 3);
  sendMouse(&sw, QEvent::MouseButtonRelease, QPoint(-60, 12), Qt::LeftButton, Qt::NoButton);
  // The knob was last dragged to the off end, yet the release switches the control on: a release
  // after a press flips the state wherever the knob was left, and the knob then goes to its place
  // for the new state.
  EXPECT_TRUE(sw.isChecked());
  ASSERT_EQ(toggled.count(), 1);
  EXPECT_TRUE(toggled.at(0).at(0).toBool());
  EXPECT_EQ(sw.knobX(), 27);
  // A plain click toggles back; a release without a press does nothing.
  sendMouse(&sw, QEvent::MouseButtonPress, QPoint(30, 12), Qt::LeftButton, Qt::LeftButton);
  sendMouse(&sw, QEvent::MouseButtonRelease, QPoint(30, 12), Qt::LeftButton, Qt::NoButton);
  sendMouse(&sw, QEvent::MouseButtonRelease, QPoint(30, 12), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(sw.isChecked());
  // One more signal, from the click; the extra release added none.
  EXPECT_EQ(toggled.count(), 2);
  // The knob is painted white at its place on the grey track.
  const QImage off = grabImage(&sw);
  // Switched off, the knob covers columns 3 to 22, so column 13 is near its middle and column 37
  // is bare track.
  EXPECT_EQ(off.pixelColor(13, 12), QColor(255, 255, 255));
  EXPECT_EQ(off.pixelColor(37, 12), QColor(130, 130, 130));
}

// Records the order of the slider's signal and the event its parent receives.
class PressRecorder : public QObject {
 public:
  // Two writers share this list: the filter below adds "event" and the test's lambda adds "signal"
  // with the value, so their sequence can be compared in one step.
  QStringList order;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == HvSlider::kPressEventType) order << QStringLiteral("event");
    // Returning false lets the event go on to the watched object.
    return false;
  }
};

TEST(widgets_periphery_Slider, ClickJumpsToPositionThenTellsTheParent) {
  QWidget parent;
  PressRecorder recorder;
  // The filter sits on the parent because that is where the slider sends its press event; a filter
  // on the slider would not see it.
  parent.installEventFilter(&recorder);
  HvSlider slider(&parent);
  slider.setOrientation(Qt::Horizontal);
  slider.setRange(0, 100);
  slider.resize(200, 20);
  QObject::connect(&slider, &HvSlider::signalHvSliderPress,
                   [&](int v) { recorder.order << QStringLiteral("signal %1").arg(v); });
  sendMouse(&slider, QEvent::MouseButtonPress, QPoint(50, 10), Qt::LeftButton, Qt::LeftButton);
  // A press at 50 of 200 pixels on a range of 0 to 100 gives 25.
  EXPECT_EQ(slider.value(), 25);
  // The signal comes first, so its receivers have run by the time the parent gets the event.
  EXPECT_EQ(recorder.order, (QStringList{QStringLiteral("signal 25"), QStringLiteral("event")}));
}

TEST(widgets_periphery_Radio, DrawnAsPushButtonKeepsExclusiveChecking) {
  QWidget host;
  HvRadioButton a(&host);
  HvRadioButton b(&host);
  a.setText(QStringLiteral("A"));
  a.resize(80, 28);
  a.setChecked(true);
  // Both buttons share a parent, so checking the second must uncheck the first without a button
  // group.
  b.setChecked(true);
  EXPECT_FALSE(a.isChecked());
  // Only that painting yields an image is checked here, not its look.
  EXPECT_FALSE(grabImage(&a).isNull());
}

class widgets_periphery_Header : public ::testing::Test {
 protected:
  void SetUp() override {
    model.setColumnCount(3);
    model.setRowCount(2);
    // Column 0 answers clicks with a check state and column 2 with a sort order; column 1 stays an
    // ordinary section, which the tests use as the counter-example.
    header = new HvHeaderView(0, Qt::Horizontal, &table, 2);
    table.setModel(&model);
    table.setHorizontalHeader(header);
    table.resize(400, 200);
    // The header gets its sections from the table's model, so widths can be set only once both are
    // in place. The three add up to 300 pixels and fit the table's 400, which keeps each section
    // in view for the clicks.
    header->resizeSection(0, 60);
    header->resizeSection(1, 120);
    header->resizeSection(2, 120);
    table.show();
  }
  void clickSection(int column) {
    // A header view is a scroll area and takes its mouse events on the viewport, so the click goes
    // there. Thirty pixels into a section is the middle of column 0, which is 60 wide.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 30, header->height() / 2));
  }
  QTableView table;
  QStandardItemModel model;
  HvHeaderView* header = nullptr;
};

TEST_F(widgets_periphery_Header, CheckAndSortClickSequences) {
  QSignalSpy checks(header, &HvHeaderView::signalStateChanged);
  QSignalSpy sorts(header, &HvHeaderView::signalTimeSort);
  clickSection(0);
  clickSection(0);
  ASSERT_EQ(checks.count(), 2);
  EXPECT_TRUE(checks.at(0).at(0).toBool());
  EXPECT_FALSE(checks.at(1).at(0).toBool());
  // Two clicks have left the box unchecked. Setting it from code, even twice to the same value,
  // must not look like a user's click to whoever listens to the signal.
  header->setCheckEx(true);
  header->setCheckEx(true);
  header->setCheckEx(false);
  EXPECT_EQ(checks.count(), 2);  // setting the state emits nothing
  EXPECT_FALSE(header->isChecked());

  // The down arrow is highlighted from the start, so the first click turns to the up arrow and
  // reports 0, and the second turns back and reports 1.
  EXPECT_TRUE(header->downHighlighted());
  clickSection(2);
  EXPECT_TRUE(header->upHighlighted());
  EXPECT_FALSE(header->downHighlighted());
  clickSection(2);
  EXPECT_TRUE(header->downHighlighted());
  EXPECT_FALSE(header->upHighlighted());
  ASSERT_EQ(sorts.count(), 2);
  EXPECT_EQ(sorts.at(0).at(0).toInt(), 0);
  EXPECT_EQ(sorts.at(1).at(0).toInt(), 1);
  // Another section: nothing of ours.
  clickSection(1);
  EXPECT_EQ(checks.count(), 2);
  EXPECT_EQ(sorts.count(), 2);
}

TEST_F(widgets_periphery_Header, ArrowRowsAndPaintedArrows) {
  const QRect section(0, 0, 120, 30);  // rows 0 to 29, centre row 14
  // The up arrow fills rows 8 to 12 and the down arrow rows 15 to 19, which leaves rows 13 and 14
  // free between them.
  EXPECT_EQ(header->upArrowRect(section), QRect(24, 8, 8, 5));
  EXPECT_EQ(header->downArrowRect(section), QRect(24, 15, 8, 5));
  header->setSortButtonsOffset(10);
  EXPECT_EQ(header->upArrowRect(section).left(), 34);
  // Back to no offset, since the painted check below counts on the arrows starting at column 24.
  header->setSortButtonsOffset(0);
  header->resize(header->width(), 30);
  const QImage image = grabImage(header->viewport());
  const int left = header->sectionViewportPosition(2) + 24;
  // For a header 30 high this is 29 / 2 = 14, the centre row used above. Row 14 - 4 = 10 is then
  // the middle of the up arrow and row 14 + 3 = 17 the middle of the down arrow.
  const int c = (0 + header->height() - 1) / 2;
  EXPECT_EQ(image.pixelColor(left + 3, c - 4), QColor(0x1B, 0x1B, 0x1B));  // inside the up arrow
  EXPECT_EQ(image.pixelColor(left + 3, c + 3), QColor(0x1B, 0x1B, 0x1B));  // inside the down arrow
}

TEST(widgets_periphery_Flow, RowsAndHeightForWidth) {
  QWidget host;
  auto* flow = new HvFlowLayout(&host, 0, 10, 10);
  QList<QPushButton*> buttons;
  for (int i = 0; i < 5; ++i) {
    auto* b = new QPushButton(&host);
    b->setFixedSize(50, 20);
    flow->addWidget(b);
    buttons << b;
  }
  EXPECT_EQ(flow->count(), 5);
  // An index out of range gives null, at either end. Qt walks a layout by calling itemAt() until
  // it gets null, so this is what ends such a loop.
  EXPECT_EQ(flow->itemAt(5), nullptr);
  EXPECT_EQ(flow->takeAt(-1), nullptr);
  // Three buttons take 50 + 10 + 50 + 10 + 50 = 170 of the 200 pixels and a fourth would need 230,
  // so there are two rows: 20 + 10 + 20 = 50.
  EXPECT_EQ(flow->heightForWidth(200), 50);
  flow->setGeometry(QRect(0, 0, 200, 100));
  const QPoint expected[] = {{0, 0}, {60, 0}, {120, 0}, {0, 30}, {60, 30}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(buttons[i]->pos(), expected[i]) << i;
  // The minimum is the size of the largest single item, not of a row, so the layout can shrink to
  // one button per row.
  EXPECT_EQ(flow->minimumSize(), QSize(50, 20));

  QWidget single;
  auto* one = new HvFlowLayout(&single, 0, 10, 10);
  auto* wide = new QPushButton(&single);
  wide->setFixedSize(300, 20);
  one->addWidget(wide);
  one->setGeometry(QRect(0, 0, 200, 40));
  // An item wider than the row keeps its width and still starts at the top: no empty row is opened
  // before it.
  EXPECT_EQ(wide->geometry(), QRect(0, 0, 300, 20));
}

TEST(widgets_periphery_Helpers, FitColumnWidths) {
  QStandardItemModel model(1, 4);
  QTreeView view;
  view.setModel(&model);
  // The listed columns take 100 + 50 = 150, and the 250 left over is shared by columns 1 and 2,
  // 125 each. Column 7 does not exist, so its 999 must neither be applied nor counted against the
  // space.
  EXPECT_EQ(fitColumnWidths(&view, 4, 400, {{0, 100}, {3, 50}, {7, 999}}), 0);
  const int widths[] = {100, 125, 125, 50};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(view.columnWidth(c), widths[c]) << c;
  // With a width given for each column nothing is left to share the remaining 100 pixels, and the
  // given widths stand.
  fitColumnWidths(&view, 4, 400, {{0, 60}, {1, 70}, {2, 80}, {3, 90}});
  EXPECT_EQ(view.columnWidth(1), 70);
}

TEST(widgets_periphery_Helpers, CopyTextFile) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const QString base = QString::fromStdString(dir.path());
  const QString source = base + QStringLiteral("/address.json");
  const QString target = base + QStringLiteral("/copy.json");
  // Characters beyond ASCII, in both key and value, so that a copy through the wrong encoding
  // would change the text.
  const QString text = QStringLiteral("{\"城市\": \"Zürich\"}\n");
  {
    // The inner block closes the file at its end, which writes the buffered text to disk before
    // the copy reads it.
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Earlier content in the target shows whether a failed copy touches it.
    f.write("keep");
  }
  // A missing source must be noticed before the target is opened for writing, as opening would
  // empty it.
  EXPECT_EQ(copyTextFile(base + QStringLiteral("/missing.json"), target, QStringLiteral("UTF-8")), -1);
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("keep"));
  kept.close();
  // Missing folders on the way to the target are not created; the copy fails.
  EXPECT_EQ(copyTextFile(source, base + QStringLiteral("/no/such/folder/x.json"), QStringLiteral("UTF-8")), -1);
  EXPECT_EQ(copyTextFile(source, target, QStringLiteral("UTF-8")), 0);
  QFile copied(target);
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(copied.readAll()), text);
}

class widgets_periphery_IPLineEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    edit = new HvIPLineEdit(&window);
    window.resize(300, 40);
    // QApplication::focusWidget() reports a widget only in the active window, so the focus checks
    // depend on the window being active.
    widgettest::showActive(&window);
  }
  int focused() {
    for (int i = 0; i < 4; ++i)
      if (QApplication::focusWidget() == edit->field(i)) return i;
    // The focus is in none of the four fields.
    return -1;
  }
  QWidget window;
  HvIPLineEdit* edit = nullptr;
};

TEST_F(widgets_periphery_IPLineEdit, ByteOrderAndTexts) {
  EXPECT_EQ(edit->ipText(), QStringLiteral("0.0.0.0"));
  EXPECT_FALSE(edit->isComplete());
  edit->setIpValue(0xC0A80101u);  // 192.168.1.1, highest byte first
  EXPECT_EQ(edit->ipText(), QStringLiteral("192.168.1.1"));
  EXPECT_EQ(edit->ipValue(), 0x0101A8C0u);  // the first octet in the lowest byte
  EXPECT_TRUE(edit->isComplete());
  // A text is taken whole or not at all: an octet above 255, too few or too many parts and a
  // negative number each leave the previous address in all four fields.
  for (const char* ignored : {"192.168.1.300", "1.2.3", "1.2.3.4.5", "-1.0.0.1"}) {
    edit->setIpText(QString::fromLatin1(ignored));
    EXPECT_EQ(edit->ipText(), QStringLiteral("192.168.1.1")) << ignored;
  }
  edit->setIpText(QStringLiteral("10.0.0.1"));
  EXPECT_EQ(edit->ipText(), QStringLiteral("10.0.0.1"));
}

TEST_F(widgets_periphery_IPLineEdit, TypingMovesTheFocus) {
  edit->focusField(0);
  // The third digit fills the field and moves the focus on without a dot.
  widgettest::typeIntoFocus("192");
  EXPECT_EQ(focused(), 1);
  edit->focusField(3);
  // The 6 would make 256, above 255, so it is refused and 25 stays.
  widgettest::typeIntoFocus("256");
  EXPECT_EQ(edit->field(3)->text(), QStringLiteral("25"));
  EXPECT_EQ(focused(), 3);
  edit->focusField(1);
  // The second zero is refused, and the single one left here is what the dot and backspace steps
  // below work on.
  widgettest::typeIntoFocus("00");
  EXPECT_EQ(edit->field(1)->text(), QStringLiteral("0"));
  // A dot in an empty field, or in the last one, moves nothing.
  edit->focusField(2);
  widgettest::typeIntoFocus(".");
  EXPECT_EQ(focused(), 2);
  edit->focusField(3);
  widgettest::typeIntoFocus(".");
  EXPECT_EQ(focused(), 3);
  // This field holds the 0 typed earlier, so here the dot does move on.
  edit->focusField(1);
  widgettest::typeIntoFocus(".");
  EXPECT_EQ(focused(), 2);
  // Backspace in an empty field 2 goes back and deletes the last character there.
  widgettest::keyIntoFocus(Qt::Key_Backspace);
  EXPECT_EQ(focused(), 1);
  // The one key press did both: it moved from the empty field 2 to field 1 and removed the 0
  // there.
  EXPECT_EQ(edit->field(1)->text(), QString());
  // An index outside 0 to 3 goes to the first field.
  edit->focusField(9);
  EXPECT_EQ(focused(), 0);
}

TEST(widgets_periphery_Edits, SanityEditGeometryForIconHeight16) {
  QWidget host;
  auto* edit = new HvSanityCheckEdit(&host, QSize(16, 16));
  host.show();
  // The space above the edit matches the message label's height, 24 for an icon 16 high. At a
  // total height of 60 that leaves 60 - 24 = 36 for the line edit.
  EXPECT_EQ(edit->topSpace(), 24);
  EXPECT_EQ(edit->messageLabel()->minimumHeight(), 24);
  EXPECT_EQ(edit->messageLabel()->maximumHeight(), 24);
  edit->resize(300, 60);
  EXPECT_EQ(edit->lineEdit()->size(), QSize(300, 36));
  edit->setTwoLineTip(true);
  EXPECT_EQ(edit->messageLabel()->maximumHeight(), 48);
  // Resizing to the size a widget already has sends no resize event, so the height goes to 61 and
  // back to have the parts laid out again. Two tip lines take 48, which leaves 60 - 48 = 12.
  edit->resize(300, 61);
  edit->resize(300, 60);
  EXPECT_EQ(edit->lineEdit()->size(), QSize(300, 12));
}

TEST(widgets_periphery_Edits, SanityEditErrorsAndClearing) {
  QWidget window;
  auto* edit = new HvSanityCheckEdit(&window, QSize(16, 16));
  edit->resize(300, 60);
  auto* other = new QLineEdit(&window);
  widgettest::showActive(&window);
  // The focus must start elsewhere, because entering the edit is what clears its error.
  other->setFocus();
  edit->showError(QStringLiteral("Too short."));
  EXPECT_TRUE(edit->inError());
  EXPECT_EQ(edit->iconSpace(), 8);
  // While the error shows, the message takes the place of the space above the edit; once it is
  // cleared the 24 pixels come back.
  EXPECT_EQ(edit->topSpace(), 0);
  EXPECT_FALSE(edit->iconLabel()->isHidden());
  EXPECT_FALSE(edit->messageLabel()->isHidden());
  edit->lineEdit()->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(edit->inError());
  EXPECT_TRUE(edit->messageLabel()->isHidden());
  EXPECT_EQ(edit->topSpace(), 24);

  const QString longMessage = QString(QStringLiteral("This password does not meet the rules. ")).repeated(30);
  // The edit has the focus from the step above. Moving it away first keeps the new error from
  // being raised on an edit that is already entered.
  other->setFocus();
  edit->showError(longMessage);
  // A message too long for the label gives up the 8 pixels beside the icon as well, is cut with an
  // ellipsis and keeps its whole text in the tool tip.
  EXPECT_EQ(edit->iconSpace(), 0);
  EXPECT_EQ(edit->messageLabel()->toolTip(), longMessage);
  EXPECT_NE(edit->messageLabel()->text(), longMessage);
  EXPECT_TRUE(edit->messageLabel()->text().endsWith(QChar(0x2026)));

  edit->clearError();
  edit->setTipVisible(false);
  edit->showError(QStringLiteral("Too short."));
  // Being in error and showing the message are separate: with the tip switched off the state is
  // still set and only the label stays hidden.
  EXPECT_TRUE(edit->inError());
  EXPECT_TRUE(edit->messageLabel()->isHidden());

  edit->lineEdit()->clear();
  // Removing from an empty edit does nothing.
  edit->removeLastChar();
  EXPECT_TRUE(edit->lineEdit()->text().isEmpty());
  edit->lineEdit()->setText(QStringLiteral("abc"));
  edit->lineEdit()->setCursorPosition(2);
  // With the cursor at 2 in "abc" the b goes and the cursor moves to 1, staying between the same
  // neighbours. At position 0 there is nothing before it and the text stays.
  edit->deleteBeforeCursor();
  EXPECT_EQ(edit->lineEdit()->text(), QStringLiteral("ac"));
  EXPECT_EQ(edit->lineEdit()->cursorPosition(), 1);
  edit->lineEdit()->setCursorPosition(0);
  edit->deleteBeforeCursor();
  EXPECT_EQ(edit->lineEdit()->text(), QStringLiteral("ac"));
  edit->setPlaceholderText(QStringLiteral("Password"));
  // Read through the property system, where a missing property would give an empty string.
  EXPECT_EQ(edit->property("placeholderText").toString(), QStringLiteral("Password"));
}

TEST(widgets_periphery_Edits, PasswordToggleAndTipAction) {
  QWidget host;
  HvPasswordLineEdit password(&host);
  password.setEchoMode(QLineEdit::Password);
  password.setToggleIcons(QStringLiteral(":/Wardline/Resources/OMNEL_VMS/helpNormal.svg"),
                          QStringLiteral(":/Wardline/Resources/OMNEL_VMS/contact.png"));
  ASSERT_NE(password.toggleAction(), nullptr);
  password.toggleAction()->trigger();
  EXPECT_EQ(password.echoMode(), QLineEdit::Normal);
  password.toggleAction()->trigger();
  EXPECT_EQ(password.echoMode(), QLineEdit::Password);
  password.setEchoMode(QLineEdit::NoEcho);
  // The toggle swaps only Normal and Password; an edit set to NoEcho must not start to reveal its
  // text.
  password.toggleAction()->trigger();
  EXPECT_EQ(password.echoMode(), QLineEdit::NoEcho);
  password.removeToggleAction();
  // After removal the accessor gives null, so callers have to check it before use.
  EXPECT_EQ(password.toggleAction(), nullptr);

  HvResetPwdEmailLineEdit email(&host);
  email.setTipIcon(QStringLiteral(":/Wardline/Resources/OMNEL_VMS/addNormal.svg"));
  QSignalSpy shown(&email, &HvResetPwdEmailLineEdit::signalShowResetPwdEmailInfoTip);
  QSignalSpy hidden(&email, &HvResetPwdEmailLineEdit::signalHideResetPwdEmailInfoTip);
  email.tipAction()->trigger();
  EXPECT_EQ(shown.count(), 1);
  EXPECT_EQ(hidden.count(), 0);
  // The same action alternates: the first trigger asks for the tip to be shown, the next for it to
  // be hidden.
  email.tipAction()->trigger();
  EXPECT_EQ(hidden.count(), 1);
}

}  // namespace
