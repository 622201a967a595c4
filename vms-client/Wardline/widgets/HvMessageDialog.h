#pragma once
// Small frameless notice with rounded corners: one centred, wrapped message (free text or
// the text of a VMS service result code) and a "Confirm" button; dragged by its upper
// area. GUI thread only.
#include <memory>

#include "widgets/HvBaseDialog.h"
#include "widgets/HvWindowDragger.h"

class QLabel;
class QPushButton;
class Ui_HvMessageDialog;

class HvMessageDialog : public HvBaseDialog {
  Q_OBJECT

 public:
  explicit HvMessageDialog(QWidget* parent);
  ~HvMessageDialog() override;

  void setErrorCode(int code);
  void setMessage(const QString& text);
  // Text shown for a result code.
  static QString textForCode(int code);

  QLabel* messageLabel() const;
  QPushButton* okButton() const;
  QRect dragArea() const { return m_dragger.area(); }

 public slots:
  void slotOKButtonClicked();
  void slotCancelButtonClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The window is the form forms/HvMessageDialog.ui.
  std::unique_ptr<Ui_HvMessageDialog> ui;
  HvWindowDragger m_dragger{this};
};
