// The installer's language list under a real pointer wheel (xdotool) on a
// virtual X display with a window manager, as a person meets the options page
// of the installer as delivered: the wheel over the closed list while another
// control has the focus changes nothing; once the list has the focus (by Tab),
// the same wheel changes the language and the start-up runs again in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QWheelEvent>

#include "Install/CInstallApp.h"
#include "Install/CInstallDlg.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupDisplay.h"
#include "mainwindow_screens/display_support.h"
#include "shell/QtLeakSuppressions.h"
#include "support/setup_sandbox.h"
#include "support/setup_script.h"

using installsupport::PageScript;

namespace {

// Runs xdotool with the words given; true when it ended well.
bool Pointer(const QStringList& words) { return QProcess::execute(QStringLiteral(XDOTOOL), words) == 0; }

// Counts the wheel events the display delivers to one widget: the sign that a
// wheel turned by xdotool has reached the program.
class WheelsAt : public QObject {
 public:
  explicit WheelsAt(QWidget* target) : target_(target) { qApp->installEventFilter(this); }
  ~WheelsAt() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == target_ && e->type() == QEvent::Wheel) ++count;
    return false;
  }

 private:
  QWidget* target_;
};

// One notch towards the user over the middle of w; true once w has received it.
bool WheelDownOver(QWidget* w, WheelsAt* seen) {
  const int before = seen->count;
  const QPoint at = w->mapToGlobal(w->rect().center());
  if (!Pointer({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "5"})) return false;
  return QTest::qWaitFor([&] { return seen->count > before; }, 10000);
}

// Tabs through the page until the list has the focus; true when it has.
bool TabToList(setup::CInstallDlg* page) {
  for (int step = 0; step < 20 && QApplication::focusWidget() != page->LanguageList(); ++step) {
    QWidget* before = QApplication::focusWidget();
    if (!Pointer({"key", "Tab"})) return false;
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 5000)) return false;
  }
  return QApplication::focusWidget() == page->LanguageList();
}

// The walk over the first options page: the wheel with the focus where the
// page puts it, then with the focus on the list.
void Walk(setup::CInstallDlg* page) {
  const setup::InstallContext& c = setup::GetInstallContext();
  // The window manager gives the new page the keyboard, to whichever of its
  // controls takes it at opening.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->isActiveWindow(); }, 10000));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget()));
  ASSERT_NE(QApplication::focusWidget(), page->LanguageList());
  WheelsAt seen(page->LanguageList());

  // The pointer resting on the closed list, the focus elsewhere.
  ASSERT_TRUE(WheelDownOver(page->LanguageList(), &seen));
  QApplication::processEvents();
  EXPECT_EQ(page->LanguageList()->currentIndex(), 0);
  EXPECT_EQ(c.CurrentLanguage, 1033);
  EXPECT_NE(QApplication::focusWidget(), page->LanguageList());
  ASSERT_EQ(c.RestartFlag, 0);

  // With the focus on the list the wheel is the list's.
  ASSERT_TRUE(TabToList(page));
  ASSERT_TRUE(WheelDownOver(page->LanguageList(), &seen));
  EXPECT_EQ(c.CurrentLanguage, 1046);
  EXPECT_EQ(c.RestartFlag, 1);
}

TEST(InstallerLanguageWheel, TurnsTheListOnlyWhileItHasTheFocus) {
  testsupport::SetupSandbox box;
  box.Set("LANG", "en_US.UTF-8");
  box.Write("/home/tester/.local/share/Halvern/Omnel Config Tool/Language.ini", "0x409");
  const setup::InstallContext& c = setup::GetInstallContext();
  std::vector<QString> installTexts;
  PageScript options("setup::CInstallDlg", [&](QDialog* d) {
    auto* page = static_cast<setup::CInstallDlg*>(d);
    installTexts.push_back(page->InstallButton()->text());
    if (installTexts.size() > 1) {
      EXPECT_EQ(page->LanguageList()->currentIndex(), 1);
      page->OnCancel();
      return;
    }
    Walk(page);
    if (c.RestartFlag == 0) page->OnCancel();  // else the page is closing for the new language
  });
  setup::CInstallApp app;
  app.Run();
  // The start-up ran again, in the language the wheel chose.
  EXPECT_EQ(installTexts, (std::vector<QString>{"Install", "Instalar"}));
  setup::ReleaseSingleInstance();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");  // real windows on the virtual display
  ::testing::InitGoogleTest(&argc, argv);
  setup::SetupApplication display(argc, argv);  // as the installer opens the display
  screens::DesktopRun desktop;
  if (!desktop.start()) {
    fprintf(stderr, "the desktop %s did not start\n", qPrintable(screens::Desktop()));
    return 1;
  }
  return RUN_ALL_TESTS();
}
