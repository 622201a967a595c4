// The page's document view: takes the place of the placeholder control (id -1)
// of its page and shows a local HTML file. It runs no scripts and opens no
// dialogs or outside links. GUI thread only.
#pragma once
#include <QTextBrowser>

namespace setup {

class CHvHtmlView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit CHvHtmlView(QWidget* parent = nullptr);
  // Replaces parent's control -1 with a new view in its place; the view, or
  // nullptr when the page has no placeholder.
  static CHvHtmlView* CreateInPlaceOfStatic(QWidget* parent);
  void ShowFile(const QString& path);
};

}  // namespace setup
