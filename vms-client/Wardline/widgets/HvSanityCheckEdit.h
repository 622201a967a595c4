#pragma once
// Password field with an error area above it (warning icon and red text) that appears when
// the owner reports an invalid value and clears when the field gets the focus again. The
// icon height is the unit of its vertical geometry. Owns its children. GUI thread only.
#include <QSize>
#include <QWidget>

class QLabel;
class QSpacerItem;
class HvPasswordLineEdit;

class HvSanityCheckEdit : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)

 public:
  HvSanityCheckEdit(QWidget* parent, const QSize& iconSize);

  HvPasswordLineEdit* lineEdit() const { return m_edit; }
  QString placeholderText() const;
  void setPlaceholderText(const QString& text);
  void showError(const QString& message);
  void clearError();
  void setTipVisible(bool visible);
  void setTwoLineTip(bool twoLines);
  void setStyleSheets(const QString& normal, const QString& error);
  void setIconSize(const QSize& size) { m_iconSize = size; }
  void setIconStyleSheet(const QString& styleSheet);
  void removeLastChar();
  void deleteBeforeCursor();

  QLabel* iconLabel() const { return m_iconLabel; }
  QLabel* messageLabel() const { return m_messageLabel; }
  int topSpace() const;
  int iconSpace() const;
  bool inError() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int unit() const { return m_iconSize.height(); }
  int oneLineHeight() const { return static_cast<int>(1.5 * unit()); }

  bool m_tipVisible = true;
  bool m_twoLineTip = false;
  QString m_normalStyle;
  QString m_errorStyle;
  QLabel* m_iconLabel;
  QLabel* m_messageLabel;
  HvPasswordLineEdit* m_edit;
  QSpacerItem* m_topSpacer;
  QSpacerItem* m_iconSpacer;
  QSize m_iconSize;
};
