/*
 * Holds the SQLite CREATE TABLE statements as plain strings: two arrays, one of them for message
 * tables, and two single statements. Nothing here runs them. Apart from the last, the statements
 * use IF NOT EXISTS, so they can be run on a database that already has the tables and will leave
 * its rows alone. For the same reason, a column added to a string here does not reach a table that
 * already exists; that takes a separate ALTER TABLE or a rebuild.
 */
#include "stores/internal/sql_schema.h"

// ID is the rowid in the first three tables. Only IPCMESSAGEOPERATE has AUTOINCREMENT, so its ids
// are not reused: after deleting the highest row, 7, its next insert gets 8, while IPCMESSAGE
// would hand out 7 again. MessageID has no unique constraint, so a repeated message is not
// rejected by the schema. IPCSHAREDID holds one row per owner and sharer pair.
const char* const kDevDbMessageTables[4] = {
    "CREATE TABLE IF NOT EXISTS IPCSERVICEMESSAGE (ID INTEGER PRIMARY KEY, "
    "MessageID TEXT, UserName TEXT, "
    "DeviceID TEXT, ChannelNum TEXT, Type INTEGER, SubTypes TEXT, Time "
    "INTEGER, DevTime INTEGER, State INTEGER, "
    "Resources TEXT, ImagePath TEXT, Content TEXT, Title TEXT, WebPageUrl "
    "TEXT, IconUrl TEXT, ActionType TEXT)",
    "CREATE TABLE IF NOT EXISTS IPCMESSAGE (ID INTEGER PRIMARY KEY, MessageID "
    "TEXT, DeviceID TEXT, UserName TEXT, "
    "Type INTEGER, SubTypes TEXT, Time INTEGER, DevTime INTEGER, ChannelName "
    "TEXT, ChannelNum TEXT, State INTEGER, "
    "Resources TEXT, ImagePath TEXT)",
    "CREATE TABLE IF NOT EXISTS IPCMESSAGEOPERATE (ID INTEGER PRIMARY KEY "
    "AUTOINCREMENT, MessageID TEXT, "
    "DeviceID TEXT, ChannelID INTEGER, UserName TEXT, OpType INTEGER)",
    "CREATE TABLE IF NOT EXISTS IPCSHAREDID (OwnerHalvernID TEXT, "
    "SharerHalvernID TEXT, NickName TEXT, "
    "Type INTEGER, TimeStamp INTEGER, PRIMARY KEY (OwnerHalvernID, "
    "SharerHalvernID))",
};

// The bound must match the number of statements: a further string fails to compile, and one too
// few leaves a null pointer at the end. A lost comma between two entries joins them into one
// string. The evidence and video task tables share their ID with a row of IPCDOWNLOADTASKINFO, so
// that row has to be inserted first. Deleting it removes the detail row too, but SQLite enforces
// this only on connections with foreign_keys switched on.
const char* const kDevDbTables[14] = {
    "CREATE TABLE IF NOT EXISTS IPCDEVICE (DeviceID INTEGER PRIMARY KEY, Type "
    "INTEGER, HttpPort INTEGER, "
    "VideoPort INTEGER, VoiceCallMode INTEGER, IP TEXT, Alias TEXT, Username "
    "TEXT, Password TEXT, Mac TEXT, "
    "State INTEGER, SSID TEXT, QRCode TEXT, HideInactive INTEGER, "
    "ChannelsHidden TEXT)",
    "CREATE TABLE IF NOT EXISTS IPCDEVICEGROUP (ListType INTEGER, DeviceID "
    "TEXT, ChannelID INTEGER, GroupID TEXT, "
    "ParentGroupID TEXT, GroupName TEXT, IDOrder INTEGER, "
    "PRIMARY KEY (ListType, DeviceID, ChannelID, GroupID, ParentGroupID))",
    "CREATE TABLE IF NOT EXISTS IPCLOCALALBUM (Name TEXT PRIMARY KEY, "
    "DisplayMode INTEGER, InstallStyle INTEGER, "
    "OSDTime INTEGER)",
    "CREATE TABLE IF NOT EXISTS IPCUSERACCOUNT (Account TEXT PRIMARY KEY, "
    "Password TEXT, Token TEXT, State INTEGER, "
    "LastLoginTime INTEGER, AddTime INTEGER, AccountIndex INTEGER, "
    "AccountAlias TEXT, LocalVmsUrl TEXT, "
    "LocalVmsPort INTEGER, Local INTEGER, VmsName TEXT, VmsID TEXT)",
    "CREATE TABLE IF NOT EXISTS SYSTEMUSERACCOUNT (SystemUsername TEXT PRIMARY "
    "KEY, UserPassword TEXT INTEGER)",
    "CREATE TABLE IF NOT EXISTS IPCDOWNLOADLIST (FilePath TEXT PRIMARY KEY, "
    "HalvernID TEXT, DeviceID TEXT, "
    "ChannelID INTEGER, StartTimeStamp INTEGER, BaseUrl TEXT, SnapshotUrl "
    "TEXT, EncryptionKey TEXT, "
    "Duration INTEGER, DownloadSize INTEGER, TotalSize INTEGER, DownloadNum "
    "INTEGER, Status INTEGER, "
    "DownloadTime INTEGER, PauseManual INTEGER, ErrorMsg TEXT)",
    "CREATE TABLE IF NOT EXISTS IPCDeviceCapability (DeviceID INTEGER PRIMARY "
    "KEY, FirmwareVersion TEXT, "
    "ModuleSpec TEXT, AudioCapability TEXT, MotorCapability TEXT, "
    "PTZCapability TEXT, ImageCapability TEXT, "
    "SmartDetection TEXT, ScaleCapability TEXT, FishEyeCapability TEXT)",
    "CREATE TABLE IF NOT EXISTS IPCChannelInfo (DeviceID INTEGER, ChannelID "
    "INTEGER, ChannelBaseInfo TEXT, "
    "PRIMARY KEY (DeviceID, ChannelID))",
    "CREATE TABLE IF NOT EXISTS IPCSharerInfo (ShareID TEXT, DeviceID INTEGER, "
    "CloudDeviceID TEXT, "
    "ChannelID INTEGER, Owner TEXT, SeqNum INTEGER, Period TEXT, Permission "
    "INTEGER, User TEXT, "
    "PRIMARY KEY (ShareID))",
    "CREATE TABLE IF NOT EXISTS ServiceURL (Service TEXT, URL TEXT, Date TEXT, "
    "PRIMARY KEY (Service))",
    "CREATE TABLE IF NOT EXISTS IPCDOWNLOADEDFILEINFO (ID INTEGER PRIMARY KEY "
    "AUTOINCREMENT, Account TEXT, "
    "FileName TEXT, Size REAL, DownloadTime INTEGER(8), DownloadLocation TEXT)",
    "CREATE TABLE IF NOT EXISTS IPCDOWNLOADTASKINFO (ID INTEGER PRIMARY KEY "
    "AUTOINCREMENT, Account TEXT, "
    "FileName TEXT, Size REAL, FilePath TEXT, FileType INTEGER)",
    "CREATE TABLE IF NOT EXISTS IPCEVIDENCEDOWNLOADTASKINFO (ID INTEGER "
    "PRIMARY KEY, VmsID TEXT, FileKey TEXT, "
    "EvidenceID INTEGER(8), DownloadFileName TEXT, CONSTRAINT fk_taskInfo "
    "FOREIGN KEY (ID) "
    "REFERENCES IPCDOWNLOADTASKINFO(ID) ON DELETE CASCADE)",
    "CREATE TABLE IF NOT EXISTS IPCVIDEODOWNLOADTASKINFO (ID INTEGER PRIMARY "
    "KEY, StartTime INTEGER(8), "
    "EndTime INTEGER(8), FileID TEXT, DeviceID INTEGER(8), Channel INTEGER, "
    "EventType TEXT, Format INTEGER, "
    "SpeedPriority INTEGER, CONSTRAINT fk_taskInfo FOREIGN KEY (ID) REFERENCES "
    "IPCDOWNLOADTASKINFO(ID) "
    "ON DELETE CASCADE)",
};

// The key leaves out IDOrder, so positions need not be unique: presets 3 and 4 of one channel may
// both sit at 0, while a second row for preset 3 conflicts.
const char kCreatePresetOrder[] =
    "CREATE TABLE IF NOT EXISTS IPCPRESETORDER (DeviceID INTEGER, ChannelID "
    "INTEGER, PresetID INTEGER, "
    "IDOrder INTEGER, FileUrl Text, PRIMARY KEY (DeviceID, ChannelID, "
    "PresetID))";

// Same table name as the group table in kDevDbTables, with User added as a column and to the key,
// so two users can each hold the same group entry. Without IF NOT EXISTS it fails while a table of
// that name is present, so the old one must be renamed or dropped first.
const char kCreateDeviceGroupWithUser[] =
    "CREATE TABLE IPCDEVICEGROUP (ListType INTEGER, DeviceID TEXT, ChannelID "
    "INTEGER, GroupID TEXT, "
    "ParentGroupID TEXT, GroupName TEXT, IDOrder INTEGER, User Text, "
    "PRIMARY KEY (ListType, DeviceID, ChannelID, GroupID, ParentGroupID, "
    "User))";
