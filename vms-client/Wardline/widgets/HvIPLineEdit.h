#pragma once
// IPv4 address as four octet fields side by side; focus moves on after three digits or a
// dot and back on Backspace in an empty field. ipValue() puts the first octet in the low
// byte while setIpValue() takes it from the high byte (the two orders are opposite).
// Owns its fields. GUI thread only.
#include <QLineEdit>
#include <QWidget>

class QRegularExpressionValidator;

class HvIPLineEdit : public QWidget {
  Q_OBJECT

 public:
  explicit HvIPLineEdit(QWidget* parent = nullptr);

  // The four values joined with dots; an empty field counts as 0.
  QString ipText() const;
  // Four parts of 0 to 255 (a part that is not a number counts as 0); otherwise ignored.
  void setIpText(const QString& text);
  // Field 3 in the high byte down to field 0 in the low byte.
  quint32 ipValue() const;
  // The highest byte goes to field 0.
  void setIpValue(quint32 value);
  bool isComplete() const;
  void focusField(int index);
  QLineEdit* field(int index) { return &m_fields[index]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void slotIPTextChange(const QString& text);

 private:
  int indexOf(const QObject* object) const;

  QLineEdit m_fields[4];
  QRegularExpressionValidator* m_validator;
};
