// The program body: attributes, the application, then everything else.
// Called once from main() on the GUI thread; returns the process exit code.
#pragma once

int HvProgramMain(int argc, char *argv[]);
