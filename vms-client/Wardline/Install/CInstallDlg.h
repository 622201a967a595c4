// The options page of a new installation: the installation folder (typed or
// browsed), the statement link, the language list and Install. Install checks
// the folder against the rules, each with its message, writes
// LanguageSetup.ini into it and ends the page with OK. Choosing a language
// ends the page with Cancel and asks the start-up to run again.
// GUI thread only.
#pragma once
#include <QString>

class QFileDialog;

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

  // What the folder browser tells its callback.
  enum BrowseEvent { kBrowseInit = 0, kBrowseSelectionChanged = 1, kBrowseValidateFailed = 2 };
  // The folder browser's callback: on init preselects data, on a selection
  // change puts the chosen folder into the browser's edit box, on a typed name
  // that is no folder tells the user and keeps the browser open.
  static void BrowseFolderCallback(QFileDialog* browser, int event, const QString& data);

 public slots:
  void OnInstallClicked();
  void OnBrowseClicked();
  void OnStatementClicked();
  void OnLanguageChanged(int position);
  // A close request: the page is cancelled 300 ms later.
  void OnClose();

 protected:
  void closeEvent(QCloseEvent* e) override;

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
