// The installer pages' own texts per language (a row for every language of the
// options page's list; any other language id takes the English row) and the options
// page's list-position table. Thread-safe (read-only).
#pragma once
#include <QString>

#include <cstdint>

namespace setup {

struct OptionsTexts {
  const char* language_label;
  const char* folder_label;
  const char* browse;
  const char* install;
  const char* browse_title;
};
struct ProgressTexts {
  const char* opening;
  const char* failure;
  const char* failure_button;
  const char* success;
  const char* success_button;
};

const OptionsTexts& OptionsTextsFor(uint16_t langid);
const ProgressTexts& ProgressTextsFor(uint16_t langid);
// The language list's position table, both ways, and its length.
int LanguagePosition(uint16_t langid);
uint16_t LanguageAtPosition(int position);
int LanguageCount();
// The list's entry at a position: the language's name in that language
// ("Deutsch", "日本語"), so a user finds their own; null outside the list.
const char* LanguageNameAtPosition(int position);

}  // namespace setup
