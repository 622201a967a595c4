// Leak-checker settings of the program itself (read only by sanitizer builds):
// Qt's platform plugins keep their screen objects past exit.
#include "shell/QtLeakSuppressions.h"
