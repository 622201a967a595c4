#!/bin/sh
# Builds dev.db files as older versions of the program left them, with the
# sqlite3 command-line tool: devdb_v0.db, devdb_v2.db, devdb_v6.db, devdb_v11.db
# and devdb_v20.db in the folder given as the first argument.
set -eu
out=$1
mkdir -p "$out"

# ChannelsHidden texts: 4, 32, 64 and 100 characters in the old halves form.
h4=1010
h32=$(printf '1%.0s' $(seq 32))
h64=$(printf '1%.0s' $(seq 32))$(printf '2%.0s' $(seq 32))
h100=$(printf '1%.0s' $(seq 32))$(printf '2%.0s' $(seq 32))$(printf '3%.0s' $(seq 36))
# The same after the halves-of-32 widening: the 512 form.
z224=$(printf '0%.0s' $(seq 224))
w32=$h32$z224$(printf '0%.0s' $(seq 256))
w64=$h32$z224$(printf '2%.0s' $(seq 32))$z224

base_tables() {
  cat <<SQL
CREATE TABLE IPCDEVICE (DeviceID INTEGER PRIMARY KEY, Type INTEGER, HttpPort INTEGER, VideoPort INTEGER,
  VoiceCallMode INTEGER, IP TEXT, Alias TEXT, Username TEXT, Password TEXT, Mac TEXT, State INTEGER, SSID TEXT,
  QRCode TEXT, HideInactive INTEGER, ChannelsHidden TEXT);
CREATE TABLE IPCDEVICEGROUP (ListType INTEGER, DeviceID TEXT, ChannelID INTEGER, GroupID TEXT, ParentGroupID TEXT,
  GroupName TEXT, IDOrder INTEGER, PRIMARY KEY (ListType, DeviceID, ChannelID, GroupID, ParentGroupID));
CREATE TABLE IPCLOCALALBUM (Name TEXT PRIMARY KEY, DisplayMode INTEGER, InstallStyle INTEGER, OSDTime INTEGER);
CREATE TABLE IPCMESSAGE (ID INTEGER PRIMARY KEY, MessageID TEXT, DeviceID TEXT, UserName TEXT, Type INTEGER,
  SubTypes TEXT, Time INTEGER, DevTime INTEGER, ChannelName TEXT, ChannelNum TEXT, State INTEGER, Resources TEXT,
  ImagePath TEXT);
CREATE TABLE IPCDOWNLOADLIST (FilePath TEXT PRIMARY KEY, HalvernID TEXT, DeviceID TEXT, ChannelID INTEGER,
  StartTimeStamp INTEGER, BaseUrl TEXT, SnapshotUrl TEXT, EncryptionKey TEXT, Duration INTEGER, DownloadSize INTEGER,
  TotalSize INTEGER, DownloadNum INTEGER, Status INTEGER, DownloadTime INTEGER, PauseManual INTEGER, ErrorMsg TEXT);
CREATE TABLE IPCDeviceCapability (DeviceID INTEGER PRIMARY KEY, FirmwareVersion TEXT, ModuleSpec TEXT,
  AudioCapability TEXT, MotorCapability TEXT, PTZCapability TEXT, ImageCapability TEXT, SmartDetection TEXT,
  ScaleCapability TEXT, FishEyeCapability TEXT);
CREATE TABLE IPCChannelInfo (DeviceID INTEGER, ChannelID INTEGER, ChannelBaseInfo TEXT, PRIMARY KEY (DeviceID, ChannelID));
INSERT INTO IPCLOCALALBUM VALUES ('album', 1, 2, 3);
INSERT INTO IPCMESSAGE (ID, MessageID, DeviceID, UserName, Type) VALUES (1, 'm1', 'd1', 'u', 2);
INSERT INTO IPCDOWNLOADLIST (FilePath, HalvernID, Status) VALUES ('/rec/a.mp4', 'h1', 1);
SQL
}

devices() {
  # $1..$4: the four ChannelsHidden texts. Device 2, a recorder, is a member of
  # the cloud, local and direct lists (state 21); device 1, a camera, of the
  # cloud list.
  cat <<SQL
INSERT INTO IPCDEVICE (DeviceID, Type, Alias, Username, Password, State, ChannelsHidden)
  VALUES (1, 0, 'cam ''one''', 'admin', 'secret', 2, '$1');
INSERT INTO IPCDEVICE (DeviceID, Type, Alias, State, ChannelsHidden) VALUES (2, 1, 'rec', 21, '$2');
INSERT INTO IPCDEVICE (DeviceID, Type, Alias, State, ChannelsHidden) VALUES (3, 0, 'c3', 2, '$3');
INSERT INTO IPCDEVICE (DeviceID, Type, Alias, State, ChannelsHidden) VALUES (4, 0, 'c4', 2, '$4');
SQL
}

order_table() {
  cat <<SQL
CREATE TABLE IPCDEVICEORDER (DeviceID TEXT, GroupID TEXT, IDOrder INTEGER);
INSERT INTO IPCDEVICEORDER VALUES ('Default_ID_For_Group_Order', 'G2', 1);
INSERT INTO IPCDEVICEORDER VALUES ('Default_ID_For_Group_Order', 'G1', 0);
INSERT INTO IPCDEVICEORDER VALUES ('D2', 'G1', 1);
INSERT INTO IPCDEVICEORDER VALUES ('D1', 'G1', 0);
INSERT INTO IPCDEVICEORDER VALUES ('D3', 'G2', 0);
SQL
}

presets_old() {
  echo "CREATE TABLE IPCPRESET (DeviceID INTEGER, ChannelID INTEGER, PresetID INTEGER, IDOrder INTEGER, FileUrl TEXT);"
  for i in $(seq 1 20); do
    echo "INSERT INTO IPCPRESET VALUES (7, -1, $i, $((20 - i)), 'p$i.jpg');"
  done
}

group_rows() {
  cat <<SQL
INSERT INTO IPCDEVICEGROUP VALUES (0, 'Default_Device_ID_For_Group', -1, 'G1', 'Root_Group_ID', 'First', 0);
INSERT INTO IPCDEVICEGROUP VALUES (0, 'D1', -2, 'Default_Group_ID_For_Device', 'G1', 'Default_Group_Name_For_Device', 0);
SQL
}

make() {
  rm -f "$out/$1"
  sqlite3 "$out/$1"
}

{ base_tables; devices "$h4" "$h32" "$h64" "$h100"; order_table; presets_old; echo "PRAGMA user_version = 0;"; } | make devdb_v0.db

{
  base_tables; devices "$h4" "$h32" "$h64" "$h100"; order_table
  echo "CREATE TABLE IPCPRESETORDER (DeviceID INTEGER, ChannelID INTEGER, PresetID INTEGER, IDOrder INTEGER, FileUrl Text, PRIMARY KEY (DeviceID, ChannelID, PresetID));"
  echo "INSERT INTO IPCPRESETORDER VALUES (7, -1, 1, 0, 'p1.jpg');"
  echo "PRAGMA user_version = 2;"
} | make devdb_v2.db

v3_columns() {
  cat <<SQL
CREATE TABLE IPCPRESETORDER (DeviceID INTEGER, ChannelID INTEGER, PresetID INTEGER, IDOrder INTEGER, FileUrl Text,
  PresetName TEXT, DisplayMode INTEGER, DisplayParamsSize INTEGER, DisplayParams BLOB,
  PRIMARY KEY (DeviceID, ChannelID, PresetID));
INSERT INTO IPCPRESETORDER VALUES (7, -1, 1, 0, 'p1.jpg', 'near door', 2, 0, x'');
ALTER TABLE IPCLOCALALBUM ADD COLUMN InvalidPixelRatio REAL;
ALTER TABLE IPCLOCALALBUM ADD COLUMN VideoTypeCircle INTEGER;
ALTER TABLE IPCLOCALALBUM ADD COLUMN CenterCalibration INTEGER;
ALTER TABLE IPCLOCALALBUM ADD COLUMN CircleCenterX REAL;
ALTER TABLE IPCLOCALALBUM ADD COLUMN CircleCenterY REAL;
ALTER TABLE IPCLOCALALBUM ADD COLUMN Radius REAL;
ALTER TABLE IPCLOCALALBUM ADD COLUMN SubType INTEGER;
ALTER TABLE IPCLOCALALBUM ADD COLUMN OSDEndTime INTEGER;
ALTER TABLE IPCLOCALALBUM ADD COLUMN SupportDisplayMode INTEGER;
ALTER TABLE IPCLOCALALBUM ADD COLUMN Interval INTEGER;
UPDATE IPCLOCALALBUM SET InvalidPixelRatio = 0.0, VideoTypeCircle = 1, CenterCalibration = 1, CircleCenterX = 0.0,
  CircleCenterY = 0.0, Radius = 0.0, SubType = 0, OSDEndTime = 0, SupportDisplayMode = 511, Interval = 0;
SQL
}

{ base_tables; devices "$h4" "$w32" "$w64" "$w64"; v3_columns; group_rows; echo "PRAGMA user_version = 6;"; } | make devdb_v6.db

{
  base_tables; devices "$h4" "$w32" "$w64" "$w64"; v3_columns; group_rows
  cat <<SQL
ALTER TABLE IPCDOWNLOADLIST ADD COLUMN DownloadMode INTEGER;
ALTER TABLE IPCMESSAGE ADD COLUMN CloudStorageStatus INTEGER;
ALTER TABLE IPCDOWNLOADLIST ADD COLUMN FishEyeCapability TEXT;
ALTER TABLE IPCDEVICE ADD COLUMN DevModel TEXT;
ALTER TABLE IPCDEVICE ADD COLUMN AddMode INTEGER;
ALTER TABLE IPCMESSAGE ADD COLUMN FaceCategory INTEGER;
ALTER TABLE IPCMESSAGE ADD COLUMN FaceComment TEXT;
ALTER TABLE IPCDeviceCapability ADD COLUMN CommonModuleSpec TEXT;
ALTER TABLE IPCChannelInfo ADD COLUMN ModuleSpec TEXT;
ALTER TABLE IPCChannelInfo ADD COLUMN MotorCapability TEXT;
ALTER TABLE IPCChannelInfo ADD COLUMN PTZCapability TEXT;
ALTER TABLE IPCChannelInfo ADD COLUMN ImageSwitchConfig TEXT;
ALTER TABLE IPCChannelInfo ADD COLUMN AICapability TEXT;
ALTER TABLE IPCChannelInfo ADD COLUMN FishEyeCapability TEXT;
ALTER TABLE IPCChannelInfo ADD COLUMN ImageCapability TEXT;
ALTER TABLE IPCChannelInfo ADD COLUMN SmartDetection TEXT;
ALTER TABLE IPCDOWNLOADLIST ADD COLUMN VideoTimeStamp INTEGER;
ALTER TABLE IPCDOWNLOADLIST ADD COLUMN Module INTEGER;
ALTER TABLE IPCDEVICE ADD COLUMN SubType INTEGER;
UPDATE IPCDEVICE SET SubType = 0, AddMode = 0, DevModel = '';
UPDATE IPCMESSAGE SET CloudStorageStatus = 0, FaceCategory = 0, FaceComment = '';
UPDATE IPCDOWNLOADLIST SET DownloadMode = 0, FishEyeCapability = '', VideoTimeStamp = '0', Module = '0';
PRAGMA user_version = 11;
SQL
} | make devdb_v11.db

{
  echo "CREATE TABLE FUTURE (x INTEGER); INSERT INTO FUTURE VALUES (20);"
  echo "PRAGMA user_version = 20;"
} | make devdb_v20.db
