// The small message page that stands in for the system message box: a text
// and, by mode, OK and Cancel (0), OK only (1) or "Upgrade" and Cancel (2).
// Ends with 1 for OK or "Upgrade", 2 for Cancel or a close request. The page
// grows to its text and its buttons to their labels.
// GUI thread only.
#pragma once
#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvFrameDialog.h"
#include "SetupKit/CHvStatic.h"

namespace setup {

class CMsgDlg : public CHvFrameDialog {
  Q_OBJECT
 public:
  explicit CMsgDlg(QWidget* parent = nullptr);
  // Applies the message and the mode; the caller sets both first.
  void SetupUi();

  CHvStatic* m_text = nullptr;
  CHvButton* m_btnOK = nullptr;
  CHvButton* m_btnCancel = nullptr;
  QString m_strMessage;
  int m_nMode = 0;

 private:
  // Places the text, sized to its wrapped lines, the buttons under it and
  // sizes the page round them.
  void LayOut();
};

// Shows the string-table text of id in mode 1 and waits for the page to end.
// A hook replaces the page (tests, headless runs): it gets id, text and mode
// and returns the page's result.
int RunMessage(int id, int mode);
// The same with a text the program took from a table of its own for id.
int RunMessageText(int id, const QString& text, int mode);
void ShowMessage(int id);
using MessageHook = int (*)(int id, const QString& text, int mode);
void SetMessageHook(MessageHook hook);

}  // namespace setup
