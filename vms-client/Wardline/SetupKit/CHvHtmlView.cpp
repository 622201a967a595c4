/*
 * Swaps a page's placeholder for a text browser at the same spot; with link opening off, a click
 * changes nothing by itself.
 */
#include "SetupKit/CHvHtmlView.h"

#include <QUrl>

#include "SetupKit/HvDraw.h"

namespace setup {

CHvHtmlView::CHvHtmlView(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
}

CHvHtmlView* CHvHtmlView::CreateInPlaceOfStatic(QWidget* parent) {
  QWidget* placeholder = FindControl(parent, -1);
  if (placeholder == nullptr) return nullptr;
  // Read before the placeholder is deleted, which also frees id -1 for the view.
  const QRect where = placeholder->geometry();
  delete placeholder;
  auto* view = new CHvHtmlView(parent);
  view->setGeometry(where);
  SetControlId(view, -1);
  view->show();
  return view;
}

void CHvHtmlView::ShowFile(const QString& path) { setSource(QUrl::fromLocalFile(path)); }

}  // namespace setup
