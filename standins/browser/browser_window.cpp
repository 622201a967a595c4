/*
 * Fills the window with a web view or, without rendering, a label. In the label form view_ stays
 * null, and the load and reload slots do nothing.
 */
#include "browser/browser_window.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "browser/backend_token.h"
#include "browser/browser_log.h"
#include "browser/trusted_page.h"

BrowserWindow::BrowserWindow(bool render, const QString& ca_path, const QByteArray& backend_token, int backend_port,
                             BrowserLog* log)
    : log_(log) {
  setWindowTitle("cefclientbasic");
  resize(1024, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (!render) {
    layout->addWidget(new QLabel("cefclientbasic", this));
    return;
  }
  view_ = new QWebEngineView(this);
  auto* page = new TrustedPage(ca_path, view_);
  // Set before the page loads anything, so the first request passes through it too; the page owns
  // the interceptor.
  page->setUrlRequestInterceptor(new BackendTokenInterceptor(backend_token, backend_port, page));
  view_->setPage(page);
  layout->addWidget(view_);
  // The address is read when the load ends, so a redirect can make it differ from the one asked
  // for.
  connect(view_, &QWebEngineView::loadFinished, this,
          [this](bool ok) { log_->Write(ok ? "loaded" : "load-failed", view_->url().toString()); });
}

void BrowserWindow::slotLoadUrl(const QUrl& url) {
  if (view_ != nullptr) view_->load(url);
}

void BrowserWindow::slotReload() {
  if (view_ != nullptr) view_->reload();
}
