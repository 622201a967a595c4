#pragma once
// One IP range row of the network-search dialog: a numbered label, start and end address
// editors, a delete button, and two error labels that clear themselves 3 s after the last
// error. Owns its editors, labels and timer. GUI thread only.
#include <QWidget>
#include <QtGlobal>

class QLabel;
class QPushButton;
class QTimer;
class HvInputIpLineEdit;

class HvComboInputIpLineEdit : public QWidget {
  Q_OBJECT

 public:
  HvComboInputIpLineEdit(QWidget* parent, int rangeNumber, bool showDelete);

  void setRangeNumber(int n);
  int rangeNumber() const { return m_rangeNumber; }
  qint64 startAddress() const;
  qint64 endAddress() const;
  bool isRangeEmpty() const;
  // Validates the row and shows the first error under its editor; an empty row is valid.
  bool checkRange();
  void setRange(quint32 start, quint32 end);
  void showStartError(const QString& text);

  HvInputIpLineEdit* startEdit() const { return startIpLineEdit; }
  HvInputIpLineEdit* endEdit() const { return endIpLineEdit; }
  QLabel* startError() const { return startErrorLabel; }
  QLabel* endError() const { return endErrorLabel; }
  QLabel* rangeLabel() const { return labelIpRangeNum; }
  QPushButton* deleteButton() const { return btnClose; }
  QTimer* errorTimer() const { return m_errorTimer; }

 signals:
  void signalDelete();

 public slots:
  void slotCloseButtonClicked();
  void slotHideErrorLabel();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void setupUi();
  void retranslateUi();
  void failWith(QLabel* label, const char* key);

  QLabel* labelIpRangeNum = nullptr;
  HvInputIpLineEdit* startIpLineEdit = nullptr;
  QLabel* labelContact = nullptr;
  HvInputIpLineEdit* endIpLineEdit = nullptr;
  QPushButton* btnClose = nullptr;
  QLabel* startErrorLabel = nullptr;
  QLabel* endErrorLabel = nullptr;
  QTimer* m_errorTimer = nullptr;
  int m_rangeNumber = 0;
};
