<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="vi_VN" sourcelanguage="en">
<context>
    <name>AccountWelcomePageWidget</name>
    <message>
        <source>Log In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome to Omnel VMS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Omnel VMS PC Client helps you to view live video, play recordings, and manage devices.

Log in with your Halvern ID (Email) to remotely control and manage your devices.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EvidenceDownloadSuccessDialog</name>
    <message>
        <source>The file has been saved to:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HvInputIpLineEdit</name>
    <message>
        <source>Attention</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your IP Address is Invalid!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HvMessageDialog</name>
    <message>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HvTitleStyleDialog</name>
    <message>
        <source>System Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HvWarningWidget</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Possible Solutions&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Question&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetworkSettingDialog</name>
    <message>
        <source>New IP Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current IP Segment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save and Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading new version...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingOptionWidget</name>
    <message>
        <source>System Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimize to Tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start at Log-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When Closing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingVersionCheckWidget</name>
    <message>
        <source>Up-to-date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingVersionUpdateWidget</name>
    <message>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New version available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New version software downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What is New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Wardline</name>
    <message>
        <source>System Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Omnel Config Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IPCStringConstant</name>
    <message>
        <source>IPCAPP_NAME_CN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_FONT_NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_APP_RUNNING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_PORT_IN_USE_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_UNUSABLE_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_RUNTIME_FOLDER_UNUSABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_OPEN_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_FOREIGN_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_OPEN_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_FOREIGN_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_FILE_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_GONE_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_FOREIGN_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_PLANTED_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_LOOP_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_DANGLING_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_FILE_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_CLOSED_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_CLOSED_OWN_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_READONLY_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_READONLY_OWN_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_ROOT_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_TOO_LONG_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NOT_PRIMARY_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_SHARED_PRIMARY_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_OTHER_MEMBER_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NAME_SHARED_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NO_LINE_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_USER_UNLISTED_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_SOURCE_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_CONFIG_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_USERDB_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_LIST_UNREAD_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_ACL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_OWN_UNREAD_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_STORE_UNUSABLE_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_DOWNLOAD_FOLDER_GONE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRAYICON_SHOW_SET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRAYICON_QUIT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU_LABEL_TEXT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MEMORY_LABEL_TEXT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INITIALIZING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLOSE_WIDGET_LABEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLOSE_WIDGET_CHECKBOX_NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_PATH_INVALID_PATH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_PATH_TOO_LONG_ERROR_MESSAGE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SELECT_PATH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_SUCCESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_FAILED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPEMPTYERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPSTARTERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPRANGENUM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPMAXERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VERSION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_CURRENT_VERSION_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_NEWEST_VERSION_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_UPDATE_NOW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_NEXT_TIME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_EXIT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_INSTALL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_CANCLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_RETRY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_REDOWNLOAD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_CANCLE_DOWNLOAD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_NOT_CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_CANCEL_TIP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_TIP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_TITLE_TIPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_CHECK_ERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOADING_FMT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOAD_ERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOAD_FINISH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_INSTALL_WARNING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EXPLORER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PREVIEW_GROUP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PARAM_INVALID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CONNECTION_TIME_OUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ROVO_INTERNAL_ERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE_NAME_DUPLICATED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE_REACHED_LIMIT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE_DELETE_FAILED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIEW_NAME_DUPLICATED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIEW_REACHED_LIMIT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIEW_NOT_EXIST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GENERAL_ERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPCAPP_PLAY_SEARCH_FAIL_REASON_UNKONWN</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
