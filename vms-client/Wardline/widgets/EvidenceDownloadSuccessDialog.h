#pragma once
// Frameless notice that a download finished: shows the folder it was saved in and offers
// "Open" (today's download folder in the desktop's file browser) and "Cancel". The kit
// cannot reach the application's context: the owner names where the external data folder
// is (without a source "Open" only closes). Every hide emits signalHideWidget.
// GUI thread only.
#include <functional>
#include <memory>

#include "widgets/HvBaseDialog.h"

class QLabel;
class QPushButton;
class Ui_EvidenceDownloadSuccessDialog;

class EvidenceDownloadSuccessDialog : public HvBaseDialog {
  Q_OBJECT

 public:
  explicit EvidenceDownloadSuccessDialog(QWidget* parent);
  ~EvidenceDownloadSuccessDialog() override;

  // Source of the external data folder, asked each time "Open" is pressed; the
  // window that shows the notice names it.
  void setExternalDataPathSource(std::function<QString()> source) { m_dataPathSource = std::move(source); }
  void setFilePath(const QString& path);
  // The day's download folder under base: base, one separator, yyyyMMdd, a separator.
  static QString dayFolder(const QString& base, const QDate& day);

  QLabel* pathLabel() const;
  QPushButton* openButton() const;
  QPushButton* cancelButton() const;
  QPushButton* closeButton() const;

 signals:
  void signalHideWidget();

 public slots:
  void slotCancelButtonClicked();
  void slotOKButtonClicked();
  void slotOpenFileButtonClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The window is the form forms/EvidenceDownloadSuccessDialog.ui.
  std::unique_ptr<Ui_EvidenceDownloadSuccessDialog> ui;
  std::function<QString()> m_dataPathSource;
};
