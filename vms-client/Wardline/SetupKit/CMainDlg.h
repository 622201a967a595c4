// Base of the full-size setup pages: 820 x 570 with the product picture as
// background and the Close and Minimize caption buttons. GUI thread only.
#pragma once
#include "SetupKit/CHvFrameDialog.h"
#include "SetupKit/CHvStatic.h"

namespace setup {

class CMainDlg : public CHvFrameDialog {
  Q_OBJECT
 public:
  explicit CMainDlg(QWidget* parent = nullptr);
  // The page's size: the largest of the setup pages.
  static constexpr int kWidth = 820;
  static constexpr int kHeight = 570;
  CHvStatic* m_logo = nullptr;
};

}  // namespace setup
