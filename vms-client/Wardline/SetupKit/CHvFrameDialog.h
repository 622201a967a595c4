// A setup page with drawn caption buttons (Close, Minimize), maximizing to the
// screen's available area and a full-screen mode. GUI thread only.
#pragma once
#include <QRect>

#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvDialogBase.h"

namespace setup {

class CHvFrameDialog : public CHvDialogBase {
  Q_OBJECT
 public:
  explicit CHvFrameDialog(QWidget* parent = nullptr);
  // Four PNG ids each, in the order disabled, normal, pressed, hover.
  void CreateCaptionButtons(const int close_images[4], const int minimize_images[4]);
  void SetFullScreen(bool on);
  void ToggleMaximized();

  CHvButton* m_btnClose = nullptr;
  CHvButton* m_btnMinimize = nullptr;
  bool m_bFullScreen = false;
  bool m_bMaximized = false;

 private:
  bool zoomed_before_full_screen_ = false;
  QRect rect_before_full_screen_;
};

}  // namespace setup
