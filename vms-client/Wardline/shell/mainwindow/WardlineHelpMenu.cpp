// The main window's help menu: a pop-up under the help button whose first entry
// enters the self-update by its state and whose second opens the licence folder.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

#include "shell/mainwindow/Wardline.h"
#include "shell/update/SelfUpdateController.h"
#include "widgets/LoginServiceChangeWidget.h"

namespace {
const char kHelpEntryStyle[] =
    "QPushButton{border:none;margin-left:-110px;color: rgba(255,255,255,0.80);background-position:center;"
    "background-repeat:no-repeat;background-origin: padding;padding-left:138px;text-align:left;}"
    "QPushButton:hover{background: #3e5059;color:#0492EB; background-position:center;"
    "background-repeat: no-repeat;background-origin: padding;}";
}  // namespace

void Wardline::createHelpMenu() {
  helpMenu_ = new LoginServiceChangeWidget(this);
  helpMenu_->setObjectName("helpMenu");
  // Fixed texts: the entries are not translated.
  helpMenu_->setFirstButtonText(QStringLiteral("Software version"));
  helpMenu_->setSecondButtonText(QStringLiteral("Open source licenses"));
  const QString style = QString::fromLatin1(kHelpEntryStyle);
  helpMenu_->setFirstButtonStyleSheet(style);
  // The second entry's look differs only by one blank.
  helpMenu_->setSecondButtonStyleSheet(QString(style).replace("#0492EB; background", "#0492EB;background"));
  connect(helpMenu_, SIGNAL(signalButtonClicked(int)), this, SLOT(slotHelpServiceChangeChecked(int)));
  helpMenu_->hide();
  connect(btnHelp_, SIGNAL(clicked()), this, SLOT(slotHelpButtonClick()));
}

void Wardline::slotHelpButtonClick() {
  // Centred under the help button, 10 pixels below it: measured at the size it
  // will show with (its entries' styles can widen it).
  helpMenu_->ensurePolished();
  helpMenu_->adjustSize();
  const QPoint corner = btnHelp_->mapToGlobal(QPoint(0, 0));
  helpMenu_->move(corner.x() - (helpMenu_->width() - btnHelp_->width()) / 2, corner.y() + btnHelp_->height() + 10);
  helpMenu_->show();
  helpMenu_->raise();
  helpMenu_->activateWindow();
}

void Wardline::slotHelpServiceChangeChecked(int index) {
  if (index == 0) {
    if (selfUpdate_ != nullptr) selfUpdate_->openFromHelpMenu();
  } else if (index == 1) {
    const QString folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + "/licenses";
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  }
}
