// The uninstaller pages' own texts per language id: English for 1033 and every
// id without a row (1031 among them), German under 3079, Traditional Chinese
// under 3076. Thread-safe (read-only).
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

}  // namespace setup
