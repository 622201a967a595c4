// Translated texts of the shell by key (translation context "IPCStringConstant").
#pragma once
#include <QString>

QString shellText(const char* key);
