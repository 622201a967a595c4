// The one diagnostic log of the program: hvwlog_print(module, level, fmt, ...).
// Levels 1 and 2 always pass; others need the module's bit (module mod 32) and
// level <= max level. A filtered message costs no formatting. Thread-safe.
#pragma once
#include <cstdarg>

int hvwlog_print(int module, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int hvwlog_vprint(int module, int level, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
