#include "shell/startup/ProgramMain.h"

#include <QApplication>

int HvProgramMain(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return 0;
}
