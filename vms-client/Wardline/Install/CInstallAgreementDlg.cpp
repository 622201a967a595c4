/*
 * Builds the dialog that shows the privacy statement during setup. The constructor does nearly all
 * the work: it fixes the size, creates the buttons, has an HTML view made and loads the statement
 * into it, then wires the clicks. GetStatementFilePath() picks the file from the shared install
 * context, so the temp folder and current language must be set there before the dialog is
 * constructed.
 */
#include "Install/CInstallAgreementDlg.h"

#include <QFileInfo>
#include <QLabel>

#include "SetupKit/HvDraw.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/SetupPaths.h"

namespace setup {

// The statement of the current language as the start-up released it; the English
// one where that language has none.
QString GetStatementFilePath() {
  const InstallContext& c = GetInstallContext();
  // Only the language's own file is tested for existence; the English path is returned untested.
  const QString own = JoinPath(c.TempDir, PrivacyFileName(c.CurrentLanguage));
  return QFileInfo::exists(own) ? own : JoinPath(c.TempDir, QStringLiteral("EnglishPrivacy.html"));
}

CInstallAgreementDlg::CInstallAgreementDlg(QWidget* parent) : CHvFrameDialog(parent) {
  // Inside the installer's page (820 x 560) that it covers, with a frame
  // that sets it off from the white page under it.
  m_nBackgroundWidth = 690;
  m_nBackgroundHeight = 500;
  // The positions below are fixed numbers for 690 x 500, so a new size means changing them too.
  // The close icon (650 + 16), OK (577 + 89) and the statement (24 + 642) all end at x = 666,
  // leaving 24 on the right.
  ResizeDialog(690, 500);
  SetCornerRadius(0);
  m_bFrame = true;
  m_crFrame = Hex(0xB0B4B8);
  const QString face = QStringLiteral("Microsoft YaHei");
  close_ = new CHvIconButton(this);
  close_->SubclassDlgItemWithStyle(1022, this,
                                   IconButtonStyle{{0, 0, 0, 0},
                                                   {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                                   {177, 177, 177, 177},
                                                   0,
                                                   0,
                                                   16,
                                                   16,
                                                   0,
                                                   0,
                                                   12,
                                                   face,
                                                   0,
                                                   {0, 0, 0, 0}});
  close_->MoveButton(650, 10, 16, 16);
  ok_ = new CHvButton(this);
  ok_->SubclassDlgItemWithStyle(1021, this,
                                {{Hex(0x999999), Hex(0x000000), kAccent, kAccent},
                                 {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                 {0, 0, 0, 0},
                                 Hex(0xEAEBEB),
                                 0xFFFFFF,
                                 18,
                                 face,
                                 0,
                                 15});
  ok_->SetButtonText(tr("OK"));
  ok_->MoveButton(577, 450, 89, 32);
  check_ = new CHvIconButton(this);
  check_->SubclassDlgItemWithStyle(1020, this,
                                   IconButtonStyle{{0, 0, 0, 0},
                                                   {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                                   {170, 170, 170, 170},
                                                   0,
                                                   7,
                                                   16,
                                                   16,
                                                   24,
                                                   5,
                                                   18,
                                                   face,
                                                   0,
                                                   {172, 172, 172, 172}});
  check_->setGeometry(24, 451, 500, 30);
  check_->m_bChecked = m_nAgreement != 0;
  check_->hide();
  // The call that creates the view is given the dialog, not this label, so the label needs its id
  // and geometry before that call.
  auto* placeholder = new QLabel(this);
  SetControlId(placeholder, -1);
  placeholder->setGeometry(24, 40, 642, 394);
  view_ = CHvHtmlView::CreateInPlaceOfStatic(this);
  // Without a view, construction goes on and no statement is loaded. The file is chosen once, for
  // the language current at this moment.
  if (view_ != nullptr) view_->ShowFile(GetStatementFilePath());
  // The close icon and OK run the same handler, so closing by the icon counts as OK.
  connect(close_, &QAbstractButton::clicked, this, [this] { OnOK(); });
  connect(ok_, &QAbstractButton::clicked, this, [this] { OnOK(); });
  setWindowTitle(QStringLiteral("Omnel Config Tool"));
}

}  // namespace setup
