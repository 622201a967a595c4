/*
 * Picks the uninstaller's wording by numeric language id from two constant tables, one for the
 * question page and one for the done page. Both tables are matched on the full id, so regional
 * variants count separately: 2058 and 3082 each have their own Spanish row, while 1034 has none
 * and gets English. The question about the running program is chosen by primary language instead,
 * so one id can get a translated text there and English from the tables. Everything handed out is
 * constant data that lives as long as the program; callers neither free it nor need to copy it.
 */
#include "Uninstall/UninstallTexts.h"

namespace setup {

namespace {

// The table fills texts by position: warning, uninstall, cancel. All three are plain strings, so
// two of them swapped in a row would still compile and show up only on the page.
struct ConfirmRow {
  uint16_t langid;
  UninstallConfirmText texts;
};
// Kept apart from ConfirmRow because the two tables are searched independently; a language may
// have a row in one and not in the other.
struct DoneRow {
  uint16_t langid;
  UninstallDoneText texts;
};

// English first (the row every other id takes); German under 3079 and Spanish
// under 3082 and 2058, as the main program writes them into Language.ini.
const ConfirmRow kConfirm[] = {
    {1033,
     {"Uninstalling will delete the local recordings. Please export your important recordings before "
      "uninstalling.\nAre you sure you want to uninstall the Omnel Config Tool?",
      "Uninstall", "Cancel"}},
    {1026,
     {"Деинсталирането ще изтрие локалните записи. Моля, експортирайте важните записи преди "
      "деинсталиране.\nНаистина ли искате да деинсталирате Omnel Config Tool?",
      "Деинсталиране", "Отказ"}},
    {1029,
     {"Odinstalací budou odstraněny místní záznamy. Před odinstalací prosím exportujte důležité "
      "záznamy.\nOpravdu chcete odinstalovat Omnel Config Tool?",
      "Odinstalovat", "Zrušit"}},
    {1036,
     {"La désinstallation supprimera les enregistrements locaux. Veuillez exporter vos enregistrements "
      "importants avant la désinstallation.\nVoulez-vous vraiment désinstaller Omnel Config Tool\u00a0?",
      "Désinstaller", "Annuler"}},
    {1038,
     {"Az eltávolítás törli a helyi felvételeket. Az eltávolítás előtt exportálja a fontos "
      "felvételeit.\nBiztosan eltávolítja az Omnel Config Tool programot?",
      "Eltávolítás", "Mégse"}},
    {1040,
     {"La disinstallazione eliminerà le registrazioni locali. Esportare le registrazioni importanti prima "
      "di disinstallare.\nSi desidera davvero disinstallare Omnel Config Tool?",
      "Disinstalla", "Annulla"}},
    {1041,
     {"アンインストールすると、ローカルの録画が削除されます。"
      "アンインストールする前に、重要な録画をエクスポートしてください。\n"
      "Omnel Config Tool をアンインストールしてもよろしいですか？",
      "アンインストール", "キャンセル"}},
    {1042,
     {"제거하면 로컬 녹화 파일이 삭제됩니다. 제거하기 전에 중요한 녹화 파일을 내보내십시오.\n"
      "정말 Omnel Config Tool을 제거하시겠습니까?",
      "제거", "취소"}},
    {1045,
     {"Odinstalowanie spowoduje usunięcie lokalnych nagrań. Przed odinstalowaniem wyeksportuj ważne "
      "nagrania.\nCzy na pewno chcesz odinstalować Omnel Config Tool?",
      "Odinstaluj", "Anuluj"}},
    {1046,
     {"A desinstalação excluirá as gravações locais. Exporte suas gravações importantes antes de "
      "desinstalar.\nTem certeza de que deseja desinstalar o Omnel Config Tool?",
      "Desinstalar", "Cancelar"}},
    {1048,
     {"Dezinstalarea va șterge înregistrările locale. Te rugăm să exporți înregistrările importante "
      "înainte de dezinstalare.\nSigur vrei să dezinstalezi Omnel Config Tool?",
      "Dezinstalează", "Anulează"}},
    {1049,
     {"При удалении программы локальные записи будут стёрты. Перед удалением экспортируйте важные "
      "записи.\nВы действительно хотите удалить Omnel Config Tool?",
      "Удалить", "Отмена"}},
    {1051,
     {"Odinštalovaním sa odstránia miestne záznamy. Pred odinštalovaním si exportujte dôležité "
      "záznamy.\nNaozaj chcete odinštalovať Omnel Config Tool?",
      "Odinštalovať", "Zrušiť"}},
    {1054,
     {"การถอนการติดตั้งจะลบไฟล์วิดีโอที่บันทึกไว้ในเครื่อง "
      "โปรดส่งออกไฟล์วิดีโอที่สำคัญก่อนถอนการติดตั้ง\n"
      "คุณแน่ใจหรือไม่ว่าต้องการถอนการติดตั้ง Omnel Config Tool",
      "ถอนการติดตั้ง", "ยกเลิก"}},
    {1055,
     {"Kaldırma işlemi yerel kayıtları silecektir. Kaldırmadan önce lütfen önemli kayıtlarınızı dışa "
      "aktarın.\nOmnel Config Tool'u kaldırmak istediğinizden emin misiniz?",
      "Kaldır", "İptal"}},
    {1058,
     {"Під час видалення програми буде стерто локальні записи. Перед видаленням експортуйте важливі "
      "записи.\nВи дійсно бажаєте видалити Omnel Config Tool?",
      "Видалити", "Скасувати"}},
    {1066,
     {"Gỡ cài đặt sẽ xóa các bản ghi cục bộ. Vui lòng xuất các bản ghi quan trọng trước khi gỡ cài "
      "đặt.\nBạn có chắc chắn muốn gỡ cài đặt Omnel Config Tool không?",
      "Gỡ cài đặt", "Hủy"}},
    {2058,
     {"La desinstalación eliminará las grabaciones locales. Exporte sus grabaciones importantes antes de "
      "desinstalar.\n¿Está seguro de que desea desinstalar Omnel Config Tool?",
      "Desinstalar", "Cancelar"}},
    {2070,
     {"A desinstalação eliminará as gravações locais. Exporte as gravações importantes antes de "
      "desinstalar.\nTem a certeza de que pretende desinstalar o Omnel Config Tool?",
      "Desinstalar", "Cancelar"}},
    {2074,
     {"Deinstaliranjem će biti obrisani lokalni snimci. Pre deinstaliranja izvezite važne snimke.\n"
      "Da li ste sigurni da želite da deinstalirate Omnel Config Tool?",
      "Deinstaliraj", "Otkaži"}},
    {3076, {"解除安裝將刪除本地錄影。請先匯出重要的錄影。\n確定要解除安裝 Omnel Config Tool 嗎？", "解除安裝", "取消"}},
    {3079,
     {"Bei der Deinstallation werden die lokalen Aufnahmen gelöscht. Bitte exportieren Sie wichtige "
      "Aufnahmen vorher.\nMöchten Sie Omnel Config Tool wirklich deinstallieren?",
      "Deinstallieren", "Abbrechen"}},
    {3082,
     {"La desinstalación eliminará las grabaciones locales. Exporte las grabaciones importantes antes de "
      "desinstalar.\n¿Seguro que desea desinstalar Omnel Config Tool?",
      "Desinstalar", "Cancelar"}},
    {5121,
     {"سيؤدي إلغاء التثبيت إلى حذف التسجيلات المحلية. يرجى تصدير التسجيلات المهمة قبل إلغاء التثبيت.\n"
      "هل تريد بالتأكيد إلغاء تثبيت Omnel Config Tool؟",
      "إلغاء التثبيت", "إلغاء الأمر"}},
};

// English has to stay first, because DoneTextFor falls back to index 0; the order of the other
// rows has no effect, as no id occurs twice. Some languages of kConfirm have no row here: with id
// 1045 the question page is Polish and the done page English.
const DoneRow kDone[] = {
    {1033, {"Uninstallation complete. Click Close to exit.", "Close"}},
    {1036, {"Désinstallation terminée. Cliquez sur Fermer pour quitter.", "Fermer"}},
    {1040, {"Disinstallazione completata. Fare clic su Chiudi per uscire.", "Chiudi"}},
    {1041, {"アンインストールが完了しました。[閉じる] をクリックして終了します。", "閉じる"}},
    {1042, {"제거가 완료되었습니다. 종료하려면 [닫기]를 클릭하십시오.", "닫기"}},
    {1046, {"Desinstalação concluída. Clique em Fechar para sair.", "Fechar"}},
    {1049, {"Удаление завершено. Нажмите «Закрыть», чтобы выйти.", "Закрыть"}},
    {1054, {"ถอนการติดตั้งเสร็จสมบูรณ์ คลิก ปิด เพื่อออก", "ปิด"}},
    {1055, {"Kaldırma işlemi tamamlandı. Çıkmak için Kapat'a tıklayın.", "Kapat"}},
    {1066, {"Đã gỡ cài đặt xong. Nhấp vào Đóng để thoát.", "Đóng"}},
    {2058, {"Desinstalación completa. Haga clic en Cerrar para salir.", "Cerrar"}},
    {2070, {"Desinstalação concluída. Clique em Fechar para sair.", "Fechar"}},
    {3076, {"解除安裝完成，點擊關閉以退出。", "關閉"}},
    {3079, {"Deinstallation abgeschlossen. Klicken Sie zum Beenden auf Schließen.", "Schließen"}},
    {3082, {"Desinstalación completada. Pulse Cerrar para salir.", "Cerrar"}},
    {5121, {"اكتمل إلغاء التثبيت. انقر فوق إغلاق للخروج.", "إغلاق"}},
};

}  // namespace

// Never fails: an id without a row, 0 included, gets the English texts. For example 3079 finds the
// German row, while 1031 matches no row, because only whole ids are compared, and ends at the
// fallback.
const UninstallConfirmText& ConfirmTextFor(uint16_t langid) {
  for (const ConfirmRow& row : kConfirm)
    if (row.langid == langid) return row.texts;
  // Relies on 1033 being the first row; a row put before it would become the text for every
  // unlisted id.
  return kConfirm[0].texts;
}

// Same search and fallback as ConfirmTextFor, but over the shorter table, so a match there does
// not promise one here.
const UninstallDoneText& DoneTextFor(uint16_t langid) {
  for (const DoneRow& row : kDone)
    if (row.langid == langid) return row.texts;
  return kDone[0].texts;
}

// The low ten bits of a language id are its primary language and the bits above them the regional
// variant. Masking makes all variants of a language share one text: 1031 (0x407) and 3079 (0xC07)
// both give 0x07. The result is a string literal and never null.
const char* RunningProgramQuestionFor(uint16_t langid) {
  // As the string table matches its languages: by primary language.
  switch (langid & 0x3FF) {
    case 0x07:  // German
      return "Omnel Config Tool wird ausgeführt. Möchten Sie das Programm schließen und mit der Deinstallation "
             "fortfahren?";
    // 1028 (0x404), 2052 (0x804) and 3076 (0xC04) all arrive here and get the same traditional
    // characters, although kConfirm and kDone have a row for 3076 only.
    case 0x04:  // Chinese
      return "Omnel Config Tool 正在執行。確定要關閉程式並繼續解除安裝嗎？";
    // Also taken by languages that do have rows in the tables: 1036 (0x40C) gives 0x0C and so gets
    // this question in English.
    default:
      return "Omnel Config Tool is running. Are you sure you want to close the program and continue the "
             "uninstallation?";
  }
}

}  // namespace setup
