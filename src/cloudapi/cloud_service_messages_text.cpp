// The property-error messages of the value-added service schema in the 23
// interface languages, in the context's language-index order. Only a friend's
// alias has them: a character it may not hold, its length, spaces only.
#include "cloudapi/internal/cloud_service_messages.h"

namespace cloudapi_internal {

extern const AliasMessages kCloudServiceAliasMessages[cloudapi::kCloudServiceLanguageCount] = {
    // en
    {"It contains invalid characters.", "Please enter 6-32 characters.", "The name can not be all spaces."},
    // pt_BR
    {"Contém caracteres inválidos.", "Insira de 6 a 32 caracteres.", "O nome não pode conter apenas espaços."},
    // fr
    {"Il contient des caractères non valides.", "Veuillez saisir entre 6 et 32 caractères.",
     "Le nom ne peut pas être composé uniquement d'espaces."},
    // de
    {"Es enthält ungültige Zeichen.", "Bitte geben Sie 6-32 Zeichen ein.",
     "Der Name darf nicht nur aus Leerzeichen bestehen."},
    // it
    {"Contiene caratteri non validi.", "Inserire da 6 a 32 caratteri.", "Il nome non può contenere solo spazi."},
    // ja
    {"無効な文字が含まれています。", "6～32文字で入力してください。", "名前をスペースのみにすることはできません。"},
    // ko
    {"잘못된 문자가 포함되어 있습니다.", "6~32자를 입력하세요.", "이름은 공백으로만 구성될 수 없습니다."},
    // es_419
    {"Contiene caracteres no válidos.", "Ingrese entre 6 y 32 caracteres.",
     "El nombre no puede contener solo espacios."},
    // pt
    {"Contém caracteres inválidos.", "Introduza entre 6 e 32 caracteres.",
     "O nome não pode ser composto apenas por espaços."},
    // ru
    {"Содержит недопустимые символы.", "Введите от 6 до 32 символов.", "Имя не может состоять только из пробелов."},
    // es
    {"Contiene caracteres no válidos.", "Introduzca entre 6 y 32 caracteres.",
     "El nombre no puede contener solo espacios."},
    // th
    {"มีอักขระที่ไม่ถูกต้อง", "โปรดป้อน 6-32 อักขระ", "ชื่อต้องไม่เป็นช่องว่างทั้งหมด"},
    // zh_TW ("ch" is Traditional Chinese)
    {"包含無效字元。", "請輸入6-32個字元。", "名稱不能全為空格。"},
    // tr
    {"Geçersiz karakterler içeriyor.", "Lütfen 6-32 karakter girin.", "Ad yalnızca boşluklardan oluşamaz."},
    // vi
    {"Có chứa ký tự không hợp lệ.", "Vui lòng nhập 6-32 ký tự.", "Tên không được chỉ chứa khoảng trắng."},
    // uk
    {"Містить недопустимі символи.", "Введіть від 6 до 32 символів.", "Ім'я не може складатися лише з пробілів."},
    // hu
    {"Érvénytelen karaktereket tartalmaz.", "Adjon meg 6-32 karaktert.", "A név nem állhat csak szóközökből."},
    // sk
    {"Obsahuje neplatné znaky.", "Zadajte 6 až 32 znakov.", "Názov nemôže obsahovať iba medzery."},
    // bg
    {"Съдържа невалидни знаци.", "Въведете от 6 до 32 знака.", "Името не може да се състои само от интервали."},
    // cs
    {"Obsahuje neplatné znaky.", "Zadejte 6 až 32 znaků.", "Název nemůže obsahovat pouze mezery."},
    // pl
    {"Zawiera nieprawidłowe znaki.", "Wprowadź od 6 do 32 znaków.", "Nazwa nie może składać się wyłącznie ze spacji."},
    // sr
    {"Sadrži nevažeće znakove.", "Unesite od 6 do 32 znaka.", "Ime ne može da se sastoji samo od razmaka."},
    // ro
    {"Conține caractere nevalide.", "Introduceți între 6 și 32 de caractere.", "Numele nu poate conține doar spații."},
};

}  // namespace cloudapi_internal
