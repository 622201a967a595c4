#pragma once
// Busy overlay: a frameless, translucent child that covers its parent, dims it with a light
// grey wash and loops an animation in its centre. Owned by its parent widget. GUI thread only.
#include <QDialog>
#include <QMovie>

class QLabel;

class HvProgressDialog : public QDialog {
  Q_OBJECT

 public:
  // An empty path selects the default animation, a negative size 60 pixels.
  HvProgressDialog(QWidget* parent, const QString& animationPath, int size);

  void startAndShow();
  void stopAndHide();

  QLabel* animationLabel() const { return m_animationLabel; }
  QMovie* animation() { return &m_animation; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* m_animationLabel;
  QMovie m_animation;
};
