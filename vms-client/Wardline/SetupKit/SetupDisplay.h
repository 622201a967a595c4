// How the setup programs meet the display: their pages scale with it as the
// main program's windows do. Called once in main, before the application
// object exists; not thread-safe.
#pragma once

namespace setup {

// High-DPI scaling on (a page of 820 x 570 covers 1640 x 1140 device pixels at
// 200 %), text sizes at 96 DPI: the main program's start sets the same.
void PrepareSetupDisplay();

}  // namespace setup
