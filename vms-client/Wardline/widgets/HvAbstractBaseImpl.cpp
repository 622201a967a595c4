/*
 * Gives a window its busy overlay, its frameless and shadowed look, and its toasts. showBusy and
 * hideBusy work as a pair over one nesting count, and the overlay and the owner's enabled state
 * follow it. The toast calls keep no state here: they pass their arguments on to the shared toast
 * box, some after filling in a default duration.
 */
#include "widgets/HvAbstractBaseImpl.h"

#include <QLayout>
#include <QPalette>
#include <QWidget>

#include "widgets/HvComposition.h"
#include "widgets/HvProgressDialog.h"
#include "widgets/HvShadowEffect.h"
#include "widgets/HvToastDialog.h"

namespace {
constexpr int kDefaultToastMs = 1500;

// Only -1 selects the default; other values pass unchanged. showStyledToast and the two-argument
// showToast do not come through here, so they hand on even -1 as given.
int orDefault(int durationMs) { return durationMs == -1 ? kDefaultToastMs : durationMs; }
}  // namespace

HvAbstractBaseImpl::HvAbstractBaseImpl(QWidget* owner) : m_owner(owner) {}

HvAbstractBaseImpl::~HvAbstractBaseImpl() = default;

void HvAbstractBaseImpl::showBusy(bool enableOwner) {
  if (m_busyOverlay == nullptr) m_busyOverlay = new HvProgressDialog(m_owner, QString(), -1);
  resizeBusyOverlay();
  // The latest call decides: a nested showBusy(true) enables an owner that an outer
  // showBusy(false) had disabled.
  m_owner->setEnabled(enableOwner);
  m_busyOverlay->startAndShow();
  m_busyOverlay->raise();
  ++m_busyCount;
}

void HvAbstractBaseImpl::hideBusy() {
  // Stops at zero, so a surplus call cannot make a later showBusy start from a negative count.
  if (m_busyCount > 0) --m_busyCount;
  if (m_busyOverlay != nullptr && m_busyCount == 0) {
    m_busyOverlay->stopAndHide();
    m_owner->setEnabled(true);
  }
}

// Because the count stays, levels still open must be closed by their own hideBusy calls. After two
// showBusy calls and this one the count is 2; another showBusy makes it 3, and the overlay then
// hides only at the third hideBusy.
void HvAbstractBaseImpl::hideBusyNow() {
  if (m_busyOverlay != nullptr) m_busyOverlay->stopAndHide();
  m_owner->setEnabled(true);
}

// Goes by the overlay's visibility, not by the count, which can still be above zero after
// hideBusyNow.
bool HvAbstractBaseImpl::isBusy() const { return m_busyOverlay != nullptr && m_busyOverlay->isVisible(); }

// Has to run before the first showBusy, which otherwise creates the overlay with an empty
// animation path.
void HvAbstractBaseImpl::prepareBusy(const QString& animationPath) {
  if (m_busyOverlay != nullptr) return;
  m_busyOverlay = new HvProgressDialog(m_owner, animationPath, -1);
  m_busyOverlay->stopAndHide();
}

void HvAbstractBaseImpl::resizeBusyOverlay() {
  if (m_busyOverlay == nullptr) return;
  m_busyOverlay->move(0, 0);
  m_busyOverlay->setFixedSize(m_owner->width(), m_owner->height());
}

// Replaces all window flags, and Qt hides a widget whose flags change, so a window already on
// screen must be shown again.
void HvAbstractBaseImpl::setFramelessWindow() { m_owner->setWindowFlags(Qt::Window | Qt::FramelessWindowHint); }

void HvAbstractBaseImpl::enableShadow() {
  // Without a compositor the band would paint black: the window stays opaque and flat.
  if (!hvUseTranslucentBackground(m_owner, m_owner->palette().color(QPalette::Window))) return;
  auto* effect = new HvShadowEffect(nullptr);
  // Without a layout the effect is still set, but no room is reserved for the shadow.
  if (QLayout* layout = m_owner->layout()) {
    const int band = static_cast<int>(effect->blurRadius());
    layout->setContentsMargins(band, band, band, band);
  }
  m_owner->setGraphicsEffect(effect);  // the owner takes the effect
}

void HvAbstractBaseImpl::showAppToast(const QString& text) {
  // Unlike the other toasts, this one is given no owner widget.
  HvToastDialog::instance()->showPlain(text, kDefaultToastMs);
}

void HvAbstractBaseImpl::showStyledToast(const QString& text, int durationMs, int kind, const QString& containerStyle,
                                         const QString& textStyle, const QString& iconStyle, const QString& iconPath,
                                         float verticalRatio) {
  HvToastDialog::instance()->showStyled(m_owner, text, durationMs, kind, containerStyle, textStyle, iconStyle, iconPath,
                                        verticalRatio);
}

void HvAbstractBaseImpl::showToast(const QString& text, int durationMs) {
  HvToastDialog::instance()->showPlain(m_owner, text, durationMs);
}

void HvAbstractBaseImpl::showToast(const QString& text) { showToast(text, kDefaultToastMs); }

void HvAbstractBaseImpl::showSuccessToast(const QString& text, int durationMs) {
  HvToastDialog::instance()->showSuccess(m_owner, text, orDefault(durationMs));
}

void HvAbstractBaseImpl::showErrorToast(const QString& text, int durationMs) {
  HvToastDialog::instance()->showError(m_owner, text, orDefault(durationMs));
}

void HvAbstractBaseImpl::showWarningToast(const QString& text, int durationMs) {
  HvToastDialog::instance()->showWarning(m_owner, text, orDefault(durationMs));
}

void HvAbstractBaseImpl::showCustomToast(const QString& text, int durationMs, const QString& containerStyle,
                                         const QString& textStyle, const QString& iconStyle, const QString& iconPath,
                                         float verticalRatio) {
  HvToastDialog::instance()->showCustom(m_owner, text, containerStyle, textStyle, iconStyle, iconPath, verticalRatio,
                                        orDefault(durationMs));
}
