// The program's notice for a data folder it refused: the folder or the entry
// on its way that is at fault, whose it is, and what to change, as the log's
// reason (plat::dir_safety_explain) gives them, in the installed language.
// GUI thread (it reads the installed translators); stateless.
#pragma once
#include <QString>

#include "platform/dir_safety.h"

// A path of the local file system as the start's notices show it.
QString nativePath(const char* path);

// The notice's text for the data folder dataFolder (its configured path)
// refused with found.
QString dataFolderRefusalText(const char* dataFolder, const plat::DirSafety& found);
