// The uninstaller's confirmation page: the warning about local recordings and
// Uninstall (result 1) or Cancel (result 2). GUI thread only.
#pragma once
#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvStatic.h"
#include "SetupKit/CMainDlg.h"

namespace setup {

class CUninstallEnquireDlg : public CMainDlg {
  Q_OBJECT
 public:
  explicit CUninstallEnquireDlg(QWidget* parent = nullptr);
  CHvButton* UninstallButton() const { return uninstall_; }
  CHvButton* CancelButton() const { return cancel_; }
  CHvStatic* Warning() const { return warning_; }

 private:
  CHvStatic* warning_ = nullptr;
  CHvButton* uninstall_ = nullptr;
  CHvButton* cancel_ = nullptr;
};

}  // namespace setup
