#include "Install/InstallerTexts.h"

namespace setup {

namespace {

const OptionsTexts kOptionsEn = {"Please select system language:", "Installation Directory:", "Browse", "Install",
                                 "Please select the installation directory\xef\xbc\x9a"};
const OptionsTexts kOptionsDe = {
    "Bitte w\xc3\xa4hlen Sie die Systemsprache:", "Installationsverzeichnis:", "Durchsuchen", "Installieren",
    "Bitte w\xc3\xa4hlen Sie das Installationsverzeichnis\xef\xbc\x9a"};
const OptionsTexts kOptionsZh = {
    "\xe8\xaf\xb7\xe9\x80\x89\xe6\x8b\xa9\xe7\xb3\xbb\xe7\xbb\x9f\xe8\xaf\xad\xe8\xa8\x80:",
    "\xe5\xae\x89\xe8\xa3\x85\xe7\x9b\xae\xe5\xbd\x95\xef\xbc\x9a", "\xe6\xb5\x8f\xe8\xa7\x88",
    "\xe5\xae\x89\xe8\xa3\x85",
    "\xe8\xaf\xb7\xe9\x80\x89\xe6\x8b\xa9\xe5\xae\x89\xe8\xa3\x85\xe7\x9b\xae\xe5\xbd\x95\xef\xbc\x9a"};

const ProgressTexts kProgressEn = {"Preparing for installation... Please wait.",
                                   "Failed to install. Rollback complete.", "Close", "Installed. Click Finish to exit.",
                                   "Finish"};
const ProgressTexts kProgressDe = {"Vorbereiten zur Installation ... Bitte warten.",
                                   "Installation fehlgeschlagen. Rollback abgeschlossen.",
                                   "Schlie\xc3\x9f"
                                   "en",
                                   "Installiert. Um die Installation abzuschlie\xc3\x9f"
                                   "en, klicken Sie auf Fertig.",
                                   "Fertigstellen"};
const ProgressTexts kProgressZh = {
    "\xe6\xad\xa3\xe5\x9c\xa8\xe5\x87\x86\xe5\xa4\x87\xe5\xae\x89\xe8\xa3\x85\xe2\x80\xa6\xe8\xaf\xb7\xe7\xa8\x8d\xe5"
    "\x80\x99\xe3\x80\x82",
    "\xe5\xae\x89\xe8\xa3\x85\xe5\xa4\xb1\xe8\xb4\xa5\xef\xbc\x8c\xe5\x9b\x9e\xe6\xbb\x9a\xe5\xae\x8c\xe6\x88\x90\xe3"
    "\x80\x82",
    "\xe5\x85\xb3\xe9\x97\xad",
    "\xe5\xae\x89\xe8\xa3\x85\xe5\xae\x8c\xe6\x88\x90\xef\xbc\x8c\xe7\x82\xb9\xe5\x87\xbb\xe5\xae\x8c\xe6\x88\x90\xe9"
    "\x80\x80\xe5\x87\xba\xe3\x80\x82",
    "\xe5\xae\x8c\xe6\x88\x90"};

const uint16_t kPositions[] = {1033, 1046, 1036, 3079, 1040, 1041, 1042, 2058, 2070, 1049, 3082, 1054,
                               3076, 1055, 1066, 1058, 1038, 1051, 1026, 1029, 1045, 2074, 1048};
constexpr int kPositionCount = static_cast<int>(sizeof kPositions / sizeof kPositions[0]);
// In kPositions' order.
const char* const kNames[] = {
    "English", "Português (Brasil)", "Français", "Deutsch", "Italiano", "日本語", "한국어", "Español (México)",
    "Português", "Русский", "Español", "ไทย", "中文（繁體）", "Türkçe", "Tiếng Việt", "Українська", "Magyar",
    "Slovenčina", "Български", "Čeština", "Polski", "Srpski", "Română",
};
static_assert(sizeof kNames / sizeof kNames[0] == sizeof kPositions / sizeof kPositions[0], "a name per position");

}  // namespace

const OptionsTexts& OptionsTextsFor(uint16_t langid) {
  if (langid == 3079) return kOptionsDe;
  if (langid == 2052) return kOptionsZh;
  return kOptionsEn;
}

const ProgressTexts& ProgressTextsFor(uint16_t langid) {
  if (langid == 3079) return kProgressDe;
  if (langid == 2052) return kProgressZh;
  return kProgressEn;
}

int LanguagePosition(uint16_t langid) {
  for (int i = 0; i < static_cast<int>(sizeof kPositions / sizeof kPositions[0]); ++i)
    if (kPositions[i] == langid) return i;
  return 0;
}

int LanguageCount() { return kPositionCount; }

const char* LanguageNameAtPosition(int position) {
  return position >= 0 && position < kPositionCount ? kNames[position] : nullptr;
}

uint16_t LanguageAtPosition(int position) {
  if (position < 0 || position >= static_cast<int>(sizeof kPositions / sizeof kPositions[0])) return 1033;
  return kPositions[position];
}

}  // namespace setup
