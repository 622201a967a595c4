// A kit button with an image and a caption at fixed offsets, a separate image
// set while checked, and an optional rounded outline. GUI thread only.
#pragma once
#include <QPoint>
#include <QSize>

#include "SetupKit/CHvButton.h"

namespace setup {

struct IconButtonStyle {
  uint32_t text[4];
  uint32_t back[4];
  int images[4];
  int image_x, image_y, image_box_w, image_box_h, text_x, text_y;
  int font_height;
  QString font_face;
  int radius;
  int checked_images[4];
};

class CHvIconButton : public CHvButton {
  Q_OBJECT
 public:
  explicit CHvIconButton(QWidget* parent = nullptr);
  void SubclassDlgItemWithStyle(int id, QWidget* parent, const IconButtonStyle& style);
  using CHvButton::SubclassDlgItemWithStyle;
  // Pressed needs no hover here: selected alone is enough.
  int IconState() const;

  QPoint m_ptImage;
  QPoint m_ptText;
  QSize m_sizeImageBox{20, 20};
  bool m_bOutline = false;
  bool m_bCentreImage = false;
  QImage m_pCheckedImages[4];

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace setup
