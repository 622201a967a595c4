/*
 * Runs a small pop-up with two entries whose width follows their texts. Every text or width change
 * ends in fitWidthToTexts(), which measures both full texts, fixes the width, rebuilds the
 * built-in styles for it and only then puts the possibly shortened texts on the buttons. The full
 * texts are kept in m_texts, since a button may show only part of its own. Index 0 and 1 mean the
 * same entry in the texts, icons, style flags and click signal.
 */
#include "widgets/LoginServiceChangeWidget.h"

#include <QColor>
#include <QEvent>
#include <QFontMetrics>

#include "ui_LoginServiceChangeWidget.h"
#include "widgets/HvComposition.h"

namespace {

// The entry's text starts kTextStartPx into the button and its icon is
// centred kIconCentrePx in: the box is pulled left by a negative margin so
// that "background-position: center" lands the icon there for any width.
constexpr int kTextStartPx = 42;
constexpr int kIconCentrePx = 21;
constexpr int kRightPadPx = 16;
// Limit for growth through texts only; a designed width above it is kept.
constexpr int kWidestPopupPx = 420;
// The style sheet in entryStyle() writes this size out as 13px, so the two must change together or
// the texts are measured in the wrong size.
constexpr int kEntryFontPx = 13;
const char* const kIcons[2] = {"cloudLogo.svg", "localLogo.svg"};

// For a 178 pixel button, pull is 178 - 42 = 136. The box then runs from -136 to 178, its centre
// is at 21, where the icon goes, and the left padding of 136 + 42 brings the text back to 42.
QString entryStyle(const char* icon, bool hoverBackgroundFirst, int buttonWidth) {
  const QString image = QStringLiteral("url(:/Wardline/Resources/OMNEL_VMS/%1)").arg(QString::fromLatin1(icon));
  const int pull = buttonWidth - 2 * kIconCentrePx;
  // In both variants the background shorthand comes before background-image, because the shorthand
  // resets the image.
  const QString hoverTop =
      hoverBackgroundFirst
          ? QStringLiteral("    background:#3e5059;\n    background-image:%1;\n    color: #8ACFFA;\n")
          : QStringLiteral("    background: #3e5059;\n    color: #8ACFFA;\n    background-image:%1;\n");
  return QStringLiteral(
             "QPushButton\n{\n    border:none;\n    margin-left:-%2px;\n    color: rgba(255,255,255,0.80);\n"
             "    background-image:%1;\n    background-position:center;\n    background-repeat: no-repeat;\n"
             "    background-origin: padding;\n    padding-left:%3px;\n    text-align:left;\n    "
             "font-size:13px;\n}\n\n"
             "QPushButton:hover\n{\n")
             .arg(image)
             .arg(pull)
             .arg(pull + kTextStartPx) +
         hoverTop.arg(image) +
         QStringLiteral(
             "    background-position:center;\n    background-repeat: no-repeat;\n    background-origin: padding;\n"
             "    font-size:13px;\n}");
}

}  // namespace

LoginServiceChangeWidget::LoginServiceChangeWidget(QWidget* parent)
    : QDialog(parent), ui(new Ui_LoginServiceChangeWidget()) {
  ui->setupUi(this);
  applyEntryStyles(m_popupWidth);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  hvUseTranslucentBackground(this, QColor(0x3D, 0x45, 0x4E));
  connect(ui->btnCloudService, &QPushButton::clicked, this, &LoginServiceChangeWidget::slotFirstButtonClicked);
  connect(ui->btnLocalService, &QPushButton::clicked, this, &LoginServiceChangeWidget::slotSecondButtonClicked);
}

LoginServiceChangeWidget::~LoginServiceChangeWidget() = default;

QPushButton* LoginServiceChangeWidget::firstButton() const { return ui->btnCloudService; }

QPushButton* LoginServiceChangeWidget::secondButton() const { return ui->btnLocalService; }

void LoginServiceChangeWidget::setEntryText(QPushButton* button, const QString& text) {
  m_texts[button == ui->btnCloudService ? 0 : 1] = text;
  fitWidthToTexts();
}

// With the designed width of 180, a text 150 wide needs 42 + 150 + 16 + 2 = 210, so the pop-up
// becomes 210 and m_widening 30. A text 400 wide would need 460; the width stops at 420 and the
// text is cut to 420 - 2 - 42 - 8 = 368.
void LoginServiceChangeWidget::fitWidthToTexts() {
  QFont font = ui->btnCloudService->font();
  font.setPixelSize(kEntryFontPx);
  const QFontMetrics metrics(font);
  // Starting from the designed width makes it the lower bound, also for empty texts.
  int needed = m_popupWidth;
  for (const QString& text : m_texts)
    needed = qMax(needed, kTextStartPx + metrics.horizontalAdvance(text) + kRightPadPx + 2);
  needed = qMin(needed, qMax(m_popupWidth, kWidestPopupPx));
  // Back to the designed width too when shorter texts replace longer ones.
  setFixedWidth(needed);
  m_widening = needed - m_popupWidth;
  applyEntryStyles(needed);
  QPushButton* const buttons[2] = {ui->btnCloudService, ui->btnLocalService};
  for (int i = 0; i < 2; ++i) {
    const QString shown = metrics.elidedText(m_texts[i], Qt::ElideRight, needed - 2 - kTextStartPx - kRightPadPx / 2);
    buttons[i]->setText(shown);
    // A tip only for a shortened text: one that repeats the entry would cover the entry under it.
    buttons[i]->setToolTip(shown == m_texts[i] ? QString() : m_texts[i]);
  }
}

void LoginServiceChangeWidget::applyEntryStyles(int popupWidth) {
  QPushButton* const buttons[2] = {ui->btnCloudService, ui->btnLocalService};
  for (int i = 0; i < 2; ++i) {
    // The built-in style depends on the button width, taken as two pixels less than the pop-up,
    // and has to be set again whenever that changes. An entry styled by the caller is left alone.
    if (m_ownStyle[i]) buttons[i]->setStyleSheet(entryStyle(kIcons[i], i == 0, popupWidth - 2));
  }
}

void LoginServiceChangeWidget::setFirstButtonText(const QString& text) { setEntryText(ui->btnCloudService, text); }

void LoginServiceChangeWidget::setSecondButtonText(const QString& text) { setEntryText(ui->btnLocalService, text); }

void LoginServiceChangeWidget::setFirstButtonStyleSheet(const QString& styleSheet) {
  // Clearing the flag keeps the next text or width change from overwriting the caller's style;
  // nothing here sets it again.
  m_ownStyle[0] = false;
  ui->btnCloudService->setStyleSheet(styleSheet);
}

void LoginServiceChangeWidget::setSecondButtonStyleSheet(const QString& styleSheet) {
  m_ownStyle[1] = false;
  ui->btnLocalService->setStyleSheet(styleSheet);
}

void LoginServiceChangeWidget::setPanelStyleSheet(const QString& styleSheet) {
  ui->mainLayout->setStyleSheet(styleSheet);
}

void LoginServiceChangeWidget::setPopupWidth(int width) {
  setFixedWidth(width);
  // Must be stored before the fit, which uses it as the lower bound and as the base of m_widening.
  // Longer texts can therefore make the pop-up wider than the width given.
  m_popupWidth = width;
  fitWidthToTexts();
}

void LoginServiceChangeWidget::setPopupHeight(int height) { setFixedHeight(height); }

void LoginServiceChangeWidget::slotFirstButtonClicked() {
  // A directly connected receiver runs while the pop-up is still open.
  emit signalButtonClicked(0);
  close();
}

void LoginServiceChangeWidget::slotSecondButtonClicked() {
  emit signalButtonClicked(1);
  close();
}

bool LoginServiceChangeWidget::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) {
    // Closing first means that receivers of signalHideWidget find the pop-up already hidden.
    close();
    emit signalHideWidget();
  }
  return QWidget::event(event);
}

void LoginServiceChangeWidget::changeEvent(QEvent* event) {
  // m_texts is not renewed here, so entries set by a caller need their translated texts passed in
  // again.
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
  QDialog::changeEvent(event);
}
