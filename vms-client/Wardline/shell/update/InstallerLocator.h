// Where the downloaded installer lies: its stored name is checked again before
// it is joined to the data folder, so a name that came from the network can
// never point outside it. Stateless.
#pragma once
#include <QString>

#include "shell/update/UpdateContext.h"

// True for names made only of [A-Za-z0-9._-], other than "." and "..".
bool isSafeInstallerName(const QString& name);

// The full path of the stored installer when it belongs to newest_code, its
// name is safe and a regular file of that name is in data_folder; else empty.
QString findDownloadedInstaller(const QString& data_folder, const DownloadedInstallerRecord& stored,
                                int32_t newest_code);
