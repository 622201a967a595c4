#include "SetupKit/CMsgDlg.h"

#include <QGuiApplication>
#include <QScreen>

#include "SetupKit/HvDraw.h"
#include "SetupKit/SetupStrings.h"

namespace setup {

namespace {
MessageHook g_hook = nullptr;

// The page's measures: its width, the text's margins, the buttons' row.
constexpr int kPageWidth = 600;
constexpr int kSide = 24;  // left and right of the text and the buttons
constexpr int kTextTop = 20;
constexpr int kMinTextHeight = 54;  // two lines
constexpr int kTextToButtons = 12;
constexpr int kButtonHeight = 32;
constexpr int kButtonsToBottom = 22;
constexpr int kMinButtonWidth = 89;
constexpr int kButtonGap = 10;
constexpr int kLabelSpace = 12;  // at least, left and right of a button's label
}  // namespace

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
  SetCornerRadius(0);
  const QString face = QStringLiteral("Microsoft YaHei");
  m_text->SubclassDlgItemWithStyle(1112, this, {0xFFFFFF, 0x302F2E, 20, face, 0x240});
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
  m_btnOK->SetButtonText(LoadSetupString(m_nMode == 2 ? 166 : kSetupTextOk));
  m_btnCancel->SetButtonText(LoadSetupString(kSetupTextCancel));
  m_btnCancel->setVisible(m_nMode != 1);
  LayOut();
  setWindowTitle(QStringLiteral("Omnel Config Tool"));
}

void CMsgDlg::LayOut() {
  // The text as tall as its wrapped lines at the box's width (two lines at
  // least), the page as tall as the text leaves room for the buttons under
  // it; only a text taller than the screen's available area allows is set
  // in a smaller font.
  QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  const int area = s != nullptr ? s->availableGeometry().height() : kMinTextHeight;
  const int below = kTextToButtons + kButtonHeight + kButtonsToBottom;
  const QRect room(kSide, kTextTop, kPageWidth - 2 * kSide, qMax(kMinTextHeight, area - kTextTop - below));
  m_text->setGeometry(room.x(), room.y(), room.width(), kMinTextHeight);
  m_text->SetStaticText(m_strMessage);
  m_text->FitText(room);
  const int buttonsTop = m_text->geometry().bottom() + 1 + kTextToButtons;
  const int pageHeight = buttonsTop + kButtonHeight + kButtonsToBottom;

  // Both buttons one width, wide enough for the longer label with room on
  // either side; the main button before Cancel, as in the main program's
  // dialogs, and alone it takes the right-hand place.
  int label = m_btnOK->FullTextWidth();
  if (m_nMode != 1) label = qMax(label, m_btnCancel->FullTextWidth());
  const int w = qMax(kMinButtonWidth, label + 2 * kLabelSpace);
  const int right = kPageWidth - kSide;
  m_btnCancel->MoveButton(right - w, buttonsTop, w, kButtonHeight);
  m_btnOK->MoveButton(m_nMode == 1 ? right - w : right - 2 * w - kButtonGap, buttonsTop, w, kButtonHeight);

  m_nBackgroundWidth = kPageWidth;
  m_nBackgroundHeight = pageHeight;
  ResizeDialog(kPageWidth, pageHeight);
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
