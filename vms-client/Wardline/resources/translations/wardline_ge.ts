<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>AccountWelcomePageWidget</name>
    <message>
        <source>Log In</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Nicht jetzt</translation>
    </message>
    <message>
        <source>Welcome to Omnel VMS</source>
        <translation>Willkommen bei Omnel VMS</translation>
    </message>
    <message>
        <source>Omnel VMS PC Client helps you to view live video, play recordings, and manage devices.

Log in with your Halvern ID (Email) to remotely control and manage your devices.</source>
        <translation>Mit dem Omnel VMS PC-Client sehen Sie Live-Videos an, spielen Aufnahmen ab und verwalten Ihre Geräte.

Melden Sie sich mit Ihrer Halvern ID (E-Mail) an, um Ihre Geräte aus der Ferne zu steuern und zu verwalten.</translation>
    </message>
</context>
<context>
    <name>EvidenceDownloadSuccessDialog</name>
    <message>
        <source>The file has been saved to:</source>
        <translation>Die Datei wurde gespeichert unter:</translation>
    </message>
    <message>
        <source>Download Success</source>
        <translation>Download erfolgreich</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>HvInputIpLineEdit</name>
    <message>
        <source>Attention</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>Your IP Address is Invalid!</source>
        <translation>Ihre IP-Adresse ist ungültig!</translation>
    </message>
</context>
<context>
    <name>HvMessageDialog</name>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
</context>
<context>
    <name>HvTitleStyleDialog</name>
    <message>
        <source>System Settings</source>
        <translation>Systemeinstellungen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
</context>
<context>
    <name>HvWarningWidget</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Possible Solutions&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Mögliche Lösungen&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Question&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Frage&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NetworkSettingDialog</name>
    <message>
        <source>New IP Range</source>
        <translation>Neuer IP-Bereich</translation>
    </message>
    <message>
        <source>Current IP Segment</source>
        <translation>Aktuelles IP-Segment</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>Search in</source>
        <translation>Suchen in</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>Netzwerkeinstellungen</translation>
    </message>
    <message>
        <source>Save and Refresh</source>
        <translation>Speichern und aktualisieren</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SettingNewestVersionDownloadFinishedWidget</name>
    <message>
        <source>SettingNewestVersionDownloadFinishedWidget</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingNewestVersionDownloadWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Downloading new version...</source>
        <translation>Neue Version wird heruntergeladen...</translation>
    </message>
</context>
<context>
    <name>SettingOptionWidget</name>
    <message>
        <source>System Language</source>
        <translation>Systemsprache</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Minimize to Tray</source>
        <translation>In den Infobereich minimieren</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Save to</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Start at Log-in</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>When Closing</source>
        <translation>Beim Schließen</translation>
    </message>
    <message>
        <source>System Settings</source>
        <translation>Systemeinstellungen</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SettingVersionCheckWidget</name>
    <message>
        <source>No update server is set.</source>
        <translation>Es ist kein Update-Server eingetragen.</translation>
    </message>
    <message>
        <source>Ask your administrator to set the update server in deployment.ini.</source>
        <translation>Bitten Sie Ihren Administrator, den Update-Server in deployment.ini einzutragen.</translation>
    </message>
    <message>
        <source>Check the network connection, then check again.</source>
        <translation>Prüfen Sie die Netzwerkverbindung und suchen Sie dann erneut.</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>Auf dem neuesten Stand</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
</context>
<context>
    <name>SettingVersionUpdateWidget</name>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>Neue Version verfügbar</translation>
    </message>
    <message>
        <source>New version software downloaded.</source>
        <translation>Die neue Softwareversion wurde heruntergeladen.</translation>
    </message>
    <message>
        <source>What is New</source>
        <translation>Neuerungen</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Aktualisieren</translation>
    </message>
</context>
<context>
    <name>Wardline</name>
    <message>
        <source>System Settings</source>
        <translation>Systemeinstellungen</translation>
    </message>
    <message>
        <source>Omnel Config Tool</source>
        <translation>Omnel Config Tool</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
</context>
<context>
    <name>IPCStringConstant</name>
    <message>
        <source>IPCAPP_NAME_CN</source>
        <translation>Omnel Config Tool</translation>
    </message>
    <message>
        <source>IPCAPP_FONT_NAME</source>
        <translation>Omnel Config Tool</translation>
    </message>
    <message>
        <source>IPCAPP_APP_RUNNING</source>
        <translation>Das Programm läuft bereits.</translation>
    </message>
    <message>
        <source>IPCAPP_PORT_IN_USE_FMT</source>
        <translation>Port %1 wird bereits verwendet! Bitte geben Sie den Port frei und starten Sie später neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_UNUSABLE_FMT</source>
        <translation>In den Datenordner %1 kann nicht geschrieben werden: Einstellungen, Geräte und Protokolle können nicht gespeichert werden. Bitte machen Sie den Ordner beschreibbar und starten Sie neu.</translation>
    </message>
    <message>
        <source>IPCAPP_RUNTIME_FOLDER_UNUSABLE</source>
        <translation>Das Programm kann nicht starten: Es gibt keinen nutzbaren Ordner für seine Laufzeitdateien, den nur Sie erreichen. Bitte prüfen Sie Ihren temporären Ordner und Ihren Cache-Ordner und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_OPEN_FMT</source>
        <translation>Das Programm kann nicht starten: Andere Benutzer können in seinen Datenordner %1 schreiben, in dem es Ihre Geräte und deren Passwörter aufbewahrt (Modus %2%3). Bitte entziehen Sie Gruppe und anderen das Schreibrecht für den Ordner (chmod go-w '%1') und starten Sie neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_FOREIGN_FMT</source>
        <translation>Das Programm kann nicht starten: Sein Datenordner %1 gehört einem anderen Benutzer, Benutzer %2, nicht Benutzer %3, der das Programm startet. Bitte starten Sie das Programm als Benutzer %2 oder übergeben Sie den Ordner Benutzer %3 (chown %3 '%1') und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_OPEN_FMT</source>
        <translation>Das Programm kann nicht starten: Andere Benutzer können in %1 schreiben, einen Ordner oberhalb seines Datenordners %2, und könnten an die Stelle des Datenordners einen eigenen Ordner setzen (Modus %3%4). Bitte entziehen Sie Gruppe und anderen das Schreibrecht für %1 (chmod go-w '%1') oder setzen Sie das Sticky-Bit (chmod +t '%1') und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_FOREIGN_FMT</source>
        <translation>Das Programm kann nicht starten: %1, ein Ordner oberhalb seines Datenordners %2, gehört einem anderen Benutzer, Benutzer %3, der an die Stelle des Datenordners einen eigenen Ordner setzen könnte. Bitte legen Sie den Datenordner unter Ordnern ab, die Ihnen (Benutzer %4) oder dem Systemverwalter gehören, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_FILE_FMT</source>
        <translation>Das Programm kann nicht starten: Sein Datenordner %1 ist kein Ordner. Bitte entfernen Sie, was dort steht, oder benennen Sie es um, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_GONE_FMT</source>
        <translation>Das Programm kann nicht starten: %1 ist verschwunden, während das Programm seinen Datenordner %2 anlegte. Bitte stellen Sie sicher, dass kein anderes Programm ihn entfernt, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_FOREIGN_FMT</source>
        <translation>Das Programm kann nicht starten: Der Pfad seines Datenordners %2 führt über den Link %1 eines anderen Benutzers, Benutzer %3, der ihn jederzeit auf einen eigenen Ordner richten könnte. Bitte erreichen Sie den Datenordner über einen Pfad ohne diesen Link, oder lassen Sie den Link durch einen eigenen (Benutzer %4) oder einen des Systemverwalters ersetzen, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_PLANTED_FMT</source>
        <translation>Das Programm kann nicht starten: Während es seinen Datenordner %2 übernahm, wurde ein Link von Benutzer %3 nach %1 gesetzt, wo es kurz zuvor einen Ordner gefunden oder angelegt hatte. Bitte finden Sie heraus, wer die Ordner auf dem Weg zum Datenordner ändert, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_LOOP_FMT</source>
        <translation>Das Programm kann nicht starten: Der Pfad seines Datenordners %2 führt über mehr als 40 Links (der letzte bei %1), vielleicht eine Schleife. Bitte richten Sie die Links direkt auf die Ordner und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_DANGLING_FMT</source>
        <translation>Das Programm kann nicht starten: Der Link %1 auf dem Weg zu seinem Datenordner %2 führt ins Leere. Bitte legen Sie den Ordner an, auf den der Link zeigt, oder entfernen Sie den Link, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_FILE_FMT</source>
        <translation>Das Programm kann nicht starten: %1 auf dem Weg zu seinem Datenordner %2 ist kein Ordner. Bitte entfernen Sie es oder benennen Sie es um, oder wählen Sie einen anderen Datenordner, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_CLOSED_FMT</source>
        <translation>Das Programm kann nicht starten: %1, ein Ordner oberhalb seines Datenordners %2, gehört Benutzer %3 (Modus %4), und Sie, Benutzer %5, dürfen ihn nicht öffnen. Bitte legen Sie den Datenordner unter Ordnern ab, die Sie öffnen dürfen, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_CLOSED_OWN_FMT</source>
        <translation>Das Programm kann nicht starten: Sie, Benutzer %4, dürfen %1 nicht öffnen, einen eigenen Ordner oberhalb seines Datenordners %2 (Modus %3). Bitte geben Sie sich das Recht, ihn zu öffnen (chmod u+x '%1'), und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_READONLY_FMT</source>
        <translation>Das Programm kann nicht starten: %1, ein Ordner oberhalb seines Datenordners %2, gehört Benutzer %3 (Modus %4), und Sie, Benutzer %5, dürfen darin keine Ordner anlegen. Bitte lassen Sie den Besitzer die Ordner auf dem Weg für Sie anlegen, oder wählen Sie einen anderen Datenordner, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_READONLY_OWN_FMT</source>
        <translation>Das Programm kann nicht starten: Sie, Benutzer %4, dürfen in %1, einem eigenen Ordner oberhalb seines Datenordners %2, keine Ordner anlegen (Modus %3). Bitte geben Sie sich das Schreibrecht (chmod u+w '%1') und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_ROOT_FMT</source>
        <translation>Das Programm kann nicht starten: Sein Datenordner %1 ist der Stammordner /, der das ganze System enthält. Bitte wählen Sie einen Ordner darunter und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_TOO_LONG_FMT</source>
        <translation>Das Programm kann nicht starten: Der Pfad seines Datenordners %1 ist, mit aufgelösten Links, länger als das Programm oder das System zulässt. Bitte wählen Sie einen kürzeren Pfad und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NOT_PRIMARY_FMT</source>
        <translation>; Gruppe %1 ist nicht die primäre Gruppe von Benutzer %2</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_SHARED_PRIMARY_FMT</source>
        <translation>; Gruppe %1 ist auch die primäre Gruppe von %2</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_OTHER_MEMBER_FMT</source>
        <translation>; Gruppe %1 hat auch das Mitglied %2</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NAME_SHARED_FMT</source>
        <translation>; Gruppe %1 führt den Namen %2, den auch ein anderes Konto trägt</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NO_LINE_FMT</source>
        <translation>; die Gruppenliste hat keine Zeile für Gruppe %1</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_USER_UNLISTED_FMT</source>
        <translation>; der Kontenliste fehlt Benutzer %1, sie enthält also vielleicht nicht alle Konten</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_SOURCE_FMT</source>
        <translation>; der Namensdienst nennt für %2 die Quelle „%1“, die nicht alle ihre Einträge auflistet</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_CONFIG_FMT</source>
        <translation>; die Konfiguration des Namensdienstes kann nicht so gelesen werden, wie die C-Bibliothek sie liest: %1</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_USERDB_FMT</source>
        <translation>; der Benutzerdatenbank-Dienst %1 hinter systemd listet seine Einträge nicht auf</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_LIST_UNREAD_FMT</source>
        <translation>; die Konten- oder Gruppenliste konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_ACL</source>
        <translation>; seine Zugriffs-ACL nennt weitere Benutzer oder Gruppen oder ist unverständlich</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_OWN_UNREAD_FMT</source>
        <translation>; das Konto von Benutzer %1 konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>IPCAPP_STORE_UNUSABLE_FMT</source>
        <translation>Das Programm kann nicht starten: Es kann %1 nicht öffnen, wo es Ihre Geräte und Einstellungen aufbewahrt (%2). Bitte stellen Sie sicher, dass dort eine Datei von Ihnen liegt, kein Link und kein Ordner, oder verschieben Sie sie, und starten Sie dann neu.</translation>
    </message>
    <message>
        <source>IPCAPP_DOWNLOAD_FOLDER_GONE</source>
        <translation>Dieser Ordner existiert nicht mehr:</translation>
    </message>
    <message>
        <source>TRAYICON_SHOW_SET</source>
        <translation>Systemeinstellungen</translation>
    </message>
    <message>
        <source>TRAYICON_QUIT</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING</source>
        <translation>Netzwerkeinstellungen</translation>
    </message>
    <message>
        <source>CPU_LABEL_TEXT</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>MEMORY_LABEL_TEXT</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>INITIALIZING</source>
        <translation>Wird initialisiert... Bitte warten</translation>
    </message>
    <message>
        <source>CLOSE_WIDGET_LABEL</source>
        <translation>Möchten Sie das Programm wirklich beenden?</translation>
    </message>
    <message>
        <source>CLOSE_WIDGET_CHECKBOX_NAME</source>
        <translation>In den Infobereich minimieren</translation>
    </message>
    <message>
        <source>IPCAPP_PATH_INVALID_PATH</source>
        <translation>Ungültiger Pfad.</translation>
    </message>
    <message>
        <source>IPCAPP_PATH_TOO_LONG_ERROR_MESSAGE</source>
        <translation>Der Speicherpfad ist zu lang. Bitte wählen Sie einen anderen aus.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SELECT_PATH</source>
        <translation>Bitte wählen Sie einen Ordner aus.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_SUCCESS</source>
        <translation>Erfolgreich</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_FAILED</source>
        <translation>Der Datenpfad konnte nicht gespeichert werden. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPERROR</source>
        <translation>Ungültige IP-Adresse.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPEMPTYERROR</source>
        <translation>Pflichtfeld.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPSTARTERROR</source>
        <translation>Die End-IP darf nicht kleiner als die Start-IP sein.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPRANGENUM</source>
        <translation>IP-Bereich (%1)</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPMAXERROR</source>
        <translation>Alle IP-Segmente zusammen können höchstens 2048 IP-Adressen enthalten.</translation>
    </message>
    <message>
        <source>VERSION</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>IPCAPP_CURRENT_VERSION_FMT</source>
        <translation>Aktuelle Version: %1</translation>
    </message>
    <message>
        <source>IPCAPP_NEWEST_VERSION_FMT</source>
        <translation>Neue Version: %1</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_UPDATE_NOW</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_NEXT_TIME</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_EXIT</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_INSTALL</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_CANCLE</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_RETRY</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_REDOWNLOAD</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_CANCLE_DOWNLOAD</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_NOT_CANCEL</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_CANCEL_TIP</source>
        <translation>Möchten Sie den Download wirklich beenden?</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_TIP</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_TITLE_TIPS</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_CHECK_ERROR</source>
        <translation>Die Suche nach Updates ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOADING_FMT</source>
        <translation>Neue Version wird heruntergeladen %1%</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOAD_ERROR</source>
        <translation>Download fehlgeschlagen.</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOAD_FINISH</source>
        <translation>Die neue Softwareversion wurde heruntergeladen.</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_INSTALL_WARNING</source>
        <translation>Die Aktualisierungsdatei ist nicht vorhanden. Möchten Sie sie erneut herunterladen?</translation>
    </message>
    <message>
        <source>EXPLORER</source>
        <translation>explorer %1</translation>
    </message>
    <message>
        <source>PREVIEW_GROUP</source>
        <translation>Gruppe</translation>
    </message>
    <message>
        <source>PARAM_INVALID</source>
        <translation>Ungültiger Parameter.</translation>
    </message>
    <message>
        <source>CONNECTION_TIME_OUT</source>
        <translation>Zeitüberschreitung der Verbindung.</translation>
    </message>
    <message>
        <source>ROVO_INTERNAL_ERROR</source>
        <translation>Interner Rovo-Fehler.</translation>
    </message>
    <message>
        <source>EVIDENCE_NAME_DUPLICATED</source>
        <translation>Der Name des Beweismittels ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>EVIDENCE_REACHED_LIMIT</source>
        <translation>Die Anzahl der Beweismittel überschreitet das Limit.</translation>
    </message>
    <message>
        <source>FILE_DELETE_FAILED</source>
        <translation>Die Datei konnte nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>VIEW_NAME_DUPLICATED</source>
        <translation>Der Name der Ansicht ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>VIEW_REACHED_LIMIT</source>
        <translation>Die maximale Anzahl an Ansichten ist erreicht.</translation>
    </message>
    <message>
        <source>VIEW_NOT_EXIST</source>
        <translation>Die Ansicht ist nicht vorhanden.</translation>
    </message>
    <message>
        <source>GENERAL_ERROR</source>
        <translation>Fehler bei der Anfrage an den VMS-Dienst. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>IPCAPP_PLAY_SEARCH_FAIL_REASON_UNKONWN</source>
        <translation>Unbekannter Fehler %1</translation>
    </message>
</context>
</TS>
