// Shows a demo page with the kit's controls on a real display (run under
// xvfb-run) and saves a screenshot of it for review: demo <out.png>.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvEdit.h"
#include "SetupKit/CHvProgressCtrl.h"
#include "SetupKit/CHvStatic.h"
#include "SetupKit/CMainDlg.h"
#include "SetupKit/HvDraw.h"
#include "shell/QtLeakSuppressions.h"


// Builds the page with fixed sample values, shows it and lets a timer take the picture inside the
// event loop. Returns 0 when the picture was saved, 2 without a file name and 1 otherwise.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Checked after QApplication has taken its own options out of argc and argv, so argv[1] is the
  // output path.
  if (argc < 2) return 2;
  setup::CMainDlg page;
  page.m_crBackground = setup::Rgb(48, 47, 46);
  const QString face = QStringLiteral("Sans");
  // The page is the parent of the controls and deletes them, so none is freed here.
  auto* title = new setup::CHvStatic(&page);
  title->SubclassDlgItemWithStyle(1001, &page, {0xFFFFFF, setup::Rgb(48, 47, 46), 28, face, 0x21});
  title->SetStaticText(QStringLiteral("Omnel Config Tool"));
  title->setGeometry(0, 60, 820, 50);
  auto* edit = new setup::CHvEdit(&page);
  // Set before the styling, as the edit gives this rectangle to its frame and keeps a field 10
  // pixels narrower on each side.
  edit->setGeometry(160, 200, 500, 36);
  edit->SubclassDlgItemWithStyle(1002, &page, 16, face, true, false, setup::kInputAny);
  edit->m_strCue = QStringLiteral("/opt/Halvern/Omnel Config Tool");
  auto* bar = new setup::CHvProgressCtrl(&page);
  // Hex takes RRGGBB, while the bare numbers already have red in the low byte.
  bar->SubclassDlgItemWithStyle(1008, &page, setup::Hex(0x4ACBD6), setup::Hex(0x3E4250), 0x2E2F30, 0xFFFFFF, false);
  bar->setGeometry(82, 332, 656, 8);
  bar->SetPos(64);
  auto* install = new setup::CHvButton(&page);
  install->SubclassDlgItemWithStyle(1, &page,
                                    {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                     {0xACE7EC, setup::Hex(0x4ACBD6), 0xE5DB43, 0xE5DB43},
                                     {0, 0, 0, 0},
                                     0x302F2E,
                                     setup::Rgb(48, 47, 46),
                                     20,
                                     face,
                                     4,
                                     0});
  install->SetButtonText(QStringLiteral("Install"));
  // Centred on a width of 820: 316 + 188 + 316.
  install->MoveButton(316, 400, 188, 42);
  auto* tab = new setup::CHvButton(&page);
  tab->SubclassDlgItemWithStyle(2, &page,
                                {{0, 0, 0, 0},
                                 {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                 {0, 0, 0, 0},
                                 0x202020,
                                 0xFFFFFF,
                                 16,
                                 face,
                                 0,
                                 setup::kBorderNormal});
  // A checked button draws as pressed, so this is the text colour the tab shows. It replaces one
  // entry of the style and therefore follows the styling call.
  tab->m_crText[setup::kStatePressed] = setup::Rgb(90, 126, 230);
  tab->m_bSelectionBar = true;
  tab->m_bChecked = true;
  tab->SetButtonText(QStringLiteral("Statement"));
  tab->MoveButton(340, 470, 140, 40);
  page.show();
  // Stays 1 if the loop ends before the timer fires.
  int rc = 1;
  // The captured locals outlive the call, since exec below blocks in this same scope.
  QTimer::singleShot(200, [&] {
    QPixmap shot = page.grab();
    rc = (!shot.isNull() && shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) ? 0 : 1;
    app.quit();
  });
  app.exec();
  return rc;
}
