/*
 * Looks up the setup programs' texts in a fixed table with one row per id and a column each for
 * English, German and Chinese. The id selects the row and the low ten bits of the language id
 * select the column, so regional variants of a language share a text. The one-argument form takes
 * the language from the install context at the time of the call; a text fetched earlier does not
 * follow a later change of language.
 */
#include "SetupKit/SetupStrings.h"

#include "SetupKit/InstallContext.h"

namespace setup {

namespace {

// A row must give all three texts. A column left out would be null, which fromUtf8 turns into an
// empty text, and the lookup would not fall back to English for it.
struct Text {
  // Compared, not used as an index, so the numbers may have gaps and the rows may stand in any
  // order. If an id were entered twice, the first row would win.
  int id;
  const char* en;
  // UTF-8, with the bytes of non-ASCII letters written as hex escapes. Such an escape runs on for
  // as long as hex digits follow, so a literal has to be split where the next letter is a to f:
  // "besch\xc3\xa4" and "digt" are two pieces because \xa4d would be read as one escape too large
  // for a char. Before other letters, as in "w\xc3\xa4hlen", no split is needed.
  const char* de;
  const char* zh;
};

// German rows are stored under 3079 and Chinese under 3076 (Traditional, the
// Chinese of the installer's language list); the primary-language match lets
// 1031 and the other German and Chinese variants find them.
const Text kTexts[] = {
    {135, "Uninstall Omnel Config Tool", "Omnel Config Tool deinstallieren", "解除安裝 Omnel Config Tool"},
    {136, "Omnel Config Tool is damaged. Please reinstall.",
     "Omnel Config Tool ist besch\xc3\xa4"
     "digt. Bitte neu installieren.",
     "Omnel Config Tool 已損壞，請重新安裝。"},
    // The installer's wording; the uninstaller asks about its uninstallation (UninstallTexts).
    {140, "Omnel Config Tool is running. Are you sure you want to close the program and continue the installation?",
     "Omnel Config Tool wird ausgef\xc3\xbchrt. M\xc3\xb6"
     "chten Sie das Programm schlie\xc3\x9f"
     "en und fortfahren?",
     "Omnel Config Tool 正在執行。確定要關閉程式並繼續安裝嗎？"},
    {141,
     "You have installed the current or later version of the software. Please uninstall the previous version first.",
     "Die aktuelle oder eine neuere Version ist bereits installiert. Bitte deinstallieren Sie zuerst die vorherige "
     "Version.",
     "已安裝目前或更新的版本。請先解除安裝舊版本。"},
    {142, "Do you want to upgrade the Omnel Config Tool now?",
     "M\xc3\xb6"
     "chten Sie Omnel Config Tool jetzt aktualisieren?",
     "是否立即升級 Omnel Config Tool？"},
    {143, "An error occurred while decompressing.", "Beim Entpacken ist ein Fehler aufgetreten.", "解壓縮時發生錯誤。"},
    {144, "An error occurred while copying the program.", "Beim Kopieren des Programms ist ein Fehler aufgetreten.",
     "複製程式時發生錯誤。"},
    {145, "An error occurred while installing the driver.",
     "Beim Installieren des Treibers ist ein Fehler aufgetreten.", "安裝驅動程式時發生錯誤。"},
    {146, "An error occurred while creating the shortcut.",
     "Beim Erstellen der Verkn\xc3\xbcpfung ist ein Fehler aufgetreten.", "建立捷徑時發生錯誤。"},
    {147, "An error occurred while writing to registry.",
     "Beim Schreiben der Registrierung ist ein Fehler aufgetreten.", "寫入登錄檔時發生錯誤。"},
    {148, "Path incorrect. Please select a correct one.",
     "Pfad ung\xc3\xbcltig. Bitte w\xc3\xa4hlen Sie einen g\xc3\xbcltigen Pfad.", "路徑不正確，請選擇正確的路徑。"},
    {149, "Please select an empty directory for installation.",
     "Bitte w\xc3\xa4hlen Sie ein leeres Verzeichnis f\xc3\xbcr die Installation.", "請選擇一個空的目錄進行安裝。"},
    {150, "Failed to release the installation file. Please check if the disk is full or write-protected.",
     "Die Installationsdatei konnte nicht freigegeben werden. Bitte pr\xc3\xbc"
     "fen Sie, ob der Datentr\xc3\xa4ger voll oder schreibgesch\xc3\xbctzt ist.",
     "釋放安裝檔案失敗。請檢查磁碟是否已滿或有寫入保護。"},
    {151, "Not enough space to install the program.", "Nicht genug Speicherplatz f\xc3\xbcr die Installation.",
     "空間不足，無法安裝程式。"},
    {152, "Not enough space of the selected disk. Please select another one.",
     "Nicht genug Speicherplatz auf dem gew\xc3\xa4hlten Datentr\xc3\xa4ger. Bitte w\xc3\xa4hlen Sie einen anderen.",
     "所選磁碟空間不足，請選擇其他磁碟。"},
    {153, "The input cannot be empty.", "Die Eingabe darf nicht leer sein.", "輸入不能為空。"},
    {154, "Please enter the full Installation Directory.",
     "Bitte geben Sie das vollst\xc3\xa4ndige Installationsverzeichnis ein.", "請輸入完整的安裝目錄。"},
    {155, "The Installation Directory is a remote directory. Please select the local one for installation.",
     "Das Installationsverzeichnis liegt im Netzwerk. Bitte w\xc3\xa4hlen Sie ein lokales Verzeichnis.",
     "安裝目錄是遠端目錄，請選擇本機目錄。"},
    {157, "The Installation Directory is the root directory of the disk. Please choose another one for installation.",
     "Das Installationsverzeichnis ist das Stammverzeichnis des Datentr\xc3\xa4gers. Bitte w\xc3\xa4hlen Sie ein "
     "anderes.",
     "安裝目錄是磁碟根目錄，請選擇其他目錄。"},
    {166, "Upgrade", "Aktualisieren", "升級"},
    {kSetupTextOk, "OK", "OK", "確定"},
    {kSetupTextCancel, "Cancel", "Abbrechen", "取消"},
    {kSetupTextClose, "Close",
     "Schlie\xc3\x9f"
     "en",
     "關閉"},
    {kSetupTextMinimize, "Minimize", "Minimieren", "最小化"},
    {kSetupTextPreparing, "Preparing for installation... Please wait.",
     "Vorbereiten zur Installation ... Bitte warten.", "準備安裝...請稍候。"},
};

}  // namespace

QString LoadSetupString(int id, uint16_t langid) {
  // The low ten bits hold the primary language and the upper six the regional variant. 1031
  // (0x0407) and 3079 (0x0C07) both give 0x07; 1028 (0x0404), 2052 (0x0804) and 3076 (0x0C04) all
  // give 0x04.
  const uint16_t primary = langid & 0x3FF;
  for (const Text& t : kTexts) {
    if (t.id != id) continue;
    if (primary == 0x07) return QString::fromUtf8(t.de);  // German
    if (primary == 0x04) return QString::fromUtf8(t.zh);  // Chinese
    // Reached by English (1033 gives 0x09) and by any other language, French (1036 gives 0x0C) for
    // example.
    return QString::fromUtf8(t.en);
  }
  // An unknown id gives a null string, not an error, so a caller that shows it shows nothing.
  return QString();
}

// Reads the context anew on each call, so the language should be settled before the first text is
// fetched; otherwise one page can mix two languages.
QString LoadSetupString(int id) { return LoadSetupString(id, GetInstallContext().CurrentLanguage); }

}  // namespace setup
