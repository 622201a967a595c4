// The installer from start to end: single instance, the rights check, the
// language, the checks against a registered or running product, the private
// unpack folder with the released resources, the fonts, the options page (or
// the registered folder on an upgrade), the progress page and the start of the
// installed program. The page sequence runs again after a language change.
// GUI thread only.
#pragma once

namespace setup {

class CInstallApp {
 public:
  // Runs the installer; the process's exit code.
  int Run();
  // One run of the page sequence; language 0 lets the run choose it.
  void RunSetupPages(unsigned short language);
  // Deletes the unpack folder.
  void ExitInstance();
  // True when the run asked to end the whole program.
  bool quit_ = false;
};

}  // namespace setup
