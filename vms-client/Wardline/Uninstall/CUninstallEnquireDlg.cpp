/*
 * Builds the page that asks before anything is deleted and turns its two buttons into the dialog's
 * result. The constructor does all the work: it styles and places the controls by fixed pixel
 * positions, fills in the texts for the current language and connects the clicks.
 * CUninstallApp::Run opens the progress page only when the result is kIdOk.
 */
#include "Uninstall/CUninstallEnquireDlg.h"

#include "SetupKit/HvDraw.h"
#include "SetupKit/InstallContext.h"
#include "Uninstall/UninstallTexts.h"

namespace setup {

CUninstallEnquireDlg::CUninstallEnquireDlg(QWidget* parent) : CMainDlg(parent) {
  const QString face = QStringLiteral("Microsoft YaHei");
  // The logo where every other page of both programs has it.
  m_logo->SubclassDlgItemWithStyle(1000, this, {0, 0xFFFFFF, 16, face, 0x20, 0, 0, 103});
  m_logo->m_bFillBackground = false;
  m_logo->setGeometry(34, 40, 120, 16);
  auto* picture = new CHvStatic(this);
  picture->SubclassDlgItemWithStyle(1012, this, {0, 0xFFFFFF, 20, face, 0x20, 0, 0, 11104});
  picture->m_bFillBackground = false;
  // Centred on the 820-pixel page: 367 + 86 = 453, which leaves 367 on the right.
  picture->setGeometry(367, 159, 86, 86);
  warning_ = new CHvStatic(this);
  warning_->SubclassDlgItemWithStyle(1005, this, {kTextGrey, 0xFFFFFF, 18, face, 0x220});
  warning_->m_bFillBackground = false;
  warning_->setGeometry(160, 265, 500, 50);
  // The whole question between the picture (bottom at 245) and the buttons (top
  // at 372), a clear gap from each: a longer text grows downwards, not into the picture.
  warning_->SetFitRoom(QRect(60, 261, 700, 101));
  uninstall_ = new CHvButton(this);
  uninstall_->SubclassDlgItemWithStyle(1002, this,
                                       {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                        {0xECE7AC, kAccent, kAccentHover, kAccentHover},
                                        {0, 0, 0, 0},
                                        0xEBEBEA,
                                        0xFFFFFF,
                                        22,
                                        face,
                                        2,
                                        0});
  uninstall_->m_pParentBackground = &m_dcBackground;
  uninstall_->MoveButton(202, 372, 188, 42);
  cancel_ = new CHvButton(this);
  cancel_->SubclassDlgItemWithStyle(1001, this,
                                    {{0x999999, 0x333333, 0x333333, 0x333333},
                                     {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                     {0, 0, 0, 0},
                                     0xCCCCCC,
                                     0xFFFFFF,
                                     22,
                                     face,
                                     2,
                                     15});
  cancel_->m_pParentBackground = &m_dcBackground;
  // The two buttons are centred as a pair: 202 to 390 and 430 to 618, 40 apart, with 202 left on
  // each side. A change to one width or position has to be balanced in the other.
  cancel_->MoveButton(430, 372, 188, 42);
  // The texts are chosen once, here, so CurrentLanguage must be settled before the page is
  // constructed.
  const UninstallConfirmText& t = ConfirmTextFor(GetInstallContext().CurrentLanguage);
  warning_->SetStaticText(QString::fromUtf8(t.warning));
  uninstall_->SetButtonText(QString::fromUtf8(t.uninstall));
  cancel_->SetButtonText(QString::fromUtf8(t.cancel));
  connect(uninstall_, &QAbstractButton::clicked, this, [this] { OnOK(); });
  connect(cancel_, &QAbstractButton::clicked, this, [this] { OnCancel(); });
}

}  // namespace setup
