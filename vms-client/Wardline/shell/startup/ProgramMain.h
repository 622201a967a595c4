// The program body: attributes, the application, then everything else.
// Called once from main() on the GUI thread; returns the process exit code.
#pragma once

class QApplication;

int HvProgramMain(int argc, char* argv[]);
// How the program meets the display's scale, set before the application object
// exists: high-DPI scaling, texts sized at 96 DPI, and a scale the desktop sets
// (125 %, 150 %) drawn as it is, by every window and by the browser the program
// starts (the screens tests start with it as the program does).
void prepareProgramDisplay();
// The program's look: English texts, its style sheet, font, icon and style
// (the screens tests show the windows with it as the program does).
void applyProgramLook(QApplication& app);
