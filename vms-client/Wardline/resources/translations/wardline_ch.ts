<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>AccountWelcomePageWidget</name>
    <message>
        <source>Log In</source>
        <translation>登入</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>暫不登入</translation>
    </message>
    <message>
        <source>Welcome to Omnel VMS</source>
        <translation>歡迎使用 Omnel VMS</translation>
    </message>
    <message>
        <source>Omnel VMS PC Client helps you to view live video, play recordings, and manage devices.

Log in with your Halvern ID (Email) to remotely control and manage your devices.</source>
        <translation>Omnel VMS PC 用戶端可協助您觀看即時影像、播放錄影及管理裝置。

使用您的 Halvern ID（電子郵件）登入，即可遠端控制及管理您的裝置。</translation>
    </message>
</context>
<context>
    <name>EvidenceDownloadSuccessDialog</name>
    <message>
        <source>The file has been saved to:</source>
        <translation>檔案已儲存至：</translation>
    </message>
    <message>
        <source>Download Success</source>
        <translation>下載成功</translation>
    </message>
    <message>
        <source>close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開啟</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>HvInputIpLineEdit</name>
    <message>
        <source>Attention</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>Your IP Address is Invalid!</source>
        <translation>您的 IP 位址無效！</translation>
    </message>
</context>
<context>
    <name>HvMessageDialog</name>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
</context>
<context>
    <name>HvTitleStyleDialog</name>
    <message>
        <source>System Settings</source>
        <translation>系統設定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>跳過</translation>
    </message>
</context>
<context>
    <name>HvWarningWidget</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Possible Solutions&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;可能的解決方法&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Question&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;問題&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NetworkSettingDialog</name>
    <message>
        <source>New IP Range</source>
        <translation>新增 IP 範圍</translation>
    </message>
    <message>
        <source>Current IP Segment</source>
        <translation>目前 IP 網段</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自訂</translation>
    </message>
    <message>
        <source>Search in</source>
        <translation>搜尋範圍</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>網路設定</translation>
    </message>
    <message>
        <source>Save and Refresh</source>
        <translation>儲存並重新整理</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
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
        <translation>取消</translation>
    </message>
    <message>
        <source>Downloading new version...</source>
        <translation>正在下載新版本...</translation>
    </message>
</context>
<context>
    <name>SettingOptionWidget</name>
    <message>
        <source>System Language</source>
        <translation>系統語言</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>瀏覽</translation>
    </message>
    <message>
        <source>Minimize to Tray</source>
        <translation>最小化到系統匣</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>結束</translation>
    </message>
    <message>
        <source>Save to</source>
        <translation>儲存至</translation>
    </message>
    <message>
        <source>Start at Log-in</source>
        <translation>登入時啟動</translation>
    </message>
    <message>
        <source>When Closing</source>
        <translation>關閉時</translation>
    </message>
    <message>
        <source>System Settings</source>
        <translation>系統設定</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>SettingVersionCheckWidget</name>
    <message>
        <source>No update server is set.</source>
        <translation>未設定更新伺服器。</translation>
    </message>
    <message>
        <source>Ask your administrator to set the update server in deployment.ini.</source>
        <translation>請聯絡系統管理員在 deployment.ini 中設定更新伺服器。</translation>
    </message>
    <message>
        <source>Check the network connection, then check again.</source>
        <translation>請檢查網路連線，然後再檢查一次。</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>檢查更新</translation>
    </message>
</context>
<context>
    <name>SettingVersionUpdateWidget</name>
    <message>
        <source>Later</source>
        <translation>稍後</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>有新版本可用</translation>
    </message>
    <message>
        <source>New version software downloaded.</source>
        <translation>新版本軟體已下載完成。</translation>
    </message>
    <message>
        <source>What is New</source>
        <translation>新功能</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>升級</translation>
    </message>
</context>
<context>
    <name>Wardline</name>
    <message>
        <source>System Settings</source>
        <translation>系統設定</translation>
    </message>
    <message>
        <source>Omnel Config Tool</source>
        <translation>Omnel Config Tool</translation>
    </message>
    <message>
        <source>About</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>File</source>
        <translation>檔案</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>還原</translation>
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
        <translation>程式正在執行中。</translation>
    </message>
    <message>
        <source>IPCAPP_PORT_IN_USE_FMT</source>
        <translation>連接埠 %1 已被佔用！請關閉該連接埠後再重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_UNUSABLE_FMT</source>
        <translation>無法寫入資料夾 %1：設定、裝置與日誌無法保存。請將該資料夾設為可寫入後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_RUNTIME_FOLDER_UNUSABLE</source>
        <translation>程式無法啟動：沒有只有您能存取的執行期檔案資料夾可用。請檢查暫存資料夾與快取資料夾，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_OPEN_FMT</source>
        <translation>程式無法啟動：其他使用者可以寫入其資料夾 %1，該資料夾保存您的裝置及其密碼（權限 %2%3）。請移除群組與其他使用者對該資料夾的寫入權限（chmod go-w '%1'）後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_FOREIGN_FMT</source>
        <translation>程式無法啟動：其資料夾 %1 屬於另一位使用者（使用者 %2），而不屬於啟動程式的使用者 %3。請以使用者 %2 的身分啟動程式，或將資料夾交給使用者 %3（chown %3 '%1'），然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_OPEN_FMT</source>
        <translation>程式無法啟動：其他使用者可以寫入 %1（其資料夾 %2 的上層資料夾），並可能以自己的資料夾取代其資料夾（權限 %3%4）。請移除群組與其他使用者對 %1 的寫入權限（chmod go-w '%1'）或為其設定黏滯位元（chmod +t '%1'），然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_FOREIGN_FMT</source>
        <translation>程式無法啟動：其資料夾 %2 的上層資料夾 %1 屬於另一位使用者（使用者 %3），該使用者可能以自己的資料夾取代其資料夾。請將資料夾放在屬於您（使用者 %4）或系統管理員的資料夾之下，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_FILE_FMT</source>
        <translation>程式無法啟動：其資料夾 %1 不是資料夾。請移除或重新命名該處的項目，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_FOLDER_GONE_FMT</source>
        <translation>程式無法啟動：程式建立其資料夾 %2 時，%1 消失了。請確認沒有其他程式將其移除，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_FOREIGN_FMT</source>
        <translation>程式無法啟動：其資料夾 %2 的路徑經過另一位使用者（使用者 %3）的連結 %1，該使用者隨時可能將連結指向自己的資料夾。請改用不經過此連結的路徑，或請人將此連結換成您（使用者 %4）或系統管理員的連結，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_PLANTED_FMT</source>
        <translation>程式無法啟動：程式取用其資料夾 %2 時，使用者 %3 在 %1 放置了一個連結，而程式片刻前才在該處找到或建立了資料夾。請查明是誰在變更通往資料夾路徑上的資料夾，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_LOOP_FMT</source>
        <translation>程式無法啟動：其資料夾 %2 的路徑經過超過 40 個連結（最後一個位於 %1），可能形成了迴圈。請將連結直接指向資料夾本身，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_LINK_DANGLING_FMT</source>
        <translation>程式無法啟動：通往其資料夾 %2 路徑上的連結 %1 指向不存在的位置。請建立連結所指向的資料夾，或移除該連結，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_FILE_FMT</source>
        <translation>程式無法啟動：通往其資料夾 %2 路徑上的 %1 不是資料夾。請移除或重新命名它，或選擇其他資料夾，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_CLOSED_FMT</source>
        <translation>程式無法啟動：其資料夾 %2 的上層資料夾 %1 屬於使用者 %3（權限 %4），而您（使用者 %5）無權開啟它。請將資料夾放在您可以開啟的資料夾之下，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_CLOSED_OWN_FMT</source>
        <translation>程式無法啟動：您（使用者 %4）無權開啟 %1，這是您自己在其資料夾 %2 上層的資料夾（權限 %3）。請給予自己開啟它的權限（chmod u+x '%1'），然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_READONLY_FMT</source>
        <translation>程式無法啟動：其資料夾 %2 的上層資料夾 %1 屬於使用者 %3（權限 %4），而您（使用者 %5）無權在其中建立資料夾。請讓其擁有者為您建立路徑上的資料夾，或選擇其他資料夾，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_PARENT_READONLY_OWN_FMT</source>
        <translation>程式無法啟動：您（使用者 %4）無權在 %1 中建立資料夾，這是您自己在其資料夾 %2 上層的資料夾（權限 %3）。請給予自己寫入權限（chmod u+w '%1'），然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_ROOT_FMT</source>
        <translation>程式無法啟動：其資料夾 %1 是根資料夾 /，其中包含整個系統。請選擇其下的資料夾，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_TOO_LONG_FMT</source>
        <translation>程式無法啟動：其資料夾 %1 的路徑（連結展開後）超過程式或系統可接受的長度。請選擇較短的路徑，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NOT_PRIMARY_FMT</source>
        <translation>；群組 %1 不是使用者 %2 的主要群組</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_SHARED_PRIMARY_FMT</source>
        <translation>；群組 %1 也是 %2 的主要群組</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_OTHER_MEMBER_FMT</source>
        <translation>；群組 %1 還有成員 %2</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NAME_SHARED_FMT</source>
        <translation>；群組 %1 列出名稱 %2，而另一個帳戶也使用此名稱</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_NO_LINE_FMT</source>
        <translation>；群組清單中沒有群組 %1 的項目</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_USER_UNLISTED_FMT</source>
        <translation>；帳戶清單中沒有使用者 %1，因此可能未列出所有帳戶</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_SOURCE_FMT</source>
        <translation>；名稱服務為 %2 指定了來源「%1」，該來源不會列出其所有項目</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_CONFIG_FMT</source>
        <translation>；無法以 C 函式庫的方式讀取名稱服務的設定：%1</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_USERDB_FMT</source>
        <translation>；systemd 背後的使用者資料庫服務 %1 不會列出其記錄</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_LIST_UNREAD_FMT</source>
        <translation>；無法讀取帳戶或群組清單：%1</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_ACL</source>
        <translation>；其存取 ACL 列出了其他使用者或群組，或無法理解</translation>
    </message>
    <message>
        <source>IPCAPP_DATA_GROUP_OWN_UNREAD_FMT</source>
        <translation>；無法讀取使用者 %1 的帳戶</translation>
    </message>
    <message>
        <source>IPCAPP_STORE_UNUSABLE_FMT</source>
        <translation>程式無法啟動：無法開啟 %1，該處保存您的裝置與設定（%2）。請確認該處是您自己的檔案，而不是連結或資料夾，或將其移走，然後重新啟動。</translation>
    </message>
    <message>
        <source>IPCAPP_DOWNLOAD_FOLDER_GONE</source>
        <translation>此資料夾已不存在：</translation>
    </message>
    <message>
        <source>TRAYICON_SHOW_SET</source>
        <translation>系統設定</translation>
    </message>
    <message>
        <source>TRAYICON_QUIT</source>
        <translation>結束</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING</source>
        <translation>網路設定</translation>
    </message>
    <message>
        <source>CPU_LABEL_TEXT</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>MEMORY_LABEL_TEXT</source>
        <translation>記憶體</translation>
    </message>
    <message>
        <source>INITIALIZING</source>
        <translation>正在初始化...請稍候</translation>
    </message>
    <message>
        <source>CLOSE_WIDGET_LABEL</source>
        <translation>確定要結束程式嗎？</translation>
    </message>
    <message>
        <source>CLOSE_WIDGET_CHECKBOX_NAME</source>
        <translation>最小化到系統匣</translation>
    </message>
    <message>
        <source>IPCAPP_PATH_INVALID_PATH</source>
        <translation>路徑無效。</translation>
    </message>
    <message>
        <source>IPCAPP_PATH_TOO_LONG_ERROR_MESSAGE</source>
        <translation>儲存路徑長度超過上限，請重新選擇。</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SELECT_PATH</source>
        <translation>請選擇資料夾。</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_SUCCESS</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_FAILED</source>
        <translation>資料路徑儲存失敗，請稍後再試。</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPERROR</source>
        <translation>IP 位址無效。</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPEMPTYERROR</source>
        <translation>必填。</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPSTARTERROR</source>
        <translation>結束 IP 不得小於起始 IP。</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPRANGENUM</source>
        <translation>IP 範圍 (%1)</translation>
    </message>
    <message>
        <source>IPCAPP_SETTING_NET_SET_IPMAXERROR</source>
        <translation>所有 IP 網段合計最多可包含 2048 個 IP 位址。</translation>
    </message>
    <message>
        <source>VERSION</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <source>IPCAPP_CURRENT_VERSION_FMT</source>
        <translation>目前版本：%1</translation>
    </message>
    <message>
        <source>IPCAPP_NEWEST_VERSION_FMT</source>
        <translation>新版本：%1</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_UPDATE_NOW</source>
        <translation>立即升級</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_NEXT_TIME</source>
        <translation>稍後</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_EXIT</source>
        <translation>結束</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_INSTALL</source>
        <translation>安裝</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_CANCLE</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_RETRY</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_REDOWNLOAD</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_CANCLE_DOWNLOAD</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_ACTION_NOT_CANCEL</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_CANCEL_TIP</source>
        <translation>確定要退出下載嗎？</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_TIP</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_TITLE_TIPS</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_CHECK_ERROR</source>
        <translation>檢查更新失敗。</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOADING_FMT</source>
        <translation>正在下載新版本 %1%</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOAD_ERROR</source>
        <translation>下載失敗。</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_DOWNLOAD_FINISH</source>
        <translation>新版本軟體已下載完成。</translation>
    </message>
    <message>
        <source>IPCAPP_VERSION_INSTALL_WARNING</source>
        <translation>升級檔案不存在，是否重新下載？</translation>
    </message>
    <message>
        <source>EXPLORER</source>
        <translation>explorer %1</translation>
    </message>
    <message>
        <source>PREVIEW_GROUP</source>
        <translation>群組</translation>
    </message>
    <message>
        <source>PARAM_INVALID</source>
        <translation>參數無效。</translation>
    </message>
    <message>
        <source>CONNECTION_TIME_OUT</source>
        <translation>連線逾時。</translation>
    </message>
    <message>
        <source>ROVO_INTERNAL_ERROR</source>
        <translation>Rovo 內部錯誤。</translation>
    </message>
    <message>
        <source>EVIDENCE_NAME_DUPLICATED</source>
        <translation>證據名稱已存在。</translation>
    </message>
    <message>
        <source>EVIDENCE_REACHED_LIMIT</source>
        <translation>證據數量超過上限。</translation>
    </message>
    <message>
        <source>FILE_DELETE_FAILED</source>
        <translation>刪除檔案失敗。</translation>
    </message>
    <message>
        <source>VIEW_NAME_DUPLICATED</source>
        <translation>檢視名稱已存在。</translation>
    </message>
    <message>
        <source>VIEW_REACHED_LIMIT</source>
        <translation>檢視數量已達上限。</translation>
    </message>
    <message>
        <source>VIEW_NOT_EXIST</source>
        <translation>檢視不存在。</translation>
    </message>
    <message>
        <source>GENERAL_ERROR</source>
        <translation>VMS 服務請求錯誤，請稍後再試。</translation>
    </message>
    <message>
        <source>IPCAPP_PLAY_SEARCH_FAIL_REASON_UNKONWN</source>
        <translation>未知錯誤 %1</translation>
    </message>
</context>
</TS>
