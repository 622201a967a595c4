// The token that the local back end accepts on its health URL and status socket:
// made fresh at every start and handed to the back end privately, as the file
// "status.token" (mode 0600) in its server folder, before start.sh runs.
#pragma once
#include <QString>

// 32 random lower-case hexadecimal digits.
QString makeLocalStatusToken();
// Writes the token file into the server folder; false when it cannot be written.
bool writeLocalStatusToken(const QString& serverDir, const QString& token);
