#include "SetupKit/CMsgDlg.h"

#include "SetupKit/HvDraw.h"
#include "SetupKit/SetupStrings.h"

namespace setup {

namespace {
MessageHook g_hook = nullptr;
}

void SetMessageHook(MessageHook hook) { g_hook = hook; }

CMsgDlg::CMsgDlg(QWidget* parent) : CHvFrameDialog(parent) {
  m_text = new CHvStatic(this);
  m_btnOK = new CHvButton(this);
  m_btnCancel = new CHvButton(this);
  connect(m_btnOK, &QAbstractButton::clicked, this, [this] { OnOK(); });
  connect(m_btnCancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
}

void CMsgDlg::SetupUi() {
  m_crBackground = 0x302F2E;
  m_nBackgroundWidth = 600;
  m_nBackgroundHeight = 140;
  ResizeDialog(600, 140);
  SetCornerRadius(0);
  const QString face = QStringLiteral("Microsoft YaHei");
  m_text->SubclassDlgItemWithStyle(1112, this, {0xFFFFFF, 0x302F2E, 20, face, 0x240});
  m_text->SetStaticText(m_strMessage);
  m_text->setGeometry(24, 20, 552, 54);
  m_btnOK->SubclassDlgItemWithStyle(1, this,
                                    {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                     {0x645A23, kAccent, kAccentHover, kAccentHover},
                                     {0, 0, 0, 0},
                                     0x302F2E,
                                     0x302F2E,
                                     18,
                                     face,
                                     0,
                                     15});
  m_btnCancel->SubclassDlgItemWithStyle(2, this,
                                        {{0xD6CB4A, 0xD6CB4A, 0xD6CB4A, 0xD6CB4A},
                                         {0x000000, 0x302F2E, 0x2D2C1F, 0x2D2C1F},
                                         {0, 0, 0, 0},
                                         0xD6CB4A,
                                         0xD6CB4A,
                                         18,
                                         face,
                                         0,
                                         15});
  m_btnOK->SetButtonText(LoadSetupString(kSetupTextOk));
  m_btnCancel->SetButtonText(LoadSetupString(kSetupTextCancel));
  if (m_nMode == 0 || m_nMode == 1 || m_nMode == 2) {
    // The main button before Cancel, as in the main program's dialogs; alone,
    // it takes the right-hand place.
    m_btnOK->MoveButton(m_nMode == 1 ? 487 : 388, 86, 89, 32);
    m_btnCancel->MoveButton(487, 86, 89, 32);
    m_btnCancel->setVisible(m_nMode != 1);
    if (m_nMode == 2) m_btnOK->SetButtonText(LoadSetupString(166));
  }
  setWindowTitle(QStringLiteral("Omnel Config Tool"));
}

int RunMessage(int id, int mode) { return RunMessageText(id, LoadSetupString(id), mode); }

int RunMessageText(int id, const QString& text, int mode) {
  if (g_hook != nullptr) return g_hook(id, text, mode);
  CMsgDlg page;
  page.m_strMessage = text;
  page.m_nMode = mode;
  page.SetupUi();
  return page.exec();
}

void ShowMessage(int id) { RunMessage(id, 1); }

}  // namespace setup
