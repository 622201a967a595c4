#include "Install/InstallerTexts.h"

namespace setup {

namespace {

struct OptionsRow {
  uint16_t langid;
  OptionsTexts texts;
};
struct ProgressRow {
  uint16_t langid;
  ProgressTexts texts;
};

// One row per language of the list, English first (the row every other id takes).
const OptionsRow kOptions[] = {
    {1033,
     {"Please select system language:", "Installation Directory:", "Browse", "Install",
      "Please select the installation directory："}},
    {1046,
     {"Selecione o idioma do sistema:", "Diretório de instalação:", "Procurar", "Instalar",
      "Por favor, selecione o diretório de instalação："}},
    {1036,
     {"Veuillez sélectionner la langue du système:", "Répertoire d'installation:", "Feuilleter", "Installer",
      "Veuillez sélectionner le répertoire d'installation："}},
    {3079,
     {"Bitte wählen Sie die Systemsprache:", "Installationsverzeichnis:", "Durchsuchen", "Installieren",
      "Bitte wählen Sie das Installationsverzeichnis："}},
    {1040,
     {"Por favor, selecione o idioma do sistema:", "Diretório de instalação:", "Navegar", "Instalar",
      "Selezionate la directory di installazione："}},
    {1041,
     {"システム言語を選択してください：", "インストールディレクトリ：", "ブラウズ", "インストール",
      "インストールディレクトリを選択してください："}},
    {1042, {"시스템 언어를 선택하십시오 :", "설치 경로:", "훑어보다.", "설치", "설치 디렉토리를 선택하십시오："}},
    {2058,
     {"Seleccione el idioma del sistema:", "Directorio de instalación:", "Navegar", "Install",
      "Por favor seleccione el directorio de instalación："}},
    {2070,
     {"Por favor, selecione o idioma do sistema:", "Diretório de instalação:", "Navegar", "Instalar",
      "Por favor, selecione o diretório de instalação："}},
    {1049, {"Выберите язык системы:", "Каталог установки:", "Обзор", "Установить", "Выберите каталог для установки："}},
    {3082,
     {"Seleccionar el idioma del sistema:", "Directorio de instalación:", "Explorar", "Instalar en pc",
      "Por favor seleccionar el directorio de instalación："}},
    {1054, {"กรุณาเลือกภาษาของระบบ", "ไดเร็กทอรี่การติดตั้ง", "เยี่ยมเยียน", "ติดตั้ง", "โปรดเลือกไดเรกทอรีสำหรับติดตั้ง："}},
    {3076, {"請選擇系統語言:", "安裝目錄：", "瀏覽", "安裝", "請選擇安裝目錄："}},
    {1055, {"Lütfen sistem dilini seçin:", "Kurulum Dizini:", "Araştır", "Install", "Lütfen kurulum dizinini seçin："}},
    {1066,
     {"Vui lòng chọn ngôn ngữ hệ thống:", "Thư mục cài đặt:", "Trình duyệt", "Tải về",
      "Vui lòng chọn thư mục cài đặt："}},
    {1058,
     {"Виберіть мову системи:", "Каталог встановлення:", "переглядати", "Встановити",
      "Будь ласка, виберіть каталог установки："}},
    {1038,
     {"Kérjük, válassza ki a rendszer nyelvét:", "Telepítési könyvtár:", "Tallózás", "Telepítés",
      "Kérjük, válassza ki a telepítési könyvtárat："}},
    {1051,
     {"Zvoľte jazyk systému:", "Inštalačný adresár:", "Prehľadávať", "Inštalovať",
      "Kérjük, válassza ki a telepítési könyvtárat："}},
    {1026,
     {"Моля, изберете системен език:", "Инсталационна директория:", "Прегледайте", "Инсталирайте",
      "Изберете инсталационната директория："}},
    {1029,
     {"Vyberte jazyk systému:", "Instalační adresář:", "Procházet", "Instalovat", "Vyberte instalační adresář："}},
    {1045,
     {"Proszę wybrać język systemowy:", "Katalog instalacyjny:", "Przeglądaj", "Instalacja",
      "Wybierz katalog instalacyjny："}},
    {2074,
     {"Molimo izaberite sistemski jezik:", "Instalacioni direktorijum:", "Pregledaj", "Instaliraj",
      "Izaberite instalacioni direktorijum："}},
    {1048,
     {"Te rugăm să alegi limba sistemului:", "Director de instalare:", "Răsfoiește", "Instalează",
      "Selectați directorul de instalare："}},
};

const ProgressRow kProgress[] = {
    {1033,
     {"Preparing for installation... Please wait.", "Failed to install. Rollback complete.", "Close",
      "Installed. Click Finish to exit.", "Finish"}},
    {1046,
     {"Preparando para instalação ... Por favor, aguarde.", "Falha na instalação. Reversão concluída.", "Fechar",
      "Instalado. Clique em Concluir para sair.", "Terminar"}},
    {1036,
     {"Préparation de l'installation ... Veuillez patienter.", "Échec de l'installation. Restauration terminée.",
      "proche", "Installée. Cliquez sur Terminer pour quitter.", "Terminer"}},
    {3079,
     {"Vorbereiten zur Installation ... Bitte warten.", "Installation fehlgeschlagen. Rollback abgeschlossen.",
      "Schließen", "Installiert. Um die Installation abzuschließen, klicken Sie auf Fertig.", "Fertigstellen"}},
    {1040,
     {"Preparando-se para a instalação... Aguarde.", "Installazione fallita. Ripristino completo.", "Vicino",
      "Installato. Fate clic su Fine per uscire.", "Finito"}},
    {1041,
     {"インストール準備中…お待ちください。", "インストールに失敗しました。ロールバックが完了しました。", "閉じる",
      "インストールしました。[完了]をクリックすると終了します。", "終了"}},
    {1042,
     {"설치 준비 중 ... 잠시만 기다려주십시오.", "설치하지 못했습니다. 롤백이 완료되었습니다.", "폐쇄하다. ",
      "설치되었습니다. 종료하려면 완료를 클릭합니다.", "끝"}},
    {2058,
     {"Preparándose para la instalación ... Por favor espere.", "Fallo en la instalación. Rollback completo.", "Cerrar",
      "Instalado. Haga clic en Finalizar para salir.", "Terminar"}},
    {2070,
     {"Preparando-se para a instalação... Aguarde.", "falhou a instalação. Reversão completa.", "Fechar",
      "Instalado. Clique em Terminar para sair.", "Terminar"}},
    {1049,
     {"Подготовка к установке... Подождите.", "Установка не удалась. Выполнен возврат.", "Закрыть",
      "Установка завершена. Для выхода нажмите Закрыть.", "Закрыть"}},
    {3082,
     {"Preparándose para la instalación ... Por favor esperar.", "Fallo en la instalación. Retroceso completo.",
      "Cerrar", "Instalado. Pulsar en Finalizar para salir.", "Terminar"}},
    {1054,
     {"กำลังเตรียมการติดตั้ง โปรดรอสักครู่", "การติดตั้งล้มเหลว การย้อนกลับเสร็จสมบูรณ์", "ปิด", "ติดตั้งแล้ว คลิกเสร็จสิ้นเพื่อออกจากการติดตั้ง",
      "เสร็จสิ้น"}},
    {3076, {"準備安裝...請稍候。", "安裝失敗，回復到上一版本完成。", "關閉", "已安裝，點擊完成以退出。", "完成"}},
    {1055,
     {"Kurulum hazırlanıyor ... Lütfen bekleyin.", "Yükleme başarısız. Geri alma işlemi tamamlandı.", "Kapat",
      "Yüklendi. Çıkmak için Son'u tıklayın.", "Bitiş"}},
    {1066,
     {"Đang chuẩn bị cài đặt ... Vui lòng đợi.", "Cài đặt thất bại. Hoàn tất quá trình khôi phục.", "Đóng",
      "Cài đặt. Nhấp vào Hoàn Tất để thoát.", "Hoàn thành"}},
    {1058,
     {"Підготовка до встановлення... Зачекайте.", "Не вдалося встановити. Відкат завершено.", "Закрити",
      "Встановлені. Натисніть кнопку Готово, щоб вийти.", "Закінчити"}},
    {1038,
     {"Felkészülés a telepítésre... Kérjük, várjon.", "Nem sikerült a telepítés. A visszaállítás befejeződött.",
      "Bezárás", "Telepített. Kattintson a Befejezés gombra a kilépéshez.", "Befejez"}},
    {1051,
     {"Príprava na inštaláciu... Čakajte.", "Inštalácia zlyhala. Vrátenie zmien dokončené.", "Zatvoriť",
      "Nainštalovaný. Kliknutím na tlačidlo Dokončiť ukončite operáciu.", "Dokončiť"}},
    {1026,
     {"Подготовка за инсталиране... Моля, изчакайте.", "Неуспешно инсталиране. Възстановяването е завършено.", "Близо",
      "Инсталиран. Щракнете върху Готово, за да излезете.", "Завършване"}},
    {1029,
     {"Příprava na instalaci... Počkejte prosím.", "Instalace se nezdařila. Vrácení zpět dokončeno.", "Zavřít",
      "Nainstalovaný. Kliknutím na tlačítko Dokončit akci ukončete.", "Dokončit"}},
    {1045,
     {"Przygotowanie do instalacji... Proszę czekać.", "Instalacja nie powiodła się. Wycofywanie zakończone.",
      "Zamknij", "Zainstalowana. Kliknij przycisk Zakończ, aby zakończyć.", "Zakończ"}},
    {2074,
     {"Priprema za instaliranje... Sačekajte.", "Instalacija nije uspela. Vraćanje unazad je dovršeno.", "Zatvori",
      "Instaliran. Kliknite na dugme Završi da biste izašli.", "Završi"}},
    {1048,
     {"Pregătirea pentru instalare... Te rugăm să aștepți.", "Instalarea nu a reușit. Revenire finalizată.", "Închide",
      "Instalat. Faceți clic pe Terminare pentru a ieși.", "Finalizare"}},
};

const uint16_t kPositions[] = {1033, 1046, 1036, 3079, 1040, 1041, 1042, 2058, 2070, 1049, 3082, 1054,
                               3076, 1055, 1066, 1058, 1038, 1051, 1026, 1029, 1045, 2074, 1048};
constexpr int kPositionCount = static_cast<int>(sizeof kPositions / sizeof kPositions[0]);
// In kPositions' order.
const char* const kNames[] = {
    "English",      "Português (Brasil)",
    "Français",     "Deutsch",
    "Italiano",     "日本語",
    "한국어",       "Español (México)",
    "Português",    "Русский",
    "Español",      "ไทย",
    "中文（繁體）", "Türkçe",
    "Tiếng Việt",   "Українська",
    "Magyar",       "Slovenčina",
    "Български",    "Čeština",
    "Polski",       "Srpski",
    "Română",
};
static_assert(sizeof kNames / sizeof kNames[0] == sizeof kPositions / sizeof kPositions[0], "a name per position");

}  // namespace

const OptionsTexts& OptionsTextsFor(uint16_t langid) {
  for (const OptionsRow& row : kOptions)
    if (row.langid == langid) return row.texts;
  return kOptions[0].texts;
}

const ProgressTexts& ProgressTextsFor(uint16_t langid) {
  for (const ProgressRow& row : kProgress)
    if (row.langid == langid) return row.texts;
  return kProgress[0].texts;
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
