/*
 * Sets up what the full-size pages share, all in the constructor: window icon, fixed size,
 * background picture and restyled caption buttons. A derived page such as CProgressDlg then only
 * adds its own controls.
 */
#include "SetupKit/CMainDlg.h"

#include <QFile>
#include <QIcon>

#include "SetupKit/HvDraw.h"
#include "SetupKit/SetupUtils.h"

namespace setup {

CMainDlg::CMainDlg(QWidget* parent) : CHvFrameDialog(parent) {
  m_logo = new CHvStatic(this);
  QImage icon;
  if (LoadPngResource(&icon, 128) == 1) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  m_nBackgroundWidth = kWidth;
  m_nBackgroundHeight = kHeight;
  ResizeDialog(kWidth, kHeight);
  SetCornerRadius(0);
  // A picture that fails to load only leaves the flag false; the page is still built at the same
  // size.
  m_bBackgroundImage = LoadPngResource(&m_pBackgroundImage, 11100) == 1;
  BuildBackgroundDC();
  const int close_ids[4] = {100, 100, 100, 100};
  const int minimize_ids[4] = {101, 101, 101, 101};
  CreateCaptionButtons(close_ids, minimize_ids);
  const uint32_t back[4] = {0xC9C9C9, 0x4D423F, 0x000000, 0x202020};
  for (CHvButton* b : {m_btnClose, m_btnMinimize}) {
    for (int i = 0; i < 4; ++i) b->m_crBack[i] = back[i];
    b->m_crBorder = 0x202020;
    b->m_nRadius = 0;
  }
  m_btnClose->MoveButton(777, 16, 28, 20);
  m_btnMinimize->MoveButton(743, 16, 28, 20);
  setWindowTitle(QStringLiteral("Omnel Config Tool"));
}

}  // namespace setup
