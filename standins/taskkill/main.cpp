// taskkill: our own, in place of the system's, which the uninstaller runs from
// the system folder to end the main program's tree.
#include "taskkill/taskkill_run.h"

int main(int argc, char** argv) { return taskkill::RunTaskkill(argc, argv); }
