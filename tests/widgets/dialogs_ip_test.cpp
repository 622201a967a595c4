// Title-style dialog, warning dialog and the IP range editors.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "support/key_typing.h"
#include "widget_test_helpers.h"
#include "widgets/HvComboInputIpLineEdit.h"
#include "widgets/HvInputIpLineEdit.h"
#include "widgets/HvTitleAbstractWidget.h"
#include "widgets/HvTitleStyleDialog.h"
#include "widgets/HvWarningDialog.h"

namespace {

using testsupport::KeyAfterTabs;
using widgettest::EnglishTexts;
using widgettest::whenModal;

// gtest builds a new fixture object for each test, so a language installed through english in one
// test starts over in the next.
class widgets_dialogs_ip_TitleDialog : public ::testing::Test {
 protected:
  EnglishTexts english;
};

// exec() blocks until the dialog closes, so the key or click is handed to whenModal first and runs
// while the dialog is modal. The codes are 0 for Cancel and the return button, 1 for OK, Return
// and Enter, and 2 for the close button and Escape.
TEST_F(widgets_dialogs_ip_TitleDialog, ExecReturnsTheCodeOfTheKeyOrButton) {
  // An unscoped enum, so a failure prints the action as its position in this list: 0 is Return, 6
  // is ClickReturn.
  enum Action { Return, Enter, Escape, ClickCancel, ClickOk, ClickClose, ClickReturn };
  const struct {
    Action action;
    int code;
  } cases[] = {{Return, 1}, {Enter, 1}, {Escape, 2}, {ClickCancel, 0}, {ClickOk, 1}, {ClickClose, 2}, {ClickReturn, 0}};
  for (const auto& c : cases) {
    HvTitleStyleDialog dialog(nullptr);
    HvTitleAbstractWidget page;
    dialog.setContentWidget(&page);
    // The ClickReturn case needs the return button on screen to be clicked.
    dialog.setReturnButtonVisible(true);
    whenModal([&] {
      switch (c.action) {
        case Return:
          KeyAfterTabs(&dialog, 0, Qt::Key_Return);
          break;
        case Enter:
          // Qt reports the Enter key of the number pad as Key_Enter with KeypadModifier, a
          // different key code from Key_Return, so it gets a case of its own.
          KeyAfterTabs(&dialog, 0, Qt::Key_Enter, Qt::KeypadModifier);
          break;
        case Escape:
          KeyAfterTabs(&dialog, 0, Qt::Key_Escape);
          break;
        case ClickCancel:
          QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
          break;
        case ClickOk:
          QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
          break;
        case ClickClose:
          QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
          break;
        case ClickReturn:
          QTest::mouseClick(dialog.returnButton(), Qt::LeftButton);
          break;
      }
    });
    EXPECT_EQ(dialog.exec(), c.code) << c.action;
    page.setParent(nullptr);  // the page lives on this stack frame
  }
}

// A page with a control of each kind that takes the keyboard focus; counts what
// its own button and check box were made to do.
class ControlsPage : public HvTitleAbstractWidget {
 public:
  // The controls are created in the order edit, box, combo, button, and Qt's default Tab order
  // follows creation. The tests count Tab presses against that order, so moving a control here
  // shifts their tables.
  ControlsPage() {
    auto* layout = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    box = new QCheckBox(QStringLiteral("Box"), this);
    combo = new QComboBox(this);
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    button = new QPushButton(QStringLiteral("Browse"), this);
    // The two arrays run in parallel. The object names end up in the descriptions that the tests
    // compare, such as "QPushButton browse" for button.
    const char* names[] = {"edit", "box", "combo", "browse"};
    QWidget* controls[] = {edit, box, combo, button};
    for (int i = 0; i < 4; ++i) {
      controls[i]->setObjectName(QString::fromLatin1(names[i]));
      layout->addWidget(controls[i]);
    }
    // The lambda holds this page. The connection ends when its sender is destroyed, and the sender
    // is a child of the page.
    QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
  }
  // The page owns the four controls as their Qt parent; these pointers only give the tests access.
  QLineEdit* edit;
  QCheckBox* box;
  QComboBox* combo;
  QPushButton* button;
  int buttonClicks = 0;
};

// Return and Enter confirm and Escape closes whatever holds the keyboard focus:
// the dialog's buttons, the page's line edit, check box, combo box and button.
// The title bar's close button is no stop of the focus (Escape is its key).
TEST_F(widgets_dialogs_ip_TitleDialog, KeysActWhateverHoldsTheFocus) {
  // Three keys at six stops make eighteen runs. Each builds its own dialog, so the Tab count
  // starts from the opening focus and not from where the last run ended.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int code;
  } keys[] = {
      {Qt::Key_Return, Qt::NoModifier, 1}, {Qt::Key_Enter, Qt::KeypadModifier, 1}, {Qt::Key_Escape, Qt::NoModifier, 2}};
  // The index is the number of Tab presses from the opening: 0 is OK, 1 is Cancel, 4 is the combo
  // box. The walk covers the dialog's buttons first and then the page's controls.
  const QStringList stops = {"QPushButton btnOK", "QPushButton btnCancel", "QLineEdit edit",
                             "QCheckBox box",     "QComboBox combo",       "QPushButton browse"};
  QStringList reached;
  for (const auto& k : keys) {
    for (int tabs = 0; tabs < stops.size(); ++tabs) {
      SCOPED_TRACE(testing::Message() << "key " << QKeySequence(k.key).toString().toStdString() << " after " << tabs
                                      << " tabs");
      HvTitleStyleDialog dialog(nullptr);
      ControlsPage page;
      dialog.setContentWidget(&page);
      QString at;
      // KeyAfterTabs returns a description of the widget that held the focus. It is written while
      // exec() runs, so at has a value only once exec() is back.
      whenModal([&] { at = KeyAfterTabs(&dialog, tabs, k.key, k.mods); });
      EXPECT_EQ(dialog.exec(), k.code) << at.toStdString();
      // With five Tabs the page's own button holds the focus, and Return must still confirm the
      // dialog with 1 without clicking that button. The check box must likewise stay unchecked.
      EXPECT_EQ(page.buttonClicks, 0) << at.toStdString();
      EXPECT_FALSE(page.box->isChecked()) << at.toStdString();
      // One key is enough to record the walk; recording all three would list each stop three
      // times.
      if (k.key == Qt::Key_Return) reached << at;
      page.setParent(nullptr);  // the page lives on this stack frame
    }
  }
  // Each stop in turn, from the opening on; the close button is none of them.
  EXPECT_EQ(reached.join(", ").toStdString(), stops.join(", ").toStdString());
}

// Space still presses the focused button, and a click still works: the keys
// above take nothing from the buttons.
TEST_F(widgets_dialogs_ip_TitleDialog, SpacePressesTheFocusedButton) {
  HvTitleStyleDialog dialog(nullptr);
  ControlsPage page;
  dialog.setContentWidget(&page);
  // ASSERT_TRUE leaves the function it stands in. The inner lambda confines that return, so the
  // line after it still runs and can close the dialog; otherwise exec() below would never come
  // back.
  whenModal([&] {
    [&] {
      ASSERT_TRUE(testsupport::TabTo(&dialog, page.button));
      KeyAfterTabs(&dialog, 0, Qt::Key_Space);
      EXPECT_EQ(page.buttonClicks, 1);
      // The page's button closes nothing, so the dialog must still be there for the second half,
      // where Space on Cancel ends it with 0.
      EXPECT_TRUE(dialog.isVisible());
      ASSERT_TRUE(testsupport::TabTo(&dialog, dialog.cancelButton()));
      KeyAfterTabs(&dialog, 0, Qt::Key_Space);
    }();
    // No button gives -1, so closing this way also fails the check for 0 below.
    if (dialog.isVisible()) dialog.done(-1);  // a failed step leaves no modal run behind
  });
  EXPECT_EQ(dialog.exec(), 0);
  page.setParent(nullptr);
}

// While OK is hidden (the settings and update pages), Return and Enter press
// the push button holding the focus, the page's or the dialog's Cancel, and do
// nothing while a field, box or list holds it; Escape still closes.
TEST_F(widgets_dialogs_ip_TitleDialog, WithOkHiddenReturnPressesOnlyTheFocusedPushButton) {
  // With OK hidden the focus opens on the page's line edit, so tabs counts from there: 0 edit, 1
  // box, 2 combo, 3 browse. Where Cancel is shown, the fourth Tab leaves the page and comes round
  // to it.
  const struct {
    bool cancelShown;
    int tabs;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* reaches;
    int pageClicks;
    int code;  // -1: the dialog stays open
  } cases[] = {
      {false, 0, Qt::Key_Return, Qt::NoModifier, "QLineEdit edit", 0, -1},
      {false, 1, Qt::Key_Return, Qt::NoModifier, "QCheckBox box", 0, -1},
      {false, 2, Qt::Key_Enter, Qt::KeypadModifier, "QComboBox combo", 0, -1},
      {false, 3, Qt::Key_Return, Qt::NoModifier, "QPushButton browse", 1, -1},
      {false, 3, Qt::Key_Enter, Qt::KeypadModifier, "QPushButton browse", 1, -1},
      {true, 4, Qt::Key_Return, Qt::NoModifier, "QPushButton btnCancel", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reaches << ", key " << QKeySequence(c.key).toString().toStdString());
    HvTitleStyleDialog dialog(nullptr);
    ControlsPage page;
    dialog.setContentWidget(&page);
    dialog.setButtonsVisible(false, c.cancelShown);
    QString at;
    bool open = false;
    whenModal([&] {
      at = KeyAfterTabs(&dialog, c.tabs, c.key, c.mods);
      // Taken before Escape is sent, because afterwards the dialog is closed in either case and
      // the effect of the tested key could no longer be told.
      open = dialog.isVisible();
      if (open) KeyAfterTabs(&dialog, 0, Qt::Key_Escape);  // Escape still closes
      // The value is -2 because -1 already means "stays open" in the table; neither can pass the
      // check of the code below.
      if (dialog.isVisible()) dialog.done(-2);             // a key that went astray leaves no modal run behind
    });
    const int code = dialog.exec();
    EXPECT_EQ(at.toStdString(), c.reaches);
    EXPECT_EQ(page.buttonClicks, c.pageClicks);
    EXPECT_FALSE(page.box->isChecked());
    EXPECT_EQ(open, c.code < 0);
    // A row that leaves the dialog open is ended by the Escape sent above, so exec() returns 2.
    // The Cancel row has closed the dialog with its own code, 0.
    EXPECT_EQ(code, c.code < 0 ? 2 : c.code);
    page.setParent(nullptr);  // the page lives on this stack frame
  }
  // OK alone keeps the row; neither button hides the row.
  HvTitleStyleDialog dialog(nullptr);
  // This dialog is never shown, so isVisible() would be false for all its children. isVisibleTo()
  // asks whether they would show if the dialog did.
  dialog.setButtonsVisible(false, false);
  EXPECT_FALSE(dialog.actionWidget()->isVisibleTo(&dialog));
  dialog.setButtonsVisible(true, false);
  EXPECT_TRUE(dialog.actionWidget()->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.cancelButton()->isVisibleTo(&dialog));
}

// A page whose first control is not where a person starts names its own.
class NamedStartPage : public ControlsPage {
 public:
  // Naming button makes the dialog open on "QPushButton browse", where the plain ControlsPage
  // opens on its line edit.
  QWidget* openingFocusWidget() const override { return button; }
};

// Every showing puts the keyboard focus on the same control: OK where it
// shows (Space then answers as Return does), else the page's first control or
// the one the page names. A dialog shown again (the download's quit question
// is built once) keeps nothing of where the last showing left the focus.
TEST_F(widgets_dialogs_ip_TitleDialog, EachShowingPutsTheFocusOnTheSameControl) {
  enum Kind { kOkShown, kOkHidden, kPageNames, kWarning };
  const struct {
    Kind kind;
    const char* focus;
  } cases[] = {{kOkShown, "QPushButton btnOK"},
               {kOkHidden, "QLineEdit edit"},
               {kPageNames, "QPushButton browse"},
               {kWarning, "QPushButton btnOK"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    // The pages are declared before the dialog, so the dialog is destroyed first and would delete
    // any page still its child. That is why both are detached at the end of the loop body.
    ControlsPage controls;
    NamedStartPage named;
    std::unique_ptr<HvTitleStyleDialog> dialog;
    if (c.kind == kWarning) {
      // The warning dialog brings its own page, so it gets no setContentWidget call and neither
      // page above is used in this case.
      dialog.reset(new HvWarningDialog(nullptr, 3, true));
    } else {
      dialog.reset(new HvTitleStyleDialog(nullptr));
      dialog->setContentWidget(c.kind == kPageNames ? &named : &controls);
      dialog->setButtonsVisible(c.kind == kOkShown, true);
    }
    QStringList atOpening;
    // The same dialog object runs twice. The first run moves the focus one Tab on before closing,
    // so the second would open on the wrong control if the dialog kept its old focus.
    for (int showing = 0; showing < 2; ++showing) {
      whenModal([&] {
        // The target is read before the Tab is sent, so the list holds only opening positions, one
        // entry for each showing.
        atOpening << testsupport::Described(testsupport::KeyboardTarget(dialog.get()));
        KeyAfterTabs(dialog.get(), 1, Qt::Key_Escape);  // the focus moved on before the dialog goes
        if (dialog->isVisible()) dialog->done(-2);  // a key that went astray leaves no modal run behind
      });
      EXPECT_EQ(dialog->exec(), 2);
    }
    EXPECT_EQ(atOpening.join(", ").toStdString(), QStringList({c.focus, c.focus}).join(", ").toStdString());
    controls.setParent(nullptr);  // the pages live on this stack frame
    named.setParent(nullptr);
  }
}

// The values 3 and -1 lie just outside the codes 0 to 2. They must neither emit signalSimulateDone
// nor close the dialog, while 1 does both and becomes the dialog's result.
TEST_F(widgets_dialogs_ip_TitleDialog, PageDecidesAndCodesOutsideTheRangeAreIgnored) {
  // The dialog is opened with show() and not exec(), so the test keeps control and can send a key
  // while no page is set.
  HvTitleStyleDialog dialog(nullptr);
  // Without a page the keys reach nobody and the dialog stays open.
  dialog.show();
  KeyAfterTabs(&dialog, 0, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  HvTitleAbstractWidget page;
  dialog.setContentWidget(&page);
  // The spy is attached before the first call, so its count covers the two ignored codes as well
  // as the accepted one.
  QSignalSpy done(&page, &HvTitleAbstractWidget::signalSimulateDone);
  page.slotSimulateClick(3);
  page.slotSimulateClick(-1);
  EXPECT_EQ(done.count(), 0);
  EXPECT_TRUE(dialog.isVisible());
  page.slotSimulateClick(1);
  EXPECT_EQ(done.count(), 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 1);
  page.setParent(nullptr);
}

// Both pages are made with new and become children of the dialog, which deletes them; unlike pages
// on the stack they must not be detached at the end.
TEST_F(widgets_dialogs_ip_TitleDialog, SecondPageHidesTheFirstWhichNoLongerHearsButtons) {
  HvTitleStyleDialog dialog(nullptr);
  auto* first = new HvTitleAbstractWidget();
  auto* second = new HvTitleAbstractWidget();
  // The sizes differ so that sizeHint(), which follows the current page, shows which of the two is
  // in use.
  first->resize(300, 120);
  second->resize(420, 160);
  dialog.setContentWidget(first);
  dialog.show();
  EXPECT_EQ(dialog.sizeHint(), first->size());
  dialog.setContentWidget(second);
  dialog.showContentWidget();
  EXPECT_TRUE(first->isHidden());
  EXPECT_EQ(first->parent(), &dialog);  // kept alive as a child
  EXPECT_EQ(first->titleDialog(), &dialog);
  EXPECT_EQ(second->titleDialog(), &dialog);
  EXPECT_EQ(dialog.sizeHint(), second->size());
  // Both pages still have the dialog as parent and as titleDialog(), so only the signals can show
  // which one the OK button reaches.
  QSignalSpy firstDone(first, &HvTitleAbstractWidget::signalSimulateDone);
  QSignalSpy secondDone(second, &HvTitleAbstractWidget::signalSimulateDone);
  dialog.slotButtonOKClick();
  EXPECT_EQ(firstDone.count(), 0);
  EXPECT_EQ(secondDone.count(), 1);
}

// Title, button and skip texts set by the caller do not outlive a language change: the dialog
// translates its own source texts again. After "ge" and then "en" the title reads "System
// Settings", not "Custom title".
TEST_F(widgets_dialogs_ip_TitleDialog, LanguageChangeRestoresTheSourceTexts) {
  HvTitleStyleDialog dialog(nullptr);
  dialog.setTitle(QStringLiteral("Custom title"));
  dialog.setButtonTexts(QStringLiteral("Yes"), QStringLiteral("No"));
  dialog.setSkipButtonText(QStringLiteral("Later"));
  english.install("ge");  // sends the language change to every window
  EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Systemeinstellungen"));
  EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("Bestätigen"));
  EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Abbrechen"));
  english.install("en");
  const struct {
    QWidget* w;
    const char* text;
  } cases[] = {{dialog.titleLabel(), "System Settings"},
               {dialog.okButton(), "Confirm"},
               {dialog.cancelButton(), "Cancel"},
               {dialog.returnButton(), "Back"},
               {dialog.skipButton(), "Skip"}};
  for (const auto& c : cases) {
    // QLabel and QPushButton share no base class with text(), so the widget is cast to each in
    // turn; qobject_cast gives null for the wrong type.
    const QString text =
        qobject_cast<QLabel*>(c.w) ? qobject_cast<QLabel*>(c.w)->text() : qobject_cast<QPushButton*>(c.w)->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
  }
}

TEST_F(widgets_dialogs_ip_TitleDialog, TitleBandPressMovesTheWindow) {
  HvTitleStyleDialog dialog(nullptr);
  dialog.setGeometry(200, 150, 356, 219);
  dialog.show();
  // Read back after show(), because pos() includes the window frame and need not equal the point
  // given to setGeometry().
  const QPoint start = dialog.pos();
  const QPoint inBand(40, 10);
  using widgettest::sendMouse;
  // Offscreen has no interactive move of the window system: the dialog drags itself.
  sendMouse(&dialog, QEvent::MouseButtonPress, inBand, Qt::LeftButton, Qt::LeftButton);
  // The local point stays the same and the last argument carries the offset. The window must move
  // by just that amount, 30 to the right and 20 down.
  sendMouse(&dialog, QEvent::MouseMove, inBand, Qt::NoButton, Qt::LeftButton, QPoint(30, 20));
  sendMouse(&dialog, QEvent::MouseButtonRelease, inBand, Qt::LeftButton, Qt::NoButton, QPoint(30, 20));
  EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
  // Below the band, or with another button, nothing moves.
  const QPoint moved = dialog.pos();
  // Derived from the height of the title widget, so the point stays 10 pixels below the band if
  // that height changes.
  const QPoint below(40, dialog.titleWidget()->height() + 10);
  sendMouse(&dialog, QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
  sendMouse(&dialog, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton, QPoint(30, 20));
  sendMouse(&dialog, QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
  sendMouse(&dialog, QEvent::MouseButtonPress, inBand, Qt::RightButton, Qt::RightButton);
  sendMouse(&dialog, QEvent::MouseMove, inBand, Qt::NoButton, Qt::RightButton, QPoint(30, 20));
  // One check covers both attempts, since either of them would have shifted the window away from
  // moved.
  EXPECT_EQ(dialog.pos(), moved);
}

// Type 1 shows the warning image, 4 the success image, and 3 hides the image label. The other
// types tried, 0, 2 and 5, fall back to the error image.
TEST_F(widgets_dialogs_ip_TitleDialog, WarningIconTypesAndResults) {
  const struct {
    int type;
    const char* icon;
  } icons[] = {{1, "warning_max"}, {3, nullptr},     {4, "success_max"},
               {0, "error_max"},   {2, "error_max"}, {5, "error_max"}};
  for (const auto& c : icons) {
    HvWarningDialog dialog(nullptr, c.type, false);
    QLabel* image = dialog.page()->imageLabel();
    EXPECT_EQ(image->isHidden(), c.icon == nullptr) << c.type;
    if (c.icon == nullptr) continue;
    const QString path = QStringLiteral(":/Wardline/Resources/%1.png").arg(QString::fromLatin1(c.icon));
    // A pixmap can hold its pixels in another format than the file, and QImage does not treat
    // images of different formats as equal. The file's image is therefore converted to the shown
    // format first.
    const QImage shown = image->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(shown, QImage(path).convertToFormat(shown.format())) << c.type;
  }
  HvWarningDialog question(nullptr, 3, true);
  EXPECT_TRUE(question.cancelButton()->isVisibleTo(&question));
  // Cancel gives 0 through execWithTexts() as it does through exec(), and the first of the three
  // texts becomes the window title.
  whenModal([&] { QTest::mouseClick(question.cancelButton(), Qt::LeftButton); });
  EXPECT_EQ(question.execWithTexts(QStringLiteral("Note"), QStringLiteral("Main"), QStringLiteral("Minor")), 0);
  EXPECT_EQ(question.windowTitle(), QStringLiteral("Note"));
}

// The program's running notice and the questions of the self-update: Return
// gives OK at opening and after Tab, Escape the close code.
TEST_F(widgets_dialogs_ip_TitleDialog, WarningKeysWhateverHoldsTheFocus) {
  // With Cancel shown, one Tab lands on it, yet Return still gives 1 because OK is visible; a
  // second Tab is back on OK. Without Cancel, a Tab must not take the focus anywhere that changes
  // the answer.
  const struct {
    bool cancel;
    int tabs;
    Qt::Key key;
    int code;
  } cases[] = {{false, 0, Qt::Key_Return, 1}, {false, 1, Qt::Key_Return, 1}, {true, 0, Qt::Key_Return, 1},
               {true, 1, Qt::Key_Return, 1},  {true, 2, Qt::Key_Return, 1},  {true, 1, Qt::Key_Escape, 2}};
  for (const auto& c : cases) {
    // A question uses type 3, which has no icon, and a notice type 1, the warning icon.
    HvWarningDialog notice(nullptr, c.cancel ? 3 : 1, c.cancel);
    EXPECT_EQ(notice.cancelButton()->isVisibleTo(&notice), c.cancel);
    QString at;
    whenModal([&] { at = KeyAfterTabs(&notice, c.tabs, c.key); });
    EXPECT_EQ(notice.execWithTexts(QStringLiteral("Note"), QStringLiteral("Running"), QString()), c.code)
        << c.cancel << " " << c.tabs << " " << at.toStdString();
  }
}

TEST_F(widgets_dialogs_ip_TitleDialog, WarningTextsWrapAndLanguageChangeRestoresDefaults) {
  HvWarningDialog dialog(nullptr, 1, true);
  HvWarningWidget* page = dialog.page();
  // An empty style sheet selects the label's default, here the 8px top margin of the main label; a
  // non-empty one is taken as it is.
  page->setTextStyleSheets(QString(), QStringLiteral("color: red;"));
  EXPECT_EQ(page->mainLabel()->styleSheet(), QStringLiteral("QLabel {\n\tmargin-top: 8px;\n}"));
  EXPECT_EQ(page->minorLabel()->styleSheet(), QStringLiteral("color: red;"));
  // 600 characters, far too long for one line at the page's width. The width must stay 430 while
  // the height grows to hold the wrapped lines.
  const QString longText = QString(QStringLiteral("word ")).repeated(120);
  dialog.setTexts(QStringLiteral("Title"), longText, longText);
  EXPECT_EQ(page->width(), 430);
  EXPECT_GT(page->height(), 100);
  // Installed for the language change it sends, which replaces the long texts set above with the
  // page's default ones.
  english.install("en");
  EXPECT_EQ(page->mainLabel()->text(), QStringLiteral("<html><head/><body><p>Question</p></body></html>"));
  EXPECT_EQ(page->minorLabel()->text(), QStringLiteral("<html><head/><body><p>Possible Solutions</p></body></html>"));
}

// ---- IP editors ----------------------------------------------------------------------

class widgets_dialogs_ip_Editor : public ::testing::Test {
 protected:
  // Keyboard focus exists only in an active window, so the window is shown and activated before
  // the editor is made. A child added to a window already visible stays hidden until its own
  // show().
  void SetUp() override {
    widgettest::showActive(&window);
    edit = new HvInputIpLineEdit(&window);
    edit->resize(175, 28);
    edit->show();
  }
  QLineEdit* field(int i) const { return edit->octetField(i); }
  // The cursor is placed after the focus, so that taking the focus cannot move it again.
  // OtherFocusReason keeps QLineEdit from selecting its text, as it would on a Tab.
  void focusAt(int i, int cursor) {
    field(i)->setFocus(Qt::OtherFocusReason);
    field(i)->setCursorPosition(cursor);
  }
  // Turns the focused widget into its octet number, 0 to 3, so the table can state where the focus
  // went.
  int focusIndex() const { return edit->octetIndex(QApplication::focusWidget()); }

  QWidget window;
  // The window is the editor's parent and deletes it; the pointer is set anew in SetUp for each
  // test.
  HvInputIpLineEdit* edit = nullptr;
};

TEST_F(widgets_dialogs_ip_Editor, KeystrokeTable) {
  struct Case {
    const char* name;
    const char* fields[4];  // before
    int focus;
    int cursor;        // -1: end
    const char* keys;  // typed characters, or empty when key is used
    // Read only when keys is empty; rows that type characters fill it with Key_unknown.
    Qt::Key key;
    const char* after[4];
    int focusAfter;
    int cursorAfter;  // -2: don't check, -3: all selected
  };
  // After "26" a 3 would make 263, above 255, so it is dropped and the next field is selected;
  // after "25" it makes 253, is kept, and the full field passes the focus on. A dot moves on only
  // from the end of a field that holds text and is not the last. Backspace and Left step back only
  // from position 0.
  const Case cases[] = {
      {"192 moves on", {"", "", "", ""}, 0, 0, "192", Qt::Key_unknown, {"192", "", "", ""}, 1, -2},
      {"26 then 3 moves on and drops", {"26", "7", "", ""}, 0, -1, "3", Qt::Key_unknown, {"26", "7", "", ""}, 1, -3},
      {"25 then 3 types", {"25", "", "", ""}, 0, -1, "3", Qt::Key_unknown, {"253", "", "", ""}, 1, -2},
      {"full field moves on", {"123", "45", "", ""}, 0, 1, "9", Qt::Key_unknown, {"123", "45", "", ""}, 1, -3},
      {"full last field stays", {"1", "2", "3", "255"}, 3, -1, "9", Qt::Key_unknown, {"1", "2", "3", "255"}, 3, -2},
      {"0 is inserted at the cursor", {"12", "", "", ""}, 0, 0, "0", Qt::Key_unknown, {"012", "", "", ""}, 1, -2},
      {"dot at end moves on", {"10", "", "", ""}, 0, -1, ".", Qt::Key_unknown, {"10", "", "", ""}, 1, 0},
      {"dot in empty field stays", {"", "", "", ""}, 0, 0, ".", Qt::Key_unknown, {"", "", "", ""}, 0, -2},
      {"dot not at end stays", {"10", "", "", ""}, 0, 1, ".", Qt::Key_unknown, {"10", "", "", ""}, 0, -2},
      {"dot in last field stays", {"1", "2", "3", "4"}, 3, -1, ".", Qt::Key_unknown, {"1", "2", "3", "4"}, 3, -2},
      {"backspace at 0 goes back", {"10", "20", "", ""}, 1, 0, "", Qt::Key_Backspace, {"10", "20", "", ""}, 0, 2},
      {"backspace in empty goes back", {"10", "", "", ""}, 1, 0, "", Qt::Key_Backspace, {"10", "", "", ""}, 0, 2},
      {"backspace in first stays", {"10", "", "", ""}, 0, 0, "", Qt::Key_Backspace, {"10", "", "", ""}, 0, 0},
      {"left at 0 goes back", {"1", "2", "33", ""}, 2, 0, "", Qt::Key_Left, {"1", "2", "33", ""}, 1, 1},
      {"left inside stays", {"1", "2", "33", ""}, 2, 1, "", Qt::Key_Left, {"1", "2", "33", ""}, 2, 0},
      {"right at end goes on", {"1", "22", "3", ""}, 1, -1, "", Qt::Key_Right, {"1", "22", "3", ""}, 2, 0},
      {"right in last stays", {"1", "2", "3", "44"}, 3, -1, "", Qt::Key_Right, {"1", "2", "3", "44"}, 3, -2},
  };
  for (const Case& c : cases) {
    // All rows share one editor, so it is emptied and the four fields are set directly, without
    // going through the key handling under test.
    edit->clearIp();
    for (int i = 0; i < 4; ++i) field(i)->setText(QString::fromLatin1(c.fields[i]));
    // A cursor of -1 becomes the length of the text, so for "26" it stands at 2, behind the last
    // digit.
    focusAt(c.focus, c.cursor < 0 ? field(c.focus)->text().size() : c.cursor);
    if (*c.keys != '\0')
      widgettest::typeIntoFocus(c.keys);
    else
      widgettest::keyIntoFocus(c.key);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(field(i)->text(), QString::fromLatin1(c.after[i])) << c.name << " field " << i;
    EXPECT_EQ(focusIndex(), c.focusAfter) << c.name;
    QLineEdit* now = field(c.focusAfter);
    // An empty field would pass this comparison without any selection; the rows marked -3 lead to
    // fields holding "7" and "45".
    if (c.cursorAfter == -3) {
      EXPECT_EQ(now->selectedText(), now->text()) << c.name;
    } else if (c.cursorAfter >= 0) {
      EXPECT_EQ(now->cursorPosition(), c.cursorAfter) << c.name;
    }
  }
}

TEST_F(widgets_dialogs_ip_Editor, PasteTakesOnlyAWholeAddress) {
  focusAt(0, 0);
  QApplication::clipboard()->setText(QStringLiteral("10.1.2"));
  widgettest::keyIntoFocus(Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(edit->isIpEmpty());
  QApplication::clipboard()->setText(QStringLiteral("10.1.2.3"));
  focusAt(0, 0);
  widgettest::keyIntoFocus(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->ipText(), QStringLiteral("10.1.2.3"));
}

TEST_F(widgets_dialogs_ip_Editor, AddressesAsNumbers) {
  // An address uses the full 32 bits, so "no address" needs a value outside them: -1 in a 64-bit
  // result. An empty editor counts as valid although it has no address.
  EXPECT_EQ(edit->ipAddress(), -1);
  EXPECT_TRUE(edit->isIpValid());
  EXPECT_EQ(edit->ipText(), QString());
  const struct {
    const char* text;
    qint64 address;
  } cases[] = {{"255.255.255.255", 4294967295LL},
               {"192.168.1.10", 0xC0A8010ALL},
               {"0.0.0.0", 0},
               {"10.010.1.2", (10LL << 24) | (10 << 16) | (1 << 8) | 2}};  // "010" is decimal 10
  for (const auto& c : cases) {
    edit->setIpText(QString::fromLatin1(c.text));
    EXPECT_EQ(edit->ipAddress(), c.address) << c.text;
    EXPECT_EQ(edit->ipText(), QString::fromLatin1(c.text));
  }
  // The first octet is the highest byte: 0A, 00, 01, 05 become 10.0.1.5.
  edit->setIpAddress(0x0A000105u);
  EXPECT_EQ(edit->ipText(), QStringLiteral("10.0.1.5"));
  // Leaves "10.0..5". A partly filled editor is invalid, unlike an empty one, though both report
  // -1 as the address.
  field(2)->clear();
  EXPECT_FALSE(edit->isIpValid());
  EXPECT_EQ(edit->ipAddress(), -1);
}

TEST_F(widgets_dialogs_ip_Editor, InvalidTextWarnsAndKeepsTheFields) {
  // The editor fixture has no texts of its own, and the message is compared in English below.
  EnglishTexts english;
  edit->setIpText(QStringLiteral("10.0.0.1"));
  QString shownText;
  // setIpText() shows a modal message box and returns only after it is closed, so the step that
  // accepts the box has to be in place before the call.
  whenModal([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Copied while the box is open, since the box pointer is not to be used once setIpText() has
    // returned.
    shownText = box->text();
    box->accept();
  });
  edit->setIpText(QStringLiteral("10.0.0.300"));
  EXPECT_EQ(shownText, QStringLiteral("Your IP Address is Invalid!"));
  EXPECT_EQ(edit->ipText(), QStringLiteral("10.0.0.1"));
}

// The rows are built in the tests themselves; the fixture only supplies the English texts that the
// error labels and range labels are compared with.
class widgets_dialogs_ip_Range : public ::testing::Test {
 protected:
  EnglishTexts english;
};

// Equal ends form a valid range, and so do two empty ones. An end below the start is reported at
// the start field. If one side is empty it gets "Required.", and a side with an octet missing gets
// "Invalid IP."
TEST_F(widgets_dialogs_ip_Range, CheckRangeTable) {
  const struct {
    const char* start;
    const char* end;
    bool ok;
    const char* startError;
    const char* endError;
  } cases[] = {
      {"10.0.0.5", "10.0.0.5", true, "", ""},
      {"10.0.0.5", "10.0.0.4", false, "End IP should not be smaller than Start IP.", ""},
      {"", "", true, "", ""},
      {"10.0..5", "10.0.0.9", false, "Invalid IP.", ""},
      {"10.0.0.1", "10..0.9", false, "", "Invalid IP."},
      {"", "10.0.0.9", false, "Required.", ""},
      {"10.0.0.1", "", false, "", "Required."},
  };
  // One row serves all cases, so checkRange() must also clear what the case before left: the third
  // case expects empty labels and a stopped timer right after the error of the second.
  HvComboInputIpLineEdit row(nullptr, 1, true);
  for (const auto& c : cases) {
    // Writes the octets one at a time, because setIpText() answers invalid text with a modal
    // warning. "10.0..5" splits into 10, 0, an empty part and 5, and an empty text gives a single
    // empty part.
    const auto fill = [](HvInputIpLineEdit* e, const char* text) {
      e->clearIp();
      const QStringList parts = QString::fromLatin1(text).split(QLatin1Char('.'));
      for (int i = 0; i < 4 && i < parts.size(); ++i) e->octetField(i)->setText(parts.at(i));
    };
    fill(row.startEdit(), c.start);
    fill(row.endEdit(), c.end);
    EXPECT_EQ(row.checkRange(), c.ok) << c.start << " " << c.end;
    EXPECT_EQ(row.startError()->text(), QString::fromLatin1(c.startError)) << c.start << " " << c.end;
    EXPECT_EQ(row.endError()->text(), QString::fromLatin1(c.endError)) << c.start << " " << c.end;
    // The timer runs exactly while an error is showing; a passing check leaves it stopped.
    EXPECT_EQ(row.errorTimer()->isActive(), !c.ok);
  }
  // The timer's slot clears both labels.
  row.slotHideErrorLabel();
  // The last case ended with an error and a running timer. Calling the slot directly checks its
  // effect without waiting for the timeout.
  EXPECT_TRUE(row.startError()->text().isEmpty());
  EXPECT_FALSE(row.errorTimer()->isActive());
}

TEST_F(widgets_dialogs_ip_Range, NumberLabelRangeAndDelete) {
  // The second argument is the number shown in the label, and the third decides whether the row
  // has a visible delete button.
  HvComboInputIpLineEdit first(nullptr, 1, false);
  EXPECT_EQ(first.rangeLabel()->text(), QStringLiteral("IP Range (1)"));
  EXPECT_TRUE(first.deleteButton()->isHidden());
  first.setRangeNumber(3);
  EXPECT_EQ(first.rangeLabel()->text(), QStringLiteral("IP Range (3)"));
  first.setRange(0x0A000001u, 0x0A0000FEu);
  EXPECT_EQ(first.startAddress(), 0x0A000001LL);
  EXPECT_EQ(first.endAddress(), 0x0A0000FELL);
  EXPECT_FALSE(first.isRangeEmpty());

  QWidget window;
  // The window owns this row. It is created before window.show(), so it appears together with the
  // window and its button can be clicked.
  auto* second = new HvComboInputIpLineEdit(&window, 2, true);
  window.show();
  QSignalSpy deleted(second, &HvComboInputIpLineEdit::signalDelete);
  QTest::mouseClick(second->deleteButton(), Qt::LeftButton);
  // The click emits signalDelete, and the row itself lives on: the lines below still use it.
  EXPECT_EQ(deleted.count(), 1);
  second->showStartError(QStringLiteral("Required."));
  EXPECT_EQ(second->startError()->text(), QStringLiteral("Required."));
  // The interval is in milliseconds, so an error message stays for three seconds.
  EXPECT_EQ(second->errorTimer()->interval(), 3000);
}

}  // namespace
