// Program entry of the desktop shell; all of the program lives in wardline::shell.
#include "shell/startup/ProgramMain.h"

int main(int argc, char* argv[]) { return HvProgramMain(argc, argv); }
