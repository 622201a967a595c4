/*
 * Narrows the toolkit's file dialog to picking one folder, and puts its own folder test in
 * accept() ahead of the base class's.
 */
#include "Install/CFolderBrowser.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>

namespace setup {

CFolderBrowser::CFolderBrowser(QWidget* parent, const QString& title) : QFileDialog(parent, title) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly, true);
}

QString CFolderBrowser::ChosenFolder() const { return selectedFiles().value(0); }

// Looked up by its standard Open role, not by its label; null when the dialog has no button box,
// so callers must check.
QPushButton* CFolderBrowser::OkButton() const {
  auto* buttons = findChild<QDialogButtonBox*>();
  return buttons == nullptr ? nullptr : buttons->button(QDialogButtonBox::Open);
}

void CFolderBrowser::accept() {
  // Return in the field comes here even while the toolkit shows OK disabled.
  const QString typed = ChosenFolder();
  if (!QFileInfo(typed).isDir()) {
    emit signalValidateFailed(typed);
    return;
  }
  QFileDialog::accept();
}

}  // namespace setup
