#pragma once
// Mix-in of every window: a busy overlay with a nesting count, and the toast calls that all
// end in the one toast box. Not a QObject; acts on its owner widget, which owns the overlay
// (as its Qt child). GUI thread only.
#include <QString>

class QWidget;
class HvProgressDialog;

class HvAbstractBaseImpl {
 public:
  explicit HvAbstractBaseImpl(QWidget* owner);
  virtual ~HvAbstractBaseImpl();
  HvAbstractBaseImpl(const HvAbstractBaseImpl&) = delete;
  HvAbstractBaseImpl& operator=(const HvAbstractBaseImpl&) = delete;

  // Shows the overlay over the whole owner (created on first use) and counts one more level;
  // with enableOwner false the owner takes no input until the overlay hides again.
  virtual void showBusy(bool enableOwner);
  // One level less; the overlay hides and the owner is enabled when none is left.
  virtual void hideBusy();
  // Hides the overlay and enables the owner whatever the count (the count is kept).
  virtual void hideBusyNow();
  virtual bool isBusy() const;
  // Creates the overlay hidden with a chosen animation; nothing when one exists already.
  virtual void prepareBusy(const QString& animationPath);

  virtual void showAppToast(const QString& text);
  virtual void showStyledToast(const QString& text, int durationMs, int kind, const QString& containerStyle,
                               const QString& textStyle, const QString& iconStyle, const QString& iconPath,
                               float verticalRatio);
  virtual void showToast(const QString& text, int durationMs);
  virtual void showToast(const QString& text);
  virtual void showSuccessToast(const QString& text, int durationMs);
  virtual void showErrorToast(const QString& text, int durationMs);
  virtual void showWarningToast(const QString& text, int durationMs);
  virtual void showCustomToast(const QString& text, int durationMs, const QString& containerStyle,
                               const QString& textStyle, const QString& iconStyle, const QString& iconPath,
                               float verticalRatio);

  // Keeps the overlay at (0, 0) with the owner's size; the bases call it on every resize.
  void resizeBusyOverlay();
  // Frameless top-level window.
  void setFramelessWindow();
  // Translucent owner with a drop shadow drawn in a band of the effect's blur radius; the
  // owner must already have a layout, whose margin becomes that band. Where no compositor
  // draws translucent windows the owner stays opaque, without band or shadow.
  void enableShadow();

  int busyCount() const { return m_busyCount; }

 protected:
  // Created on first need as a child of the owner; a derived class may create it itself.
  HvProgressDialog* m_busyOverlay = nullptr;

 private:
  QWidget* m_owner;
  int m_busyCount = 0;
};
