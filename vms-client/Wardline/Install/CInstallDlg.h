// The options page of a new installation: the installation folder (typed or
// browsed), the statement link, the language list and Install. Install checks
// the folder against the rules, each with its message, writes
// LanguageSetup.ini into it and ends the page with OK. Choosing a language
// ends the page with Cancel and asks the start-up to run again.
// GUI thread only.
#pragma once
#include <QString>

#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvComboBox.h"
#include "SetupKit/CHvEdit.h"
#include "SetupKit/CHvIconButton.h"
#include "SetupKit/CHvStatic.h"
#include "SetupKit/CMainDlg.h"

namespace setup {

class CInstallDlg : public CMainDlg {
  Q_OBJECT
 public:
  explicit CInstallDlg(QWidget* parent = nullptr);
  void InitInstallFolder();
  // Runs the folder rules on the field's text; 0 when the folder is accepted,
  // else the message id shown.
  int CheckFolder();

  CHvEdit* FolderField() const { return folder_; }
  CHvButton* InstallButton() const { return install_; }
  CHvComboBox* LanguageList() const { return language_; }
  CHvButton* StatementLink() const { return statement_; }

 public slots:
  void slotInstallClicked();
  void slotBrowseClicked();
  void slotStatementClicked();
  void slotLanguageChanged(int position);

 private:
  void SetupUi();
  void RetranslateUi();

  CHvStatic* title_ = nullptr;
  CHvStatic* picture_ = nullptr;
  CHvStatic* arrow_ = nullptr;
  CHvButton* install_ = nullptr;
  CHvStatic* folder_label_ = nullptr;
  CHvEdit* folder_ = nullptr;
  CHvButton* browse_ = nullptr;
  CHvStatic* language_label_ = nullptr;
  CHvComboBox* language_ = nullptr;
  CHvButton* statement_ = nullptr;
  CHvStatic* agreement_label_ = nullptr;
  CHvIconButton* agreement_check_ = nullptr;
};

}  // namespace setup
