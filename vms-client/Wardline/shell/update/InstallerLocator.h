// Which address an installer may come from, where the downloaded one lies, and
// how it is started: a folder of its own in the data folder,
// "updates/" (0700), that holds nothing else, so no name a version reply gives
// can reach a file the program keeps (dev.db, deployment.ini, ...). Its stored
// name is checked again before it is joined to that folder. Stateless.
#pragma once
#include <QString>

#include "shell/update/UpdateContext.h"

// True for names made only of [A-Za-z0-9._-], other than "." and "..".
bool isSafeInstallerName(const QString& name);
// An installer address the download may be given: "https://" as written, a
// host, and a last path segment that is already a safe file name as it stands (no escapes,
// so "%2F" or "%2e%2e" never become a path).
bool isInstallerUrl(const QString& url);

// "<data_folder>/updates" (no trailing separator); empty for an empty data folder.
QString installerFolder(const QString& data_folder);
// The same folder, made (0700) when missing; empty when it cannot be made or is
// not a plain folder (a link, a file) or is open to others.
QString makeInstallerFolder(const QString& data_folder);

// The full path of the stored installer when it belongs to newest_code, its
// name is safe and a regular file of that name is in the installer folder; else empty.
QString findDownloadedInstaller(const QString& data_folder, const DownloadedInstallerRecord& stored,
                                int32_t newest_code);

// Starts the installer at path as a process of its own (its own process group,
// no shell between): the owner-only executable bit is set first, since the
// download stored it 0600. False when it cannot be made executable or started.
bool startInstallerProcess(const QString& path);
