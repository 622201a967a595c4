// The options page's folder browser: the toolkit's own folder dialog (never the
// desktop's, whose typed name would not be ours to check), with a field for a
// typed name. Accepting a name that is not an existing folder keeps the
// browser open and reports it through signalValidateFailed; the name the
// field holds is resolved against the folder shown. GUI thread only.
#pragma once
#include <QFileDialog>

class QPushButton;

namespace setup {

class CFolderBrowser : public QFileDialog {
  Q_OBJECT
 public:
  CFolderBrowser(QWidget* parent, const QString& title);
  // The folder the field names, or the folder shown when the field is empty.
  QString ChosenFolder() const;
  QPushButton* OkButton() const;

 public slots:
  void accept() override;

 signals:
  void signalValidateFailed(const QString& typed);
};

}  // namespace setup
