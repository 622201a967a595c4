#pragma once
// IPv4 address editor: a read-only line edit hosting four octet fields with dots between
// them; typing moves the focus between the fields the way an address is typed. The address
// reads MSB-first (first octet in the top byte). Owns its fields. GUI thread only.
#include <QColor>
#include <QLineEdit>
#include <QtGlobal>

class HvInputIpLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit HvInputIpLineEdit(QWidget* parent);

  bool isIpEmpty() const;
  // Whole address valid, or all four fields empty.
  bool isIpValid() const;
  // The address as an unsigned 32-bit number (octets read as decimal), or -1.
  qint64 ipAddress() const;
  void setIpAddress(quint32 address);
  // Sets the four fields from a valid address text; otherwise warns and keeps them.
  void setIpText(const QString& text);
  // The joined fields, or empty when all four are empty.
  QString ipText() const;
  void clearIp();
  // 0 to 3 for the four fields, -1 for anything else.
  int octetIndex(const QObject* widget) const;
  QLineEdit* octetField(int index) const { return m_fields[index]; }

  static bool isIpAddressText(const QString& text);
  // Four decimal octets of a valid address text (leading zeros are decimal, not octal).
  static quint32 addressOfText(const QString& text);

 signals:
  void signalLineEditTextChanged();

 public slots:
  void slotIpTextChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString joinedText() const;
  void setFields(const QStringList& parts);
  void focusField(int index, int cursor, bool selectAll);
  bool filterKey(int f, QKeyEvent* key);
  // Blue while one of the fields has the focus, grey otherwise.
  QColor frameColour() const;

  QLineEdit* m_fields[4] = {};
  bool fieldFocused_ = false;
};
