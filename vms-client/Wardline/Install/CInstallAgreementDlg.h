// The statement page opened from the options page: shows the released
// statement document; its OK and close buttons both end it. GUI thread only.
#pragma once
#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvFrameDialog.h"
#include "SetupKit/CHvHtmlView.h"
#include "SetupKit/CHvIconButton.h"

namespace setup {

// The current language's statement in TempDir, else "EnglishPrivacy.html" there.
QString GetStatementFilePath();

class CInstallAgreementDlg : public CHvFrameDialog {
  Q_OBJECT
 public:
  explicit CInstallAgreementDlg(QWidget* parent = nullptr);
  CHvHtmlView* View() const { return view_; }
  int m_nAgreement = 0;

 private:
  CHvIconButton* close_ = nullptr;
  CHvButton* ok_ = nullptr;
  CHvIconButton* check_ = nullptr;
  CHvHtmlView* view_ = nullptr;
};

}  // namespace setup
