// The uninstaller's own texts per language id: the question page's three texts
// and the done page's two, each row in its own language, English for 1033 and
// every id without a row (1031 and 1025 among them); and its question when the
// main program runs. Thread-safe (read-only).
#pragma once
#include <cstdint>

namespace setup {

struct UninstallConfirmText {
  const char* warning;
  const char* uninstall;
  const char* cancel;
};
struct UninstallDoneText {
  const char* done;
  const char* close;
};

const UninstallConfirmText& ConfirmTextFor(uint16_t langid);
const UninstallDoneText& DoneTextFor(uint16_t langid);
// The uninstaller's text 140 (it goes on with the uninstallation, not an
// installation): English, German and Chinese by primary language, as the
// string table has its texts.
const char* RunningProgramQuestionFor(uint16_t langid);

}  // namespace setup
