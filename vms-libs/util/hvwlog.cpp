#include "util/hvwlog.h"

#include <cstdio>

// Minimal console sink until the full log facility lands.
int hvwlog_vprint(int module, int level, const char* format, va_list args) {
  if (level != 1 && level != 2) return 0;
  vfprintf(stdout, format, args);
  return 0;
}

int hvwlog_print(int module, int level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  hvwlog_vprint(module, level, format, ap);
  va_end(ap);
  return 0;
}
