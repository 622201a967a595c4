/*
 * Adds caption buttons to a page and switches its geometry between normal, maximized and full
 * screen. Maximizing and full screen are done by setting the geometry and are tracked in the two
 * flags, not in Qt's window state.
 */
#include "SetupKit/CHvFrameDialog.h"

#include <QScreen>

#include "SetupKit/HvDraw.h"
#include "SetupKit/SetupStrings.h"
#include "SetupKit/SetupUtils.h"

namespace setup {

CHvFrameDialog::CHvFrameDialog(QWidget* parent) : CHvDialogBase(parent) {}

void CHvFrameDialog::CreateCaptionButtons(const int close_images[4], const int minimize_images[4]) {
  auto make = [this](const int images[4], int id, QRect where, const QString& tip) {
    auto* b = new CHvButton(this);
    for (int i = 0; i < 4; ++i) {
      b->m_crBack[i] = Rgb(36, 38, 42);
      LoadPngResource(&b->m_pImages[i], images[i]);
    }
    b->m_crBehind = Rgb(36, 38, 42);
    b->m_nRadius = 0;
    b->m_bImageMode = true;
    SetControlId(b, id);
    b->MoveButton(where.x(), where.y(), where.width(), where.height());
    b->SetToolTipText(tip);
    b->show();
    b->raise();
    return b;
  };
  // Placed from the current width, so the page needs its size first: at width 400 the button
  // covers x 362 to 389, ten pixels short of the edge.
  m_btnClose = make(close_images, 100, QRect(width() - 38, 6, 28, 20), LoadSetupString(kSetupTextClose));
  connect(m_btnClose, &QAbstractButton::clicked, this, [this] { OnCancel(); });
  // Left of the visible area until the page places it.
  m_btnMinimize = make(minimize_images, 105, QRect(-38, 0, 28, 20), LoadSetupString(kSetupTextMinimize));
  connect(m_btnMinimize, &QAbstractButton::clicked, this, [this] { showMinimized(); });
}

void CHvFrameDialog::ToggleMaximized() {
  // Without this, the base class could move the page back to its remembered centre.
  ReleaseCentre();
  if (m_bMaximized) {
    showNormal();
    m_bMaximized = false;
  } else {
    if (QScreen* s = screen()) setGeometry(s->availableGeometry());
    m_bMaximized = true;
  }
}

void CHvFrameDialog::SetFullScreen(bool on) {
  ReleaseCentre();
  // Saved only on the way in, so a second call with true does not replace the rectangle to return
  // to.
  if (!m_bFullScreen) {
    zoomed_before_full_screen_ = m_bMaximized;
    rect_before_full_screen_ = geometry();
  }
  m_bFullScreen = on;
  if (on) {
    if (QScreen* s = screen()) setGeometry(s->geometry());
  } else {
    setGeometry(rect_before_full_screen_);
    if (zoomed_before_full_screen_) {
      if (QScreen* s = screen()) setGeometry(s->availableGeometry());
      m_bMaximized = true;
    }
  }
}

}  // namespace setup
