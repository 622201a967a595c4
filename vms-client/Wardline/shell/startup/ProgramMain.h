// The program body: attributes, the application, then everything else.
// Called once from main() on the GUI thread; returns the process exit code.
#pragma once

class QApplication;

int HvProgramMain(int argc, char* argv[]);
// The program's look: English texts, its style sheet, font, icon and style
// (the screens tests show the windows with it as the program does).
void applyProgramLook(QApplication& app);
