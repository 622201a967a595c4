/*
 * Lays a translucent wash and a scaled, repeating animation over the parent widget. The
 * constructor prepares the movie but does not run it; startAndShow() and stopAndHide() switch
 * animation and visibility together. Size and centring are settled in resizeEvent().
 */
#include "widgets/HvProgressDialog.h"

#include <QLabel>
#include <QPainter>

namespace {
const char kDefaultAnimation[] = ":/Wardline/Resources/loading_1.gif";
constexpr int kDefaultSize = 60;
}  // namespace

HvProgressDialog::HvProgressDialog(QWidget* parent, const QString& animationPath, int size) : QDialog(parent) {
  // Frameless alone makes the dialog a plain child of its parent rather than a window.
  setWindowFlags(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setObjectName(QStringLiteral("busyOverlay"));
  m_animationLabel = new QLabel(this);
  m_animationLabel->setObjectName(QStringLiteral("busyAnimationLabel"));
  setModal(false);
  const QString path = animationPath.isEmpty() ? QString::fromLatin1(kDefaultAnimation) : animationPath;
  // Only a negative size selects the default; 0 is taken as given.
  const int side = size < 0 ? kDefaultSize : size;
  m_animation.setFileName(path);
  m_animation.setScaledSize(QSize(side, side));
  m_animationLabel->setFixedSize(side, side);
  m_animationLabel->setAttribute(Qt::WA_TranslucentBackground);
  // Restarts a movie whose file sets a finite loop count; stop() does not emit finished, so
  // stopAndHide() still ends it.
  connect(&m_animation, &QMovie::finished, &m_animation, &QMovie::start);
  m_animationLabel->setMovie(&m_animation);
}

void HvProgressDialog::startAndShow() {
  m_animation.start();
  show();
}

void HvProgressDialog::stopAndHide() {
  m_animation.stop();
  hide();
}

void HvProgressDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(204, 204, 204, 60));
}

void HvProgressDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A size unlike the parent's brings another resize, which ends once the two agree. In a parent
  // of 400 by 300 a 60 pixel label lands at 170, 120.
  if (QWidget* parent = parentWidget()) setFixedSize(parent->size());
  m_animationLabel->move((width() - m_animationLabel->width()) / 2, (height() - m_animationLabel->height()) / 2);
}
