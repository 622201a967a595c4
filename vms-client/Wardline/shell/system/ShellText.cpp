/*
 * Translates a key at call time in the context "IPCStringConstant".
 */
#include "shell/system/ShellText.h"

#include <QCoreApplication>

QString shellText(const char* key) {
  return QCoreApplication::translate("IPCStringConstant", key);
}
