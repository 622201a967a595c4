// Small helpers the self-update pages share: the program's version text and
// whether the newest version's installer already lies in the data folder.
#pragma once
#include <QString>

class UpdateContext;

QString updateAppVersionText();
bool updateInstallerPresent(UpdateContext* context);
