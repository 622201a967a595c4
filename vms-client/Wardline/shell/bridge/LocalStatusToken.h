// The token that the local back end accepts on its health URL and status socket.
// It passes privately through the file "status.token" (mode 0600) in the server
// folder: written by the program before start.sh runs, or, when none was handed
// over, by the back end at its start for the program to read.
#pragma once
#include <QString>

// 32 random lower-case hexadecimal digits.
QString makeLocalStatusToken();
// Writes the token file into the server folder; false when it cannot be written.
bool writeLocalStatusToken(const QString& serverDir, const QString& token);
// Writes a secret and a line end to path, owner-only (0600) before the secret
// goes in, replacing the file in one step; false when it cannot be written.
bool writeSecretFile(const QString& path, const QString& secret);
// The token in the server folder's file; empty when there is none yet.
QString readLocalStatusToken(const QString& serverDir);
// The program's server folder: <program folder>/server.
QString programServerDir();
