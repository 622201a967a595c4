#include "Uninstall/UninstallTexts.h"

namespace setup {

namespace {

const UninstallConfirmText kConfirmEn = {
    "Uninstalling will delete the local recordings. Please export your important recordings before "
    "uninstalling.\nAre you sure you want to uninstall the Omnel Config Tool?",
    "Uninstall", "Cancel"};
const UninstallConfirmText kConfirmDe = {
    "Bei der Deinstallation werden die lokalen Aufnahmen gel\xc3\xb6scht. Bitte exportieren Sie wichtige "
    "Aufnahmen vorher.\nM\xc3\xb6"
    "chten Sie Omnel Config Tool wirklich deinstallieren?",
    "Deinstallieren", "Abbrechen"};
const UninstallConfirmText kConfirmZhHk = {
    "\xe8\xa7\xa3\xe9\x99\xa4\xe5\xae\x89\xe8\xa3\x9d\xe5\xb0\x87\xe5\x88\xaa\xe9\x99\xa4\xe6\x9c\xac\xe5\x9c\xb0\xe9"
    "\x8c\x84\xe5\xbd\xb1\xe3\x80\x82"
    "\xe8\xab\x8b\xe5\x85\x88\xe5\x8c\xaf\xe5\x87\xba\xe9\x87\x8d\xe8\xa6\x81\xe7\x9a\x84\xe9\x8c\x84\xe5\xbd\xb1\xe3"
    "\x80\x82\n"
    "\xe7\xa2\xba\xe5\xae\x9a\xe8\xa6\x81\xe8\xa7\xa3\xe9\x99\xa4\xe5\xae\x89\xe8\xa3\x9d Omnel Config Tool "
    "\xe5\x97\x8e\xef\xbc\x9f",
    "\xe8\xa7\xa3\xe9\x99\xa4\xe5\xae\x89\xe8\xa3\x9d", "\xe5\x8f\x96\xe6\xb6\x88"};

const UninstallDoneText kDoneEn = {"Uninstallation complete. Click Close to exit.", "Close"};
const UninstallDoneText kDoneDe = {
    "Deinstallation abgeschlossen. Klicken Sie zum Beenden auf Schlie\xc3\x9f"
    "en.",
    "Schlie\xc3\x9f"
    "en"};
const UninstallDoneText kDoneZhHk = {
    "\xe8\xa7\xa3\xe9\x99\xa4\xe5\xae\x89\xe8\xa3\x9d\xe5\xae\x8c\xe6\x88\x90\xef\xbc\x8c\xe9\xbb\x9e\xe6\x93\x8a\xe9"
    "\x97\x9c\xe9\x96\x89\xe4\xbb\xa5\xe9\x80\x80\xe5\x87\xba\xe3\x80\x82",
    "\xe9\x97\x9c\xe9\x96\x89"};

}  // namespace

const UninstallConfirmText& ConfirmTextFor(uint16_t langid) {
  if (langid == 3079) return kConfirmDe;
  if (langid == 3076) return kConfirmZhHk;
  return kConfirmEn;
}

const UninstallDoneText& DoneTextFor(uint16_t langid) {
  if (langid == 3079) return kDoneDe;
  if (langid == 3076) return kDoneZhHk;
  return kDoneEn;
}

}  // namespace setup
