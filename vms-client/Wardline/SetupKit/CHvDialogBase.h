// Base of every setup page: a frameless dialog with a rounded window region,
// its own background (a colour or a picture stretched over it) kept as a
// pixmap for the kit's see-through controls, dragging by the background, a
// 40-pixel wheel scroll through its own scroll bar, and a hidden loading
// picture. Enter and Escape never end a page; results follow the original
// programs: 1 for OK, 2 for Cancel and for a close request. GUI thread only.
#pragma once
#include <QDialog>
#include <QImage>
#include <QPixmap>

#include <cstdint>

#include "SetupKit/CHvScrollBar.h"
#include "SetupKit/CPictureEx.h"

namespace setup {

enum PageResult { kIdOk = 1, kIdCancel = 2 };

class CHvDialogBase : public QDialog {
  Q_OBJECT
 public:
  explicit CHvDialogBase(QWidget* parent = nullptr);

  void SetCornerRadius(int radius);
  void ResizeDialog(int cx, int cy);
  void BuildBackgroundDC();
  void LayoutChildren();
  // Centres the page on its owner's window when that is shown, else on the
  // work area of the screen; kept inside the work area. Every page does it once,
  // before it first appears, and again after ResizeDialog while it keeps its centre.
  void CenterWindow();
  virtual void OnOK() { done(kIdOk); }
  virtual void OnCancel() { done(kIdCancel); }
  // Scrolls the content by a wheel delta; false when the bar is not shown.
  bool ScrollByWheel(int delta);

  QPixmap m_dcBackground;
  bool m_bBackgroundImage = false;
  QImage m_pBackgroundImage;
  uint32_t m_crBackground = 0xFFFFFF;
  bool m_bFrame = false;  // a one-pixel outline in m_crFrame round the page
  uint32_t m_crFrame = 0;
  int m_nCornerRadius = 0;
  int m_nBackgroundHeight = 0;
  int m_nBackgroundWidth = 0;
  CHvScrollBar* m_scrollBar = nullptr;
  CPictureEx* m_loadingPicture = nullptr;

 public slots:
  void slotThumbTrack(int pos);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override {}
  // Moves the content (all children but the bar) to a new scroll position.
  void ScrollTo(int pos);
  // The page's place is set on purpose from now on (maximize, full screen).
  void ReleaseCentre() { holding_centre_ = false; }
  // Puts the page back where it was centred if it is elsewhere on the display.
  void HoldCentre();

 private:
  void ApplyRegion();
  QPoint drag_offset_;
  bool dragging_ = false;
  bool centred_ = false;
  // Where the page was centred, kept until the user first moves it: a window
  // manager that maps it elsewhere (or reports a stale place) is answered by
  // centring again, a few times at most.
  QPoint centre_target_;
  bool holding_centre_ = false;
  int recentred_ = 0;
};

}  // namespace setup
