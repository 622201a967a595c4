#include "shell/update/UpdatePageText.h"

#include <QPushButton>
#include <QWidget>

#include "shell/system/SystemHelpers.h"
#include "shell/update/InstallerLocator.h"
#include "shell/update/UpdateContext.h"

QString updateAppVersionText() {
  char text[64] = {};
  getAppVersionText(text);
  return QString::fromUtf8(text);
}

bool updateInstallerPresent(UpdateContext* context) {
  if (context == nullptr) return false;
  return !findDownloadedInstaller(context->GetDataFolder(), context->GetAppVersionDownloadInfo(),
                                  context->GetNewestAppVersionInfo().versionCode)
              .isEmpty();
}

namespace {
// The buttons' height is their form's (a min-height here would replace it).
// The focus frame only recolours the border, so the text keeps its place:
// the filled button's border is its face's colour until it takes the focus.
const char kFilledLook[] =
    "QPushButton{ border: 1px solid #036BAD; border-radius: 3px; color: #FFFFFF; background-color: #036BAD;"
    " font: 14px; padding: 5px 12px;}"
    "QPushButton:hover{ background-color: #035A91; border-color: #035A91;}"
    "QPushButton:focus{ border: 1px solid #4ACBD6;}";
const char kOutlinedLook[] =
    "QPushButton{ border: 1px solid #8ACFFA; border-radius: 3px; background-color: #3d454e; color: #8ACFFA;"
    " font: 14px; padding: 5px 12px;}"
    "QPushButton:hover, QPushButton:pressed{ background-color: rgba(74, 203, 214, 0.10);}"
    "QPushButton:focus{ border: 1px solid #4ACBD6;}";
}  // namespace

void applyUpdatePageLook(QWidget* page) {
  page->setAttribute(Qt::WA_StyledBackground, true);
  page->setStyleSheet(QStringLiteral("#%1{ background: #3d454e;}"
                                     "QLabel{ color: rgba(255,255,255,0.8); background: transparent;}")
                          .arg(page->objectName()) +
                      QLatin1String(kFilledLook));
}

void applyOutlinedButtonLook(QPushButton* button) { button->setStyleSheet(QLatin1String(kOutlinedLook)); }

void applyFilledButtonLook(QPushButton* button) { button->setStyleSheet(QLatin1String(kFilledLook)); }
