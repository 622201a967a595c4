// Small helpers the self-update pages share: the program's version text,
// whether the newest version's installer already lies in the data folder, and
// the pages' common look. GUI thread.
#pragma once
#include <QString>

class QPushButton;
class QWidget;
class UpdateContext;

QString updateAppVersionText();
bool updateInstallerPresent(UpdateContext* context);
// The pages' dark ground under the dark title bar, light texts on it, and
// buttons filled in the accent colour with a visible keyboard focus; a
// control's own style sheet still wins.
void applyUpdatePageLook(QWidget* page);
// The secondary action's look: an outline in the accent colour.
void applyOutlinedButtonLook(QPushButton* button);
// The primary action's look (the page's default, set again after an outline).
void applyFilledButtonLook(QPushButton* button);
