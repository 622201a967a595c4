// The options page of a new installation: the installation folder (typed or
// browsed), the statement link, the language list and Install. Install checks
// the folder against the rules, each with its message, writes
// LanguageSetup.ini into it and ends the page with OK. Choosing a language
// ends the page with Cancel and asks the start-up to run again.
// GUI thread only.
#pragma once
#include <QString>
#include <memory>

class Ui_CInstallDlg;

#include "Install/CFolderBrowser.h"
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
  ~CInstallDlg() override;
  void InitInstallFolder();
  // Runs the folder rules on the field's text; 0 when the folder is accepted,
  // else the message id shown.
  int CheckFolder();

  CHvEdit* FolderField() const;
  CHvButton* InstallButton() const;
  CHvButton* BrowseButton() const;
  CHvComboBox* LanguageList() const;
  CHvButton* StatementLink() const;

  // What the folder browser tells its callback.
  enum BrowseEvent { kBrowseInit = 0, kBrowseSelectionChanged = 1, kBrowseValidateFailed = 2 };
  // The folder browser's callback: on init preselects data, on a selection
  // change puts the chosen folder into the browser's edit box, on a typed name
  // that is no folder tells the user and disables the browser's OK (the
  // browser stays open).
  static void BrowseFolderCallback(CFolderBrowser* browser, int event, const QString& data);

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

  // The controls and their places are the form forms/CInstallDlg.ui.
  std::unique_ptr<Ui_CInstallDlg> ui;
};

}  // namespace setup
