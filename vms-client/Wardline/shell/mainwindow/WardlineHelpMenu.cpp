// The main window's help menu: a pop-up under the help button whose first entry
// enters the self-update by its state and whose second opens the licence folder.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

#include "shell/mainwindow/Wardline.h"
#include "shell/update/SelfUpdateController.h"
#include "ui_Wardline.h"
#include "widgets/HvWindowPlacement.h"
#include "widgets/LoginServiceChangeWidget.h"

namespace {
const char kHelpEntryStyle[] =
    "QPushButton{border:none;margin-left:-110px;color: rgba(255,255,255,0.80);background-position:center;"
    "background-repeat:no-repeat;background-origin: padding;padding-left:138px;text-align:left;}"
    "QPushButton:hover{background: #3e5059;color:#8ACFFA; background-position:center;"
    "background-repeat: no-repeat;background-origin: padding;}";
}  // namespace

void Wardline::createHelpMenu() {
  // Keeps its form's name: the style sheet gives its look by that name.
  helpMenu = new LoginServiceChangeWidget(this);
  // Fixed texts: the entries are not translated.
  helpMenu->setFirstButtonText(QStringLiteral("Software version"));
  helpMenu->setSecondButtonText(QStringLiteral("Open source licenses"));
  const QString style = QString::fromLatin1(kHelpEntryStyle);
  helpMenu->setFirstButtonStyleSheet(style);
  // The second entry's look differs only by one blank.
  helpMenu->setSecondButtonStyleSheet(QString(style).replace("#8ACFFA; background", "#8ACFFA;background"));
  connect(helpMenu, SIGNAL(signalButtonClicked(int)), this, SLOT(slotHelpServiceChangeChecked(int)));
  helpMenu->hide();
  connect(ui->btnHelp, SIGNAL(clicked()), this, SLOT(slotHelpButtonClick()));
}

void Wardline::showHelpMenuOnceActive() {
  if (isActiveWindow()) {
    slotHelpButtonClick();
    return;
  }
  // A menu shown while the desktop still hands the activation back from the
  // dialog that asked for it (its window going) lost it at once and closed
  // itself: it shows once this window has the activation again.
  helpMenuOnActivation = true;
  bringWindowForward();
}

void Wardline::slotHelpButtonClick() {
  helpMenuOnActivation = false;
  // Centred under the help button, 10 pixels below it: measured at the size it
  // will show with (its entries' styles can widen it). Inside the screen: a
  // window near the screen's right edge pushes it left.
  fitWindowToContents(helpMenu);
  const QPoint corner = ui->btnHelp->mapToGlobal(QPoint(0, 0));
  movePopupInsideScreen(
      helpMenu,
      QPoint(corner.x() - (helpMenu->width() - ui->btnHelp->width()) / 2, corner.y() + ui->btnHelp->height() + 10),
      ui->btnHelp);
  helpMenu->show();
  helpMenu->raise();
  helpMenu->activateWindow();
}

void Wardline::slotHelpServiceChangeChecked(int index) {
  if (index == 0) {
    if (selfUpdate != nullptr) selfUpdate->openFromHelpMenu();
  } else if (index == 1) {
    const QString folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + "/licenses";
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  }
}
