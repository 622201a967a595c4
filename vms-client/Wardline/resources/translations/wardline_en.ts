<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>AccountWelcomePageWidget</name>
    <message>
        <source>Log In</source>
        <translation>Log In</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Not Now</translation>
    </message>
    <message>
        <source>Welcome to Omnel VMS</source>
        <translation>Welcome to Omnel VMS</translation>
    </message>
    <message>
        <source>Omnel VMS PC Client helps you to view live video, play recordings, and manage devices.

Log in with your Halvern ID (Email) to remotely control and manage your devices.</source>
        <translation>Omnel VMS PC Client helps you to view live video, play recordings, and manage devices.

Log in with your Halvern ID (Email) to remotely control and manage your devices.</translation>
    </message>
</context>
<context>
    <name>EvidenceDownloadSuccessDialog</name>
    <message>
        <source>The file has been saved to:</source>
        <translation>The file has been saved to:</translation>
    </message>
    <message>
        <source>Download Success</source>
        <translation>Download Success</translation>
    </message>
    <message>
        <source>close</source>
        <translation>close</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>HvInputIpLineEdit</name>
    <message>
        <source>Attention</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Your IP Address is Invalid!</source>
        <translation>Your IP Address is Invalid!</translation>
    </message>
</context>
<context>
    <name>HvMessageDialog</name>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>HvTitleStyleDialog</name>
    <message>
        <source>System Settings</source>
        <translation>System Settings</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Skip</translation>
    </message>
</context>
<context>
    <name>HvWarningWidget</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Possible Solutions&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Possible Solutions&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Question&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Question&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NetworkSettingDialog</name>
    <message>
        <source>New IP Range</source>
        <translation>New IP Range</translation>
    </message>
    <message>
        <source>Current IP Segment</source>
        <translation>Current IP Segment</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Search in</source>
        <translation>Search in</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>Network Settings</translation>
    </message>
    <message>
        <source>Save and Refresh</source>
        <translation>Save and Refresh</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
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
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Downloading new version...</source>
        <translation>Downloading new version...</translation>
    </message>
</context>
<context>
    <name>SettingOptionWidget</name>
    <message>
        <source>System Language</source>
        <translation>System Language</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>Minimize to Tray</source>
        <translation>Minimize to Tray</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Save to</source>
        <translation>Save to</translation>
    </message>
    <message>
        <source>Start at Log-in</source>
        <translation>Start at Log-in</translation>
    </message>
    <message>
        <source>When Closing</source>
        <translation>When Closing</translation>
    </message>
    <message>
        <source>System Settings</source>
        <translation>System Settings</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SettingVersionCheckWidget</name>
    <message>
        <source>No update server is set.</source>
        <translation>No update server is set.</translation>
    </message>
    <message>
        <source>Ask your administrator to set the update server in deployment.ini.</source>
        <translation>Ask your administrator to set the update server in deployment.ini.</translation>
    </message>
    <message>
        <source>Check the network connection, then check again.</source>
        <translation>Check the network connection, then check again.</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>Up-to-date</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Check for Updates</translation>
    </message>
</context>
<context>
    <name>SettingVersionUpdateWidget</name>
    <message>
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>New version available</translation>
    </message>
    <message>
        <source>New version software downloaded.</source>
        <translation>New version software downloaded.</translation>
    </message>
    <message>
        <source>What is New</source>
        <translation>What is New</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Upgrade</translation>
    </message>
</context>
<context>
    <name>Wardline</name>
    <message>
        <source>System Settings</source>
        <translation>System Settings</translation>
    </message>
    <message>
        <source>Omnel Config Tool</source>
        <translation>Omnel Config Tool</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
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
        <translation>The program is running.</translation>
    </message>
    <message>
        <source>IPCAPP_PORT_IN_USE_FMT</source>
        <translation>Port %1 has been used! Please close the port and restart later.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_UNUSABLE_FMT</source>
        <translation>The data folder %1 cannot be written: settings, devices and logs cannot be kept. Please make the folder writable and restart.</translation>
    </message>
    <message>
        <source>IPCAPP_RUNTIME_FOLDER_UNUSABLE</source>
        <translation>The program cannot start: no folder for its runtime files can be used that only you can reach. Please check your temporary folder and your cache folder, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_OPEN_FMT</source>
        <translation>The program cannot start: other users can write its data folder %1, where it keeps your devices and their passwords (mode %2%3). Please take the write permission of group and others away from the folder (chmod go-w '%1') and restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_FOREIGN_FMT</source>
        <translation>The program cannot start: its data folder %1 belongs to another user, user %2, not to user %3 who starts the program. Please start the program as user %2, or give the folder to user %3 (chown %3 '%1'), then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_OPEN_FMT</source>
        <translation>The program cannot start: other users can write %1, a folder above its data folder %2, and could put a folder of their own in the data folder's place (mode %3%4). Please take the write permission of group and others away from %1 (chmod go-w '%1') or make it sticky (chmod +t '%1'), then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_FOREIGN_FMT</source>
        <translation>The program cannot start: %1, a folder above its data folder %2, belongs to another user, user %3, who could put a folder of their own in the data folder's place. Please keep the data folder below folders that belong to you (user %4) or to the system administrator, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_FILE_FMT</source>
        <translation>The program cannot start: its data folder %1 is not a folder. Please remove or rename what stands there, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_GONE_FMT</source>
        <translation>The program cannot start: %1 went away while the program made its data folder %2. Please make sure no other program removes it, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_FOREIGN_FMT</source>
        <translation>The program cannot start: the path of its data folder %2 runs through the link %1 of another user, user %3, who could point it at a folder of their own at any time. Please reach the data folder by a path without that link, or have the link replaced by one of yours (user %4) or of the system administrator, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_PLANTED_FMT</source>
        <translation>The program cannot start: while it took its data folder %2, a link of user %3 was put at %1, where it had found or made a folder a moment before. Please find out who changes the folders on the way to the data folder, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_LOOP_FMT</source>
        <translation>The program cannot start: the path of its data folder %2 runs through more than 40 links (the last at %1), a loop perhaps. Please point the links at the folders themselves, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_DANGLING_FMT</source>
        <translation>The program cannot start: the link %1 on the way to its data folder %2 leads to nothing. Please make the folder the link leads to, or remove the link, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_FILE_FMT</source>
        <translation>The program cannot start: %1, on the way to its data folder %2, is not a folder. Please remove or rename it, or choose another data folder, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_CLOSED_FMT</source>
        <translation>The program cannot start: %1, a folder above its data folder %2, belongs to user %3 (mode %4), and you, user %5, may not open it. Please keep the data folder below folders that you may open, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_CLOSED_OWN_FMT</source>
        <translation>The program cannot start: you, user %4, may not open %1, a folder of yours above its data folder %2 (mode %3). Please give yourself the right to open it (chmod u+x '%1'), then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_READONLY_FMT</source>
        <translation>The program cannot start: %1, a folder above its data folder %2, belongs to user %3 (mode %4), and you, user %5, may not make folders in it. Please have its owner make the folders on the way for you, or choose another data folder, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_READONLY_OWN_FMT</source>
        <translation>The program cannot start: you, user %4, may not make folders in %1, a folder of yours above its data folder %2 (mode %3). Please give yourself the write permission (chmod u+w '%1'), then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_ROOT_FMT</source>
        <translation>The program cannot start: its data folder %1 is the root folder /, which holds the whole system. Please choose a folder below it, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_TOO_LONG_FMT</source>
        <translation>The program cannot start: the path of its data folder %1, with its links followed, is longer than the program or the system takes. Please choose a shorter path, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NOT_PRIMARY_FMT</source>
        <translation>; group %1 is not the primary group of user %2</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_SHARED_PRIMARY_FMT</source>
        <translation>; group %1 is also the primary group of %2</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_OTHER_MEMBER_FMT</source>
        <translation>; group %1 also has member %2</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NAME_SHARED_FMT</source>
        <translation>; group %1 lists the name %2, which another account has too</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NO_LINE_FMT</source>
        <translation>; the group list has no line of group %1</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_USER_UNLISTED_FMT</source>
        <translation>; the account list lacks user %1, so it may not hold every account</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_SOURCE_FMT</source>
        <translation>; the name service names "%1" for %2, which does not list all its entries</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_CONFIG_FMT</source>
        <translation>; the name service's configuration cannot be read as the C library reads it: %1</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_USERDB_FMT</source>
        <translation>; the user-database service %1 behind systemd does not list its records</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_LIST_UNREAD_FMT</source>
        <translation>; the account or group list could not be read: %1</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_ACL</source>
        <translation>; its access ACL names other users or groups, or is not understood</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_OWN_UNREAD_FMT</source>
        <translation>; the account of user %1 could not be read</translation>
    </message>
    <message>
        <source>IPCAPP_STORE_UNUSABLE_FMT</source>
        <translation>The program cannot start: it cannot open %1, where it keeps your devices and settings (%2). Please make sure a file of yours stands there, not a link or a folder, or move it away, then restart.</translation>
    </message>
    <message>
        <source>IPCAPP_DOWNLOAD_FOLDER_GONE</source>
        <translation>This folder no longer exists:</translation>
    </message>
    <message>
        <source>TRAYICON_SHOW_SET</source>
        <translation>System Settings</translation>
    </message>
    <message>
        <source>TRAYICON_QUIT</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING</source>
        <translation>Network Settings</translation>
    </message>
    <message>
        <source>CPU_LABEL_TEXT</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>MEMORY_LABEL_TEXT</source>
        <translation>Memory</translation>
    </message>
    <message>
        <source>INITIALIZING</source>
        <translation>Initializing...Please wait</translation>
    </message>
    <message>
        <source>CLOSE_WIDGET_LABEL</source>
        <translation>Are you sure you want to exit the program?</translation>
    </message>
    <message>
        <source>CLOSE_WIDGET_CHECKBOX_NAME</source>
        <translation>Minimize to tray</translation>
    </message>
    <message>
        <source>IPCAPP_PATH_INVALID_PATH</source>
        <translation>Path invalid.</translation>
    </message>
    <message>
        <source>IPCAPP_PATH_TOO_LONG_ERROR_MESSAGE</source>
        <translation>The length of storage path exceeds the upper limit. Please select a new one.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SELECT_PATH</source>
        <translation>Please select a folder.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_SUCCESS</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_FAILED</source>
        <translation>Failed to save data path. Please try again later.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPERROR</source>
        <translation>Invalid IP.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPEMPTYERROR</source>
        <translation>Required.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPSTARTERROR</source>
        <translation>End IP should not be smaller than Start IP.</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPRANGENUM</source>
        <translation>IP Range (%1)</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPMAXERROR</source>
        <translation>All IP segments can contain up to 2048 IP addresses.</translation>
    </message>
    <message>
        <source>VERSION</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>IPCAPP_CURRENT_VERSION_FMT</source>
        <translation>Current Version: %1</translation>
    </message>
    <message>
        <source>IPCAPP_NEWEST_VERSION_FMT</source>
        <translation>New Version: %1</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_UPDATE_NOW</source>
        <translation>Upgrade Now</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_NEXT_TIME</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_EXIT</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_INSTALL</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_CANCLE</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_RETRY</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_REDOWNLOAD</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_CANCLE_DOWNLOAD</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_NOT_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_CANCEL_TIP</source>
        <translation>Are you sure you want to quit the download?</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_TIP</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_TITLE_TIPS</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_CHECK_ERROR</source>
        <translation>Failed to check for updates.</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOADING_FMT</source>
        <translation>Downloading new version %1%</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOAD_ERROR</source>
        <translation>Failed to download.</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOAD_FINISH</source>
        <translation>New version software downloaded.</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_INSTALL_WARNING</source>
        <translation>The upgrade file does not exist. Do you want to download it again?</translation>
    </message>
    <message>
        <source>EXPLORER</source>
        <translation>explorer %1</translation>
    </message>
    <message>
        <source>PREVIEW_GROUP</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>PARAM_INVALID</source>
        <translation>Invalid parameter.</translation>
    </message>
    <message>
        <source>CONNECTION_TIME_OUT</source>
        <translation>Connection time out.</translation>
    </message>
    <message>
        <source>ROVO_INTERNAL_ERROR</source>
        <translation>Rovo internal error.</translation>
    </message>
    <message>
        <source>EVIDENCE_NAME_DUPLICATED</source>
        <translation>The evidence name already exists.</translation>
    </message>
    <message>
        <source>EVIDENCE_REACHED_LIMIT</source>
        <translation>The amount of evidence exceeds the limit.</translation>
    </message>
    <message>
        <source>FILE_DELETE_FAILED</source>
        <translation>Failed to delete file.</translation>
    </message>
    <message>
        <source>VIEW_NAME_DUPLICATED</source>
        <translation>The view name already exists.</translation>
    </message>
    <message>
        <source>VIEW_REACHED_LIMIT</source>
        <translation>The number of views reached the limit.</translation>
    </message>
    <message>
        <source>VIEW_NOT_EXIST</source>
        <translation>The view does not exist.</translation>
    </message>
    <message>
        <source>GENERAL_ERROR</source>
        <translation>VMS service request error.Please try again later.</translation>
    </message>
    <message>
        <source>IPCAPP_PLAY_SEARCH_FAIL_REASON_UNKONWN</source>
        <translation>Unknown Error %1</translation>
    </message>
</context>
</TS>
