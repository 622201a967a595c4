/*
 * Hands the test run to RunQtTests and returns its result.
 */
#include "support/qt_test_main.h"

int main(int argc, char** argv) { return testsupport::RunQtTests(argc, argv); }
